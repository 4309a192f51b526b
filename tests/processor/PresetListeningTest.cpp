#include "HighBand.h"
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

// The factory presets through the real processor, listened to for what should not be there.
namespace
{

constexpr double sampleRate = 48000.0;

int presetNamed(const char* name)
{
    const auto& all = zk::presets();
    for (size_t i = 0; i < all.size(); ++i)
        if (std::string_view(all[i].name) == name) return static_cast<int>(i);
    return -1;
}

TEST(PresetListening, EveryPresetKeepsItsMeanFiftyDecibelsUnderItsLevel)
{
    for (int p = 0; p < static_cast<int>(zk::presets().size()); ++p)
    {
        SCOPED_TRACE(p);
        zk::render::OfflineRenderer renderer(p, sampleRate, 512, false);
        juce::AudioBuffer<float> audio(2, static_cast<int>(30 * sampleRate));
        renderer.render(audio);
        double square = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                square += audio.getSample(c, i) * audio.getSample(c, i);
        const double rms = std::sqrt(square / (2.0 * audio.getNumSamples()));
        ASSERT_GT(rms, 0.0);
        for (int c = 0; c < 2; ++c)
        {
            double sum = 0.0;
            for (int i = 0; i < audio.getNumSamples(); ++i) sum += audio.getSample(c, i);
            const double mean = sum / audio.getNumSamples();
            EXPECT_LT(20.0 * std::log10(std::fabs(mean) / rms + 1e-30), -50.0) << "channel " << c;
        }
    }
}

// Presets that keep all six voices of a smith busy take voices over dozens of times a second. Each time,
// what the taken voice still sounded is replaced by its fading last sample: above 4 kHz, that difference
// over the next 2.5 ms must be quieter than the music was over the 2.5 ms before, nearly always.
TEST(PresetListening, VoicesTakenOverClickLessThanTheMusicAbove4kHz)
{
    constexpr int step = 8; // short enough that even the shortest hammer is still striking at its end
    constexpr int window = 120;
    for (const char* name : {"Smedjan brinner", "Studsgalen"})
    {
        SCOPED_TRACE(name);
        const int preset = presetNamed(name);
        ASSERT_GE(preset, 0);
        zk::render::OfflineRenderer renderer(preset, sampleRate, step, false);
        zk::Engine& engine = renderer.processor.engine;
        const zk::SeqPatch patch = renderer.processor.readPatch();

        std::vector<float> heard[2];
        juce::AudioBuffer<float> audio(2, step);
        int steals = 0;
        int louder = 0;
        const int length = static_cast<int>(8 * sampleRate);
        for (int start = 0; start < length; start += step)
        {
            zk::Voice before[zk::Engine::firstKeyVoice];
            std::copy(engine.voices, engine.voices + zk::Engine::firstKeyVoice, before);
            renderer.render(audio);
            for (int c = 0; c < 2; ++c)
                heard[c].insert(heard[c].end(), audio.getReadPointer(c), audio.getReadPointer(c) + step);

            for (int v = 0; v < zk::Engine::firstKeyVoice; ++v)
            {
                const zk::Voice& now = engine.voices[v];
                const bool fresh = patch.rings[v / zk::Engine::voicesPerSmith].glid <= 0.001f;
                if (!before[v].active || now.stamp == before[v].stamp || !fresh) continue;
                // The strike came before the samples its hammer has sounded since.
                const int at = start + step - now.excPos;
                zk::Voice old = before[v];
                for (int i = start; i < at; ++i)
                {
                    float l = 0.0f, r = 0.0f;
                    old.process(l, r);
                }
                float tail[2];
                old.lastSample(tail[0], tail[1]);
                std::vector<float> click[2] = {std::vector<float>(window), std::vector<float>(window)};
                for (int k = 0; k < window; ++k)
                {
                    float sounded[2] = {0.0f, 0.0f};
                    old.process(sounded[0], sounded[1]);
                    for (int c = 0; c < 2; ++c)
                    {
                        tail[c] *= engine.handOverFade;
                        click[c][static_cast<size_t>(k)] = (tail[c] - sounded[c]) * engine.gainSmoothed;
                    }
                }
                if (at < 4 * window) continue;
                double clickHigh = 0.0;
                double musicHigh = 0.0;
                for (int c = 0; c < 2; ++c)
                {
                    clickHigh += zk::test::energyAbove(click[c], 4000.0, sampleRate, 0, window, 0);
                    musicHigh +=
                        zk::test::energyAbove(heard[c], 4000.0, sampleRate, at - window, at, 2 * window);
                }
                ++steals;
                if (clickHigh > musicHigh) ++louder;
            }
        }
        EXPECT_GT(steals, 100);
        EXPECT_LE(louder, steals / 100);
    }
}

} // namespace
