/*
 * A rotary slider over a text band that the knob paints itself. attach binds the slider to a tree
 * parameter through a SliderAttachment, and any value change repaints the band, so the value text
 * stays current.
 */
#include "Knob.h"

#include "QarnColours.h"
#include "Sprak.h"

#include <algorithm>

Knob::Knob()
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The arc runs from 1.25π to 2.75π, 270 degrees with the gap at the bottom; the true keeps a
    // drag from wrapping past either end.
    slider.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi,
                               true);
    // The value is painted by the knob, so every change, dragged or from the parameter, repaints it.
    slider.onValueChange = [this] { repaint(); };
    // Double-click reset stays off until attach finds a parameter to take the default from.
    slider.setDoubleClickReturnValue(false, 0.0);
    addAndMakeVisible(slider);
}

Knob::~Knob() = default;

void Knob::attach(juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                  const juce::String& newLabel)
{
    // The slider must never feed two parameters at once.
    attachment.reset();
    label = newLabel;
    // An unknown ID leaves the dial unbound; the framework's attachment would complain about it.
    if (auto* parameter = tree.getParameter(id))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, id, slider);
        // The default is stored normalised, so it is converted back to the parameter's own range
        // first; a click with Alt held also resets.
        slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()),
                                         juce::ModifierKeys::altModifier);
    }
    repaint();
}

juce::String Knob::labelText() const
{
    return sprak::tr(label);
}

juce::String Knob::valueText()
{
    // Words the value through the slider's text conversion, which is how a bound parameter's own
    // text for the value reaches the band.
    return slider.getTextFromValue(slider.getValue());
}

void Knob::resized()
{
    // The slider gets everything above the band; a knob under 26 px high leaves it no height at
    // all.
    slider.setBounds(0, 0, getWidth(), std::max(getHeight() - bandHeight, 0));
}

void Knob::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // Both heights are clamped to the knob's height so the texts stay inside; with a knob 80 high
    // the label sits at 54 to 66 and the value at 66 to 80.
    const float band = std::min(h, static_cast<float>(bandHeight));
    const float line = std::min(h, static_cast<float>(labelHeight));

    g.setColour(QarnColours::muted);
    g.setFont(juce::FontOptions(9.5f));
    g.drawText(labelText(), juce::Rectangle<float>(0.0f, h - band, w, line), juce::Justification::centred,
               true);

    g.setColour(QarnColours::text);
    g.setFont(juce::FontOptions(11.0f, juce::Font::bold));
    g.drawText(valueText(), juce::Rectangle<float>(0.0f, h - band + line, w, band - line),
               juce::Justification::centred, true);
}
