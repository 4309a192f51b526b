/*
 * Reads the renderer's command line into Options and builds the real processor the way a host
 * would. It can roll the dice over the preset, render a buffer block by block, measure its levels
 * and write it as WAV. The intended order is parseArguments, then the OfflineRenderer constructor,
 * an optional rollForge, render, writeWav and measure. Each failure comes back as text, while an
 * empty text means success.
 */
#include "OfflineRender.h"

#include "ForgeDice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace zk::render
{
namespace
{
// The whole text must parse. "12abc" fails because end stops short of the string's end, and
// from_chars accepts no leading spaces or '+'.
template <typename T>
bool parseNumber(const juce::String& text, T& value)
{
    const auto s = text.toStdString();
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
}

// A gain of 0.5 gives about -6.02 dB. Zero or less gives -inf.
double toDb(double gain)
{
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}
} // namespace

juce::String parseArguments(const juce::StringArray& args, Options& options)
{
    const int numPresets = static_cast<int>(zk::presets().size());
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--mono")
        {
            options.mono = true;
            continue;
        }
        // Every flag except --mono takes the next argument. i is advanced past the value, so that
        // value is never read as a flag.
        if (i + 1 >= args.size()) return flag + " needs a value";
        const auto& value = args[++i];
        if (flag == "--preset")
        {
            if (!parseNumber(value, options.preset) || options.preset < 0 || options.preset >= numPresets)
                return "--preset wants a whole number from 0 to " + juce::String(numPresets - 1) + ", not " +
                       value;
        }
        else if (flag == "--seconds")
        {
            // Written as a negated conjunction so a parsed "nan" also fails, since every
            // comparison with NaN is false.
            if (!parseNumber(value, options.seconds) || !(options.seconds > 0.0 && options.seconds <= 3600.0))
                return "--seconds wants a number above 0 and at most 3600, not " + value;
        }
        else if (flag == "--rate")
        {
            if (!parseNumber(value, options.rate) || !(options.rate >= 8000.0 && options.rate <= 384000.0))
                return "--rate wants a sample rate from 8000 to 384000 Hz, not " + value;
        }
        else if (flag == "--block")
        {
            if (!parseNumber(value, options.block) || options.block < 1 || options.block > 65536)
                return "--block wants a whole number of samples from 1 to 65536, not " + value;
        }
        else if (flag == "--roll")
        {
            // Only non-negative rolls can be asked for; the default of -1 means no roll.
            if (!parseNumber(value, options.roll) || options.roll < 0)
                return "--roll wants a whole number from 0 up, not " + value;
        }
        else if (flag == "--out")
        {
            if (value.isEmpty()) return "--out wants a file name";
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        }
        else
            return "unknown argument " + flag;
    }
    // A default File means --out never appeared.
    if (options.out == juce::File()) return "--out FILE.wav is required";
    return {};
}

OfflineRenderer::OfflineRenderer(int preset, double rate, int blockSize, bool monoOutput)
    : block(blockSize), mono(monoOutput)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    // The layout is set before prepareToPlay. setRateAndBufferSizeDetails also runs first, so the
    // processor's own rate and block size report the values prepareToPlay receives.
    processor.setBusesLayout(layout);
    processor.applyPreset(preset);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
}

// Nothing but roll enters the seed, so one roll number always gives one sequence.
juce::Random rollGenerator(int roll)
{
    // The finaliser of splitmix64: every bit of the number reaches every bit of the seed.
    auto z = static_cast<juce::uint64>(roll) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return juce::Random(static_cast<juce::int64>(z ^ (z >> 31)));
}

void OfflineRenderer::rollForge(int roll)
{
    auto random = rollGenerator(roll);
    zkui::rollForge(processor, random);
}

void renderInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int block)
{
    juce::MidiBuffer none;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        // The last block is shorter: 1000 samples in blocks of 512 run as 512 and then 488.
        const int length = std::min(block, audio.getNumSamples() - start);
        // The view aliases audio's channel pointers from start, so the processor writes straight
        // into audio.
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock(view, none);
    }
}

void OfflineRenderer::render(juce::AudioBuffer<float>& audio)
{
    jassert(audio.getNumChannels() == numChannels());
    renderInBlocks(processor, audio, block);
}

std::array<int, 4> OfflineRenderer::hits() const
{
    std::array<int, 4> counts{};
    // Each counter is loaded atomically, one at a time, not as one snapshot of all four.
    for (int r = 0; r < 4; ++r) counts[static_cast<std::size_t>(r)] = processor.engine.hitCounter[r].load();
    return counts;
}

std::array<bool, 4> OfflineRenderer::smithsOn() const
{
    const auto patch = processor.readPatch();
    std::array<bool, 4> on{};
    for (int r = 0; r < 4; ++r) on[static_cast<std::size_t>(r)] = patch.rings[r].on;
    return on;
}

Levels measure(const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels();
    const int samples = audio.getNumSamples();
    Levels levels;
    double peak = 0.0, sumSquares = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const double x = audio.getSample(c, i);
            // A broken sample must not hide in a maximum that ignores NaN: count it instead.
            if (!std::isfinite(x))
            {
                ++levels.nonFinite;
                continue;
            }
            peak = std::max(peak, std::abs(x));
            sumSquares += x * x;
        }

    levels.peakDb = toDb(peak);
    // Guards the division when the buffer holds no samples.
    levels.rmsDb = channels * samples > 0 ? toDb(std::sqrt(sumSquares / (channels * samples)))
                                          : -std::numeric_limits<double>::infinity();

    // A single channel is measured as one channel of weight 1, not as dual mono.
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I),
        [](ebur128_state* st) { ebur128_destroy(&st); });
    // Stays -inf when the meter cannot be created or either library call fails.
    levels.lufs = -std::numeric_limits<double>::infinity();
    if (meter == nullptr) return levels;
    // libebur128 takes interleaved frames: stereo is laid out as L0 R0 L1 R1, with sample i of
    // channel c at i*channels+c.
    std::vector<float> interleaved(static_cast<std::size_t>(channels * samples));
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<std::size_t>(i * channels + c)] = audio.getSample(c, i);
    double lufs = 0.0;
    // Takes a count of frames, not of floats.
    if (ebur128_add_frames_float(meter.get(), interleaved.data(), static_cast<std::size_t>(samples)) ==
            EBUR128_SUCCESS &&
        ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS)
        levels.lufs = lufs;
    return levels;
}

juce::String writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // Checked first, for a clearer message than the stream's failure would give.
    if (!file.getParentDirectory().isDirectory())
        return "no folder " + file.getParentDirectory().getFullPathName();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (stream->failedToOpen())
        return "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
    stream->setPosition(0);
    // A FileOutputStream on an existing file opens at its end; seeking to 0 and truncating turns
    // this into an overwrite.
    stream->truncate();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(audio.getNumChannels()), 24, {}, 0));
    if (writer == nullptr) return "the WAV writer refused " + file.getFullPathName();
    // Released only once the writer exists; if creation failed, the unique_ptr still deletes the
    // stream.
    stream.release(); // the writer owns the stream now
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        return "writing " + file.getFullPathName() + " failed";
    // Destroying the writer finishes the WAV header before success is returned.
    writer.reset();
    return {};
}

} // namespace zk::render
