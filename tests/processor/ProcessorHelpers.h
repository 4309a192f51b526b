/*
 * Test helpers that read and write ZelkorProcessor parameters by ID in plain units, converting
 * through each parameter's own normalisable range, plus a listener that records what a processor
 * reports while a test runs. parameter() is the lookup the other helpers build on, and it throws
 * std::runtime_error for an unknown ID, so a mistyped ID fails the test instead of being
 * dereferenced as null. GestureLog registers itself with the processor on construction and removes
 * itself in its destructor, so it must not outlive the processor it watches.
 */
#pragma once

#include "ZelkorProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

// Small helpers shared by the processor tests: plain (unnormalised) values by parameter ID.
namespace testing_zk
{

inline juce::RangedAudioParameter& parameter(ZelkorProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter(id);
    if (p == nullptr) throw std::runtime_error(("no parameter " + id).toStdString());
    return *p;
}

inline float plain(ZelkorProcessor& processor, const juce::String& id)
{
    auto& p = parameter(processor, id);
    // getValue() is normalised to 0..1, and convertFrom0to1 maps it back through the range, so a
    // step parameter reads as its step number, not as a fraction.
    return p.convertFrom0to1(p.getValue());
}

inline void setPlain(ZelkorProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter(processor, id);
    // setValueNotifyingHost takes a normalised value, so the plain value is converted first, and
    // that conversion limits it to the range.
    p.setValueNotifyingHost(p.convertTo0to1(value));
}

// Every parameter's plain value, in processor order.
inline std::vector<float> plainValues(ZelkorProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
    {
        // Every parameter is taken to be a RangedAudioParameter, and the cast result is used as it
        // is.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        values.push_back(ranged->convertFrom0to1(ranged->getValue()));
    }
    return values;
}

inline juce::String idOf(juce::AudioProcessorParameter* p)
{
    // p must be an AudioProcessorParameterWithID, since the cast result is dereferenced directly.
    return dynamic_cast<juce::AudioProcessorParameterWithID*>(p)->paramID;
}

// Counts change gestures per parameter index, and notes which preset index was current at each change.
struct GestureLog : juce::AudioProcessorListener
{
    explicit GestureLog(ZelkorProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.insert(index);
        // Records the preset index current when each change arrives, so a test can tell under
        // which preset index changes were reported.
        presetSeen.insert(processor.currentPreset.load());
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begun[index];
        // Only one gesture may be open at a time: open holds the index of the open one, or -1 when
        // none is.
        EXPECT_EQ(open, -1) << "gestures overlap";
        open = index;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ended[index];
        EXPECT_EQ(open, index);
        open = -1;
    }

    ZelkorProcessor& processor;
    // begun and ended count gestures per parameter index, so a test can check that every begin has
    // a matching end.
    std::map<int, int> begun, ended;
    std::set<int> changed, presetSeen;
    int open = -1;
};

} // namespace testing_zk
