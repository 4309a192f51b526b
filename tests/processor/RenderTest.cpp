/*
 * Tests the offline render tool: rendering preset 0 through OfflineRenderer and checking its
 * level, its finiteness and each smith's hit count, measuring a sine of known level with
 * measure(), reading command lines with parseArguments(), and writing a WAV file with writeWav().
 * The parser and the writer both return a juce::String that is empty on success and holds the
 * reason otherwise, and the tests use that emptiness as the verdict. Each test builds its own
 * buffers and objects, so they run independently.
 */
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

// Preset 0 through the renderer's own path (no play head: free running at 128 BPM, playing).
TEST(Render, PresetZeroSoundsWithinBoundsAndEverySmithOnStrikes)
{
    for (bool mono : {false, true})
    {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        zk::render::OfflineRenderer renderer(0, 48000.0, 512, mono);
        // The buffer's width comes from numChannels(), so it follows the mono flag instead of
        // assuming two channels; four seconds at 48 kHz is 192,000 samples per channel.
        juce::AudioBuffer<float> audio(renderer.numChannels(), 4 * 48000);
        renderer.render(audio);

        // finite becomes false for good once any sample is NaN or infinite, and peak tracks the
        // largest magnitude across all channels.
        bool finite = true;
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float x = audio.getSample(c, i);
                finite = finite && std::isfinite(x);
                peak = std::max(peak, std::abs(x));
            }
        EXPECT_TRUE(finite);
        // Above 0.01 means the preset is clearly sounding, and at most 0.9 leaves headroom below
        // full scale.
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(peak, 0.9f);

        const auto on = renderer.smithsOn();
        const auto hits = renderer.hits();
        // Each of the four smiths that is on must strike at least once in four seconds, and each
        // that is off must not strike at all.
        for (std::size_t r = 0; r < 4; ++r)
        {
            SCOPED_TRACE(r);
            if (on[r])
                EXPECT_GT(hits[r], 0);
            else
                EXPECT_EQ(hits[r], 0);
        }
        EXPECT_EQ(std::count(on.begin(), on.end(), true), 3); // preset 0 rests smith 2
    }
}

// A 997 Hz sine of amplitude 0.1 on both channels: peak -20 dBFS, RMS 3.01 dB lower, and -20 LUFS, since
// BS.1770 puts a full-scale sine on one channel at -3.01 LUFS.
TEST(Render, MeasuresASineFromFirstPrinciples)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio(2, static_cast<int>(5 * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto x =
            static_cast<float>(0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate));
        audio.setSample(0, i, x);
        audio.setSample(1, i, x);
    }
    const auto levels = zk::render::measure(audio, rate);
    // Peak 0.1 gives 20 * log10(0.1) = -20 dB, and a sine's RMS is its peak divided by the square
    // root of two, 3.01 dB lower: -23.01 dB.
    EXPECT_NEAR(levels.peakDb, -20.0, 0.01);
    EXPECT_NEAR(levels.rmsDb, -23.01, 0.01);
    EXPECT_NEAR(levels.lufs, -20.0, 0.1);
    EXPECT_EQ(levels.nonFinite, 0);

    // One NaN and one infinity make two non-finite samples, yet the peak stays at -20 dB, so
    // non-finite samples are counted apart and kept out of the peak.
    audio.setSample(1, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample(0, 200, std::numeric_limits<float>::infinity());
    const auto broken = zk::render::measure(audio, rate);
    EXPECT_EQ(broken.nonFinite, 2);
    EXPECT_NEAR(broken.peakDb, -20.0, 0.01);

    // Silence must give minus infinity for both loudness and peak, the logarithm of zero power,
    // not some large finite negative number.
    audio.clear();
    const auto silent = zk::render::measure(audio, rate);
    EXPECT_TRUE(std::isinf(silent.lufs) && silent.lufs < 0);
    EXPECT_TRUE(std::isinf(silent.peakDb) && silent.peakDb < 0);
}

TEST(Render, ReadsItsCommandLine)
{
    // From these cases: the preset takes whole numbers 0 to 35, roll a whole number from 0 up,
    // seconds a positive finite number with no trailing text, block a positive size; a rate of
    // 100, a flag missing its value, an unknown flag and a command line without --out are all
    // refused.
    const struct
    {
        const char* args;
        bool ok;
    } cases[] = {
        {"--out a.wav", true},
        {"--preset 35 --seconds 0.5 --rate 44100 --block 64 --mono --out a.wav", true},
        {"--roll 0 --out a.wav", true},
        {"--roll -1 --out a.wav", false},
        {"--roll 2.5 --out a.wav", false},
        {"", false},
        {"--preset 36 --out a.wav", false},
        {"--preset -1 --out a.wav", false},
        {"--preset 1.5 --out a.wav", false},
        {"--seconds 0 --out a.wav", false},
        {"--seconds nan --out a.wav", false},
        {"--seconds 2x --out a.wav", false},
        {"--rate 100 --out a.wav", false},
        {"--block 0 --out a.wav", false},
        {"--out", false},
        {"--loud --out a.wav", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        zk::render::Options options;
        // fromTokens splits on whitespace, so the empty string gives no tokens at all.
        const auto error = zk::render::parseArguments(juce::StringArray::fromTokens(c.args, false), options);
        // The error text is printed on failure, so a wrong verdict shows the parser's own reason.
        EXPECT_EQ(error.isEmpty(), c.ok) << error;
    }

    zk::render::Options options;
    ASSERT_TRUE(
        zk::render::parseArguments(
            juce::StringArray::fromTokens(
                "--preset 35 --roll 7 --seconds 0.5 --rate 44100 --block 64 --mono --out a.wav", false),
            options)
            .isEmpty());
    EXPECT_EQ(options.preset, 35);
    EXPECT_EQ(options.roll, 7);
    EXPECT_EQ(options.seconds, 0.5);
    EXPECT_EQ(options.rate, 44100.0);
    EXPECT_EQ(options.block, 64);
    EXPECT_TRUE(options.mono);
    EXPECT_EQ(options.out.getFileName(), "a.wav");

    zk::render::Options defaults;
    ASSERT_TRUE(
        zk::render::parseArguments(juce::StringArray::fromTokens("--out b.wav", false), defaults).isEmpty());
    // With only --out given, the render is preset 0, eight seconds, 48 kHz, blocks of 512 and
    // stereo.
    EXPECT_EQ(defaults.preset, 0);
    EXPECT_EQ(defaults.seconds, 8.0);
    EXPECT_EQ(defaults.rate, 48000.0);
    EXPECT_EQ(defaults.block, 512);
    EXPECT_FALSE(defaults.mono);
    EXPECT_LT(defaults.roll, 0) << "a preset as it is, unrolled";
}

TEST(Render, WritesAWavOrSaysWhyNot)
{
    // A different constant on each channel shows that channels are neither swapped nor mixed on
    // the way through the file.
    juce::AudioBuffer<float> audio(2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        audio.setSample(0, i, 0.5f);
        audio.setSample(1, i, -0.25f);
    }
    const juce::TemporaryFile temporary(".wav");
    ASSERT_TRUE(zk::render::writeWav(temporary.getFile(), audio, 44100.0).isEmpty());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(temporary.getFile().createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->lengthInSamples, 1000);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    juce::AudioBuffer<float> back(2, 1000);
    // Reads 1000 samples from the file's start into both channels of back, beginning at its sample
    // 0.
    reader->read(&back, 0, 1000, 0, true, true);
    // 0.5 and -0.25 are exact binary fractions, so a lossless round trip returns them within the
    // 1e-6 tolerance.
    EXPECT_NEAR(back.getSample(0, 500), 0.5f, 1e-6f);
    EXPECT_NEAR(back.getSample(1, 500), -0.25f, 1e-6f);

    // A file inside a directory that does not exist cannot be created, so writeWav must return a
    // non-empty reason instead of claiming success.
    const auto missing =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("zk-no-such-dir/x.wav");
    EXPECT_TRUE(zk::render::writeWav(missing, audio, 44100.0).isNotEmpty());
}
