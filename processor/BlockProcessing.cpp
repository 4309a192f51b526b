#include "ZelkorProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
juce::Optional<double> finiteOrAbsent(const juce::Optional<double>& value)
{
    if (value && std::isfinite(*value)) return value;
    return {};
}

// A note-on or note-off as an engine event, read from the raw bytes: building a juce::MidiMessage would
// allocate for a long system-exclusive message. A press with velocity 0 is a release, as running status
// sends it.
std::optional<zk::MidiEv> noteOf(const juce::MidiMessageMetadata& metadata)
{
    if (metadata.numBytes < 3) return {};
    const auto* bytes = metadata.data;
    const int kind = bytes[0] & 0xf0;
    const bool press = kind == 0x90 && bytes[2] != 0;
    if (kind != 0x80 && kind != 0x90) return {};
    return zk::MidiEv{metadata.samplePosition, bytes[1] & 0x7f, static_cast<float>(bytes[2] & 0x7f) / 127.0f,
                      press};
}

double beatsIn(int samples, const zk::BlockClock& clock, double sampleRate)
{
    return samples * clock.bpm / 60.0 / sampleRate;
}
} // namespace

namespace zk
{
BlockClock blockClock(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                      double ownBeatPosition)
{
    BlockClock clock;
    clock.beatPosition = ownBeatPosition;
    if (position)
    {
        const auto bpm = finiteOrAbsent(position->getBpm());
        const auto quarters = finiteOrAbsent(position->getPpqPosition());
        // A position with neither tempo nor beats is a bare clock (the standalone player's), not a stopped
        // transport: it runs free like no position at all.
        if (bpm || quarters)
        {
            clock.bpm = bpm.orFallback(128.0);
            clock.playing = position->getIsPlaying();
            if (clock.playing && quarters) clock.beatPosition = *quarters;
        }
    }
    clock.bpm = std::clamp(clock.bpm, 20.0, 400.0);
    return clock;
}
} // namespace zk

void ZelkorProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || buffer.getNumChannels() == 0) return;

    const auto* host = getPlayHead();
    const auto clock = zk::blockClock(host != nullptr ? host->getPosition()
                                                      : juce::Optional<juce::AudioPlayHead::PositionInfo>{},
                                      freeBeatPosition);
    collectMidi(midi);

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1) : left;
    if (right != left)
        renderStereo(left, right, numSamples, clock);
    else
        renderMono(left, numSamples, clock);

    freeBeatPosition = clock.beatPosition + beatsIn(numSamples, clock, engine.sampleRate);
}

void ZelkorProcessor::collectMidi(const juce::MidiBuffer& midi)
{
    midiEvents.clear();
    // Past the reserved capacity the list would grow on the audio thread; releases are kept before presses,
    // so no key is left hanging, and the latest presses are the ones dropped.
    const auto capacity = midiEvents.capacity();
    std::size_t releases = 0;
    for (const auto metadata : midi)
        if (const auto note = noteOf(metadata); note && !note->noteOn) ++releases;
    std::size_t pressesLeft = capacity > releases ? capacity - releases : 0;

    for (const auto metadata : midi)
    {
        const auto note = noteOf(metadata);
        if (!note) continue;
        if (midiEvents.size() == capacity) break;
        if (note->noteOn)
        {
            if (pressesLeft == 0) continue;
            --pressesLeft;
        }
        midiEvents.push_back(*note);
    }
}

void ZelkorProcessor::renderStereo(float* left, float* right, int numSamples, const zk::BlockClock& clock)
{
    const auto patch = readPatch();
    engine.process(patch, clock.bpm, clock.beatPosition, clock.playing, left, right, numSamples,
                   midiEvents.data(), static_cast<int>(midiEvents.size()));
}

void ZelkorProcessor::renderMono(float* out, int numSamples, const zk::BlockClock& clock)
{
    float scratch[monoChunk];
    auto* event = midiEvents.data();
    auto* const lastEvent = event + midiEvents.size();
    for (int start = 0; start < numSamples; start += monoChunk)
    {
        const int length = std::min(monoChunk, numSamples - start);
        const auto patch = readPatch();
        const double position = clock.beatPosition + beatsIn(start, clock, engine.sampleRate);

        // Each chunk gets the events that fall inside it, with offsets counted from the chunk's start.
        auto* chunkEvents = event;
        while (event != lastEvent && event->sampleOffset < start + length)
        {
            event->sampleOffset -= start;
            ++event;
        }

        float* left = out + start;
        engine.process(patch, clock.bpm, position, clock.playing, left, scratch, length, chunkEvents,
                       static_cast<int>(event - chunkEvents));
        for (int i = 0; i < length; ++i) left[i] = (left[i] + scratch[i]) * 0.5f;
    }
}
