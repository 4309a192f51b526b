#pragma once

#include <juce_graphics/juce_graphics.h>

// Paints one of the editor's dark rounded panels, with its title on the left and its subtitle on the right of
// one line at the top. An empty title draws no text at all. Leaves the context's colour and font changed.
void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
               const juce::String& subtitle);
