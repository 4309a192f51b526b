#pragma once

#include "GuiTestBench.h"
#include "ProcessorHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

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

// A press (or move, or release) at p in the component's own coordinates, with `mods` held.
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> p,
                                juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
        now, p, now, clicks, false);
}

// A press at the middle of `component` with `mods` held.
inline juce::MouseEvent mouseEvent(juce::Component& component, juce::ModifierKeys mods, int clicks = 1)
{
    return mouseAt(component, component.getLocalBounds().getCentre().toFloat(), mods, clicks);
}

// One movement of the wheel: dy > 0 is up (away from the user); a notched wheel unless smooth (a trackpad).
inline juce::MouseWheelDetails wheelStep(float dy, bool smooth = false, bool reversed = false)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = dy;
    wheel.isReversed = reversed;
    wheel.isSmooth = smooth;
    return wheel;
}

// How many gestures a log saw begin or end on the parameter with this ID.
inline int gesturesOf(const std::map<int, int>& counts, ZelkorProcessor& processor, const juce::String& id)
{
    const auto it = counts.find(parameter(processor, id).getParameterIndex());
    return it == counts.end() ? 0 : it->second;
}

inline int gesturesInAll(const std::map<int, int>& counts)
{
    int n = 0;
    for (const auto& entry : counts) n += entry.second;
    return n;
}

} // namespace testing_zk
