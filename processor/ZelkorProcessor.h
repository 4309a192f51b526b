#pragma once

#include "Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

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

    // Writes factory preset `index` into the parameters as host-visible edits; out of range does nothing.
    void applyPreset(int index);

    juce::AudioProcessorValueTreeState apvts;
    zk::Engine engine;
    std::atomic<int> currentPreset{-1};
    double freeBeatPosition = 0.0;
    std::vector<zk::MidiEv> midiEvents;

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelkorProcessor)
};
