/*
 * Checks the engine's step clock by feeding it controlled patches and transport positions, then
 * comparing where hits land, which notes they play and what the engine publishes. Table cases run
 * through SampleRunner, which calls process one sample at a time at the beat position a single
 * block would compute. Each KeyChange is applied in the runner's before hook, so it takes effect
 * on its own sample. Other tests call process directly with whole blocks and MIDI events. The
 * determinism tests render a busy patch through render, which cuts the feed into blocks and
 * rebases event offsets, then compare output and engine state with expectSameState.
 */
#include "EngineHarness.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using zk::test::LoggedHit;
using zk::test::preparedEngine;
using zk::test::SampleRunner;
using zk::test::soloPatch;
using Samples = std::vector<long long>;

// At 120 BPM and 48 kHz one beat is 24000 samples and a 1/16 step 6000.
constexpr long long beat = 24000;

// One key edge for a table case: keyDown[key] is set to down at the given sample, before that
// sample is processed.
struct KeyChange
{
    long long sample;
    // Index into the engine's keyDown array; the table uses 25 in the Storm rows and 24 in the
    // Slack rows.
    int key;
    bool down;
};

// One row of the clock table: setup edits a soloPatch(0) patch, sample 0 sits at startBeat, and
// expected lists, in order, every sample within the first samples samples where smith 1's hit
// counter rose.
struct ClockCase
{
    std::string name;
    std::function<void(zk::SeqPatch&)> setup;
    // Sample s sits at startBeat + s / 24000 beats at 120 BPM and 48 kHz.
    double startBeat;
    long long samples;
    std::vector<KeyChange> keys;
    Samples expected;
};

// With the default 16 steps, 16 hits fill every step of smith 1, so the hit list shows the step
// grid itself. The table's numbers show takt 0 stepping in eighths (12000 samples) and takt 1 in
// sixteenths (6000).
void dense(zk::SeqPatch& patch, int takt)
{
    patch.rings[0].slag = 16;
    patch.rings[0].takt = takt;
}

// Smith 1 with 7 steps and 3 hits (positions 0, 3, 5): 64 sixteenths is no whole number of passes,
// so whether the count restarts at beat 16 shows in where the hits fall.
std::function<void(zk::SeqPatch&)> sevenStepRing(int bars)
{
    // Traced for bars = 1 from beat 15.5: the bar began at beat 12, so 14 sixteenths have passed,
    // and 14 mod 7 = 0 is a hit at sample 0. Beat 16 restarts the count for another hit at 12000,
    // and position 3 follows 18000 samples later at 30000. With no restart the running count is
    // 62, and 62 mod 7 = 6, so the first hit is step 63 at 6000.
    return [bars](zk::SeqPatch& patch)
    {
        patch.rings[0].steg = 7;
        patch.rings[0].slag = 3;
        patch.ettanBars = bars;
    };
}

// Every multiple of step from from up to and including to; everyStep(0, 36000, 3000) gives 13
// samples.
Samples everyStep(long long from, long long to, long long step)
{
    Samples at;
    for (long long s = from; s <= to; s += step) at.push_back(s);
    return at;
}

class StepClock : public testing::TestWithParam<ClockCase>
{
};

// A fresh engine per case keeps hit counters and queued events from leaking between rows.
TEST_P(StepClock, HitsLandOnTheirSamples)
{
    const auto& c = GetParam();
    auto engine = preparedEngine();
    SampleRunner runner{*engine, soloPatch(0)};
    c.setup(runner.patch);
    runner.startBeat = c.startBeat;
    // Runs ahead of each sample's process call, so a press at sample s already shapes the step
    // decided at s.
    runner.before = [&c](long long s, SampleRunner& r)
    {
        for (const auto& k : c.keys)
            if (k.sample == s) r.engine.keyDown[k.key] = k.down;
    };
    EXPECT_EQ(runner.hitSamples(c.samples), c.expected);
}

// At 0.4 beats an eighth step (0.5 beats) is 0.8 gone, so the first hit is the next step at beat
// 0.5, 0.1 beat = 2400 samples on, then one every 12000. Starting 0.14 beats in is 0.28 of the
// step and still strikes at 0, while 0.16 beats is 0.32 and waits until 8160. Key 25 halves the
// sixteenth to 3000 samples. Key 24 held keeps only the hits at 0 and 96000 over eight beats.
const ClockCase clockCases[] = {
    {"FirstSampleAfterPrepareStrikes", [](zk::SeqPatch&) {}, 0.0, beat + 1, {}, {0, beat}},
    {"LateStartSkipsStepZero",
     [](zk::SeqPatch& p) { dense(p, 0); },
     0.4,
     beat + 3000,
     {},
     {2400, 14400, 26400}},
    {"StartAtFractionPoint32IsTooLate", [](zk::SeqPatch& p) { dense(p, 0); }, 0.16, beat, {}, {8160, 20160}},
    {"StartAtFractionPoint28StillSounds",
     [](zk::SeqPatch& p) { dense(p, 0); },
     0.14,
     beat,
     {},
     {0, 8640, 20640}},
    {"TheOneEveryBarRestarts", sevenStepRing(1), 15.5, 38401, {}, {0, 12000, 30000}},
    {"TheOneEveryTwoBarsRestarts", sevenStepRing(2), 15.5, 38401, {}, {6000, 12000, 30000}},
    {"TheOneEveryFourBarsRestarts", sevenStepRing(4), 15.5, 38401, {}, {6000, 12000, 30000}},
    {"TheOneEveryEightBarsRunsOn", sevenStepRing(8), 15.5, 38401, {}, {6000, 24000, 36000}},
    {"TheOneOffRunsOn", sevenStepRing(0), 15.5, 38401, {}, {6000, 24000, 36000}},
    {"StormHeldDoublesTheRate",
     [](zk::SeqPatch& p) { dense(p, 1); },
     0.0,
     36001,
     {{0, 25, true}},
     everyStep(0, 36000, 3000)},
    // Press on beat 1 enters step 8 on time; release a sixteenth later re-enters step 4 at 0.25 of it.
    {"StormPressAndRelease",
     [](zk::SeqPatch& p) { dense(p, 1); },
     0.0,
     36001,
     {{beat, 25, true}, {25500, 25, false}},
     {0, 6000, 12000, 18000, 24000, 25500, 30000, 36000}},
    // Pressed at beat 1.1 the doubled step is 0.8 gone: silent until the next one.
    {"StormPressedLateWaitsForNextStep",
     [](zk::SeqPatch& p) { dense(p, 1); },
     0.0,
     36001,
     {{26400, 25, true}},
     {0, 6000, 12000, 18000, 24000, 27000, 30000, 33000, 36000}},
    {"SlackAtEighths", [](zk::SeqPatch& p) { dense(p, 0); }, 0.0, 8 * beat, {{0, 24, true}}, {0, 4 * beat}},
    {"SlackAtSixteenths",
     [](zk::SeqPatch& p) { dense(p, 1); },
     0.0,
     8 * beat,
     {{0, 24, true}},
     {0, 4 * beat}},
    {"SlackAtTriplets", [](zk::SeqPatch& p) { dense(p, 2); }, 0.0, 8 * beat, {{0, 24, true}}, {0, 4 * beat}},
    {"SlackAtThirtySeconds",
     [](zk::SeqPatch& p) { dense(p, 3); },
     0.0,
     8 * beat,
     {{0, 24, true}},
     {0, 4 * beat}},
    {"SlackKeepsADownbeatReachedJustShortOfTheBarLine",
     [](zk::SeqPatch& p) { dense(p, 1); },
     4.0 - 1e-12,
     6001,
     {{0, 24, true}},
     {0}},
    {"SlackReleasedLetsTheBarThrough",
     [](zk::SeqPatch& p) { dense(p, 1); },
     0.0,
     30001,
     {{0, 24, true}, {18000, 24, false}},
     {0, 18000, 24000, 30000}},
};

// The name generator labels each instance after its row; gtest requires these names to be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StepClock, testing::ValuesIn(clockCases),
                         [](const auto& info) { return info.param.name; });

TEST(StepClockNotes, AllSmithsStrikeTheFirstSampleOnTheirBaseNotes)
{
    auto engine = preparedEngine();
    zk::SeqPatch patch; // default ring: 16 steps, 4 hits, step 0 hits
    patch.kaos = 0.0f;
    // Smiths 2 to 4 get omf = 1, as soloPatch gives its smith, while smith 1 keeps the patch
    // default.
    for (int r = 1; r < 4; ++r) patch.rings[r].omf = 1;
    SampleRunner runner{*engine, patch};
    // Smith 1's first loop position plays the root (seed 2026); the others can only play it. Root F = 5.
    const std::vector<LoggedHit> expected = {{0, 0, 41}, {0, 1, 65}, {0, 2, 53}, {0, 3, 65}};
    // run(1) processes only sample 0, so all four hits share that sample and are logged in smith
    // order.
    EXPECT_EQ(runner.run(1), expected);
}

TEST(StepClockNotes, DegreesWrapIntoOctavesOfTheScale)
{
    // Semitone offsets the expectation assumes for skala 3, five degrees per octave.
    static constexpr int pentatonic[5] = {0, 3, 5, 7, 10};
    auto engine = preparedEngine();
    engine->transposition = -3;
    SampleRunner runner{*engine, soloPatch(2)};
    auto& ring = runner.patch.rings[2];
    ring.slag = 16;
    // omf 14 lets degrees run past the scale's five notes, which is what the wrap check below
    // needs.
    ring.omf = 14;
    ring.toner = 16;
    ring.okt = -1;
    runner.patch.skala = 3;
    runner.patch.grund = 2;
    runner.patch.kaos = 1.0f; // octave jumps on some hits

    int wrapped = 0;
    for (const auto& hit : runner.run(16 * 6000))
    {
        // slag 16 strikes every sixteenth, 6000 samples apart, so the sample index gives back the
        // step.
        const long long step = hit.sample / 6000;
        // Asks the ring tables for that step's degree and octave jump, so the expected note
        // follows the same KAOS choice the engine made.
        const auto info = zk::rings::info(2, step, 0, runner.patch);
        SCOPED_TRACE(step);
        const int octave = info.degree / 5;
        // Counts hits with degree 5 or more, which took the wrap path.
        wrapped += octave > 0;
        // Example: degree 7 is octave 1 with pentatonic[2] = 5, giving -3 + 48 + 2 + 5 + 0 = 52,
        // or 64 with octaveUp. Degree 3 is octave 0 and gives -3 + 48 + 2 + 7 - 12 = 42.
        const int expected =
            -3 + 48 + 2 + pentatonic[info.degree % 5] + 12 * (octave - 1) + (info.octaveUp ? 12 : 0);
        EXPECT_EQ(hit.note, expected);
    }
    EXPECT_GT(wrapped, 0) << "no degree above the scale's length was exercised";
}

TEST(StepClockNotes, NoteLoopRestartsWithTheOne)
{
    // Seven steps, three hits, a 16-note loop: at step 66 the running count is 9 passes x 3 + 1 = 28.
    for (const auto& [bars, sample, expectedIndex] : {std::tuple{4, 12000LL, 0}, std::tuple{0, 24000LL, 12}})
    {
        SCOPED_TRACE(bars);
        auto engine = preparedEngine();
        SampleRunner runner{*engine, soloPatch(0)};
        // Applies the seven-step ring as a plain call; toner 16 then makes the note loop 16 long.
        sevenStepRing(bars)(runner.patch);
        runner.patch.rings[0].toner = 16;
        runner.startBeat = 15.5;
        // Runs through the target sample itself. For bars 4 that is beat 16, where the loop
        // restarts at index 0; with no restart the running count of 28 wraps to 28 mod 16 = 12.
        runner.run(sample + 1);
        EXPECT_EQ(engine->lastNoteIndex[0].load(), expectedIndex);
    }
}

TEST(StepClockQueue, BouncesFireWhileStoppedAndDropWhenTheirSmithIsOff)
{
    // One sequencer hit with five bounces, then the transport stops: 1/16 at 120 BPM is 6000 samples.
    for (const bool switchOff : {false, true})
    {
        SCOPED_TRACE(switchOff);
        auto engine = preparedEngine();
        SampleRunner runner{*engine, soloPatch(0)};
        // studs 1 gives the single hit its train of bounces, whose gaps shrink as 3000, 1860,
        // 1153, 715 and 443 samples.
        runner.patch.rings[0].studs = 1.0f;
        runner.before = [switchOff](long long s, SampleRunner& r)
        {
            // The transport runs only on sample 0, so there is exactly one sequencer hit and every
            // later entry is a bounce played while stopped.
            r.playing = s == 0;
            // Switching the smith off right after its hit drops its queued bounces. Turning it
            // back on at 8000, past the last expected bounce at 7171, would let any survivor show
            // before 12000.
            if (s == 1) r.patch.rings[0].on = !switchOff;
            if (s == 8000) r.patch.rings[0].on = true;
        };
        const Samples expected = switchOff ? Samples{0} : Samples{0, 3000, 4860, 6013, 6728, 7171};
        EXPECT_EQ(runner.hitSamples(12000), expected);
        // In both passes the queue ends empty, whether the bounces fired or were dropped.
        EXPECT_EQ(engine->scheduledCount, 0);
    }
}

TEST(StepClockQueue, ChainedHitLandsOneStepLaterOnTheNextSmith)
{
    auto engine = preparedEngine();
    SampleRunner runner{*engine, soloPatch(3)};
    // kedja 1 makes smith 4's hit at sample 0 pass a hit to smith 1 one sixteenth later, at 6000.
    runner.patch.rings[3].kedja = 1.0f;
    runner.patch.rings[0].on = true;
    runner.patch.rings[0].slag = 0; // smith 1 only answers the chain
    const auto hits = runner.run(6001);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].sample, 6000);
    EXPECT_EQ(hits[1].ring, 0);
    // Voice 18 (6 × 3) is read as smith 4's strike and voice 0 as smith 1's.
    const float struck = engine->voices[6 * 3].last.velocity;
    // With kedja 1 the chained velocity is 1 × 0.4 + 0.5 = 0.9 of the struck one.
    EXPECT_FLOAT_EQ(engine->voices[0].last.velocity, (1.0f * 0.4f + 0.5f) * struck);
    EXPECT_EQ(engine->subPeak, engine->voices[0].last.velocity) << "the chained hit on smith 1 moves the sub";
}

TEST(EnginePublish, ZeroSamplesPublishNothingAndOneSamplePublishesAll)
{
    auto engine = preparedEngine();
    engine->transposition = 3;
    engine->keyDown[25] = true;
    engine->keyDown[24] = true;
    const zk::SeqPatch patch;
    float left = 1.0f;
    float right = 1.0f;

    // With zero samples nothing is published: values stay at their prepared defaults, the counter
    // stays at 0 and the output buffer is untouched.
    engine->process(patch, 140.0, 7.5, true, &left, &right, 0, nullptr, 0);
    EXPECT_EQ(engine->beatPosition.load(), 0.0);
    EXPECT_EQ(engine->tempoBpm.load(), 120.0);
    EXPECT_FALSE(engine->isPlaying.load());
    EXPECT_FALSE(engine->doubleSpeed.load());
    EXPECT_EQ(engine->keyTranspose.load(), 0);
    EXPECT_EQ(engine->controlKey.load(), -1);
    EXPECT_EQ(engine->sampleCounter, 0);
    EXPECT_EQ(left, 1.0f);

    // One sample publishes the host's tempo, beat and play state. Held key 25 shows as
    // doubleSpeed, the transposition as keyTranspose, and the higher of keys 24 and 25 as
    // controlKey.
    engine->process(patch, 140.0, 7.5, true, &left, &right, 1, nullptr, 0);
    EXPECT_EQ(engine->beatPosition.load(), 7.5);
    EXPECT_EQ(engine->tempoBpm.load(), 140.0);
    EXPECT_TRUE(engine->isPlaying.load());
    EXPECT_TRUE(engine->doubleSpeed.load());
    EXPECT_EQ(engine->keyTranspose.load(), 3);
    EXPECT_EQ(engine->controlKey.load(), 25);
    EXPECT_EQ(engine->sampleCounter, 1);
    EXPECT_TRUE(std::isfinite(left) && std::isfinite(right));
}

TEST(EnginePublish, ControlKeyIsTheHighestHeldPerformanceKey)
{
    struct Case
    {
        std::vector<int> held;
        int expected;
    };
    // Keys 24 to 27 compete for control; holding only 28 and 36 reads as -1.
    const Case cases[] = {{{}, -1},       {{24}, 24},     {{24, 25}, 25},
                          {{26, 24}, 26}, {{25, 27}, 27}, {{28, 36}, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        auto engine = preparedEngine();
        for (int key : c.held) engine->keyDown[key] = true;
        float l, r;
        engine->process(zk::SeqPatch{}, 120.0, 0.0, false, &l, &r, 1, nullptr, 0);
        EXPECT_EQ(engine->controlKey.load(), c.expected);
    }
}

TEST(EngineSmoothing, GlowAndGainFollowTheBlockTargetsWithThirtyMilliseconds)
{
    struct Case
    {
        bool assjan;
        float glod, volym, glowTarget;
    };
    // Worked for the first row: key 26 held overrides glod and sets the glow target to 1.0, so
    // glow reaches 1 + (0.5 - 1) × 0.368 ≈ 0.816 and gain reaches 1.5 + (0.7 - 1.5) × 0.368 ≈
    // 1.206. Without the key the glow target is glod itself.
    const Case cases[] = {{true, 0.2f, 1.5f, 1.0f}, {false, 0.2f, 0.1f, 0.2f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.assjan);
        auto engine = preparedEngine();
        engine->keyDown[26] = c.assjan;
        zk::SeqPatch patch = soloPatch(0);
        // With the only playing smith off, no hit enters the block.
        patch.rings[0].on = false;
        patch.glod = c.glod;
        patch.volymGain = c.volym;
        // 1440 samples is 30 ms at 48 kHz, one time constant.
        std::vector<float> l(1440), r(1440);
        engine->process(patch, 120.0, 0.0, true, l.data(), r.data(), 1440, nullptr, 0);
        // One time constant (30 ms at 48 kHz) covers 1 - 1/e of the way from the prepared values.
        const float remaining = std::exp(-1.0f);
        EXPECT_NEAR(engine->glowSmoothed, c.glowTarget + (0.5f - c.glowTarget) * remaining, 1e-3f);
        EXPECT_NEAR(engine->gainSmoothed, c.volym + (0.7f - c.volym) * remaining, 1e-3f);
        EXPECT_EQ(engine->glowTarget, c.glowTarget);
        EXPECT_EQ(engine->gainTarget, c.volym);
    }
}

TEST(EngineAudio, HitSoundsFromItsSampleAndNotBefore)
{
    // Entering at beat 0.9 the sixteenth is 0.6 gone, so the first hit is step 4 on beat 1, sample 2400.
    auto engine = preparedEngine();
    zk::SeqPatch patch = soloPatch(0);
    patch.rings[0].slag = 16;
    // Zeroing these levels means no effect can fill the samples before the hit.
    patch.sympati = patch.sub = patch.eko = patch.rum = 0.0f;
    // Buffers start at 1.0, so any sample that process leaves unwritten fails the silence check.
    std::vector<float> l(4800, 1.0f), r(4800, 1.0f);
    engine->process(patch, 120.0, 0.9, true, l.data(), r.data(), 4800, nullptr, 0);
    // The resonators answer one sample after their excitation: silence through the hit's own sample.
    for (int i = 0; i <= 2400; ++i)
        ASSERT_TRUE(l[static_cast<size_t>(i)] == 0.0f && r[static_cast<size_t>(i)] == 0.0f) << "sample " << i;
    EXPECT_NE(l[2401], 0.0f);
    EXPECT_NE(r[2401], 0.0f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "sample " << i;
        ASSERT_LE(std::max(std::abs(l[i]), std::abs(r[i])), 1.0f) << "sample " << i;
    }
}

TEST(EngineMidi, EventsApplyInListOrderAndOnlyInsideTheBlock)
{
    auto engine = preparedEngine();
    // The first event's later offset holds back the second; the third lies beyond this block.
    const zk::MidiEv events[] = {{10, 25, 1.0f, true}, {5, 24, 1.0f, true}, {600, 26, 1.0f, true}};
    std::vector<float> l(100), r(100);
    // The 7-sample block reaches offset 5, but list order puts offset 10 first and it lies
    // outside, so neither key changes.
    engine->process(zk::SeqPatch{}, 120.0, 0.0, false, l.data(), r.data(), 7, events, 3);
    EXPECT_FALSE(engine->keyDown[25]);
    EXPECT_FALSE(engine->keyDown[24]);
    // The same list in a 100-sample block applies both; offset 600 is past its end.
    engine->process(zk::SeqPatch{}, 120.0, 0.0, false, l.data(), r.data(), 100, events, 3);
    EXPECT_TRUE(engine->keyDown[25]);
    EXPECT_TRUE(engine->keyDown[24]);
    EXPECT_FALSE(engine->keyDown[26]);
    EXPECT_EQ(engine->controlKey.load(), 25);
}

TEST(EngineMidi, AssjanInsideABlockWaitsForTheNextBlock)
{
    auto engine = preparedEngine();
    zk::SeqPatch patch;
    patch.glod = 0.5f; // the prepared smoothed value: nothing moves until the target does
    // Key 26 pressed at sample 100 of a 480-sample block.
    const zk::MidiEv press{100, 26, 1.0f, true};
    std::vector<float> l(480), r(480);
    engine->process(patch, 120.0, 0.0, false, l.data(), r.data(), 480, &press, 1);
    EXPECT_TRUE(engine->keyDown[26]);
    // The glow target is read at block start, so the press updates keyDown now but moves the
    // target only in the next block.
    EXPECT_EQ(engine->glowTarget, 0.5f);
    EXPECT_EQ(engine->glowSmoothed, 0.5f);
    engine->process(patch, 120.0, 0.0, false, l.data(), r.data(), 480, nullptr, 0);
    EXPECT_EQ(engine->glowTarget, 1.0f);
    // 480 samples is 10 ms, a third of the time constant: 0.5 + 0.5 × (1 - e^(-1/3)) ≈ 0.64.
    EXPECT_GT(engine->glowSmoothed, 0.6f);
}

// Faults mended: an engine that was never prepared, or handed an unusable clock, writes silence
// and leaves every published value and every counter as it was.
TEST(EngineGuards, UnusableStateRendersSilenceAndChangesNothing)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        bool prepare;
        double sampleRate, bpm, beat;
    };
    const Case cases[] = {
        {"NeverPrepared", false, 48000.0, 120.0, 0.0},
        {"ZeroTempo", true, 48000.0, 0.0, 0.0},
        {"NegativeTempo", true, 48000.0, -120.0, 0.0},
        {"NanTempo", true, 48000.0, nan, 0.0},
        {"InfiniteTempo", true, 48000.0, inf, 0.0},
        {"ZeroRate", true, 0.0, 120.0, 0.0},
        {"NanRate", true, nan, 120.0, 0.0},
        {"NanBeat", true, 48000.0, 120.0, nan},
        {"HugeBeat", true, 48000.0, 120.0, 1e300},
        {"TempoTooSlowForAStepInSamples", true, 48000.0, 1e-300, 0.0},
        {"TempoRunningPastAnyStepIndex", true, 48000.0, 1e300, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto engine = std::make_unique<zk::Engine>();
        if (c.prepare) engine->prepare(48000.0);
        // Set after prepare, so the bad-rate rows reach process with buffers sized for 48 kHz but
        // a rate that fails its check.
        engine->sampleRate = c.sampleRate;
        std::vector<float> l(64, 1.0f), r(64, 1.0f);
        engine->process(zk::SeqPatch{}, c.bpm, c.beat, true, l.data(), r.data(), 64, nullptr, 0);
        EXPECT_EQ(l, std::vector<float>(64, 0.0f));
        EXPECT_EQ(r, std::vector<float>(64, 0.0f));
        EXPECT_EQ(engine->sampleCounter, 0);
        EXPECT_EQ(engine->hitCounter[0].load(), 0);
        // The published values keep beat 0, 120 BPM and stopped, even in the row that never called
        // prepare.
        EXPECT_EQ(engine->beatPosition.load(), 0.0);
        EXPECT_EQ(engine->tempoBpm.load(), 120.0);
        EXPECT_FALSE(engine->isPlaying.load());
        EXPECT_EQ(engine->glowSmoothed, 0.5f);
    }
}

TEST(EngineGuards, PrepareIgnoresAnUnusableRate)
{
    for (double rate :
         {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(rate);
        auto engine = preparedEngine(44100.0);
        engine->prepare(rate);
        EXPECT_EQ(engine->sampleRate, 44100.0);
        // The echo buffer keeps its 44100 Hz size, so a rejected rate reallocates nothing.
        EXPECT_EQ(engine->echoL.size(), 88208u);
    }
}

// Two engines fed the same way, one block against the processor's way of splitting.
struct Feed
{
    zk::SeqPatch patch;
    double bpm;
    // Used by render to advance the beat position from one block to the next.
    double sampleRate;
    long long samples;
};

// All four smiths play, each with its own step count (13 down to 10), hit count, rate, bounce and
// chain amount, and smith 3 glides. Together with KAOS, gnistor and sub, this spreads hits, queued
// bounces and chains all over the block grid.
zk::SeqPatch busyPatch()
{
    zk::SeqPatch patch;
    patch.kaos = 0.6f;
    patch.gnistor = 0.8f;
    patch.sub = 0.5f;
    const int takt[4] = {1, 2, 3, 0};
    for (int r = 0; r < 4; ++r)
    {
        auto& ring = patch.rings[r];
        ring.steg = 13 - r;
        ring.slag = 5 + r;
        ring.takt = takt[r];
        ring.studs = 0.25f * r + 0.2f;
        ring.kedja = 0.3f;
        ring.glid = r == 2 ? 0.5f : 0.0f;
        ring.mat = r + 1;
        ring.ham = r;
    }
    return patch;
}

// Compares the state that a hit moved by one sample, or a shifted random stream, would change.
void expectSameState(const zk::Engine& a, const zk::Engine& b)
{
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(a.hitCounter[r].load(), b.hitCounter[r].load());
        EXPECT_EQ(a.lastNote[r].load(), b.lastNote[r].load());
        EXPECT_EQ(a.lastNoteIndex[r].load(), b.lastNoteIndex[r].load());
        EXPECT_EQ(a.lastVoice[r], b.lastVoice[r]);
    }
    // A strike's seed carries the sample counter, so a hit moved by one sample shows here.
    for (int v = 0; v < zk::Engine::numVoices; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(a.voices[v].stamp, b.voices[v].stamp);
        EXPECT_EQ(a.voices[v].last.seed, b.voices[v].last.seed);
        EXPECT_EQ(a.voices[v].last.note, b.voices[v].last.note);
    }
    EXPECT_EQ(a.scheduledCount, b.scheduledCount);
    // Only the first scheduledCount queue entries are live, so only those are compared.
    for (int k = 0; k < a.scheduledCount; ++k) EXPECT_EQ(a.scheduled[k].when, b.scheduled[k].when);
    EXPECT_EQ(a.strikeCounter, b.strikeCounter);
    EXPECT_EQ(a.rng, b.rng);
    EXPECT_EQ(a.sampleCounter, b.sampleCounter);
}

std::vector<float> render(zk::Engine& engine, const Feed& feed, const std::vector<int>& sizes,
                          const std::vector<zk::MidiEv>& events)
{
    // Interleaved output: left at 2i, right at 2i + 1.
    std::vector<float> out(static_cast<size_t>(2 * feed.samples));
    std::vector<float> l, r;
    std::vector<zk::MidiEv> blockEvents;
    double position = 0.0;
    long long done = 0;
    size_t next = 0;
    while (done < feed.samples)
    {
        // Cycles through sizes and trims the last block to what remains; with {4096} and 12001
        // samples the blocks are 4096, 4096 and 3809.
        const int n =
            static_cast<int>(std::min<long long>(sizes[next++ % sizes.size()], feed.samples - done));
        l.assign(static_cast<size_t>(n), 0.0f);
        r.assign(static_cast<size_t>(n), 0.0f);
        blockEvents.clear();
        // Keeps the events whose absolute offset falls in this block and rebases them: with
        // {4096}, the press at 9000 lands in the third block at offset 808.
        for (auto e : events)
            if (e.sampleOffset >= done && e.sampleOffset < done + n)
            {
                e.sampleOffset -= static_cast<int>(done);
                blockEvents.push_back(e);
            }
        engine.process(feed.patch, feed.bpm, position, true, l.data(), r.data(), n, blockEvents.data(),
                       static_cast<int>(blockEvents.size()));
        for (int i = 0; i < n; ++i)
        {
            out[static_cast<size_t>(2 * (done + i))] = l[static_cast<size_t>(i)];
            out[static_cast<size_t>(2 * (done + i) + 1)] = r[static_cast<size_t>(i)];
        }
        // Advances by the block's length in beats; at 128 BPM and 44100 Hz a 512-sample block
        // moves 512 × 128 / 60 / 44100 ≈ 0.0248 beats.
        position += n * feed.bpm / 60.0 / feed.sampleRate;
        done += n;
    }
    return out;
}

// Key 25 is pressed at sample 9000 and released at 31000, so the doubled rate starts and ends
// mid-feed.
const std::vector<zk::MidiEv> stormEvents = {{9000, 25, 1.0f, true}, {31000, 25, 0.0f, false}};

TEST(EngineDeterminism, SameFeedGivesBitIdenticalOutput)
{
    const Feed feed{busyPatch(), 128.0, 44100.0, 60000};
    auto a = preparedEngine(feed.sampleRate);
    auto b = preparedEngine(feed.sampleRate);
    const auto outA = render(*a, feed, {512}, stormEvents);
    const auto outB = render(*b, feed, {512}, stormEvents);
    EXPECT_EQ(outA, outB);
    expectSameState(*a, *b);
    // Makes sure the feed actually struck, so the comparison is not between two silences.
    EXPECT_GT(a->hitCounter[0].load(), 10);
    float peak = 0.0f;
    for (float v : outA)
    {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_LE(peak, 1.0f) << "the limiter bends everything below full scale";
}

TEST(EngineDeterminism, SplittingBlocksMovesNoHit)
{
    // Splits range from one sample per call to cycles of uneven sizes, so block edges fall on many
    // different samples.
    const std::vector<std::vector<int>> splits = {{1}, {7, 64, 333}, {1000, 2691, 5}, {4096}};
    for (const auto& [bpm, rate] :
         {std::pair{128.0, 44100.0}, std::pair{120.0, 48000.0}, std::pair{97.0, 96000.0}})
    {
        for (const long long samples : {12001LL, 50000LL})
        {
            const Feed feed{busyPatch(), bpm, rate, samples};
            auto whole = preparedEngine(rate);
            // The reference renders the whole feed as a single block.
            const auto reference = render(*whole, feed, {static_cast<int>(samples)}, stormEvents);
            for (const auto& sizes : splits)
            {
                SCOPED_TRACE(testing::Message() << bpm << " BPM, " << rate << " Hz, " << samples
                                                << " samples, first " << sizes.front());
                auto split = preparedEngine(rate);
                EXPECT_EQ(render(*split, feed, sizes, stormEvents), reference);
                // State must match too, since a hit moved by one sample changes the voice seeds.
                expectSameState(*whole, *split);
            }
        }
    }
}

} // namespace
