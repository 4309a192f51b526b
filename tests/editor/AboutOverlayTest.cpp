/*
 * Checks the about overlay drawn over the panel: the fixed-size card layout from the static layout
 * function, the painted veil, card, hazard tape and heading, hiding on any press, and the story
 * text built as five attributed runs in Swedish or English. The Overlay helper builds the
 * component the way the panel does and shows it at panel size. Each test then reads boxes, pixels
 * or runs from that component or from the static functions. Tests that depend on language open a
 * LanguageScope first, so story() and footerText() run with the chosen language in effect.
 */
#include "AboutOverlay.h"
#include "EditorTestSupport.h"
#include "QarnColours.h"
#include "Sprak.h"

#include <gtest/gtest.h>

using namespace testing_zk;

namespace
{
// Reads the Swedish column of a word-list entry as UTF-8, so expectations match the text the
// overlay builds.
juce::String swedish(int index)
{
    return juce::String::fromUTF8(sprak::kOrdlista[index].sv);
}

// Same as swedish() but for the English column of the entry.
juce::String english(int index)
{
    return juce::String::fromUTF8(sprak::kOrdlista[index].en);
}

// The overlay as the panel holds it: the panel's title and translated subtitle, covering 1180 x 800.
struct Overlay
{
    // The default size matches the panel, so pixel coordinates in the paint tests line up with
    // layout(1180, 800).
    Overlay(int w = 1180, int h = 800) : about("ZELKOR", sprak::tr("euklidisk smedja"))
    {
        about.setBounds(0, 0, w, h);
        // Made visible so the press test can see mouseDown hide it.
        about.setVisible(true);
    }
    AboutOverlay about;
};

TEST(AboutOverlayLayout, CardAndBoxesInTheDefaultPanel)
{
    const auto boxes = AboutOverlay::layout(1180, 800);
    // The card is centred: 250 = (1180 - 680) / 2 and 140 = (800 - 520) / 2.
    EXPECT_EQ(boxes.card, juce::Rectangle<int>(250, 140, 680, 520));
    // The text column is inset 44 px on each side of the card, 294 = 250 + 44 and 592 = 680 - 88;
    // the maker line below starts where the heading ends, 178 + 48 = 226.
    EXPECT_EQ(boxes.heading, juce::Rectangle<int>(294, 178, 592, 48));
    EXPECT_EQ(boxes.maker, juce::Rectangle<int>(294, 226, 592, 16));
    EXPECT_EQ(boxes.headline, juce::Rectangle<int>(294, 268, 592, 30));
    // Only the story's top-left corner is fixed here; its size follows from the laid-out text.
    EXPECT_EQ(boxes.story.getPosition(), juce::Point<int>(294, 310));
    // The footer ends at 620 + 18 = 638, 22 px above the card's bottom at 660.
    EXPECT_EQ(boxes.footer, juce::Rectangle<int>(294, 620, 592, 18));
}

TEST(AboutOverlayLayout, SmallerThanTheCardCutsItOffInsteadOfScaling)
{
    // (600 - 680) / 2 and (401 - 520) / 2, truncated towards zero.
    const auto boxes = AboutOverlay::layout(600, 401);
    EXPECT_EQ(boxes.card, juce::Rectangle<int>(-40, -59, 680, 520));
    // The footer keeps its offset from the card, 4 = -40 + 44 and 421 = -59 + 480, so every box
    // moves with the card and may run off the edges.
    EXPECT_EQ(boxes.footer, juce::Rectangle<int>(4, 421, 592, 18));
}

TEST(AboutOverlayPaint, VeilCardAndHazardTape)
{
    Overlay o;
    const auto image = zktest::paintComponent(o.about, juce::Colours::white);
    // The veil: the ground at alpha 0xe6 over what is underneath, here white.
    const auto veil = image.getPixelAt(20, 780);
    // Straight alpha blend of the ground colour over white in 0..255 integers, sampled at (20,
    // 780) outside the card (250..930 by 140..660); the tolerance of 1 allows for the painter's
    // rounding.
    const auto over = [](int ground) { return (ground * 0xe6 + 255 * (255 - 0xe6)) / 255; };
    EXPECT_NEAR(veil.getRed(), over(QarnColours::ground.getRed()), 1);
    EXPECT_NEAR(veil.getGreen(), over(QarnColours::ground.getGreen()), 1);
    EXPECT_NEAR(veil.getBlue(), over(QarnColours::ground.getBlue()), 1);

    // The card, left of the text column and below the story.
    EXPECT_EQ(pixel(image, 270, 560), hex(QarnColours::panel));
    // Stripe k starts at x0 - 19 + 20k; halfway down the tape it covers s + 5 .. s + 15, so stripe 1 is
    // centred on 261 and the gap after it on 271.
    EXPECT_EQ(pixel(image, 261, 145), hex(QarnColours::sodium));
    // The next stripe, 20 px further on.
    EXPECT_EQ(pixel(image, 281, 145), hex(QarnColours::sodium));
    EXPECT_EQ(pixel(image, 271, 145), hex(QarnColours::panel));
    EXPECT_EQ(pixel(image, 271, 152), hex(QarnColours::panel)) << "the tape is 10 pixels high";
    // Leaning right: near the top the stripe starting at 271 covers 279 .. 289, near the bottom 273 .. 283.
    EXPECT_EQ(pixel(image, 284, 142), hex(QarnColours::sodium));
    EXPECT_EQ(pixel(image, 274, 142), hex(QarnColours::panel));
    EXPECT_EQ(pixel(image, 278, 148), hex(QarnColours::sodium));
    EXPECT_EQ(pixel(image, 288, 148), hex(QarnColours::panel));
}

TEST(AboutOverlayPaint, HeadingInSodium)
{
    Overlay o;
    const auto image = zktest::paintComponent(o.about);
    int sodium = 0;
    // Scans the heading box from the default layout and counts only exact sodium pixels;
    // antialiased edges blend with the card and do not count, so the threshold asks only that the
    // solid strokes are sodium.
    for (int y = 178; y < 226; ++y)
        for (int x = 294; x < 886; ++x) sodium += image.getPixelAt(x, y) == QarnColours::sodium;
    EXPECT_GT(sodium, 200);
}

TEST(AboutOverlayClick, AnyPressHidesIt)
{
    // Presses on the veil's corners, the card's centre and corner, and the hazard tape.
    const juce::Point<float> presses[] = {{5, 5}, {590, 400}, {300, 145}, {1175, 795}, {250, 140}};
    for (const auto p : presses)
    {
        SCOPED_TRACE(p.toString().toStdString());
        // A fresh overlay for each press, since the first press leaves it hidden.
        Overlay o;
        o.about.mouseDown(mouseAt(o.about, p));
        EXPECT_FALSE(o.about.isVisible());
    }
}

TEST(AboutOverlayTexts, StoryRunsInSwedish)
{
    // False selects Swedish; the English tests pass true.
    zktest::LanguageScope language(false, true);
    const auto story = AboutOverlay::story();
    ASSERT_EQ(story.getNumAttributes(), 5);
    const juce::String texts[] = {swedish(sprak::kOmBorjan), "Brygghavn", swedish(sprak::kOmMitten), "ZELKOR",
                                  swedish(sprak::kOmSlut)};
    const juce::Colour colours[] = {QarnColours::text, QarnColours::sodium, QarnColours::text,
                                    QarnColours::sodium, QarnColours::text};
    int start = 0;
    // The runs must tile the text in order, each starting where the previous ended, so no
    // character is left without attributes.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const auto& run = story.getAttribute(i);
        EXPECT_EQ(story.getText().substring(run.range.getStart(), run.range.getEnd()), texts[i]);
        EXPECT_EQ(run.range.getStart(), start);
        start = run.range.getEnd();
        EXPECT_EQ(run.colour, colours[i]);
        // Only the two names are bold, and only they are sodium; every run is 14.5 high.
        EXPECT_EQ(run.font.isBold(), i == 1 || i == 3);
        EXPECT_FLOAT_EQ(run.font.getHeight(), 14.5f);
    }
    EXPECT_FLOAT_EQ(story.getLineSpacing(), 5.0f);
    EXPECT_EQ(story.getWordWrap(), juce::AttributedString::byWord);
}

TEST(AboutOverlayTexts, EnglishTranslatesTheStoryButNotTheNames)
{
    zktest::LanguageScope language(true, true);
    const auto story = AboutOverlay::story();
    ASSERT_EQ(story.getNumAttributes(), 5);
    // The names stay as written in both languages; only the three linking texts come from the
    // English column.
    const juce::String texts[] = {english(sprak::kOmBorjan), "Brygghavn", english(sprak::kOmMitten), "ZELKOR",
                                  english(sprak::kOmSlut)};
    for (int i = 0; i < 5; ++i)
    {
        const auto& run = story.getAttribute(i);
        EXPECT_EQ(story.getText().substring(run.range.getStart(), run.range.getEnd()), texts[i]) << i;
    }
}

TEST(AboutOverlayTexts, LaidOutRunsPaintTheNamesWholeInSodiumAndNothingElse)
{
    for (const bool inEnglish : {false, true})
    {
        SCOPED_TRACE(inEnglish);
        zktest::LanguageScope language(inEnglish, true);
        const auto text = AboutOverlay::story();
        // The name runs are the second and fourth attributes, as the Swedish test fixes.
        const auto club = text.getAttribute(1).range;
        const auto product = text.getAttribute(3).range;
        auto layout = AboutOverlay::storyLayout();
        int namedCharacters = 0;
        for (int l = 0; l < layout.getNumLines(); ++l)
            for (auto* run : layout.getLine(l).runs)
            {
                const auto range = run->stringRange;
                SCOPED_TRACE(text.getText().substring(range.getStart(), range.getEnd()));
                // A laid-out run either lies wholly inside a name or touches neither, so no name
                // is split between colours.
                const bool named = club.contains(range) || product.contains(range);
                EXPECT_TRUE(named || (range.getIntersectionWith(club).isEmpty() &&
                                      range.getIntersectionWith(product).isEmpty()));
                EXPECT_EQ(run->colour, named ? QarnColours::sodium : QarnColours::text);
                if (named) namedCharacters += range.getLength();
            }
        // The named runs together cover exactly the names' length, so no part of a name was laid
        // out in the plain colour.
        EXPECT_EQ(namedCharacters, club.getLength() + product.getLength());
    }
}

TEST(AboutOverlayTexts, FooterInBothLanguages)
{
    // Title and subtitle are joined by two spaces, a middle dot and two spaces.
    const auto middleDot = juce::String::fromUTF8("  ·  ");
    {
        zktest::LanguageScope language(false, true);
        // Built inside each scope, so the subtitle follows that scope's language.
        Overlay o;
        EXPECT_EQ(o.about.footerText(), "ZELKOR" + middleDot + "euklidisk smedja");
    }
    {
        zktest::LanguageScope language(true, true);
        Overlay o;
        EXPECT_EQ(o.about.footerText(), "ZELKOR" + middleDot + "euclidean forge");
    }
}

TEST(AboutOverlayTexts, StoryFitsAboveTheFooterInBothLanguages)
{
    for (const bool inEnglish : {false, true})
    {
        SCOPED_TRACE(inEnglish);
        zktest::LanguageScope language(inEnglish, true);
        juce::TextLayout layout;
        layout.createLayout(AboutOverlay::story(), static_cast<float>(AboutOverlay::storyWidth));
        const auto boxes = AboutOverlay::layout(1180, 800);
        // The story's bottom, its height truncated to whole pixels, must leave at least 4 px
        // before the footer box at the default panel size.
        EXPECT_LE(boxes.story.getY() + static_cast<int>(layout.getHeight()) + 4, boxes.footer.getY());
        // Every line fits the column: nothing is cut at the right.
        for (int i = 0; i < layout.getNumLines(); ++i)
            EXPECT_LE(layout.getLine(i).getLineBoundsX().getEnd(),
                      static_cast<float>(AboutOverlay::storyWidth));
    }
}
} // namespace
