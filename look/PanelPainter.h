#pragma once

#include <juce_graphics/juce_graphics.h>

// Paints one of the editor's dark rounded panels, with its title on the left and its subtitle on the right of
// one line at the top. An empty title draws no text at all. Leaves the context's colour and font changed.
void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
               const juce::String& subtitle);

// The line that title and subtitle share: 12 pixels in from the sides, 8 from the top, 16 high, none of it
// negative.
juce::Rectangle<int> panelTextBox(juce::Rectangle<int> area);
