#pragma once

#include "Engine.h"
#include "ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace zk
{
// Bars per pattern cycle for an "ettan" choice, the choice clamped to the list; 0 means no cycle.
int ettanBars(int choice);

// Tempo, position and transport for one block, as the engine gets them.
struct BlockClock
{
    double bpm = 128.0;
    double beatPosition = 0.0;
    bool playing = true;
};

// What the host's position (if any) makes of the block's clock, given the processor's own beat position.
BlockClock blockClock(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                      double ownBeatPosition);
} // namespace zk

// The instrument as the framework hosts it: the parameter tree is the only store of settings, and the engine
// renders from snapshots of it.
class ZelkorProcessor : public juce::AudioProcessor
{
public:
    ZelkorProcessor();

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The current parameters as one snapshot; safe on the audio thread and the message thread alike.
    zk::SeqPatch readPatch() const;

    // Writes factory preset `index` into the parameters as host-visible edits; out of range does nothing.
    void applyPreset(int index);

    juce::AudioProcessorValueTreeState apvts;
    zk::Engine engine;
    std::atomic<int> currentPreset{-1};
    double freeBeatPosition = 0.0;
    std::vector<zk::MidiEv> midiEvents;

    // Longest stretch of one engine call on a single-channel output, whose right half goes to a scratch
    // array.
    static constexpr int monoChunk = 2048;

private:
    void collectMidi(const juce::MidiBuffer& midi);
    void renderStereo(float* left, float* right, int numSamples, const zk::BlockClock& clock);
    void renderMono(float* out, int numSamples, const zk::BlockClock& clock);

    // Every parameter's raw value in layout order, looked up once so that a snapshot costs no ID lookups.
    std::array<const std::atomic<float>*, zk::numParams> rawValues{};

    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<float>::is_always_lock_free);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelkorProcessor)
};
