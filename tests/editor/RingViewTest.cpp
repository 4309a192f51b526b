// The ring view's geometry, its presses, drags and wheel, and the texts and colours it works out.
#include "RingView.h"
#include "EditorTestSupport.h"
#include "GuiTestBench.h"
#include "QarnColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using zkui::RingView;

namespace
{
// Radii of rings 0 to 3 in a 552 × 552 view: 250 is half the side less 26, and the inner three are
// 0.79, 0.58 and 0.37 of it.
constexpr float radii[4] = {250.0f, 197.5f, 145.0f, 92.5f};
// Middle of the 552 × 552 view the fixture sizes, on which every ring is centred.
const juce::Point<float> centre{276.0f, 276.0f};

// The point `distance` from the view's centre at `turn` of a turn, clockwise from twelve o'clock.
juce::Point<float> around(float distance, double turn)
{
    // Turns become radians. x grows with the sine and y shrinks with the cosine because screen y
    // runs downward, so turn 0 is straight up and 0.25 is to the right.
    const double a = turn * 2.0 * juce::MathConstants<double>::pi;
    return {centre.x + static_cast<float>(distance * std::sin(a)),
            centre.y - static_cast<float>(distance * std::cos(a))};
}

// Each test gets a fresh processor and a view on it, sized so the radii above hold, with every
// ring at 16 steps, so step k of a ring sits at k/16 of a turn until a test changes "steg".
struct ViewFixture : testing::Test
{
    ZelkorProcessor processor;
    RingView view{processor};

    ViewFixture()
    {
        view.setSize(552, 552);
        for (int r = 0; r < 4; ++r) testing_zk::setPlain(processor, zk::rid(r, "steg"), 16.0f);
    }

    // These helpers call the view's mouse handlers directly, with events that mouseAt builds at a
    // point in view coordinates.
    void press(juce::Point<float> p) { view.mouseDown(testing_zk::mouseAt(view, p)); }
    void dragTo(juce::Point<float> p) { view.mouseDrag(testing_zk::mouseAt(view, p)); }
    void release(juce::Point<float> p) { view.mouseUp(testing_zk::mouseAt(view, p)); }
    void wheel(juce::Point<float> p, const juce::MouseWheelDetails& details)
    {
        view.mouseWheelMove(testing_zk::mouseAt(view, p), details);
    }
    // Reads a parameter's plain value rounded to the nearest integer, so float noise in a stepped
    // value can't fail an exact comparison.
    int whole(const juce::String& id)
    {
        return static_cast<int>(std::lround(testing_zk::plain(processor, id)));
    }
};

using RingViewGeometry = ViewFixture;
using RingViewPress = ViewFixture;
using RingViewDrag = ViewFixture;
using RingViewWheel = ViewFixture;
} // namespace

// With 16 steps a quarter lap is 4 steps, so steps 0, 4, 8 and 12 must land at twelve, three, six
// and nine o'clock on each ring's own radius.
TEST_F(RingViewGeometry, FourRingsAroundTheCentreWithStepZeroAtTwelveAndStepsRunningClockwise)
{
    const auto geo = zkui::RingGeometry::of(552, 552);
    EXPECT_EQ(geo.centre, centre);
    EXPECT_FLOAT_EQ(geo.base, 250.0f);
    for (int ring = 0; ring < 4; ++ring)
    {
        SCOPED_TRACE(ring);
        const float r = radii[ring];
        EXPECT_FLOAT_EQ(geo.radius(ring), r);
        const struct
        {
            int step;
            juce::Point<float> expected;
        } quarters[] = {{0, {276.0f, 276.0f - r}},
                        {4, {276.0f + r, 276.0f}},
                        {8, {276.0f, 276.0f + r}},
                        {12, {276.0f - r, 276.0f}}};
        for (const auto& q : quarters)
        {
            SCOPED_TRACE(q.step);
            const auto p = view.stepPoint(ring, q.step);
            EXPECT_NEAR(p.x, q.expected.x, 1e-3f);
            EXPECT_NEAR(p.y, q.expected.y, 1e-3f);
        }
    }
}

// Ring 2's step count is varied, including 1 and primes, and each step k must sit at k/steps of a
// turn on its 145 px radius. With 1 step the only point is at twelve.
TEST_F(RingViewGeometry, StepsShareTheTurnByTheRingsOwnStepCount)
{
    for (int steps : {1, 5, 7, 13})
    {
        SCOPED_TRACE(steps);
        testing_zk::setPlain(processor, zk::rid(2, "steg"), static_cast<float>(steps));
        for (int k = 0; k < steps; ++k)
        {
            const auto expected = around(145.0f, static_cast<double>(k) / steps);
            const auto p = view.stepPoint(2, k);
            EXPECT_NEAR(p.x, expected.x, 1e-3f) << "step " << k;
            EXPECT_NEAR(p.y, expected.y, 1e-3f) << "step " << k;
        }
    }
}

// The centre is the middle of 700 × 400, and the base radius comes from the shorter side: 400 / 2
// − 26 = 174, the same rule that gives 250 for 552. Ring 3 is 0.37 of it.
TEST(RingGeometry, AWideViewCentresTheRingsOnItsMiddleAndSizesThemByTheShorterSide)
{
    const auto geo = zkui::RingGeometry::of(700, 400);
    EXPECT_EQ(geo.centre, juce::Point<float>(350.0f, 200.0f));
    EXPECT_FLOAT_EQ(geo.base, 174.0f);
    EXPECT_FLOAT_EQ(geo.radius(3), 174.0f * 0.37f);
}

// 171.25 lies 26.25 px from both ring 1 (197.5) and ring 2 (145), and the tie goes to the outer
// ring. At the centre, ring 3 is nearest, at its full radius of 92.5.
TEST(RingGeometry, MidwayBetweenTwoRingsTheOuterOneIsNearest)
{
    const auto geo = zkui::RingGeometry::of(552, 552);
    const auto between = zkui::nearestRing(geo, 171.25f);
    EXPECT_EQ(between.ring, 1);
    EXPECT_FLOAT_EQ(between.gap, 26.25f);
    const auto centreBadge = zkui::nearestRing(geo, 0.0f);
    EXPECT_EQ(centreBadge.ring, 3);
    EXPECT_FLOAT_EQ(centreBadge.gap, 92.5f);
}

TEST_F(RingViewPress, CatchesARingOnlyStrictlyWithinAQuarterOfItsRadiusStep)
{
    // Each ring gets a distinct rotation, so each case can tell which ring's "vrid" became the
    // drag's start rotation.
    const float vrid[4] = {3.0f, 7.0f, 11.0f, 14.0f};
    for (int r = 0; r < 4; ++r) testing_zk::setPlain(processor, zk::rid(r, "vrid"), vrid[r]);
    std::vector<int> selected;
    view.onSelect = [&](int ring) { selected.push_back(ring); };

    const struct
    {
        const char* what;
        float distance;
        double turn;
        int ring;
    } cases[] = {
        {"on ring 1", 250.0f, 0.0, 0},
        {"just outside ring 1, inside its zone", 274.9f, 0.25, 0},
        {"just inside ring 1, inside its zone", 225.1f, 0.6, 0},
        {"25 outside ring 1", 275.0f, 0.0, -1},
        {"beyond the zone outside ring 1", 275.1f, 0.9, -1},
        {"on ring 2", 197.5f, 0.5, 1},
        {"just outside ring 2", 222.4f, 0.125, 1},
        {"just inside ring 2", 172.6f, 0.875, 1},
        {"midway between rings 2 and 3", 171.25f, 0.3, -1},
        {"on ring 3", 145.0f, 0.75, 2},
        {"just outside ring 3", 169.9f, 0.4, 2},
        {"just inside ring 3", 120.1f, 0.05, 2},
        {"25 inside ring 3, 27.5 outside ring 4", 120.0f, 0.0, -1},
        {"on ring 4", 92.5f, 0.7, 3},
        {"just outside ring 4", 117.4f, 0.2, 3},
        {"just inside ring 4", 67.6f, 0.95, 3},
        {"beyond the zone inside ring 4", 67.4f, 0.45, -1},
        {"centre badge", 10.0f, 0.55, -1},
    };
    // The edges are probed on both sides of each ring. 24.9 px away catches, while 25 px or more
    // does not, as with 275.0 against ring 0 at 250. The turns vary so that the recorded angle is
    // checked as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // These marker values are set before every press, so a missed press must leave the
        // selection and the start rotation as they were.
        view.selectedRing = 2;
        view.dragStartRotation = 99;
        view.dragStartAngle = -1.0;
        selected.clear();

        press(around(c.distance, c.turn));

        EXPECT_EQ(view.dragRing, c.ring);
        // The start angle is recorded as a turn fraction on every press, whether a ring was caught
        // or not.
        EXPECT_NEAR(view.dragStartAngle, c.turn, 1e-6);
        if (c.ring >= 0)
        {
            EXPECT_EQ(view.selectedRing, c.ring);
            EXPECT_EQ(selected, std::vector<int>{c.ring});
            EXPECT_EQ(view.dragStartRotation, vrid[c.ring]);
        }
        else
        {
            EXPECT_EQ(view.selectedRing, 2);
            EXPECT_TRUE(selected.empty());
            EXPECT_EQ(view.dragStartRotation, 99);
        }
        // A release clears dragRing back to -1 in every case.
        release(around(c.distance, c.turn));
        EXPECT_EQ(view.dragRing, -1);
    }
}

TEST_F(RingViewPress, APressWithoutACallbackStillSelects)
{
    // onSelect is left unset here, and the press must still update selectedRing and start a drag
    // on ring 2.
    press(around(145.0f, 0.3));
    EXPECT_EQ(view.selectedRing, 2);
    EXPECT_EQ(view.dragRing, 2);
}

TEST(RingViewTurn, FractionOfATurnFromTwelveOClockClockwise)
{
    const auto geo = zkui::RingGeometry::of(552, 552);
    // Each turn is measured from the centre. (376, 176) is 100 px right and 100 px up, 45°, so
    // 0.125. The last point is 0.1 px left of twelve on a 250 radius, about 0.1/250 radians short
    // of a full turn, so the result must come out just under 1 and neither wrap to 0 nor reach 1.
    const struct
    {
        juce::Point<float> p;
        double turn;
    } cases[] = {{{276, 26}, 0.0},    {{526, 276}, 0.25},
                 {{276, 526}, 0.5},   {{26, 276}, 0.75},
                 {{376, 176}, 0.125}, {{275.9f, 26}, 1.0 - 0.1 / 250.0 / juce::MathConstants<double>::twoPi}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turn);
        const double turn = zkui::turnFraction(geo, c.p);
        EXPECT_NEAR(turn, c.turn, 1e-6);
        EXPECT_GE(turn, 0.0);
        EXPECT_LT(turn, 1.0);
    }
}

TEST_F(RingViewDrag, DraggingAroundARingTurnsItByWholeSteps)
{
    // Each expected rotation is start + round(turn moved × steps), taken the short way round: 5 +
    // 0.25 × 16 = 9 across twelve, and 0 + 0.25 × 7 = 1.75, which rounds to 2. The result then
    // wraps by whole laps of the ring's steps. 14 + 4 = 18 on 16 steps gives 2, and 0 − 2 on 7
    // gives 5. 15 + 2 = 17 on 7 comes back one lap to 10, while 12 + 2 = 14 on 7 is kept.
    const struct
    {
        const char* what;
        int ring;
        int steps;
        int startRotation;
        std::vector<double> path; // turns passed through, the press first
        int rotation;
    } cases[] = {
        {"quarter turn on 16 steps adds 4", 0, 16, 0, {0.0, 0.1, 0.2, 0.25}, 4},
        {"past 15 wraps round", 0, 16, 14, {0.0, 0.25}, 2},
        {"backwards below 0 wraps round", 1, 16, 2, {0.0, 0.9, 0.75}, 14},
        {"across twelve o'clock counts the short way", 2, 16, 5, {0.9, 0.98, 0.15}, 9},
        {"under half a step changes nothing", 3, 16, 6, {0.5, 0.53}, 6},
        {"seven steps: a quarter turn is 1.75 steps, rounded to 2", 1, 7, 0, {0.0, 0.25}, 2},
        {"seven steps: backwards wraps by the ring's own lap", 1, 7, 0, {0.0, 0.75}, 5},
        {"a rotation past the lap stays where it turns to", 0, 7, 12, {0.3, 0.55}, 14},
        {"a rotation past the lap wraps back by whole laps", 0, 7, 15, {0.0, 0.3}, 10},
        {"back to the start undoes the turn", 2, 16, 3, {0.2, 0.45, 0.2}, 3},
        {"three quarters round on seven steps is a quarter back", 3, 7, 10, {0.0, 0.75}, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testing_zk::setPlain(processor, zk::rid(c.ring, "steg"), static_cast<float>(c.steps));
        testing_zk::setPlain(processor, zk::rid(c.ring, "vrid"), static_cast<float>(c.startRotation));
        const auto id = zk::rid(c.ring, "vrid");
        testing_zk::GestureLog gestures{processor};

        press(around(radii[c.ring], c.path.front()));
        EXPECT_EQ(view.dragRing, c.ring);
        EXPECT_EQ(testing_zk::gesturesOf(gestures.begun, processor, id), 1);
        // Drag points lie 10 px outside the ring and still turn the ring caught at the press.
        for (std::size_t i = 1; i < c.path.size(); ++i) dragTo(around(radii[c.ring] + 10.0f, c.path[i]));
        release(around(radii[c.ring], c.path.back()));

        // The whole drag is one host gesture on this ring's "vrid", begun at the press and ended
        // at the release, and no other parameter gets one.
        EXPECT_EQ(whole(id), c.rotation);
        EXPECT_EQ(testing_zk::gesturesOf(gestures.begun, processor, id), 1);
        EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, id), 1);
        EXPECT_EQ(testing_zk::gesturesInAll(gestures.begun), 1);
        EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 1);
        // Puts the ring back to the fixture's 16 steps before the next case.
        testing_zk::setPlain(processor, zk::rid(c.ring, "steg"), 16.0f);
    }
}

// A press at 171.25 px catches no ring, and dragging on onto ring 1 at 197.5 px does not pick one
// up afterwards. So no rotation changes and no gesture begins.
TEST_F(RingViewDrag, APressBesideTheRingsTurnsNothing)
{
    for (int r = 0; r < 4; ++r) testing_zk::setPlain(processor, zk::rid(r, "vrid"), 5.0f);
    testing_zk::GestureLog gestures{processor};
    press(around(171.25f, 0.0));
    dragTo(around(171.25f, 0.25));
    dragTo(around(197.5f, 0.5));
    release(around(197.5f, 0.5));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(whole(zk::rid(r, "vrid")), 5);
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.begun), 0);
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 0);
}

TEST_F(RingViewWheel, EachNotchAddsOrRemovesOneHitWithinTheRingsSteps)
{
    // A notch that isn't from a trackpad moves "slag" by one whatever its size, 0.05 and -1.5
    // alike. The result is capped at the ring's "steg" and floored at 0, and a point beside the
    // rings acts on selectedRing. The third argument reverses direction, so +0.2 takes 4 to 3.
    // Hits of 12 on a 7-step ring stay put going up, while going down gives 6, one under the 7
    // steps. For a trackpad, the first 0.15 adds nothing, but together with the next 0.15 it
    // passes 0.2 and adds one.
    const struct
    {
        const char* what;
        juce::Point<float> at;
        int selected;
        int ring; // the ring the wheel acts on
        int steps;
        int startHits;
        std::vector<juce::MouseWheelDetails> notches;
        std::vector<int> hitsAfterEach;
    } cases[] = {
        {"up over ring 2 stops at its steps",
         around(197.5f, 0.3),
         0,
         1,
         16,
         14,
         {testing_zk::wheelStep(0.2f), testing_zk::wheelStep(0.2f), testing_zk::wheelStep(0.2f)},
         {15, 16, 16}},
        {"down over ring 4 stops at 0",
         around(100.0f, 0.6),
         0,
         3,
         5,
         1,
         {testing_zk::wheelStep(-0.2f), testing_zk::wheelStep(-1.5f)},
         {0, 0}},
        {"beside the rings: the selected ring",
         around(171.25f, 0.1),
         2,
         2,
         16,
         4,
         {testing_zk::wheelStep(0.05f), testing_zk::wheelStep(0.6f)},
         {5, 6}},
        {"a reversed wheel turns the other way",
         around(250.0f, 0.0),
         3,
         0,
         16,
         4,
         {testing_zk::wheelStep(0.2f, false, true)},
         {3}},
        {"hits set above a shortened ring: up stays, down takes one off what sounds",
         around(145.0f, 0.5),
         0,
         2,
         7,
         12,
         {testing_zk::wheelStep(0.2f), testing_zk::wheelStep(-0.2f)},
         {12, 6}},
        {"a trackpad's travel counts a hit per 0.2",
         around(92.5f, 0.9),
         0,
         3,
         16,
         8,
         {testing_zk::wheelStep(0.15f, true), testing_zk::wheelStep(0.15f, true),
          testing_zk::wheelStep(0.25f, true), testing_zk::wheelStep(-0.1f, true)},
         {8, 9, 10, 10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto id = zk::rid(c.ring, "slag");
        testing_zk::setPlain(processor, id, static_cast<float>(c.startHits));
        testing_zk::setPlain(processor, zk::rid(c.ring, "steg"), static_cast<float>(c.steps));
        view.selectedRing = c.selected;
        testing_zk::GestureLog gestures{processor};

        // Each notch is checked on its own, so a clamp shows exactly where it takes hold.
        for (std::size_t i = 0; i < c.notches.size(); ++i)
        {
            wheel(c.at, c.notches[i]);
            EXPECT_EQ(whole(id), c.hitsAfterEach[i]) << "after notch " << i;
        }
        // All the notches of a case share one gesture on that "slag", begun at the first notch and
        // left open with its release armed rather than ended per notch.
        EXPECT_EQ(testing_zk::gesturesOf(gestures.begun, processor, id), 1);
        EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, id), 0);
        EXPECT_TRUE(view.wheelGestureOpen());
        EXPECT_TRUE(view.wheelReleaseArmed());

        view.finishWheelGesture(); // what the release timer calls once the wheel has rested
        EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, id), 1);
        EXPECT_EQ(testing_zk::gesturesInAll(gestures.begun), 1);
        EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 1);
        EXPECT_FALSE(view.wheelGestureOpen());
        EXPECT_FALSE(view.wheelReleaseArmed());
        // A second finish, with nothing open, ends no further gesture.
        view.finishWheelGesture();
        EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 1);
        testing_zk::setPlain(processor, zk::rid(c.ring, "steg"), 16.0f);
    }
}

// Two notches over ring 0 keep one gesture on its "slag". Moving to 145 px, ring 2, ends that
// gesture and begins ring 2's, which stays open until finishWheelGesture.
TEST_F(RingViewWheel, MovingToAnotherRingEndsOneGestureAndBeginsTheNext)
{
    testing_zk::GestureLog gestures{processor};
    wheel(around(250.0f, 0.1), testing_zk::wheelStep(-0.2f));
    wheel(around(250.0f, 0.2), testing_zk::wheelStep(-0.2f));
    wheel(around(145.0f, 0.2), testing_zk::wheelStep(-0.2f));
    EXPECT_EQ(testing_zk::gesturesOf(gestures.begun, processor, zk::rid(0, "slag")), 1);
    EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, zk::rid(0, "slag")), 1);
    EXPECT_EQ(testing_zk::gesturesOf(gestures.begun, processor, zk::rid(2, "slag")), 1);
    EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, zk::rid(2, "slag")), 0);
    view.finishWheelGesture();
    EXPECT_EQ(testing_zk::gesturesOf(gestures.ended, processor, zk::rid(2, "slag")), 1);
}

// A host sees one gesture at a time: a press ends the wheel's, and the wheel does nothing while a ring turns.
TEST_F(RingViewWheel, GesturesNeverOverlap)
{
    // Hits start at 4, so the one notch that counts gives 5, and the notch during the drag must
    // leave it there.
    testing_zk::setPlain(processor, zk::rid(1, "slag"), 4.0f);
    testing_zk::GestureLog gestures{processor}; // fails the test when a gesture begins inside another
    wheel(around(197.5f, 0.1), testing_zk::wheelStep(0.2f));
    // The press on ring 0 ends the open wheel gesture before its own "vrid" gesture begins. That
    // gives two begun and two ended in all.
    press(around(250.0f, 0.0));
    EXPECT_FALSE(view.wheelGestureOpen());
    wheel(around(197.5f, 0.1), testing_zk::wheelStep(0.2f));
    EXPECT_EQ(whole(zk::rid(1, "slag")), 5);
    release(around(250.0f, 0.0));
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.begun), 2);
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 2);
}

TEST_F(RingViewWheel, AViewClosedMidGestureEndsItsGestures)
{
    testing_zk::GestureLog gestures{processor};
    {
        // This view is destroyed while its drag is still held, with no mouseUp. The press has
        // already ended the wheel gesture, so destroying the view must end the drag's gesture.
        RingView closing{processor};
        closing.setSize(552, 552);
        closing.mouseWheelMove(testing_zk::mouseAt(closing, around(250.0f, 0.0)),
                               testing_zk::wheelStep(0.2f));
        closing.mouseDown(testing_zk::mouseAt(closing, around(145.0f, 0.0)));
    }
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.begun), 2);
    EXPECT_EQ(testing_zk::gesturesInAll(gestures.ended), 2);
}

TEST(RingViewTooltip, TellsHowToUseTheRingsInTheActiveLanguage)
{
    // Here the first flag of LanguageScope picks the text: false gives the Swedish tooltip and
    // true the English one. Each view is built inside its scope.
    ZelkorProcessor processor;
    const auto swedish = testing_zk::utf8(
        "Klicka på en ring för att välja smed. Dra runt för att vrida, rulla för fler eller färre slag");
    {
        zktest::LanguageScope language{false, true};
        EXPECT_EQ(RingView(processor).getTooltip(), swedish);
    }
    {
        zktest::LanguageScope language{true, true};
        EXPECT_EQ(RingView(processor).getTooltip(),
                  "Click a ring to select a smith. Drag around to turn, scroll for more or fewer hits");
    }
}

TEST(HeatColour, RampsFromEmberThroughSodiumAndAmberToWhiteHot)
{
    // Inputs below 0 and above 1 give the end colours, as -1 and 3 show.
    const struct
    {
        float x;
        juce::uint32 argb;
    } nodes[] = {{-1.0f, 0xff4a2620}, {0.0f, 0xff4a2620}, {0.25f, 0xffa8301d}, {0.5f, 0xffe5482d},
                 {0.75f, 0xffffa53d}, {1.0f, 0xffffe2a8}, {3.0f, 0xffffe2a8}};
    for (const auto& n : nodes)
    {
        SCOPED_TRACE(n.x);
        EXPECT_EQ(zkui::heatColour(n.x).getARGB(), n.argb);
    }
    // Midway between two nodes lies each channel's midpoint, to within the rounding of one step.
    const struct
    {
        float x;
        juce::Colour mid;
    } midpoints[] = {{0.125f, juce::Colour(121, 43, 30)},
                     {0.375f, juce::Colour(198, 60, 37)},
                     {0.625f, juce::Colour(242, 118, 53)},
                     {0.875f, juce::Colour(255, 195, 114)}};
    for (const auto& m : midpoints)
    {
        SCOPED_TRACE(m.x);
        // closeTo with a tolerance of 1 lets each channel be off by one from rounding.
        EXPECT_TRUE(zktest::closeTo(zkui::heatColour(m.x), m.mid, 1)) << zkui::heatColour(m.x).toString();
    }
}

TEST(CentreBadge, KeyLineNamesTheSoundingKeyAndTheScalesFirstSixLetters)
{
    // The key is grund plus transpose, wrapped into 0–11 and named with sharps. 5 + 6 = 11 is B, 0
    // − 5 wraps to 7 (G), 3 − 5 to 10 (A#) and 11 + 6 = 17 to 5 (F). The scale name is cut to six
    // characters, spaces included, as in "MOLL P".
    const struct
    {
        int grund, transpose, skala;
        const char* line;
    } cases[] = {
        {5, 0, 0, "F MOLL"},    {1, 0, 4, "C# HARMON"},  {0, 0, 3, "C MOLL P"},
        {11, 0, 8, "B KROMAT"}, {5, 6, 7, "B DUR"},      {0, -5, 1, "G FRYGIS"},
        {11, 6, 5, "F KVINTE"}, {3, -5, 6, "A# OKTAVE"}, {9, 2, 2, "B DORISK"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(zkui::keyLine(c.grund, c.transpose, c.skala), testing_zk::utf8(c.line));
    }
}

TEST(CentreBadge, TempoIsRoundedToWholeBeatsPerMinute)
{
    // Rounds to the nearest whole number with halves going up: 127.6 and 128.4 both give 128, and
    // 399.5 gives 400.
    EXPECT_EQ(zkui::tempoLine(128.0), "128 BPM");
    EXPECT_EQ(zkui::tempoLine(127.6), "128 BPM");
    EXPECT_EQ(zkui::tempoLine(128.4), "128 BPM");
    EXPECT_EQ(zkui::tempoLine(20.0), "20 BPM");
    EXPECT_EQ(zkui::tempoLine(399.5), "400 BPM");
}

TEST(CentreBadge, CountsDownTheBarsToTheNextOne)
{
    // A bar is 4 beats, counted within a cycle of `bars` bars. The text says how many bars remain
    // before the cycle restarts, and the last bar reads "ETTAN NU". Beat 8.5 in 4 bars is bar 2,
    // leaving 2, and beat -5 is bar -2, which wraps to bar 2. One bar is always "NU", zero bars
    // gives no line, and a beat 1e-12 short of 4 already counts as bar 1.
    const struct
    {
        double beat;
        int bars;
        const char* text; // empty: no cycle line
    } cases[] = {
        {0.0, 4, "ETTAN OM 4"},  {3.9, 4, "ETTAN OM 4"},
        {4.0, 4, "ETTAN OM 3"},  {8.5, 4, "ETTAN OM 2"},
        {12.0, 4, "ETTAN NU"},   {15.99, 4, "ETTAN NU"},
        {16.0, 4, "ETTAN OM 4"}, {-1.0, 4, "ETTAN NU"},
        {-5.0, 4, "ETTAN OM 2"}, {0.0, 1, "ETTAN NU"},
        {7.3, 1, "ETTAN NU"},    {4.0, 2, "ETTAN NU"},
        {8.0, 2, "ETTAN OM 2"},  {0.0, 8, "ETTAN OM 8"},
        {31.0, 8, "ETTAN NU"},   {0.0, 0, ""},
        {100.0, 0, ""},          {4.0 - 1e-12, 4, "ETTAN OM 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.beat << " beats, " << c.bars << " bars");
        const auto line = zkui::cycleLine(c.beat, c.bars);
        EXPECT_EQ(line.text, c.text);
        // Only the "NU" line is in sodium and other non-empty lines are muted. An empty line's
        // colour is not checked.
        if (line.text == "ETTAN NU")
        {
            EXPECT_EQ(line.colour, QarnColours::sodium);
        }
        else if (line.text.isNotEmpty())
        {
            EXPECT_EQ(line.colour, QarnColours::muted);
        }
    }
}

TEST(CentreBadge, ModeBadgeNamesTheHeldKeyElseHardenedElseNothing)
{
    // Keys 24 to 27 each have a name that wins over harda. With no such key (-1, 23 or 28), harda
    // alone gives "HÄRDAD", and otherwise the label is empty.
    const struct
    {
        int key;
        bool harda;
        const char* label;
    } cases[] = {
        {24, false, "SLÄCK"},   {25, false, "STORM"}, {26, false, "ÄSSJAN"}, {27, false, "HÄRDNING"},
        {27, true, "HÄRDNING"}, {24, true, "SLÄCK"},  {-1, true, "HÄRDAD"},  {-1, false, ""},
        {23, false, ""},        {28, true, "HÄRDAD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(zkui::modeLabel(c.key, c.harda), testing_zk::utf8(c.label));
    }
}

TEST(TransportHint, OnlyWhileTheTransportIsStopped)
{
    // False, a stopped transport, gives the hint, and a running transport gives an empty string.
    EXPECT_EQ(zkui::transportHint(false), testing_zk::utf8("Starta transporten så börjar smederna slå"));
    EXPECT_TRUE(zkui::transportHint(true).isEmpty());
}
