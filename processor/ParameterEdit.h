#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zk
{

// Writes a plain (unnormalised) value into a parameter as one host-visible edit: begin, set, end. Everything
// that writes parameters besides the controls' attachments (presets, dice) goes through here.
void setWithGesture(juce::RangedAudioParameter& parameter, float plainValue);
// The same for the parameter with `id`; an ID the tree lacks is skipped (and asserted, since it can only be
// a misspelling that would leave the value where it was).
void setWithGesture(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);

} // namespace zk
