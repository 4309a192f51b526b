/*
 * Paints the switch itself: an outline that takes the active colour on hover, and SV and EN each
 * centred in its own half, the lit one in activeColour. englishLit reads the same two flags that
 * decide whether sprak::tr translates, so the lit half matches the language texts are shown in.
 */
#include "SprakKnapp.h"

#include "Sprak.h"

#include <algorithm>

namespace sprak
{
Knapp::Knapp() : juce::Button("SV | EN")
{
    setTooltip("Svenska / English");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

bool Knapp::englishLit()
{
    return laddat() && lage();
}

void Knapp::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    // One less than the size, so the outline inset by half a pixel stays within the bounds.
    const float w = std::max(static_cast<float>(getWidth()) - 1.0f, 0.0f);
    const float h = std::max(static_cast<float>(getHeight()) - 1.0f, 0.0f);

    g.setColour(shouldDrawButtonAsHighlighted ? activeColour.withAlpha(0.7f) : outlineColour);
    g.drawRoundedRectangle(0.5f, 0.5f, w, h, 3.0f, 1.0f);

    g.setFont(juce::FontOptions(std::min(h * 0.72f, 11.0f), juce::Font::bold));
    const bool english = englishLit();
    g.setColour(english ? inactiveColour : activeColour);
    g.drawText("SV", juce::Rectangle<float>{0.5f, 0.5f, w / 2.0f, h}, juce::Justification::centred, false);
    g.setColour(english ? activeColour : inactiveColour);
    g.drawText("EN", juce::Rectangle<float>{0.5f + w / 2.0f, 0.5f, std::max(w - w / 2.0f, 0.0f), h},
               juce::Justification::centred, false);
}
} // namespace sprak
