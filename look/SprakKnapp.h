#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sprak
{
// The "SV | EN" switch: both codes side by side, the active language lit. Its owner handles the click.
class Knapp : public juce::Button
{
public:
    Knapp();

    juce::Colour activeColour{0xffff8a1f};
    juce::Colour inactiveColour{0xff8b8e91};
    juce::Colour outlineColour{0xff34383b};

    // Whether EN is the lit half: only once the choice has been loaded, so SV shows until then.
    static bool englishLit();

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
};
} // namespace sprak
