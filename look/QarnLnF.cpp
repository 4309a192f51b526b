/*
 * Sets the default look's colour table in the constructor and redraws buttons, combo boxes and
 * rotary knobs with rounded 1-pixel outlines that outlineBounds puts on whole pixels. The toggled
 * button fill and the knob's value arc come through findColour, so they follow these defaults
 * unless a widget sets its own, while the combo box, its arrow and the knob body use palette
 * constants directly.
 */
#include "QarnLnF.h"

#include "QarnColours.h"

#include <algorithm>

namespace
{
// A component's bounds pulled in by half a pixel, so a 1-pixel outline lands on whole pixels.
juce::Rectangle<float> outlineBounds(int width, int height)
{
    return {0.5f, 0.5f, std::max(static_cast<float>(width) - 1.0f, 0.0f),
            std::max(static_cast<float>(height) - 1.0f, 0.0f)};
}
} // namespace

// Each id set here is the default for every widget drawn with this look; a widget's own setColour
// still takes precedence.
QarnLnF::QarnLnF()
{
    using namespace QarnColours;
    setColour(juce::ResizableWindow::backgroundColourId, ground);
    setColour(juce::TextButton::buttonColourId, raised);
    setColour(juce::TextButton::buttonOnColourId, sodium);
    setColour(juce::TextButton::textColourOffId, text);
    setColour(juce::TextButton::textColourOnId, ground);
    setColour(juce::ComboBox::backgroundColourId, raised);
    setColour(juce::ComboBox::textColourId, text);
    setColour(juce::ComboBox::outlineColourId, line2);
    setColour(juce::ComboBox::arrowColourId, sodium);
    setColour(juce::PopupMenu::backgroundColourId, panel);
    setColour(juce::PopupMenu::textColourId, text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, sodium);
    setColour(juce::PopupMenu::highlightedTextColourId, ground);
    setColour(juce::PopupMenu::headerTextColourId, muted);
    setColour(juce::Slider::rotarySliderFillColourId, sodium);
    setColour(juce::Slider::textBoxTextColourId, text);
    setColour(juce::Slider::textBoxBackgroundColourId, raised);
    setColour(juce::Slider::textBoxOutlineColourId, line2);
    setColour(juce::Label::textColourId, text);
    setColour(juce::ListBox::backgroundColourId, panel);
    setColour(juce::ScrollBar::thumbColourId, line2);
    setColour(juce::ToggleButton::textColourId, text);
    setColour(juce::ToggleButton::tickColourId, sodium);
}

void QarnLnF::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                   const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    const auto bounds = outlineBounds(button.getWidth(), button.getHeight());
    const bool on = button.getToggleState();
    // A toggled-on button takes buttonOnColourId whatever colour the caller passed, so under the
    // default table an on button is sodium.
    const auto base = on ? button.findColour(juce::TextButton::buttonOnColourId) : backgroundColour;
    const auto fill = shouldDrawButtonAsDown          ? base.brighter(0.15f)
                      : shouldDrawButtonAsHighlighted ? base.brighter(0.06f)
                                                      : base;
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, 4.0f);

    // An on button's outline matches its fill, so it shows no separate border; otherwise hovering
    // tints the edge sodium at 60% alpha.
    const auto outline = on                              ? fill
                         : shouldDrawButtonAsHighlighted ? QarnColours::sodium.withAlpha(0.6f)
                                                         : QarnColours::line2;
    g.setColour(outline);
    g.drawRoundedRectangle(bounds, 4.0f, 1.0f);
}

juce::Font QarnLnF::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // Half the button height, capped at 13: a 20-pixel button gets 10-point text, a 30-pixel one
    // 13.
    return juce::FontOptions(std::min(static_cast<float>(buttonHeight) * 0.5f, 13.0f), juce::Font::bold);
}

juce::Font QarnLnF::getPopupMenuFont()
{
    return juce::FontOptions(14.0f, juce::Font::plain);
}

void QarnLnF::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                           juce::ComboBox& box)
{
    const auto bounds = outlineBounds(width, height);
    g.setColour(QarnColours::raised);
    g.fillRoundedRectangle(bounds, 4.0f);
    // hasKeyboardFocus(true) also counts focus held by a child, such as the label while its text
    // is being edited.
    g.setColour(box.hasKeyboardFocus(true) ? QarnColours::sodium : QarnColours::line2);
    g.drawRoundedRectangle(bounds, 4.0f, 1.0f);

    const float w = static_cast<float>(width), midY = static_cast<float>(height) / 2.0f;
    juce::Path arrow;
    // A downward triangle 8 wide and 5 tall: for a 100 by 24 box its corners are (82, 10) and (90,
    // 10), its tip (86, 15).
    arrow.addTriangle(w - 18.0f, midY - 2.0f, w - 10.0f, midY - 2.0f, w - 14.0f, midY + 3.0f);
    g.setColour(QarnColours::sodium);
    g.fillPath(arrow);
}

juce::Font QarnLnF::getComboBoxFont(juce::ComboBox&)
{
    return juce::FontOptions(13.0f, juce::Font::bold);
}

void QarnLnF::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Starts 6 pixels in and ends 18 pixels from the right edge, where drawComboBox's arrow
    // begins.
    label.setBounds(6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void QarnLnF::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                               juce::Slider& slider)
{
    const juce::Rectangle<float> bounds{static_cast<float>(x) + 2.0f, static_cast<float>(y) + 2.0f,
                                        std::max(static_cast<float>(width) - 4.0f, 0.0f),
                                        std::max(static_cast<float>(height) - 4.0f, 0.0f)};
    const float d = std::min(bounds.getWidth(), bounds.getHeight());
    const auto c = bounds.getCentre();
    const auto knob = juce::Rectangle<float>(d, d).withCentre(c);
    const float s = std::max(d * 0.09f, 2.5f);
    // The stroke is 9% of the diameter but at least 2.5, and the radius is pulled in by half a
    // stroke so the arc stays inside the knob: d = 60 gives s = 5.4 and r = 27.3.
    const float r = std::max(d - s, 0.0f) / 2.0f;
    const juce::PathStrokeType stroke{s, juce::PathStrokeType::curved, juce::PathStrokeType::butt};

    juce::Path track;
    track.addCentredArc(c.x, c.y, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour(QarnColours::line);
    g.strokePath(track, stroke);

    const float v = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // A range that spans zero grows its arc from the middle, so a cut and a boost read as opposite
    // directions.
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const float origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
    juce::Path value;
    // Ordering the two ends lets the arc run either way from its origin; at the middle of a
    // bipolar range it has no length.
    value.addCentredArc(c.x, c.y, r, r, 0.0f, std::min(origin, v), std::max(origin, v), true);
    g.setColour(slider.isEnabled() ? slider.findColour(juce::Slider::rotarySliderFillColourId)
                                   : QarnColours::muted);
    g.strokePath(value, stroke);

    // The body sits 1.7 strokes inside the knob's edge, clear of the arc: d = 60 and s = 5.4 give
    // k = 9.18 and a body 41.64 across.
    const float k = 1.7f * s;
    const float b = std::max(d - 2.0f * k, 0.0f);
    const juce::Rectangle<float> body{knob.getX() + k, knob.getY() + k, b, b};
    g.setColour(QarnColours::raised);
    g.fillEllipse(body);
    g.setColour(QarnColours::line2);
    g.drawEllipse(body, 1.0f);

    juce::Path pointer;
    // Built pointing straight up from the body's centre, from 3 pixels inside the rim for 0.32 of
    // the diameter, then rotated to the value angle, where angle 0 is twelve o'clock as for the
    // arcs.
    pointer.addRoundedRectangle(-1.5f, 3.0f - b / 2.0f, 3.0f, 0.32f * b, 1.5f);
    pointer.applyTransform(
        juce::AffineTransform::rotation(v).translated(body.getCentreX(), body.getCentreY()));
    g.setColour(juce::Colour(0xfff2efe8));
    g.fillPath(pointer);
}
