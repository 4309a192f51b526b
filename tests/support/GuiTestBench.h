// What the framework-facing tests share: components painted into software images and sampled by pixel, the
// language state set for one test and put back after it, a temporary home folder, and components put on
// screen for the tests that need keyboard focus (those need a display: scripts/test starts Xvfb when none is
// set).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zktest
{
// The component as its parent would paint it (children included), into a software image of its size:
// transparent, or filled first with an opaque background for checks that read colours blended with what lies
// below.
juce::Image paintComponent(juce::Component& component,
                           juce::Colour background = juce::Colours::transparentBlack);

// ARGB of one pixel, unpremultiplied.
juce::uint32 argbAt(const juce::Image& image, int x, int y);
// True when every channel of a and b (alpha included) is within tolerance.
bool closeTo(juce::Colour a, juce::Colour b, int tolerance);

// The smallest rectangle holding every pixel of the region that is not the background colour (empty when none
// is).
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Rectangle<int> region,
                               juce::Colour background);

// Sets the two language flags for the life of the scope and restores them after, so tests can run in any
// order.
class LanguageScope
{
public:
    LanguageScope(bool englishActive, bool loaded);
    ~LanguageScope();

private:
    bool savedEnglish, savedLoaded;
};

// Sets environment variables (nullopt unsets one) for the life of the scope and restores them after.
class EnvironmentScope
{
public:
    EnvironmentScope(std::vector<std::pair<std::string, std::optional<std::string>>> values);
    ~EnvironmentScope();

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// HOME pointed at a fresh temporary folder for the life of the scope; the folder is deleted afterwards.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    const juce::File& folder() const { return home; }

private:
    juce::File home;
    EnvironmentScope environment;
};

// Delivers every message already posted to the message thread (async updates, calls posted with callAsync),
// as the app's message loop would, then returns.
void runPendingMessages();

// True when the tests can open windows. Tests that need one fail with a pointer to scripts/test otherwise.
bool hasDisplay();

// A top-level window holding one component, on screen for the life of the scope, so it can take keyboard
// focus.
class OnScreen
{
public:
    OnScreen(juce::Component& content);
    ~OnScreen();

private:
    juce::Component& content;
};
} // namespace zktest
