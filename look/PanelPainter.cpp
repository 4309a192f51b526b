/*
 * Fills and outlines the panel, then writes the title left-aligned and the subtitle right-aligned
 * in the one box that panelTextBox gives, each passed through sprak::tr first, so both follow the
 * active language.
 */
#include "PanelPainter.h"

#include "QarnColours.h"
#include "Sprak.h"

#include <algorithm>

juce::Rectangle<int> panelTextBox(juce::Rectangle<int> area)
{
    // For a 200 by 40 area at the origin the box sits at (12, 8), 176 wide and min(24, 16) = 16
    // high; a 20-high area gets only 4.
    return {area.getX() + 12, area.getY() + 8, std::max(area.getWidth() - 24, 0),
            std::min(std::max(area.getHeight() - 16, 0), 16)};
}

void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
               const juce::String& subtitle)
{
    const float x = static_cast<float>(area.getX()), y = static_cast<float>(area.getY());
    const float w = static_cast<float>(area.getWidth()), h = static_cast<float>(area.getHeight());

    g.setColour(QarnColours::panel);
    g.fillRoundedRectangle(x, y, w, h, 6.0f);
    g.setColour(QarnColours::line);
    // Inset by half a pixel so the 1-pixel stroke covers whole pixels inside the fill.
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), 6.0f,
                           1.0f);

    if (title.isEmpty()) return;

    const auto textBox = panelTextBox(area).toFloat();

    g.setColour(QarnColours::text);
    g.setFont(juce::FontOptions(13.0f, juce::Font::bold));
    g.drawText(sprak::tr(title), textBox, juce::Justification::centredLeft, true);

    if (subtitle.isEmpty()) return;

    g.setColour(QarnColours::muted);
    g.setFont(juce::FontOptions(10.0f, juce::Font::plain));
    g.drawText(sprak::tr(subtitle), textBox, juce::Justification::centredRight, true);
}
