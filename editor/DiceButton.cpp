/*
 * Paints the dice button from its public face and caption fields; rollFace changes the face and
 * asks for a repaint. Without a caption the die fills the button; with one, a rounded box is drawn
 * and the die sits in a square at its left.
 */
#include "DiceButton.h"

#include "QarnColours.h"
#include "Sprak.h"

#include <algorithm>

namespace zkui
{

DiceButton::DiceButton(const juce::String& tooltip, const juce::String& captionText)
    : juce::Button("dice"), caption(captionText)
{
    setTooltip(tooltip);
}

DiceButton::~DiceButton() = default;

void DiceButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // A one-pixel inset on each side, clamped at zero so that a button under 2 px across gives
    // empty sizes, not negative ones.
    const float w = std::max(static_cast<float>(getWidth()) - 2.0f, 0.0f);
    const float h = std::max(static_cast<float>(getHeight()) - 2.0f, 0.0f);
    const juce::Rectangle<float> inner(1.0f, 1.0f, w, h);
    auto dieArea = inner;

    if (caption.isNotEmpty())
    {
        auto fill = QarnColours::raised;
        if (down)
            fill = fill.brighter(0.15f);
        else if (highlighted)
            fill = fill.brighter(0.06f);
        g.setColour(fill);
        g.fillRoundedRectangle(inner, 4.0f);
        g.setColour(highlighted ? QarnColours::sodium : QarnColours::line2);
        g.drawRoundedRectangle(inner, 4.0f, 1.0f);

        g.setColour(QarnColours::text);
        g.setFont(juce::FontOptions(12.5f, juce::Font::bold));
        // The caption gets the box right of an h-wide square, which leaves that square for the
        // die.
        g.drawText(captionText(), juce::Rectangle<float>(1.0f + h, 1.0f, std::max(w - h, 0.0f), h),
                   juce::Justification::centred, true);

        // The die sits in the square left of the caption, 4 px inside it.
        dieArea = {5.0f, 5.0f, std::max(std::min(w, h) - 8.0f, 0.0f), std::max(h - 8.0f, 0.0f)};
    }

    // The die is the largest square that fits the area, centred in it: a 40 x 30 button without a
    // caption gets a 28 px die; a 100 x 30 button with one gets a 20 px die at (5, 5).
    const float s = std::min(dieArea.getWidth(), dieArea.getHeight());
    const auto die = juce::Rectangle<float>(s, s).withCentre(dieArea.getCentre());
    if (down)
        g.setColour(QarnColours::sodium.brighter(0.2f));
    else if (highlighted)
        g.setColour(QarnColours::sodium);
    else
        g.setColour(QarnColours::sodiumDk);
    g.fillRoundedRectangle(die, 0.22f * s);

    g.setColour(QarnColours::ground);
    // Pip radius is 9 % of the die's side, after a corner radius of 22 %.
    const float p = 0.09f * s;
    const auto pip = [&](float fx, float fy)
    { g.fillEllipse(die.getX() + fx * s - p, die.getY() + fy * s - p, 2.0f * p, 2.0f * p); };
    // Odd faces have the centre pip, faces from 2 up have one diagonal pair, from 4 up the other
    // diagonal too, and 6 adds the middle pair; so 5 is the centre and four corners, 3 is the
    // centre and one diagonal.
    if (face % 2 == 1) pip(0.5f, 0.5f);
    if (face >= 2)
    {
        pip(0.27f, 0.27f);
        pip(0.73f, 0.73f);
    }
    if (face >= 4)
    {
        pip(0.73f, 0.27f);
        pip(0.27f, 0.73f);
    }
    if (face == 6)
    {
        pip(0.27f, 0.5f);
        pip(0.73f, 0.5f);
    }
}

juce::String DiceButton::captionText() const
{
    return sprak::tr(caption);
}

void rollFace(DiceButton& die)
{
    // nextInt(6) gives 0 to 5, so face is 1 to 6.
    die.face = 1 + juce::Random::getSystemRandom().nextInt(6);
    die.repaint();
}

} // namespace zkui
