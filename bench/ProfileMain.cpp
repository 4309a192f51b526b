// zelkor-profile: reads the renderings of every factory preset (N.wav for preset N, as scripts/check-presets
// writes them), prints each one's profile and its nearest neighbour, and fails when a preset that promises
// brightness is duller than the median or two presets are near-copies by their profiles.
#include "OfflineRender.h"
#include "Profile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Returns false when no reader can be made, when the length does not fit the buffer's int sample
// count, or when the read fails; `audio` takes the file's channel count and length, and `rate` its
// sample rate.
bool readWav(const juce::File& file, juce::AudioBuffer<float>& audio, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max()) return false;
    audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    rate = reader->sampleRate;
    return reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    if (argc != 2)
    {
        std::fprintf(stderr,
                     "usage: zelkor-profile FOLDER (with 0.wav, 1.wav, ... one per factory preset)\n");
        return 2;
    }
    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));

    const auto& presets = zk::presets();
    const int count = static_cast<int>(presets.size());
    juce::StringArray names;
    for (const auto& preset : presets) names.add(juce::String::fromUTF8(preset.name));

    // The presets are measured side by side, each on its own; a preset that cannot be read is reported.
    std::vector<zk::render::Profile> profiles(static_cast<size_t>(count));
    // Flags are chars rather than a vector of bool, so that workers setting flags for different
    // presets write separate bytes instead of bits packed into a shared word.
    std::vector<char> unreadable(static_cast<size_t>(count), 0);
    // Each fetch hands out a different index, so every preset is read by exactly one worker.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency may report 0, so at least one worker is started.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back(
            [&]
            {
                // A worker stops once an index reaches count.
                for (int i = next++; i < count; i = next++)
                {
                    juce::AudioBuffer<float> audio;
                    double rate = 0.0;
                    if (readWav(folder.getChildFile(juce::String(i) + ".wav"), audio, rate))
                        profiles[static_cast<size_t>(i)] = zk::render::profileOf(audio, rate);
                    else
                        unreadable[static_cast<size_t>(i)] = 1;
                }
            });
    // Every worker must finish before the profiles and flags are read below.
    for (auto& worker : workers) worker.join();
    // Only the first unreadable preset is named, and nothing is measured or printed then; exit
    // code 2 marks a run that could not be checked, apart from 1 for faults.
    for (int i = 0; i < count; ++i)
        if (unreadable[static_cast<size_t>(i)] != 0)
        {
            std::fprintf(stderr, "zelkor-profile: cannot read %s\n",
                         folder.getChildFile(juce::String(i) + ".wav").getFullPathName().toRawUTF8());
            return 2;
        }

    for (size_t i = 0; i < profiles.size(); ++i)
    {
        const auto& p = profiles[i];
        // With a single preset, the nearest stays itself and the distance stays infinite.
        size_t nearest = i;
        double distance = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < profiles.size(); ++j)
            if (const double d = zk::render::profileDistance(p, profiles[j]); j != i && d < distance)
            {
                nearest = j;
                distance = d;
            }
        std::printf("%2d  %s  low %5.1f%%  high %6.1f dB  centroid %5.0f Hz  width %.2f  onsets %5.2f/s  "
                    "nearest %2d at %.2f\n",
                    static_cast<int>(i), names[static_cast<int>(i)].paddedRight(' ', 22).toRawUTF8(),
                    100.0 * p.lowShare, p.highDb, p.centroidHz, p.width, p.onsetsPerSecond,
                    static_cast<int>(nearest), distance);
    }

    // Brightness is judged against the median over all presets, and every pair closer than
    // nearCopyDistance counts as a fault.
    const auto faults = zk::render::presetProfileFaults(profiles, names, zk::render::brightPresetNames(),
                                                        zk::render::nearCopyDistance);
    for (const auto& fault : faults) std::printf("FAIL %s\n", fault.toRawUTF8());
    const auto closest = zk::render::closestPair(profiles);
    // closestPair leaves first at -1 when there are fewer than two profiles, so the summary is
    // skipped.
    if (closest.first >= 0)
        std::printf("closest pair %s / %s, %.2f apart (near-copies under %.2f); %d profile faults\n",
                    names[closest.first].toRawUTF8(), names[closest.second].toRawUTF8(), closest.distance,
                    zk::render::nearCopyDistance, faults.size());
    // Exit codes: 0 when no fault is found, 1 for profile faults, 2 for bad usage or an unreadable
    // file.
    return faults.isEmpty() ? 0 : 1;
}
