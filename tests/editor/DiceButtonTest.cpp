/*
 * Checks the dice button's painting and state: the pips each face shows, the colours at rest,
 * hovered and pressed, where the die sits with and without a caption, and when the caption is
 * translated. Each painting test sizes a button, sets its face and draws it through paintDie into
 * a transparent image. It then samples pixels at points taken from the expected die square and the
 * pip fractions. A bare button draws only the die, while a captioned one draws a box behind it and
 * puts the die in a square at the left.
 */
#include "DiceButton.h"
#include "EditorTestSupport.h"
#include "QarnColours.h"
#include "Sprak.h"

#include <gtest/gtest.h>

using testing_zk::brightened;
using testing_zk::hex;
using zkui::DiceButton;

namespace
{
// Calls paintButton directly on a cleared ARGB image, so any pixel the button leaves alone stays
// transparent.
juce::Image paintDie(DiceButton& die, bool hovered, bool pressed)
{
    juce::Image image(juce::Image::ARGB, die.getWidth(), die.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    die.paintButton(g, hovered, pressed);
    return image;
}

// Pip centres as fractions of the die's side.
struct Pip
{
    const char* name;
    float fx, fy;
};
// Seven positions cover every face. Sample points are truncated: on a 38 px side the centre reads
// at 1 + 0.5 * 38 = 20, and top-left at 1 + 0.27 * 38 = 11.26, read as 11.
constexpr Pip pips[] = {{"centre", 0.5f, 0.5f},         {"top-left", 0.27f, 0.27f},
                        {"bottom-right", 0.73f, 0.73f}, {"top-right", 0.73f, 0.27f},
                        {"bottom-left", 0.27f, 0.73f},  {"middle-left", 0.27f, 0.5f},
                        {"middle-right", 0.73f, 0.5f}};
} // namespace

TEST(DiceButton, EachFaceShowsItsPips)
{
    // A 40 x 40 die without caption fills (1, 1, 38, 38).
    const float x0 = 1.0f, y0 = 1.0f, s = 38.0f;
    const struct
    {
        int face;
        std::set<std::string> shown;
    } faces[] = {
        {1, {"centre"}},
        {2, {"top-left", "bottom-right"}},
        {3, {"centre", "top-left", "bottom-right"}},
        {4, {"top-left", "bottom-right", "top-right", "bottom-left"}},
        {5, {"centre", "top-left", "bottom-right", "top-right", "bottom-left"}},
        {6, {"top-left", "bottom-right", "top-right", "bottom-left", "middle-left", "middle-right"}},
    };
    for (const auto& f : faces)
    {
        DiceButton die("", "");
        die.setSize(40, 40);
        die.face = f.face;
        const auto image = paintDie(die, false, false);
        for (const auto& pip : pips)
        {
            SCOPED_TRACE(testing::Message() << "face " << f.face << ", " << pip.name);
            const auto x = static_cast<int>(x0 + pip.fx * s), y = static_cast<int>(y0 + pip.fy * s);
            // A shown pip is drawn in the ground colour over the dark sodium face; an absent one
            // leaves the face colour.
            const auto expected = f.shown.count(pip.name) ? QarnColours::ground : QarnColours::sodiumDk;
            EXPECT_EQ(testing_zk::pixel(image, x, y), hex(expected));
        }
    }
}

TEST(DiceButton, AFreshButtonShowsFive)
{
    // The first argument becomes the tooltip and the second the caption; the name and button text
    // are fixed.
    DiceButton die("Slumpa", "ALLT");
    EXPECT_EQ(die.face, 5);
    EXPECT_EQ(die.getButtonText(), "dice");
    EXPECT_EQ(die.getName(), "dice");
    EXPECT_EQ(die.getTooltip(), "Slumpa");
    EXPECT_FALSE(die.getClickingTogglesState());
}

TEST(DiceButton, RollingGivesEveryFaceAndNothingElse)
{
    DiceButton die("", "");
    std::set<int> seen;
    // If the faces are equally likely, the chance of missing one in 200 rolls is about 6 *
    // (5/6)^200, which is negligible.
    for (int i = 0; i < 200; ++i)
    {
        zkui::rollFace(die);
        ASSERT_GE(die.face, 1);
        ASSERT_LE(die.face, 6);
        seen.insert(die.face);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(DiceButton, DieDarkAtRestLitWhenHoveredBrightWhenPressed)
{
    // Hover lifts the die to full sodium and the box by 0.06; a press wins over hover and
    // brightens both further.
    const struct
    {
        const char* state;
        bool hovered, pressed;
        juce::Colour die, box;
    } states[] = {
        {"rest", false, false, QarnColours::sodiumDk, QarnColours::raised},
        {"hovered", true, false, QarnColours::sodium, brightened(QarnColours::raised, 0.06)},
        {"pressed", false, true, brightened(QarnColours::sodium, 0.2), brightened(QarnColours::raised, 0.15)},
        {"hovered and pressed", true, true, brightened(QarnColours::sodium, 0.2),
         brightened(QarnColours::raised, 0.15)},
    };
    for (const auto& st : states)
    {
        SCOPED_TRACE(st.state);
        // Without caption the die is the whole button less 1 px: a point between the top pips.
        DiceButton bare("", "");
        bare.setSize(40, 40);
        bare.face = 6;
        const auto plain = paintDie(bare, st.hovered, st.pressed);
        // Face 6 puts its top pips near y 11 at x 11 and 29, so (20, 11) lies on the face between
        // them.
        EXPECT_TRUE(zktest::closeTo(plain.getPixelAt(20, 11), st.die, 1)) << testing_zk::pixel(plain, 20, 11);
        EXPECT_TRUE(plain.getPixelAt(0, 20).isTransparent()) << "no box behind a bare die";

        // With a caption, 110 x 34: the die is the square (5, 5, 24, 24), the box fills the rest.
        DiceButton captioned("", "NY SLINGA");
        captioned.setSize(110, 34);
        const auto boxed = paintDie(captioned, st.hovered, st.pressed);
        // x 17 is the die's centre column, between the default face's top pips near x 11 and 23.
        EXPECT_TRUE(zktest::closeTo(boxed.getPixelAt(17, 10), st.die, 1)) << testing_zk::pixel(boxed, 17, 10);
        EXPECT_TRUE(zktest::closeTo(boxed.getPixelAt(100, 5), st.box, 1)) << testing_zk::pixel(boxed, 100, 5);
        EXPECT_TRUE(zktest::closeTo(boxed.getPixelAt(3, 17), st.box, 1)) << "the box runs behind the die";
    }
}

TEST(DiceButton, CaptionedDieSitsInTheLeftSquareOrFillsATallButton)
{
    const struct
    {
        const char* shape;
        int w, h;
        float x0, y0, s; // the die square
    } shapes[] = {
        {"wider than high", 82, 34, 5.0f, 5.0f, 24.0f},
        {"square", 34, 34, 5.0f, 5.0f, 24.0f},
        // 30 x 80: the die area is (5, 5, 20, 70), the die centred in it; no room for the caption.
        {"higher than wide", 30, 80, 5.0f, 30.0f, 20.0f},
    };
    // The tall die is centred in the 70 px height: 5 + (70 - 20) / 2 = 30.
    for (const auto& sh : shapes)
    {
        SCOPED_TRACE(sh.shape);
        DiceButton die("", "ALLT");
        die.setSize(sh.w, sh.h);
        die.face = 1;
        const auto image = paintDie(die, false, false);
        // Samples at fractions of the expected die square; -0.1 and 1.1 land 2 to 3 px outside it,
        // in the box.
        const auto at = [&](float fx, float fy)
        {
            return testing_zk::pixel(image, static_cast<int>(sh.x0 + fx * sh.s),
                                     static_cast<int>(sh.y0 + fy * sh.s));
        };
        EXPECT_EQ(at(0.5f, 0.5f), hex(QarnColours::ground)) << "the one pip";
        EXPECT_EQ(at(0.5f, 0.2f), hex(QarnColours::sodiumDk));
        EXPECT_EQ(at(0.2f, 0.8f), hex(QarnColours::sodiumDk));
        EXPECT_EQ(at(0.5f, -0.1f), hex(QarnColours::raised)) << "box just above the die";
        EXPECT_EQ(at(0.5f, 1.1f), hex(QarnColours::raised)) << "box just below the die";
    }
}

TEST(DiceButton, TallCaptionedButtonDrawsNoText)
{
    // Higher than wide: every pixel outside the die is box fill or its edge, never caption text.
    DiceButton die("", "ALLT");
    die.setSize(30, 80);
    const auto image = paintDie(die, false, false);
    // Stays 3 px inside the button, clear of the box's edge.
    for (int y = 3; y < 77; ++y)
        for (int x = 3; x < 27; ++x)
        {
            if (y >= 29 && y <= 51) continue; // the die, 20 px square at y 30
            ASSERT_EQ(testing_zk::pixel(image, x, y), hex(QarnColours::raised)) << x << ", " << y;
        }
}

TEST(DiceButton, CaptionTranslatedOnlyWhenPainted)
{
    DiceButton die(sprak::tr("Slumpa en helt ny smedja"), "ALLT");
    zktest::LanguageScope english(true, true);
    // The caption field keeps the Swedish string; captionText translates when it is called, so an
    // English scope opened after construction still applies.
    EXPECT_EQ(die.caption, "ALLT");
    EXPECT_EQ(die.captionText(), "ALL");
    // tr ran before the English scope opened, and the button keeps that string unchanged.
    EXPECT_EQ(die.getTooltip(), "Slumpa en helt ny smedja") << "the tooltip stays as the owner passed it";
}
