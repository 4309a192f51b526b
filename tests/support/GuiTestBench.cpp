/*
 * Helpers for tests that drive framework components. Components are painted into cleared software
 * images, which are then read pixel by pixel or scanned for their ink. Scope objects save the two
 * language flags and chosen environment variables, then put them back when they go. TemporaryHome
 * builds on EnvironmentScope to point HOME at a fresh folder. Queued messages are pumped by hand,
 * and a component can be put on the desktop while the test holds it.
 */
#include "GuiTestBench.h"

#include "Sprak.h"

#include <cstdlib>

#if JUCE_LINUX
// The framework's own loop calls this to deliver one round of pending messages; it is not in its public
// headers.
namespace juce::detail
{
// runPendingMessages calls this until it reports that nothing more was dispatched; passing true
// keeps it from waiting on an empty queue.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}
#endif

namespace zktest
{
juce::Image paintComponent(juce::Component& component, juce::Colour background)
{
    // At least 1×1, so a component with no size still yields a valid image. The true clears it, so
    // pixels left unpainted read as transparent black.
    juce::Image image{juce::Image::ARGB, std::max(component.getWidth(), 1),
                      std::max(component.getHeight(), 1), true, juce::SoftwareImageType()};
    juce::Graphics g{image};
    if (!background.isTransparent()) g.fillAll(background);
    // False keeps the component's own alpha applied, as its parent would paint it.
    component.paintEntireComponent(g, false);
    return image;
}

juce::uint32 argbAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

bool closeTo(juce::Colour a, juce::Colour b, int tolerance)
{
    // Inclusive per channel: with tolerance 2, red 100 matches 102 but not 103.
    const auto near = [tolerance](int p, int q) { return std::abs(p - q) <= tolerance; };
    return near(a.getAlpha(), b.getAlpha()) && near(a.getRed(), b.getRed()) &&
           near(a.getGreen(), b.getGreen()) && near(a.getBlue(), b.getBlue());
}

juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Rectangle<int> region, juce::Colour background)
{
    // Clipped so the scan below never reads outside the image.
    region = region.getIntersection(image.getBounds());
    // The edges start inverted, so the first pixel found sets all four. If no pixel differs, left
    // stays at or past right and the empty rectangle is returned. One ink pixel at (3,4) gives
    // left 3, top 4, right 4, bottom 5, a 1×1 rectangle.
    int left = region.getRight(), right = region.getX(), top = region.getBottom(), bottom = region.getY();
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt(x, y) != background)
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return left < right ? juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom)
                        : juce::Rectangle<int>();
}

// The old values are read in the initialiser, before the body overwrites them.
LanguageScope::LanguageScope(bool englishActive, bool loaded)
    : savedEnglish(sprak::lage()), savedLoaded(sprak::laddat())
{
    sprak::lage() = englishActive;
    sprak::laddat() = loaded;
}

LanguageScope::~LanguageScope()
{
    sprak::lage() = savedEnglish;
    sprak::laddat() = savedLoaded;
}

namespace
{
void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
} // namespace

EnvironmentScope::EnvironmentScope(std::vector<std::pair<std::string, std::optional<std::string>>> values)
{
    for (const auto& [name, value] : values)
    {
        // Copied into a std::string at once, because setenv may invalidate the pointer getenv
        // returned.
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setVariable(name, value);
    }
}

EnvironmentScope::~EnvironmentScope()
{
    // Restored in reverse, so a name listed twice ends on the value it had before the scope.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) setVariable(it->first, it->second);
}

// home is declared before environment, so its path exists when HOME is set. The destructor deletes
// the folder before environment restores HOME.
TemporaryHome::TemporaryHome()
    : home(juce::File::createTempFile("home")), environment({{"HOME", home.getFullPathName().toStdString()}})
{
    home.createDirectory();
}

TemporaryHome::~TemporaryHome()
{
    home.deleteRecursively();
}

void runPendingMessages()
{
#if JUCE_LINUX
    // Bounded, so a timer that keeps posting cannot hold a test forever.
    for (int round = 0; round < 10000 && juce::detail::dispatchNextMessageOnSystemQueue(true); ++round)
    {
    }
#else
#error "runPendingMessages needs this platform's message dispatch"
#endif
}

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // Both are needed: DISPLAY must be set and non-empty, and the framework must find at least one
    // display.
    return display != nullptr && *display != '\0' &&
           juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}

OnScreen::OnScreen(juce::Component& c) : content(c)
{
    content.setVisible(true);
    // No style flags, so the window has no title bar. The component is held by reference and must
    // outlive the scope.
    content.addToDesktop(0);
}

OnScreen::~OnScreen()
{
    content.removeFromDesktop();
}
} // namespace zktest
