#pragma once

#include "GuiTestBench.h"
#include "ProcessorHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Helpers the editor tests add to the GUI test bench: a component's own surface painted, pixels as text,
// the palette's brightening rule, and mouse and wheel events made by hand.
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

// A mouse event at p in the component's own coordinates, as if the press had happened there too.
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> p)
{
    return mouseEvent(component, {}).withNewPosition(p);
}

// One wheel step: dy > 0 is up (away from the user); a notched wheel unless smooth.
inline juce::MouseWheelDetails wheelStep(float dy, bool smooth = false, bool reversed = false)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.0f;
    wheel.deltaY = dy;
    wheel.isReversed = reversed;
    wheel.isSmooth = smooth;
    wheel.isInertial = false;
    return wheel;
}

} // namespace testing_zk
