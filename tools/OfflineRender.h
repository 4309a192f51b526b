#pragma once

#include "Presets.h"
#include "ZelkorProcessor.h"

#include <array>

namespace zk::render
{

// What zelkor-render is asked for; defaults are the command line's.
struct Options
{
    int preset = 0;
    double seconds = 8.0;
    double rate = 48000.0;
    int block = 512;
    bool mono = false;
    int roll = -1; // the numbered roll of ALLT to render over the preset; none when negative
    juce::File out;
};

// Reads the command line (without the program name). Returns an empty text, or what is wrong with it.
juce::String parseArguments(const juce::StringArray& args, Options& options);

// Runs the whole buffer through the processor in blocks of the given size, without MIDI, each block a view
// into the buffer as a host would pass it.
void renderInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int block);

// The generator of roll number `roll` of the dice: the same number gives the same roll everywhere, and
// neighbouring numbers unrelated ones (the framework's generator alone would give neighbouring seeds
// neighbouring draws).
juce::Random rollGenerator(int roll);

// The real processor with a factory preset applied, prepared as a host would prepare it, with no play head:
// the transport runs free at 128 BPM and plays.
class OfflineRenderer
{
public:
    OfflineRenderer(int preset, double rate, int block, bool mono);

    // Rolls ALLT over the preset as the header die does, with the generator of roll number `roll`.
    void rollForge(int roll);

    // Fills the whole buffer block by block through processBlock, picking up where the last call ended.
    void render(juce::AudioBuffer<float>& audio);

    int numChannels() const { return mono ? 1 : 2; }
    // Hits of each smith so far, and whether it is switched on in the current parameters.
    std::array<int, 4> hits() const;
    std::array<bool, 4> smithsOn() const;

    ZelkorProcessor processor;

private:
    int block;
    bool mono;
};

struct Levels
{
    double peakDb = 0.0;     // sample peak over every channel, dBFS
    double rmsDb = 0.0;      // RMS of every sample of every channel, dBFS
    double lufs = 0.0;       // integrated loudness (BS.1770 K-weighting, gated), -inf for silence
    long long nonFinite = 0; // NaN or infinite samples; the levels above skip them
};

Levels measure(const juce::AudioBuffer<float>& audio, double rate);

// Writes a 24-bit WAV. Returns an empty text, or why it could not.
juce::String writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);

} // namespace zk::render
