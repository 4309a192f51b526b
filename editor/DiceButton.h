#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zkui
{

// The randomise button: a die showing one to six pips, with an optional caption in a box beside it. It only
// paints; its owner's click handler rolls the face and whatever else the die stands for.
class DiceButton : public juce::Button
{
public:
    // The tooltip comes already translated; the caption stays Swedish and is translated when painted.
    DiceButton(const juce::String& tooltip, const juce::String& caption);
    ~DiceButton() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    // The caption as painted, in the current language.
    juce::String captionText() const;

    int face = 5;
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DiceButton)
};

// The roll every die's click makes: a new face from 1 to 6, the same one again possible, then a repaint.
void rollFace(DiceButton& die);

} // namespace zkui
