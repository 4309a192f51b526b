/*
 * Tests the panel painter by painting panels into transparent software images and checking pixels.
 * panelTextBox is checked against a table of areas. The drawPanel tests check the fill and the
 * one-pixel outline, that an empty title draws no text, the title and subtitle positions and
 * colours in both languages, the ellipsis on a long title, and that nothing is painted outside
 * tiny panels. Text is found with zktest::inkBounds, which is given the panel colour as the
 * background to ignore.
 */
#include "PanelPainter.h"
#include "GuiTestBench.h"
#include "QarnColours.h"
#include "Sprak.h"

#include <gtest/gtest.h>

namespace
{
using zktest::argbAt;

juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// One panel painted at `area` into a transparent image with 10 pixels of room around it.
juce::Image paintPanel(juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    // The image is cleared to transparent, so any pixel drawPanel does not touch reads as 0. The
    // size leaves 10 pixels below and to the right of the area; the room to the left and above is
    // the area's own offset.
    juce::Image image{juce::Image::ARGB, area.getRight() + 10, area.getBottom() + 10, true,
                      juce::SoftwareImageType()};
    juce::Graphics g{image};
    drawPanel(g, area, title, subtitle);
    return image;
}

juce::Colour brightest(const juce::Image& image, juce::Rectangle<int> r)
{
    // The search starts from the panel colour, so a region with nothing brighter than the panel
    // returns the panel colour. The strict comparison keeps the first of equally bright pixels.
    juce::Colour best = QarnColours::panel;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (image.getPixelAt(x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt(x, y);
    return best;
}

// True when c is `from` moved part of the way towards `to`, channel by channel, within 2 steps, and at least
// half-way.
bool onBlend(juce::Colour c, juce::Colour from, juce::Colour to)
{
    // The blend fraction comes from the red channel alone. For example, with from red 30, to red
    // 130 and c red 110, t is 0.8, and green and blue must lie within 2 of lround(p + (q - p) *
    // 0.8).
    const float t =
        static_cast<float>(c.getRed() - from.getRed()) / static_cast<float>(to.getRed() - from.getRed());
    const auto at = [t](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * t)); };
    return t >= 0.5f && t <= 1.0f && std::abs(c.getGreen() - at(from.getGreen(), to.getGreen())) <= 2 &&
           std::abs(c.getBlue() - at(from.getBlue(), to.getBlue())) <= 2;
}

// The table follows one rule: the box is the area moved by (12, 8), its width is the area width
// minus 24 but at least 0, and its height is the area height minus 16, kept between 0 and 16. For
// example, 40 by 24 gives 16 by 8.
TEST(PanelTextBox, InsetByTwelveAndEightAndOneLineHighNeverNegative)
{
    const struct
    {
        juce::Rectangle<int> area, box;
    } cases[] = {
        {{0, 0, 400, 60}, {12, 8, 376, 16}}, {{20, 10, 400, 60}, {32, 18, 376, 16}},
        {{5, 5, 40, 24}, {17, 13, 16, 8}},   {{0, 0, 100, 32}, {12, 8, 76, 16}},
        {{0, 0, 100, 17}, {12, 8, 76, 1}},   {{0, 0, 100, 16}, {12, 8, 76, 0}},
        {{0, 0, 100, 10}, {12, 8, 76, 0}},   {{0, 0, 25, 40}, {12, 8, 1, 16}},
        {{0, 0, 24, 40}, {12, 8, 0, 16}},    {{0, 0, 20, 40}, {12, 8, 0, 16}},
        {{3, 4, 1, 1}, {15, 12, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.area.toString());
        EXPECT_EQ(panelTextBox(c.area), c.box);
    }
}

TEST(DrawPanel, FillsAndOutlinesTheRoundedArea)
{
    const juce::Rectangle<int> area{20, 10, 400, 60};
    const auto image = paintPanel(area, {}, {});
    // (220, 40) is well inside the panel, away from the outline and the text line.
    EXPECT_EQ(argbAt(image, 220, 40), QarnColours::panel.getARGB());
    EXPECT_EQ(argbAt(image, 220, 10), QarnColours::line.getARGB()) << "top edge";
    EXPECT_EQ(argbAt(image, 220, 69), QarnColours::line.getARGB()) << "bottom edge";
    EXPECT_EQ(argbAt(image, 20, 40), QarnColours::line.getARGB()) << "left edge";
    EXPECT_EQ(argbAt(image, 21, 40), QarnColours::panel.getARGB()) << "the outline is one pixel wide";
    // Each of these four pixels lies one step past an edge. x = 420 is area.getRight(), which is
    // outside the area, so it must stay transparent.
    EXPECT_EQ(argbAt(image, 220, 9), 0u);
    EXPECT_EQ(argbAt(image, 220, 70), 0u);
    EXPECT_EQ(argbAt(image, 19, 40), 0u);
    EXPECT_EQ(argbAt(image, 420, 40), 0u);
    // (20, 10) is the area's top-left pixel, which the rounded corner leaves unpainted.
    EXPECT_EQ(argbAt(image, 20, 10), 0u) << "the corner is rounded";
}

TEST(DrawPanel, EmptyTitleDrawsNoTextEvenWithASubtitle)
{
    const juce::Rectangle<int> area{20, 10, 400, 60};
    for (const auto* subtitle : {"", "makron och rum"})
    {
        SCOPED_TRACE(subtitle);
        const auto image = paintPanel(area, {}, subtitle);
        // Shrinking by 6 drops the outline and the rounded corners, so any ink found here would
        // have to be text.
        EXPECT_TRUE(zktest::inkBounds(image, area.reduced(6), QarnColours::panel).isEmpty());
    }
}

// Title and subtitle share the top line: the title from the left of the text box, the subtitle up to its
// right, each in its own colour. With English loaded both pass through the translator.
TEST(DrawPanel, TitleLeftAndSubtitleRightOnOneLine)
{
    const juce::Rectangle<int> area{20, 10, 400, 60};
    const juce::Rectangle<int> box{32, 18, 376, 16};
    const juce::Font titleFont{juce::FontOptions(13.0f, juce::Font::bold)};
    const juce::Font subtitleFont{juce::FontOptions(10.0f, juce::Font::plain)};
    for (const bool english : {false, true})
    {
        SCOPED_TRACE(english ? "English" : "Swedish");
        zktest::LanguageScope language{english, true};
        const auto title = english ? juce::String("THE FORGE") : juce::String("SMEDJAN");
        const auto subtitle = english ? juce::String("macros and room") : juce::String("makron och rum");
        // The Swedish strings are always passed in. With English loaded, the expected widths come
        // from the English strings, which shows that drawPanel translates both.
        const auto image = paintPanel(area, "SMEDJAN", "makron och rum");

        EXPECT_TRUE(
            zktest::inkBounds(image, area.reduced(6).withTop(box.getBottom()), QarnColours::panel).isEmpty())
            << "nothing below the line";
        // The box is split into halves of 188 pixels, so the title should show up only on the left
        // and the subtitle only on the right.
        const auto left = zktest::inkBounds(image, box.withWidth(box.getWidth() / 2), QarnColours::panel);
        const auto right =
            zktest::inkBounds(image, box.withTrimmedLeft(box.getWidth() / 2), QarnColours::panel);
        ASSERT_FALSE(left.isEmpty());
        ASSERT_FALSE(right.isEmpty());

        // Expected title extent: it starts at box x 32 and ends at 32 plus the bold 13-point
        // width, within 2 pixels.
        const float titleWidth = juce::GlyphArrangement::getStringWidth(titleFont, title);
        EXPECT_NEAR(left.getX(), box.getX(), 2);
        EXPECT_NEAR(left.getRight(), box.getX() + titleWidth, 2);
        const float subtitleWidth = juce::GlyphArrangement::getStringWidth(subtitleFont, subtitle);
        EXPECT_NEAR(right.getRight(), box.getRight(), 2);
        EXPECT_NEAR(right.getX(), box.getRight() - subtitleWidth, 2);
        EXPECT_NEAR(left.getCentreY(), box.getCentreY(), 1.5) << "vertically centred";
        EXPECT_NEAR(right.getCentreY(), box.getCentreY(), 1.5) << "vertically centred";

        // The bold title's strokes cover whole pixels in its colour; the thin subtitle's strongest pixel is
        // the panel blended most of the way towards its own colour.
        EXPECT_EQ(brightest(image, left).getARGB(), QarnColours::text.getARGB());
        const auto sub = brightest(image, right);
        // The subtitle must blend towards the muted colour, at least half-way, and must not match
        // a blend towards the title's text colour.
        EXPECT_TRUE(onBlend(sub, QarnColours::panel, QarnColours::muted)) << sub.toDisplayString(false);
        EXPECT_FALSE(onBlend(sub, QarnColours::panel, QarnColours::text)) << sub.toDisplayString(false);
    }
}

TEST(DrawPanel, LongTitleEndsInAnEllipsisInsideTheBox)
{
    const juce::Rectangle<int> area{20, 10, 120, 40};
    const juce::Rectangle<int> box{32, 18, 96, 16};
    const auto image = paintPanel(area, utf8("Dra in ringarnas mönster i valfri synt"), {});
    // The search region is widened to 2 pixels inside the panel on each side, so text spilling
    // past the box would still be found.
    const auto ink = zktest::inkBounds(image, box.withX(area.getX() + 2).withRight(area.getRight() - 2),
                                       QarnColours::panel);
    EXPECT_GE(ink.getX(), box.getX());
    EXPECT_LE(ink.getRight(), box.getRight());
    // The box ends at x 128, so the ink must end after 120, showing that the text is cut just
    // before the box edge and not far earlier.
    EXPECT_GT(ink.getRight(), box.getRight() - 8) << "the title fills the box up to its ellipsis";
    // The last few pixels are the ellipsis: dots on the baseline, far lower than the capitals before them.
    const auto tail = zktest::inkBounds(image, ink.withLeft(ink.getRight() - 5), QarnColours::panel);
    EXPECT_LE(tail.getHeight(), 3);
    EXPECT_GE(ink.getHeight(), 9);
}

// Panels too small for their text box: nothing is painted outside the panel's own area and the framework
// raises no assertion.
TEST(DrawPanel, TinyPanelsStayInsideTheirArea)
{
    const juce::Rectangle<int> areas[] = {
        {10, 10, 1, 1}, {10, 10, 1, 40}, {10, 10, 40, 1}, {10, 10, 24, 40}, {10, 10, 100, 16}};
    for (const auto& area : areas)
    {
        SCOPED_TRACE(area.toString());
        // A fixed 140 by 80 canvas holds every area at (10, 10), with room on all sides to catch
        // stray paint.
        juce::Image image{juce::Image::ARGB, 140, 80, true, juce::SoftwareImageType()};
        {
            juce::Graphics g{image};
            drawPanel(g, area, "SMEDJAN", "makron och rum");
        }
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Only pixels outside the area are checked; what is drawn inside a tiny panel is
                // not constrained here.
                if (!area.contains(x, y))
                {
                    ASSERT_EQ(argbAt(image, x, y), 0u) << x << ", " << y;
                }
            }
    }
}
} // namespace
