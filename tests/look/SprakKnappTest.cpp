/*
 * Tests sprak::Knapp, a button that shows two language codes side by side and lights one of them.
 * The tests check its starting text, tooltip, cursor and public colour fields, which half is lit
 * under each language setting made by zktest::LanguageScope, that hover and press repaint only the
 * outline, and that each code's ink lands where a hand-drawn reference puts it. Pixels are read
 * from images made by zktest::paintComponent.
 */
#include "SprakKnapp.h"
#include "GuiTestBench.h"

#include <gtest/gtest.h>

namespace
{
using zktest::argbAt;

TEST(SprakKnapp, StartsWithItsTextTooltipCursorAndColours)
{
    sprak::Knapp knapp;
    EXPECT_EQ(knapp.getButtonText(), "SV | EN");
    EXPECT_EQ(knapp.getTooltip(), "Svenska / English");
    EXPECT_EQ(knapp.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ(knapp.activeColour.getARGB(), 0xffff8a1fu);
    EXPECT_EQ(knapp.inactiveColour.getARGB(), 0xff8b8e91u);
    EXPECT_EQ(knapp.outlineColour.getARGB(), 0xff34383bu);
    // The button must not flip its own toggle state when clicked.
    EXPECT_FALSE(knapp.getClickingTogglesState());
}

// True when every pixel of the region that is at least half covered has the colour c (its alpha aside), and
// there are some.
testing::AssertionResult inkedIn(const juce::Image& image, juce::Rectangle<int> region, juce::Colour c)
{
    // Pixels under half opaque are skipped, since anti-aliased glyph edges blend into the
    // background; the rest must match c within 3 per channel once their alpha is set to full.
    int inked = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            if (p.getAlpha() < 128) continue;
            ++inked;
            if (!zktest::closeTo(p.withAlpha(1.0f), c, 3))
                return testing::AssertionFailure() << x << ", " << y << " is " << p.toDisplayString(true);
        }
    // An empty region fails as well, so a code that is not drawn at all cannot pass.
    if (inked == 0) return testing::AssertionFailure() << "no text in " << region.toString();
    return testing::AssertionSuccess();
}

TEST(SprakKnapp, LightsEnglishOnlyOnceTheChoiceIsLoaded)
{
    // English is lit only when English is chosen and the choice is loaded; in the other three
    // cases the Swedish half stays lit.
    const struct
    {
        bool english, loaded, englishLit;
    } cases[] = {{true, false, false}, {false, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "English " << c.english << ", loaded " << c.loaded);
        zktest::LanguageScope language{c.english, c.loaded};
        sprak::Knapp knapp;
        knapp.setSize(38, 14);
        EXPECT_EQ(sprak::Knapp::englishLit(), c.englishLit);
        const auto image = zktest::paintComponent(knapp);
        const auto lit = knapp.activeColour, unlit = knapp.inactiveColour;
        // Inside the outline and its rounded corners.
        EXPECT_TRUE(inkedIn(image, {2, 2, 17, 10}, c.englishLit ? unlit : lit)) << "SV";
        EXPECT_TRUE(inkedIn(image, {19, 2, 17, 10}, c.englishLit ? lit : unlit)) << "EN";
    }
}

TEST(SprakKnapp, HoverAndPressChangeOnlyTheOutline)
{
    zktest::LanguageScope language{false, true};
    sprak::Knapp knapp;
    knapp.setSize(38, 14);
    // activeColour is a public field, so the test can assign it directly without any setter.
    knapp.activeColour = juce::Colour(0xffe5482d); // as the editor sets it
    const auto atRest = zktest::paintComponent(knapp);
    // The top middle, bottom middle and left middle of the outline keep the outline colour at
    // rest.
    for (const auto& [x, y] : {std::pair{19, 0}, std::pair{19, 13}, std::pair{0, 7}})
        EXPECT_EQ(argbAt(atRest, x, y), 0xff34383bu) << x << ", " << y;

    for (const auto state : {juce::Button::buttonOver, juce::Button::buttonDown})
    {
        SCOPED_TRACE(state == juce::Button::buttonOver ? "hovered" : "pressed");
        knapp.setState(state);
        const auto image = zktest::paintComponent(knapp);
        for (const auto& [x, y] : {std::pair{19, 0}, std::pair{19, 13}, std::pair{0, 7}})
        {
            const auto p = image.getPixelAt(x, y);
            // When hovered or pressed, the outline is drawn in activeColour at this fixed partial
            // alpha.
            EXPECT_EQ(p.getAlpha(), 0xb2) << x << ", " << y;
            EXPECT_TRUE(zktest::closeTo(p.withAlpha(1.0f), juce::Colour(0xffe5482d), 2))
                << p.toDisplayString(true);
        }
        // Everything clear of the outline must be identical to the resting image, pixel for pixel.
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 36; ++x)
                ASSERT_EQ(argbAt(image, x, y), argbAt(atRest, x, y)) << x << ", " << y;
    }
}

// Each code is centred in its half of the bounds (0.5, 0.5, w - 1, h - 1) in bold type min((h - 1) x 0.72,
// 11) high: in the editor's 38 x 14 the halves are 18.5 wide and the type 9.36 high.
TEST(SprakKnapp, CodesSitCentredInTheirHalves)
{
    // Each case follows the rule above: 80 x 30 gives halves of 79 / 2 = 39.5 and type of 29 x
    // 0.72 = 20.88, capped at 11.
    const struct
    {
        int w, h;
        float halfWidth, fontHeight;
    } cases[] = {{38, 14, 18.5f, 9.36f}, {80, 30, 39.5f, 11.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        zktest::LanguageScope language{false, false};
        sprak::Knapp knapp;
        knapp.setSize(c.w, c.h);
        const auto image = zktest::paintComponent(knapp);

        // The same codes set by hand from those numbers, for their ink.
        juce::Image reference{juce::Image::ARGB, c.w, c.h, true, juce::SoftwareImageType()};
        {
            juce::Graphics g{reference};
            g.setColour(juce::Colours::white);
            g.setFont(juce::FontOptions(c.fontHeight, juce::Font::bold));
            const float h = static_cast<float>(c.h) - 1.0f;
            g.drawText("SV", juce::Rectangle<float>{0.5f, 0.5f, c.halfWidth, h}, juce::Justification::centred,
                       false);
            g.drawText("EN", juce::Rectangle<float>{0.5f + c.halfWidth, 0.5f, c.halfWidth, h},
                       juce::Justification::centred, false);
        }
        const juce::Rectangle<int> inside{2, 2, c.w - 4, c.h - 4}; // clear of the outline and its corners
        // The halves are split at w / 2, which falls between the two codes in both sizes.
        const auto leftHalf = inside.withRight(c.w / 2), rightHalf = inside.withLeft(c.w / 2);
        const auto none = juce::Colours::transparentBlack;
        EXPECT_EQ(zktest::inkBounds(image, leftHalf, none), zktest::inkBounds(reference, leftHalf, none));
        EXPECT_EQ(zktest::inkBounds(image, rightHalf, none), zktest::inkBounds(reference, rightHalf, none));
    }
}
} // namespace
