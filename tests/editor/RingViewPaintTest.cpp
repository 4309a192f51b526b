// What the ring view paints, read back from sampled pixels of the view painted over the ring panel's colour.
// Translucent layers are checked against the same pixel painted without them, blended by the stated alpha.
#include "EditorTestSupport.h"
#include "GuiTestBench.h"
#include "QarnColours.h"
#include "RingView.h"

#include <gtest/gtest.h>

#include <cmath>

using zkui::RingView;

namespace
{
juce::Colour pixelAt(const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

// colour laid over below with an alpha byte, as the framework blends it (to within rounding).
juce::Colour over(juce::Colour below, juce::Colour colour, int alpha)
{
    const auto mix = [alpha](int b, int c) { return static_cast<juce::uint8>(b + (c - b) * alpha / 255); };
    return juce::Colour(mix(below.getRed(), colour.getRed()), mix(below.getGreen(), colour.getGreen()),
                        mix(below.getBlue(), colour.getBlue()));
}

::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    if (zktest::closeTo(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

// All four rings at 16 steps on 1/16 without hits, every hit sounding (no KAOS, no teams), the transport at
// beat 0 so each ring's current step is its step 0.
struct PaintFixture : testing::Test
{
    ZelkorProcessor processor;
    RingView view{processor};

    PaintFixture()
    {
        view.setSize(552, 552);
        for (int r = 0; r < 4; ++r)
        {
            set(zk::rid(r, "on"), 1);
            set(zk::rid(r, "steg"), 16);
            set(zk::rid(r, "slag"), 0);
            set(zk::rid(r, "vrid"), 0);
            set(zk::rid(r, "takt"), 1);
            set(zk::rid(r, "lag"), 0);
        }
        set("kaos", 0);
        set("hammare", 0.5f);
        set("harda", 0);
        processor.engine.beatPosition.store(0.0);
        processor.engine.isPlaying.store(true);
    }

    void set(const juce::String& id, float value) { testing_zk::setPlain(processor, id, value); }
    juce::Image paint() { return zktest::paintComponent(view, QarnColours::panel); }
};

using RingFigure = PaintFixture;
using StepDots = PaintFixture;
using RingViewPaint = PaintFixture;
} // namespace

// Smith 1's figure. Hits 4 of 16 make a diamond through steps 0, 4, 8 and 12; hits 2 turned by 4 make the
// horizontal line from step 4 to step 12 through the centre. One point lies inside the diamond, off the line;
// the other on the line, also inside the diamond. With a lit flash the line is 2.4 wide, so the two pixel
// rows it straddles are covered whole.
TEST_F(RingFigure, NoneForOneStepALineForTwoAFilledShapeForThreeOrMore)
{
    const juce::Point<float> inside{276.0f + 118.0f, 276.0f + 20.0f};
    const juce::Point<float> onLine{276.0f - 118.0f, 275.0f};
    const auto lane = QarnColours::sodium;

    const struct
    {
        const char* what;
        int hits, rotation;
        bool on;
        float flash;
        int fillAlpha;   // -1: the inside point is untouched
        int strokeAlpha; // at the line point, over the fill; -1: untouched
    } cases[] = {
        {"one sounding step: no figure", 1, 0, true, 1.0f, -1, -1},
        {"two: a line, no fill", 2, 4, true, 1.0f, -1, 217},
        {"two on a ring that is off: a faint line", 2, 4, false, 1.0f, -1, 38},
        {"four: filled, flash out", 4, 0, true, 0.0f, 15, -1},
        {"four: filled, flash lit", 4, 0, true, 1.0f, 46, -1},
        {"four on a ring that is off, flash out", 4, 0, false, 0.0f, 5, -1},
        {"four on a ring that is off, flash lit", 4, 0, false, 1.0f, 36, -1},
        {"three (steps 4, 10 and 15): filled too", 3, 4, true, 0.0f, 15, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set(zk::rid(0, "on"), c.on ? 1.0f : 0.0f);
        set(zk::rid(0, "vrid"), static_cast<float>(c.rotation));
        view.flash[0] = c.flash;
        set(zk::rid(0, "slag"), 0);
        const auto bare = paint();
        set(zk::rid(0, "slag"), static_cast<float>(c.hits));
        const auto image = paint();

        const auto insideBelow = pixelAt(bare, inside);
        const auto insideNow = pixelAt(image, inside);
        if (c.fillAlpha < 0)
            EXPECT_EQ(insideNow, insideBelow);
        else
            EXPECT_TRUE(near(insideNow, over(insideBelow, lane, c.fillAlpha)));

        // The line point of a filled shape lies in the fill; of no figure, on nothing.
        const auto lineBelow = pixelAt(bare, onLine);
        const auto lineNow = pixelAt(image, onLine);
        if (c.strokeAlpha >= 0)
            EXPECT_TRUE(near(lineNow, over(lineBelow, lane, c.strokeAlpha)));
        else if (c.fillAlpha >= 0)
            EXPECT_TRUE(near(lineNow, over(lineBelow, lane, c.fillAlpha)));
        else
            EXPECT_EQ(lineNow, lineBelow);
    }
}

TEST_F(StepDots, SoundingStepsInTheSmithsColourTheCurrentOneGlowing)
{
    const struct
    {
        const char* what;
        int ring;
        float flash;
        int step;
        juce::Colour colour;
    } cases[] = {
        {"current step, flash out: amber", 0, 0.0f, 0, QarnColours::cold},
        {"current step, flash lit: white-hot", 0, 1.0f, 0, QarnColours::concrete},
        {"current step halfway through its flash", 0, 0.5f, 0, zkui::heatColour(0.875f)},
        {"another sounding step of smith 1", 0, 0.0f, 4, QarnColours::sodium},
        {"another sounding step of smith 3", 2, 1.0f, 8, QarnColours::concrete},
        {"another sounding step of smith 4", 3, 0.0f, 12, QarnColours::steel},
        {"current step of smith 4", 3, 0.0f, 0, QarnColours::cold},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set(zk::rid(c.ring, "slag"), 4);
        view.flash[c.ring] = c.flash;
        const auto image = paint();
        EXPECT_TRUE(near(pixelAt(image, view.stepPoint(c.ring, c.step)), c.colour, 0));
        set(zk::rid(c.ring, "slag"), 0);
        view.flash[c.ring] = 0.0f;
    }
}

TEST_F(StepDots, RestsAreSmallGreyDots)
{
    // Hits turned by one: steps 1, 5, 9 and 13 hit, step 8 rests.
    set(zk::rid(0, "slag"), 4);
    set(zk::rid(0, "vrid"), 1);
    const auto image = paint();
    EXPECT_TRUE(near(pixelAt(image, view.stepPoint(0, 8)), juce::Colour(91, 83, 80), 1));
    EXPECT_TRUE(near(pixelAt(image, view.stepPoint(0, 5)), QarnColours::sodium, 0));
}

// The current step without a hit is a bright dot, but only on a ring that is on: a ring that is off has no
// current step, and its step 0 is a faint rest dot like the others.
TEST_F(StepDots, OnlyARingThatIsOnShowsItsCurrentStep)
{
    const auto step0 = view.stepPoint(0, 0);
    EXPECT_GT(pixelAt(paint(), step0).getRed(), 170);
    set(zk::rid(0, "on"), 0);
    EXPECT_LT(pixelAt(paint(), step0).getRed(), 120);
}

// Smith 1's step 4 (at three o'clock) hits but does not sound: its dot is only a ring, so a pixel 2 to 3
// pixels inside it shows what lies below, where a sounding dot would cover it.
TEST_F(StepDots, HitsThatDoNotSoundAreOnlyOutlined)
{
    const juce::Point<float> insideStep4{523.0f, 276.0f};
    set(zk::rid(0, "slag"), 0);
    const auto bare = paint();
    set(zk::rid(0, "slag"), 4);
    EXPECT_TRUE(near(pixelAt(paint(), insideStep4), QarnColours::sodium, 0));

    const struct
    {
        const char* what;
        bool on;
        int lag; // smiths 1 and 2 in one team with the same ring take turns: smith 2 plays steps 4 and 12
        int figureAlpha; // of the smith's own figure over the point: the off ring's faint diamond, or none
    } cases[] = {{"smith switched off", false, 0, 5}, {"its team's turn went to smith 2", true, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set(zk::rid(0, "on"), c.on ? 1.0f : 0.0f);
        set(zk::rid(0, "lag"), static_cast<float>(c.lag));
        set(zk::rid(1, "lag"), static_cast<float>(c.lag));
        set(zk::rid(1, "slag"), 4);
        EXPECT_TRUE(near(pixelAt(paint(), insideStep4),
                         over(pixelAt(bare, insideStep4), QarnColours::sodium, c.figureAlpha)));
    }
}

TEST_F(RingViewPaint, TheSelectedRingIsOutlinedBrighter)
{
    // An odd height puts the outer ring's top on a pixel's middle, where a 1.6 wide stroke covers it whole.
    view.setSize(552, 553);
    const juce::Point<float> onOuterRing{284.0f, 26.0f};
    view.selectedRing = 0;
    EXPECT_TRUE(near(pixelAt(paint(), onOuterRing), juce::Colour(109, 102, 99), 0));
    view.selectedRing = 1;
    EXPECT_FALSE(near(pixelAt(paint(), onOuterRing), juce::Colour(109, 102, 99), 6));
}

// The glow at a point a fifth of the way out, on the ring panel (27, 23, 22): from the heat colour of
// 0.35 + 0.5 GLÖD with alpha 0.16 + 0.14 GLÖD at the centre, the gradient runs linearly, alpha and colour
// alike, to the ground colour (18, 15, 15) with alpha 0 at 1.1 R. Worked by hand for the pixel's centre; one
// view goes through the whole table, so a glow left over from an earlier paint would show.
TEST_F(RingViewPaint, TheGlowWarmsWithGlodAndFollowsTheViewsSize)
{
    const struct
    {
        int size;
        float glod;
        juce::Point<float> at; // fraction out of 1.1 R: 0.78 left at 552, 0.736 at 400
        juce::Colour expected;
    } cases[] = {
        {552, 0.0f, {276.0f, 336.0f}, juce::Colour(43, 26, 23)},
        {552, 0.5f, {276.0f, 336.0f}, juce::Colour(56, 35, 26)},
        {552, 1.0f, {276.0f, 336.0f}, juce::Colour(68, 53, 37)},
        {400, 1.0f, {200.0f, 250.0f}, juce::Colour(64, 50, 35)},
        {400, 0.5f, {200.0f, 250.0f}, juce::Colour(53, 33, 25)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " px, glod " << c.glod);
        view.setSize(c.size, c.size);
        set("glod", c.glod);
        EXPECT_TRUE(near(pixelAt(paint(), c.at), c.expected, 3));
    }
}

TEST_F(RingViewPaint, SparksCoolAndFadeAsTheyAge)
{
    const auto bare = paint();
    view.sparks.push_back({100.5f, 400.5f, 0.0f, 0.0f, 1.0f, 0.0f});
    view.sparks.push_back({150.5f, 450.5f, 0.0f, 0.0f, 0.8f, 0.4f});
    const auto image = paint();
    EXPECT_TRUE(near(pixelAt(image, {100.5f, 400.5f}), QarnColours::concrete, 0));
    EXPECT_TRUE(near(pixelAt(image, {150.5f, 450.5f}),
                     over(pixelAt(bare, {150.5f, 450.5f}), QarnColours::sodium, 128)));
}

TEST_F(RingViewPaint, ModeBadgeShowsWhileAKeyIsHeldOrTheMelodyIsHardened)
{
    const juce::Point<float> inBadge{276.0f - 40.0f, 276.0f - 63.0f};
    const struct
    {
        int key;
        bool harda;
        bool badge;
    } cases[] = {
        {-1, false, false}, {24, false, true}, {27, true, true}, {-1, true, true}, {25, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.key << (c.harda ? " hardened" : ""));
        processor.engine.controlKey.store(c.key);
        set("harda", c.harda ? 1.0f : 0.0f);
        EXPECT_EQ(pixelAt(paint(), inBadge) == QarnColours::sodium, c.badge);
    }
}

// The hint's muted letters are the only light thing in the bottom strip, which holds nothing else but the
// faint edge of the glow.
TEST_F(RingViewPaint, TheTransportHintIsWrittenUnderTheRingsOnlyWhileStopped)
{
    const auto brightestInStrip = [this]
    {
        const auto image = paint();
        int brightest = 0;
        for (int y = 552 - 16; y < 552; ++y)
            for (int x = 0; x < 552; ++x)
                brightest = std::max(brightest, int(image.getPixelAt(x, y).getRed()));
        return brightest;
    };
    processor.engine.isPlaying.store(true);
    EXPECT_LT(brightestInStrip(), 60);
    processor.engine.isPlaying.store(false);
    EXPECT_GT(brightestInStrip(), 110);
}

TEST_F(RingViewPaint, EveryPaintRecordsEachRingsCurrentStep)
{
    set(zk::rid(1, "steg"), 7);
    set(zk::rid(2, "takt"), 0);
    set(zk::rid(3, "takt"), 3);
    processor.engine.beatPosition.store(2.6); // 1/16: step 10; 1/8: step 5; 1/32: step 20
    paint();
    EXPECT_EQ(view.currentStep[0], 10);
    EXPECT_EQ(view.currentStep[1], 3);
    EXPECT_EQ(view.currentStep[2], 5);
    EXPECT_EQ(view.currentStep[3], 4);

    // Stopped: the steps still follow the published position.
    processor.engine.isPlaying.store(false);
    processor.engine.beatPosition.store(0.3);
    paint();
    EXPECT_EQ(view.currentStep[0], 1);
}
