#pragma once

#include "GuiTestBench.h"
#include "ProcessorHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Helpers the editor tests add to the GUI test bench: a component's own surface painted, pixels as text,
// the palette's brightening rule, and mouse events.
namespace testing_zk
{

// Texts in these tests are written as UTF-8 source.
inline juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Only the component's own surface, without its children.
inline juce::Image paintSurface(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(component.getWidth(), 1),
                      std::max(component.getHeight(), 1), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    component.paint(g);
    return image;
}

// A colour as a test message shows it: #AARRGGBB.
inline std::string hex(juce::Colour colour)
{
    return colour.toDisplayString(true).toStdString();
}

inline std::string pixel(const juce::Image& image, int x, int y)
{
    return hex(image.getPixelAt(x, y));
}

// Each channel c brightened as the palette's rule has it: 255 - (255 - c) / (1 + amount), truncated.
inline juce::Colour brightened(juce::Colour c, double amount)
{
    const auto channel = [amount](juce::uint8 v)
    { return static_cast<juce::uint8>(255.0 - (255.0 - v) / (1.0 + amount)); };
    return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
}

// A press at the middle of `component` with `mods` held.
inline juce::MouseEvent mouseEvent(juce::Component& component, juce::ModifierKeys mods, int clicks = 1)
{
    const auto position = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position, mods,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false);
}

} // namespace testing_zk
