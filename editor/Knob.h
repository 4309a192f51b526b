#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A labelled dial bound to one parameter: the rotary slider on top, and below it a band with the label and
// the parameter's own text for its value. The owner binds it, sets its tooltip and, where wanted, its fill
// colour.
class Knob : public juce::Component
{
public:
    // Height of the text band under the dial: a label line over a value line.
    static constexpr int bandHeight = 26;
    static constexpr int labelHeight = 12;

    Knob();
    ~Knob() override;

    // Binds the dial to `id` in `tree` (dropping any earlier binding first) and shows `label`. An ID the tree
    // lacks leaves the dial unbound.
    void attach(juce::AudioProcessorValueTreeState& tree, const juce::String& id, const juce::String& label);

    // The band's two texts as painted: the label in the current language, the value as the parameter words
    // it.
    juce::String labelText() const;
    juce::String valueText();

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
