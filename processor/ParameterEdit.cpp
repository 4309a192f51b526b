/*
 * Wraps each parameter write in a begin and end change gesture and converts the plain value to
 * 0..1 first.
 */
#include "ParameterEdit.h"

namespace zk
{

void setWithGesture(juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    // For example, volym at -3 on the -30..6 range gives 27/36 = 0.75.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(plainValue));
    parameter.endChangeGesture();
}

void setWithGesture(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* parameter = tree.getParameter(id);
    jassert(parameter != nullptr);
    if (parameter != nullptr) setWithGesture(*parameter, plainValue);
}

} // namespace zk
