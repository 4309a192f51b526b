#pragma once

#include "ZelkorProcessor.h"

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
    return p.convertFrom0to1(p.getValue());
}

inline void setPlain(ZelkorProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter(processor, id);
    p.setValueNotifyingHost(p.convertTo0to1(value));
}

// Every parameter's plain value, in processor order.
inline std::vector<float> plainValues(ZelkorProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        values.push_back(ranged->convertFrom0to1(ranged->getValue()));
    }
    return values;
}

inline juce::String idOf(juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*>(p)->paramID;
}

} // namespace testing_zk
