// The ring view's part of the panel's tick: new hits flash their rings and throw sparks, which fly and die.
#include "AnimationTick.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using zkui::RingView;

namespace
{
// Four rings each set to 16 steps on a 552-pixel view, and a generator seeded with 77 so a twin
// with the same seed can replay its draws.
struct TickFixture : testing::Test
{
    ZelkorProcessor processor;
    RingView view{processor};
    juce::Random random{77};

    TickFixture()
    {
        view.setSize(552, 552);
        for (int r = 0; r < 4; ++r) testing_zk::setPlain(processor, zk::rid(r, "steg"), 16.0f);
    }

    void counters(const std::array<int, 4>& counts)
    {
        // Stores straight into the engine's hit counters; the tick compares them with the view's
        // seenHitCount.
        for (int r = 0; r < 4; ++r) processor.engine.hitCounter[r].store(counts[static_cast<std::size_t>(r)]);
    }
    void tick() { zkui::tickRingView(view, processor.engine, random); }
};

using AnimationTick = TickFixture;

// Sparks that live long enough to stay through the ticks of a test, placed away from the rings.
zkui::SparkParticle longLived(float x)
{
    // The fields are x, y, vx, vy, life and age; a 100 s life outlasts every tick of these tests.
    return {x, 10.0f, 0.0f, 0.0f, 100.0f, 0.0f};
}
} // namespace

TEST_F(AnimationTick, NewHitsFlashTheirRingsAndThrowFourPerHitAndFiveSparks)
{
    // A ring whose counter changed throws 4 sparks per new hit, counting at most four hits, plus
    // 5: one hit gives 9 and eight give 4 * 4 + 5 = 21. A counter that fell counts as one hit. The
    // first-tick case sums 21 + 21 + 13 for counters 100, 5 and 2, and with 395 alive only 5 of
    // the 9 new sparks fit under 400.
    const struct
    {
        const char* what;
        std::array<int, 4> seen, counts;
        int livingBefore;
        int sparksAfter;
        std::array<bool, 4> flashed;
    } cases[] = {
        {"one hit", {0, 0, 0, 0}, {1, 0, 0, 0}, 0, 9, {true, false, false, false}},
        {"two hits", {0, 5, 0, 0}, {0, 7, 0, 0}, 0, 13, {false, true, false, false}},
        {"three hits", {0, 0, 0, 0}, {0, 0, 3, 0}, 0, 17, {false, false, true, false}},
        {"four hits", {0, 0, 0, 9}, {0, 0, 0, 13}, 0, 21, {false, false, false, true}},
        {"eight hits in one tick count as four",
         {0, 0, 0, 0},
         {0, 0, 8, 0},
         0,
         21,
         {false, false, true, false}},
        {"a counter that went down counts as one",
         {0, 10, 0, 0},
         {0, 3, 0, 0},
         0,
         9,
         {false, true, false, false}},
        {"first tick of a new panel: one burst per ring that has struck",
         {0, 0, 0, 0},
         {5, 0, 100, 2},
         0,
         21 + 21 + 13,
         {true, false, true, true}},
        {"with 400 alive none is added, but the flash fires",
         {0, 0, 0, 0},
         {0, 0, 0, 1},
         400,
         400,
         {false, false, false, true}},
        {"near the limit only what fits is added",
         {0, 0, 0, 0},
         {2, 0, 0, 0},
         395,
         400,
         {true, false, false, false}},
        {"no new hit, nothing changes", {4, 4, 4, 4}, {4, 4, 4, 4}, 0, 0, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.sparks.clear();
        // Filler sparks stand for sparks already alive, so the cap can be tested.
        for (int i = 0; i < c.livingBefore; ++i) view.sparks.push_back(longLived(static_cast<float>(i)));
        for (int r = 0; r < 4; ++r)
        {
            view.seenHitCount[r] = c.seen[static_cast<std::size_t>(r)];
            view.flash[r] = 0.0f;
        }
        counters(c.counts);
        // Reseeded for each case so the twin, seeded the same way, stays in step.
        random.setSeed(77);
        juce::Random twin{77};

        tick();

        EXPECT_EQ(static_cast<int>(view.sparks.size()), c.sparksAfter);
        int drawn = 0;
        for (int r = 0; r < 4; ++r)
        {
            SCOPED_TRACE(r);
            const auto i = static_cast<std::size_t>(r);
            EXPECT_EQ(view.seenHitCount[r], c.counts[i]);
            // A fresh flash starts full and has already faded by one tick's 0.075 when the tick
            // returns, hence 0.925.
            EXPECT_FLOAT_EQ(view.flash[r], c.flashed[i] ? 0.925f : 0.0f);
            const int delta = c.counts[i] - c.seen[i];
            // Floats drawn per changed ring, three per spark, using the same clamp, so a fallen
            // counter draws for one hit.
            if (delta != 0) drawn += 3 * (4 * std::clamp(delta, 1, 4) + 5);
        }
        // Every spark took its three numbers, kept or not.
        for (int n = 0; n < drawn; ++n) twin.nextFloat();
        // Equal next values show the tick drew exactly that many floats, including for sparks
        // dropped at the cap.
        EXPECT_EQ(random.nextInt(), twin.nextInt());
    }
}

TEST_F(AnimationTick, SparksFlyFromTheStepTheLastPaintShowed)
{
    processor.engine.beatPosition.store(1.3); // 1/16: step 5
    juce::Image image{juce::Image::ARGB, 552, 552, true, juce::SoftwareImageType()};
    juce::Graphics g{image};
    // Painting records currentStep, which the tick uses as the sparks' origin.
    view.paintEntireComponent(g, false);
    ASSERT_EQ(view.currentStep[2], 5);

    counters({0, 0, 1, 0});
    juce::Random twin{77};
    tick();

    const auto origin = view.stepPoint(2, 5);
    ASSERT_EQ(view.sparks.size(), 9u);
    for (const auto& s : view.sparks)
    {
        const float u1 = twin.nextFloat(), u2 = twin.nextFloat(), u3 = twin.nextFloat();
        // One tick of flight: 25 ms of the spark's velocity, which gravity has already raised by 9.5.
        EXPECT_FLOAT_EQ(s.age, 0.025f);
        // After one tick the position is the origin plus velocity times 0.025, so taking that step
        // back recovers the origin.
        EXPECT_NEAR(s.x - s.vx * 0.025f, origin.x, 1e-3f);
        EXPECT_NEAR(s.y - s.vy * 0.025f, origin.y, 1e-3f);
        // Thrown at 40 to 200 px/s in a direction u1 of a turn, then kicked 60 px/s upwards.
        const float launchVy = s.vy - 9.5f + 60.0f;
        EXPECT_NEAR(std::hypot(s.vx, launchVy), 40.0f + 160.0f * u2, 1e-3f);
        // std::remainder folds 2π·u1 into −π..π, the range atan2 returns.
        EXPECT_NEAR(
            std::atan2(launchVy, s.vx),
            std::remainder(juce::MathConstants<double>::twoPi * u1, juce::MathConstants<double>::twoPi),
            1e-4);
        // Lives are spread over 0.35 to 0.85 s.
        EXPECT_NEAR(s.life, 0.35f + 0.5f * u3, 1e-6f);
    }
}

TEST_F(AnimationTick, AFlashFadesToNothingOnTheFourteenthTick)
{
    // Ring 1 gets three hits on the first tick only; later ticks see no change, so its flash just
    // fades.
    counters({0, 3, 0, 0});
    const struct
    {
        int tick;
        float flash;
    } expected[] = {{1, 0.925f}, {2, 0.85f}, {7, 0.475f}, {12, 0.1f}, {13, 0.025f}, {14, 0.0f}, {15, 0.0f}};
    // The flash fades 0.075 per tick from 1: 1 - 13 * 0.075 = 0.025 on tick 13, and tick 14 would
    // go below zero, so it is held at 0.
    int ticks = 0;
    for (const auto& e : expected)
    {
        while (ticks < e.tick)
        {
            tick();
            ++ticks;
        }
        SCOPED_TRACE(e.tick);
        // Once faded, the flash must be exactly zero, not merely near it.
        if (e.flash > 0.0f)
            EXPECT_NEAR(view.flash[1], e.flash, 1e-5f);
        else
            EXPECT_EQ(view.flash[1], 0.0f);
    }
}

TEST_F(AnimationTick, SparksFallAndAreRemovedOnceTheirLifeIsSpentKeepingTheOthersInOrder)
{
    view.sparks = {{0.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f},
                   {10.0f, 0.0f, -40.0f, -60.0f, 0.04f, 0.0f},
                   {20.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f},
                   {30.0f, 0.0f, 0.0f, 20.0f, 1.0f, 0.0f}};

    tick();
    ASSERT_EQ(view.sparks.size(), 4u);
    // Spark 0: x = 100 * 0.025 = 2.5; vy gains 9.5 and y = 9.5 * 0.025 = 0.2375, so velocity is
    // updated before the position moves.
    EXPECT_FLOAT_EQ(view.sparks[0].x, 2.5f);
    EXPECT_FLOAT_EQ(view.sparks[0].vy, 9.5f);
    EXPECT_FLOAT_EQ(view.sparks[0].y, 0.2375f);
    // Spark 1: x = 10 - 40 * 0.025 = 9, vy = -60 + 9.5 = -50.5, and y = -50.5 * 0.025 = -1.2625.
    EXPECT_FLOAT_EQ(view.sparks[1].x, 9.0f);
    EXPECT_FLOAT_EQ(view.sparks[1].vy, -50.5f);
    EXPECT_FLOAT_EQ(view.sparks[1].y, -1.2625f);

    // The second tick spends the 40 ms spark's life, and exactly the 50 ms one's.
    tick();
    // Age reaches 0.05, so a spark goes once its age is at least its life; the survivors keep
    // their first and fourth places.
    ASSERT_EQ(view.sparks.size(), 2u);
    EXPECT_FLOAT_EQ(view.sparks[0].x, 5.0f);
    // vy is 19 after the second tick, and y moves by 19 * 0.025.
    EXPECT_FLOAT_EQ(view.sparks[0].y, 0.2375f + 19.0f * 0.025f);
    EXPECT_FLOAT_EQ(view.sparks[1].x, 30.0f);
    // 20 + 9.5 + 9.5.
    EXPECT_FLOAT_EQ(view.sparks[1].vy, 39.0f);
    EXPECT_FLOAT_EQ(view.sparks[0].age, 0.05f);
}

TEST_F(AnimationTick, TheSparksNeverOutgrowTheRoomTheyWereGivenAtConstruction)
{
    // Room for maxSparks is reserved when the view is made.
    EXPECT_GE(view.sparks.capacity(), static_cast<std::size_t>(RingView::maxSparks));
    const auto* storage = view.sparks.data();
    const auto capacity = view.sparks.capacity();
    for (int t = 1; t <= 8; ++t)
    {
        // Eight new hits per ring on each tick throw 21 sparks per ring, 84 per tick and 672 over
        // eight ticks, while none dies within 0.2 s, so the cap is reached and held.
        counters({8 * t, 8 * t, 8 * t, 8 * t});
        tick();
        EXPECT_LE(view.sparks.size(), static_cast<std::size_t>(RingView::maxSparks));
    }
    EXPECT_EQ(view.sparks.size(), static_cast<std::size_t>(RingView::maxSparks));
    // The same pointer and capacity show the tick never reallocated the vector.
    EXPECT_EQ(view.sparks.data(), storage);
    EXPECT_EQ(view.sparks.capacity(), capacity);
}
