#pragma once

#include "Patch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ZelkorProcessor;

namespace zkui
{

// One smith's row under the rings: its on/off toggle, material and hammer boxes, and a strip saying how many
// hits it strikes of how many steps, at what rate, and the last note it played. Clicking the row or its
// toggle makes the smith the one being edited.
class RingRow : public juce::Component
{
public:
    RingRow(ZelkorProcessor& processor, int index);
    ~RingRow() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::function<void(int)> onSelect;
    bool selected = false;
    ZelkorProcessor& processor;
    const int index;
    juce::TextButton onButton;
    juce::ComboBox materialBox;
    juce::ComboBox hammerBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> materialAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> hammerAttachment;
    juce::Rectangle<float> infoArea;

private:
    void select();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RingRow)
};

// The strip's count and rate: hits after the HAMMARE macro, of the ring's steps, then the rate ("5/16 1/16").
juce::String ringInfoText(const zk::RingPatch& ring, float hammare);

// A MIDI note as the strip names it, C3 for 60; "-" before the smith has struck.
juce::String noteText(int note);

} // namespace zkui
