/*
 * Drives Engine::hitRing directly and checks what one hit leaves behind. That covers the strike
 * record in the chosen voice, which of the smith's six voices is taken, the hit meters, the
 * retuned sympathy bank and the sub target. It also covers the sparks thrown and the bounces and
 * chained hits appended to the scheduled queue. Each test starts from a prepared engine and a
 * default patch with gnistor zeroed, so the generator and the queue stay as prepared unless a test
 * turns a feature on. Tests that need a clean voice pool, queue or generator for each case rebuild
 * the engine inside their loop.
 */
#include "EngineHarness.h"
#include "ReferenceNoise.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using zk::test::preparedEngine;

// An engine at 48 kHz and a patch with every smith on but no sparks, bounces or chains, so each
// test switches on only what it looks at. hit() is a sequencer hit of one 1/16 step at 120 BPM.
class HitDispatch : public testing::Test
{
protected:
    // At 48 kHz and 120 BPM a quarter note lasts 24000 samples, so a sixteenth is 6000; the 125 ms
    // step, the bounce offsets and the chain delay below are all derived from it.
    static constexpr float stepSamples = 6000.0f;

    void SetUp() override
    {
        // gtest builds a new fixture for every test, so the patch member starts
        // default-constructed and only the engine needs preparing here.
        engine = preparedEngine();
        // With gnistor at zero no sparks are thrown, so rng stays at its prepared state in every
        // test that does not ask for sparks.
        patch.gnistor = 0.0f;
    }

    // The defaults make a full-velocity sequencer hit on note 60 at loop index 0. Passing
    // fromSequencer false gives a hit that still meters but schedules nothing, as
    // QueuedHitsScheduleNothing shows.
    void hit(int ring, float note = 60.0f, float velocity = 1.0f, int noteIndex = 0,
             bool fromSequencer = true)
    {
        engine->hitRing(ring, note, velocity, noteIndex, patch, stepSamples, fromSequencer);
    }

    // Fills the first count queue slots with hits for ring 1 far beyond any sample these tests
    // reach, so whatever hitRing appends lands after them. FullQueueKeepsWhatFits passes 126 to
    // leave exactly two free slots below the 128 it expects as the limit.
    void fillQueue(int count)
    {
        for (int k = 0; k < count; ++k) engine->scheduled[k] = {1'000'000 + k, 1, 60.0f, 0.5f, stepSamples};
        engine->scheduledCount = count;
    }

    std::unique_ptr<zk::Engine> engine;
    zk::SeqPatch patch;
};

TEST_F(HitDispatch, StrikeRecordCarriesTheSmithShiftedByGlow)
{
    struct Case
    {
        float glow, klang, ljus, expectedKlang, expectedLjus;
    };
    // Glow shifts klang by (glow - 0.5) x 0.45 and ljus by (glow - 0.5) x 0.5, clamped to 0..1. At
    // glow 1.0, klang 0.3 becomes 0.525 and ljus 0.6 becomes 0.85, while 0.9 + 0.225 clamps to 1.0
    // and 0.1 - 0.225 clamps to 0.0.
    const Case cases[] = {
        {0.5f, 0.3f, 0.6f, 0.3f, 0.6f}, {1.0f, 0.3f, 0.6f, 0.525f, 0.85f}, {0.0f, 0.3f, 0.6f, 0.075f, 0.35f},
        {1.0f, 0.9f, 0.9f, 1.0f, 1.0f}, {0.0f, 0.1f, 0.2f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "glow " << c.glow << " klang " << c.klang);
        engine->glowSmoothed = c.glow;
        patch.rings[2].klang = c.klang;
        patch.rings[2].ljus = c.ljus;
        hit(2);
        // lastVoice[2] names the voice this hit took, and that voice's last member keeps the
        // strike record. For example, klang 0.3 gives a hold of (0.42 + 0.6) x 0.125 = 0.1275 s
        // whatever the glow.
        const zk::Strike& s = engine->voices[engine->lastVoice[2]].last;
        EXPECT_NEAR(s.klang, c.expectedKlang, 1e-6f);
        EXPECT_NEAR(s.ljus, c.expectedLjus, 1e-6f);
        // The hold follows the unshifted ring time over one 125 ms step.
        EXPECT_NEAR(s.hold, (c.klang * 1.4f + 0.6f) * 0.125f, 1e-6f);
    }
}

TEST_F(HitDispatch, StrikeRecordFields)
{
    auto& p = patch.rings[1];
    p.mat = 5;
    p.ham = 3;
    p.pan = -0.4f;
    p.niva = 0.5f;
    p.glid = 0.5f;
    patch.hammare = 0.8f;
    patch.rost = 0.3f;
    patch.hardning = 0.6f;
    patch.ackord = 6;
    // At sample 0 the counter's part of the seed vanishes, leaving 62 x 13 + 1 x 977 = 1783 for
    // ring 1.
    engine->sampleCounter = 0;
    // Velocity 1.3 is above 1 to show that the sequencer path passes it through; the keyboard path
    // in KeysTest clamps it to 1.0.
    hit(1, 62.0f, 1.3f);

    const zk::Strike& s = engine->voices[engine->lastVoice[1]].last;
    EXPECT_EQ(s.material, 5);
    EXPECT_EQ(s.hammer, 3);
    EXPECT_EQ(s.note, 62.0f);
    EXPECT_EQ(s.velocity, 1.3f) << "velocity is not clamped";
    EXPECT_EQ(s.hammare, 0.8f);
    EXPECT_EQ(s.rost, 0.3f);
    EXPECT_EQ(s.hardning, 0.6f);
    EXPECT_EQ(s.pan, -0.4f);
    // niva and glid are stored converted (0.5 becomes 0.4 and 0.1), unlike pan and the patch-wide
    // values, which arrive as set.
    EXPECT_FLOAT_EQ(s.level, 0.4f);
    EXPECT_FLOAT_EQ(s.glide, 0.1f);
    // The address comparison shows the strike points at the shared table entry for ackord 6 rather
    // than holding intervals of its own.
    EXPECT_EQ(s.chord, &zk::chord(6));
    EXPECT_EQ(s.seed, 62u * 13u + 977u) << "at sample 0 only the note and the smith shape the seed";
}

TEST_F(HitDispatch, SeedMixesTheSampleCounter)
{
    // Ring 3 at sample 3: the seed is the counter times 0x9E3779B1, wrapping at 32 bits, XORed
    // with the truncated note x 13 plus ring x 977.
    engine->sampleCounter = 3;
    hit(3, 69.5f);
    // (int)(69.5 * 13) = 903; 3 x 0x9E3779B1 wraps to 0xDAA66D13.
    EXPECT_EQ(engine->voices[engine->lastVoice[3]].last.seed, 0xDAA66D13u ^ (903u + 3u * 977u));
}

TEST_F(HitDispatch, HeldIntervalsReplaceTheChordFromTwoEntries)
{
    // Held intervals replace the table chord only with two or more entries, so an empty list and a
    // lone 0 both fall back to zk::chord(ackord). The pointer comparison shows the strike refers
    // to the engine's own heldIntervals vector.
    for (const auto& [held, useHeld] :
         {std::pair{std::vector<int>{}, false}, std::pair{std::vector<int>{0}, false},
          std::pair{std::vector<int>{0, 4, 7}, true}})
    {
        SCOPED_TRACE(held.size());
        engine->heldIntervals = held;
        hit(0);
        const auto* chord = engine->voices[engine->lastVoice[0]].last.chord;
        EXPECT_EQ(chord, useHeld ? &engine->heldIntervals : &zk::chord(patch.ackord));
    }
}

// The three voice fields that the stealing choice reads, written into one smith's block before the
// hit.
struct VoiceState
{
    bool active;
    float energy;
    unsigned long long stamp;
};

// One row of the stealing table. strikeCounter is the engine's count before the hit, so a stamp
// equal to it marks the newest voice, and the hit stamps its voice with strikeCounter + 1.
struct StealCase
{
    std::string name;
    unsigned long long strikeCounter;
    VoiceState voices[6];
    int expected; // offset within the smith's six
};

class VoiceChoice : public HitDispatch, public testing::WithParamInterface<StealCase>
{
};

TEST_P(VoiceChoice, TakesFreeThenQuietestThenLowestIndex)
{
    const auto& c = GetParam();
    // Smiths 0 and 2 run the same row to show that each smith searches only voices 6 x ring
    // through 6 x ring + 5.
    for (int ring : {0, 2})
    {
        SCOPED_TRACE(ring);
        // A fresh engine for each smith, since the first pass has already moved the counter, the
        // stamps and lastVoice.
        engine = preparedEngine();
        engine->strikeCounter = c.strikeCounter;
        for (int k = 0; k < 6; ++k)
        {
            auto& v = engine->voices[6 * ring + k];
            v.active = c.voices[k].active;
            v.energy = c.voices[k].energy;
            v.stamp = c.voices[k].stamp;
        }
        hit(ring);
        const int chosen = 6 * ring + c.expected;
        EXPECT_EQ(engine->lastVoice[ring], chosen);
        EXPECT_EQ(engine->voices[chosen].stamp, c.strikeCounter + 1);
        EXPECT_EQ(engine->voices[chosen].ring, ring);
        EXPECT_EQ(engine->strikeCounter, c.strikeCounter + 1);
    }
}

// A free voice wins at once, in index order and whatever its energy, so row 2 takes voice 2 over
// the free voice 3. With none free the lowest energy wins, and age raises a voice's metric, so
// among equal energies the newest stamp is taken. A full tie goes to the lowest index.
const StealCase stealCases[] = {
    {"AllFreeTakesTheFirst",
     0,
     {{false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}},
     0},
    {"FirstFreeInIndexOrder",
     9,
     {{true, 0.0f, 1}, {true, 0.0f, 2}, {false, 0.9f, 3}, {false, 0, 4}, {true, 0, 5}, {true, 0, 6}},
     2},
    {"LeastEnergy",
     6,
     {{true, 0.5f, 1}, {true, 0.3f, 2}, {true, 0.2f, 3}, {true, 0.4f, 4}, {true, 0.9f, 5}, {true, 0.6f, 6}},
     2},
    {"EqualEnergyTakesTheMostRecent",
     6,
     {{true, 0.2f, 1}, {true, 0.2f, 4}, {true, 0.2f, 6}, {true, 0.2f, 2}, {true, 0.2f, 5}, {true, 0.2f, 3}},
     2},
    {"EqualMetricTakesTheLowestIndex",
     6,
     {{true, 0.5f, 6}, {true, 0.25f, 6}, {true, 0.5f, 6}, {true, 0.25f, 6}, {true, 0.5f, 6}, {true, 0.5f, 6}},
     1},
    // A million strikes of age weigh 0.1: an old quiet voice loses to a fresh, slightly louder one.
    {"AgeOutweighsASmallEnergyLead",
     1'000'000,
     {{true, 0.5f, 999'990},
      {true, 0.5f, 999'991},
      {true, 0.1f, 0},
      {true, 0.15f, 1'000'000},
      {true, 0.5f, 999'992},
      {true, 0.5f, 999'993}},
     3},
};

// The row names become test names, so each must stay a unique, valid identifier.
INSTANTIATE_TEST_SUITE_P(Table, VoiceChoice, testing::ValuesIn(stealCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(HitDispatch, GlideReusesTheLastVoiceEvenWhenSilent)
{
    struct Case
    {
        float glid;
        int lastVoice, expected;
    };
    // Voice 0 is free in every case; only a glide above 0.001 with a known last voice passes it by.
    const Case cases[] = {{0.5f, 3, 3}, {0.0011f, 4, 4}, {0.001f, 3, 0}, {0.0f, 3, 0}, {0.5f, -1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "glid " << c.glid << " last " << c.lastVoice);
        // Rebuilt for each case so voice 0 is free and the counter starts at zero, which makes the
        // chosen voice's stamp 1.
        engine = preparedEngine();
        patch.rings[0].glid = c.glid;
        // lastVoice -1 means no earlier voice; the last row shows it falls back to the normal
        // search even with glide on.
        engine->lastVoice[0] = c.lastVoice;
        hit(0);
        EXPECT_EQ(engine->lastVoice[0], c.expected);
        EXPECT_EQ(engine->voices[c.expected].stamp, 1u);
    }
}

TEST_F(HitDispatch, MetersCountEveryHitButOnlySequencerHitsMoveTheLoopIndex)
{
    // Loop index 3 arrives with a sequencer hit; the non-sequencer hit below passes -1, which must
    // leave it in place.
    hit(1, 60.5f, 1.0f, 3);
    EXPECT_EQ(engine->hitCounter[1].load(), 1);
    EXPECT_EQ(engine->lastNote[1].load(), 61) << "halves round away from zero";
    EXPECT_EQ(engine->lastNoteIndex[1].load(), 3);

    // 59.49 rounds down to 59. hitCounter still counts this non-sequencer hit, and ring 0's
    // counter stays at zero because the meters are kept per ring.
    hit(1, 59.49f, 0.5f, -1, false);
    EXPECT_EQ(engine->hitCounter[1].load(), 2);
    EXPECT_EQ(engine->lastNote[1].load(), 59);
    EXPECT_EQ(engine->lastNoteIndex[1].load(), 3);
    EXPECT_EQ(engine->hitCounter[0].load(), 0);
}

// A resonator's pole: its angle gives the frequency, its magnitude the 60 dB ring time.
void expectBank(const zk::SympathyBank& bank, const float (&freq)[4], float ringTime, double sr)
{
    // Partial k rings for ringTime / shortening[k]; at 3.25 s the fourth partial decays in about
    // 1.48 s.
    static constexpr float shortening[4] = {1.0f, 1.4f, 1.8f, 2.2f};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const double angle = std::atan2(bank.coefIm[k], bank.coefRe[k]);
        EXPECT_NEAR(angle * sr / (2.0 * std::numbers::pi), freq[k], freq[k] * 1e-4);
        const double radius = std::hypot(bank.coefRe[k], bank.coefIm[k]);
        // A pole of radius r loses 60 dB, a factor of 10^-3, over N samples when r^N = 10^-3, so r
        // = 10^(-3 / N) with N the ring time in samples.
        const double expectedRadius = std::pow(10.0, -3.0 / (ringTime / shortening[k] * sr));
        EXPECT_NEAR(radius, expectedRadius, 1e-6);
        // Gain is scaled by (1 - radius), so longer rings take in less, and divided by the partial
        // number k + 1.
        EXPECT_NEAR(bank.gain[k], 14.0 * (1.0 - expectedRadius) / (k + 1), 1e-7);
    }
}

TEST_F(HitDispatch, SympathyRetunesToTheNoteAndKeepsItsState)
{
    auto& bank = engine->sympathy[1];
    // Resonator state set before the hit must come through unchanged: retuning rewrites only the
    // coefficients and gains.
    bank.re[2] = 0.25f;
    bank.im[3] = -0.5f;
    patch.rings[1].klang = 0.5f;
    hit(1, 69.0f);
    // Note 69 is 440 Hz, and the four partials sit at 1, 2, 3 and 6 times it.
    expectBank(bank, {440.0f, 880.0f, 1320.0f, 2640.0f}, 3.25f, 48000.0);
    EXPECT_EQ(bank.re[2], 0.25f);
    EXPECT_EQ(bank.im[3], -0.5f);
    // The other banks were never struck, so their gains stay at the prepared zero.
    for (int r : {0, 2, 3})
        EXPECT_EQ(engine->sympathy[r].gain[0], 0.0f) << "only the struck smith's bank moves";
}

TEST_F(HitDispatch, SympathyHoldsHighPartialsBelowNyquistGuard)
{
    // At 44.1 kHz the guard is 0.45 x 44100 = 19845 Hz. Note 127's second partial, about 25088 Hz,
    // and the two above it are pinned to the guard, while the fundamental passes.
    engine = preparedEngine(44100.0);
    patch.rings[3].klang = 1.0f;
    hit(3, 127.0f);
    const float f0 = 440.0f * std::pow(2.0f, 58.0f / 12.0f); // about 12543.85 Hz
    const float guard = 0.45f * 44100.0f;
    expectBank(engine->sympathy[3], {f0, guard, guard, guard}, 5.0f, 44100.0);
}

TEST_F(HitDispatch, SubFollowsSmithOneOnly)
{
    struct Case
    {
        int ring;
        float note, envBefore, expectedTarget, expectedFreq;
    };
    const float f30 = 440.0f * std::pow(2.0f, -39.0f / 12.0f); // about 46.25 Hz, kept as it is
    const Case cases[] = {
        {0, 69.0f, 0.0f, 55.0f, 55.0f},  // 440 halved three times, jumps there from silence
        {0, 69.0f, 0.5f, 55.0f, 80.0f},  // a sounding sub glides: its frequency stays for now
        {0, 30.0f, 0.0f, f30, f30},      // below 70 Hz nothing is halved
        {0, 81.0f, 0.0f, 55.0f, 55.0f},  // 880 Hz halved four times
        {2, 69.0f, 0.0f, 123.0f, 80.0f}, // other smiths leave the sub alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " note " << c.note);
        engine = preparedEngine();
        // Distinct starting values (80 and 123) let a case that must leave subFreq or subTarget
        // alone show that it kept them.
        engine->subEnv = c.envBefore;
        engine->subFreq = 80.0f;
        engine->subTarget = 123.0f;
        patch.rings[c.ring].klang = 0.5f;
        hit(c.ring, c.note, 0.7f);
        EXPECT_NEAR(engine->subTarget, c.expectedTarget, 1e-3f);
        EXPECT_NEAR(engine->subFreq, c.expectedFreq, 1e-3f);
        // The envelope sets out from where it stands towards the velocity; the effect chain moves it.
        EXPECT_EQ(engine->subEnv, c.envBefore);
        // subPeak takes the hit's velocity only for smith 0; for any other smith it stays at the
        // prepared 0.0.
        EXPECT_EQ(engine->subPeak, c.ring == 0 ? 0.7f : 0.0f);
        if (c.ring == 0)
        {
            // Time constant (0.5 x 0.7 + 0.12) s = 0.47 s.
            EXPECT_NEAR(engine->subDecay, std::exp(-1.0 / (0.47 * 48000.0)), 1e-7);
        }
    }
}

// Counts the spark slots flagged active, each true flag adding 1.
int activeSparks(const zk::Engine& engine)
{
    int n = 0;
    for (const auto& s : engine.sparks) n += s.active;
    return n;
}

TEST_F(HitDispatch, SparkCountFollowsHammerAmountAndVelocity)
{
    struct Case
    {
        int ham;
        float gnistor, hammare, velocity;
        int expected;
    };
    // At hammare 0.5 and ham 0, gnistor 0.03 still throws none and 0.05 throws one, and halving
    // the velocity turns 5 sparks into 3. ham 2 at velocity 1.25 and ham 0 at hammare 1.0 both
    // stop at 12, the most one hit throws.
    const Case cases[] = {
        {0, 0.0f, 0.5f, 1.0f, 0},  {0, 0.019f, 0.5f, 1.0f, 0}, {0, 0.03f, 0.5f, 1.0f, 0},
        {0, 0.05f, 0.5f, 1.0f, 1}, {0, 0.5f, 0.5f, 1.0f, 5},   {0, 0.5f, 0.5f, 0.5f, 3},
        {1, 1.0f, 0.5f, 1.0f, 3},  {2, 1.0f, 0.5f, 1.25f, 12}, {3, 1.0f, 0.5f, 1.0f, 1},
        {3, 0.5f, 0.0f, 1.0f, 0},  {0, 1.0f, 1.0f, 1.0f, 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "ham " << c.ham << " gnistor " << c.gnistor << " velocity " << c.velocity);
        // Rebuilt for each case so every spark slot is empty and rng starts from the prepared
        // 0x12345678.
        engine = preparedEngine();
        patch.rings[0].ham = c.ham;
        patch.gnistor = c.gnistor;
        patch.hammare = c.hammare;
        hit(0, 60.0f, c.velocity);
        EXPECT_EQ(activeSparks(*engine), c.expected);
        // Five draws per spark, nothing else.
        EXPECT_EQ(engine->rng, zk::test::afterDraws(0x12345678u, 5 * c.expected));
    }
}

TEST_F(HitDispatch, SparksStayInsideTheirRanges)
{
    // GNISTA at full amount: 12 sparks over a spread of 0.04 + 0.12 x 1.92 seconds.
    patch.rings[0].ham = 2;
    patch.rings[0].pan = 0.8f;
    patch.gnistor = 1.0f;
    patch.hammare = 1.0f;
    hit(0);
    // GNISTA's amount is 1.2 x 1.6 = 1.92, which caps the delays at (0.04 + 0.12 x 1.92) x 48000 =
    // 12979 samples.
    const float amount = 1.2f * 1.6f;
    ASSERT_EQ(activeSparks(*engine), 12);
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        const auto& s = engine->sparks[k];
        EXPECT_GE(s.delay, 0);
        EXPECT_LE(s.delay, static_cast<int>((amount * 0.12f + 0.04f) * 48000.0f));
        // Lengths run from 48 to 240 samples, 1 to 5 ms at 48 kHz.
        EXPECT_GE(s.length, 48);
        EXPECT_LE(s.length, 240);
        EXPECT_EQ(s.pos, 0);
        EXPECT_GE(s.pan, -0.1f);
        EXPECT_LE(s.pan, 1.0f);
        // The frequency comes back from the per-sample phase step as phaseInc x sr / 2π, and the
        // bounds allow 1 Hz either side of 2800..8800 Hz.
        const float hz = s.phaseInc * 48000.0f / (2.0f * std::numbers::pi_v<float>);
        EXPECT_GE(hz, 2799.0f);
        EXPECT_LE(hz, 8801.0f);
        EXPECT_GE(s.gain, 0.4f * 0.06f);
        EXPECT_LE(s.gain, 0.18f);
    }
    // The first spark from the first five draws of the generator.
    uint32_t x = 0x12345678u;
    float u[5];
    for (auto& value : u)
    {
        x = zk::test::xorshift(x);
        value = static_cast<float>(zk::test::unitOf(x));
    }
    // The delay uses the first draw squared, so sparks crowd towards the hit. Gain falls by up to
    // 60 % as that same draw grows, so later sparks are quieter, and the fifth draw scales the
    // gain between 0.06 and 0.18.
    EXPECT_EQ(engine->sparks[0].delay, static_cast<int>((amount * 0.12f + 0.04f) * u[0] * u[0] * 48000.0f));
    EXPECT_NEAR(engine->sparks[0].gain, (1.0f - 0.6f * u[0]) * 1.0f * (0.06f + 0.12f * u[4]), 1e-6f);
}

TEST_F(HitDispatch, FullSparkSlotsThrowOnlyWhatFits)
{
    patch.gnistor = 1.0f;
    patch.hammare = 1.0f; // 16 sparks asked for, 12 thrown at most
    // Of 64 slots, 62 busy leaves 2 free, and 40 busy leaves 24 free, of which only 12 are used.
    for (const auto& [busy, expectedNew] : {std::pair{64, 0}, std::pair{62, 2}, std::pair{40, 12}})
    {
        SCOPED_TRACE(busy);
        engine = preparedEngine();
        // Busy slots from the top, so free ones sit at the start and the search must fill them first.
        for (int k = 64 - busy; k < 64; ++k) engine->sparks[k].active = true;
        hit(0);
        EXPECT_EQ(activeSparks(*engine), busy + expectedNew);
        EXPECT_EQ(engine->rng, zk::test::afterDraws(0x12345678u, 5 * expectedNew))
            << "a spark without a slot draws nothing";
    }
}

TEST_F(HitDispatch, BounceCountTimesAndVelocities)
{
    struct Case
    {
        float studs;
        int expected;
    };
    // Bounce k lands 3000 x (1 - 0.62^k) / 0.38 samples after the hit, at 0.62^k of its velocity.
    const long long offsets[5] = {3000, 4860, 6013, 6728, 7171};
    // studs maps to a bounce count: below 0.1 none, 0.1 one, 0.5 three, 0.7 four and 1.0 the full
    // five.
    const Case cases[] = {{0.0f, 0}, {0.09f, 0}, {0.1f, 1}, {0.5f, 3}, {0.7f, 4}, {1.0f, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.studs);
        engine = preparedEngine();
        // Offsets are relative to the hit's sample, so starting at 1000 shows that they are added
        // to sampleCounter; for example, k = 2 gives 3000 x (1 - 0.3844) / 0.38 = 4860.
        engine->sampleCounter = 1000;
        patch.rings[2].studs = c.studs;
        hit(2, 55.0f, 0.8f);
        ASSERT_EQ(engine->scheduledCount, c.expected);
        for (int k = 0; k < c.expected; ++k)
        {
            const auto& e = engine->scheduled[k];
            EXPECT_EQ(e.when, 1000 + offsets[k]);
            EXPECT_EQ(e.ring, 2);
            EXPECT_EQ(e.note, 55.0f);
            EXPECT_NEAR(e.velocity, 0.8 * std::pow(0.62, k + 1), 1e-6);
            // Each bounce keeps the note and the step length of the hit that threw it.
            EXPECT_EQ(e.stepSamples, stepSamples);
        }
    }
}

TEST_F(HitDispatch, QueuedHitsScheduleNothing)
{
    patch.rings[0].studs = 1.0f;
    patch.rings[0].kedja = 1.0f;
    // Even with studs and kedja at full, a hit that is not from the sequencer schedules neither
    // bounces nor a chain, so queued hits never feed the queue.
    hit(0, 60.0f, 1.0f, -1, false);
    EXPECT_EQ(engine->scheduledCount, 0);
}

TEST_F(HitDispatch, FullQueueKeepsWhatFits)
{
    patch.rings[0].studs = 1.0f;
    patch.rings[0].kedja = 1.0f;
    fillQueue(126);
    hit(0);
    ASSERT_EQ(engine->scheduledCount, 128);
    // The two free slots go to the first two bounces, 3000 and 4860 samples after sample 0. The
    // bounces are appended before the chain, so it is the later entries that are lost.
    EXPECT_EQ(engine->scheduled[126].when, 3000);
    EXPECT_EQ(engine->scheduled[127].when, 4860);
    EXPECT_EQ(engine->scheduled[127].ring, 0) << "the chained hit found no room";
}

TEST_F(HitDispatch, ChainGoesToTheNextSmithWhenItIsOn)
{
    struct Case
    {
        int ring;
        float kedja;
        bool nextOn;
        bool chains;
    };
    // kedja 0.001 and 0.0 do not chain at sample 500, and neither does a chain into a smith that
    // is off.
    const Case cases[] = {
        {0, 1.0f, true, true},    {3, 1.0f, true, true},  {1, 1.0f, false, false},
        {2, 0.001f, true, false}, {2, 0.0f, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " kedja " << c.kedja);
        engine = preparedEngine();
        engine->sampleCounter = 500;
        // Smiths wrap around, so smith 3 chains to smith 0.
        const int next = (c.ring + 1) % 4;
        // A fresh patch for each case, so one case's kedja or on flag cannot carry into the next.
        patch = zk::SeqPatch{};
        patch.gnistor = 0.0f;
        patch.rings[c.ring].kedja = c.kedja;
        patch.rings[next].on = c.nextOn;
        hit(c.ring, 60.0f, 0.8f);
        ASSERT_EQ(engine->scheduledCount, c.chains ? 1 : 0);
        if (!c.chains) continue;
        const auto& e = engine->scheduled[0];
        EXPECT_EQ(e.ring, next);
        // The chained hit lands one step later, at 500 + 6000.
        EXPECT_EQ(e.when, 6500);
        // Velocity is scaled by kedja x 0.4 + 0.5, so kedja 1.0 at velocity 0.8 gives 0.72.
        EXPECT_FLOAT_EQ(e.velocity, (c.kedja * 0.4f + 0.5f) * 0.8f);
        EXPECT_EQ(e.stepSamples, stepSamples);
    }
}

TEST_F(HitDispatch, ChainedNoteUsesTheNextSmithsLoopPosition)
{
    // "Oktaver" has one interval, so every degree is an octave: note = base + transposition + root + 12
    // (degree + okt).
    patch.skala = 6;
    patch.grund = 3;
    patch.rings[1].kedja = 1.0f;
    auto& next = patch.rings[2];
    next.omf = 14;
    next.okt = -1;
    engine->transposition = -4;
    for (int index : {0, 1, 2, 3})
    {
        SCOPED_TRACE(index);
        // Cleared on each pass so that scheduled[0] is this pass's chained hit.
        engine->scheduledCount = 0;
        // The chained note is built from smith 2's loop index, not from the struck note 72.
        engine->lastNoteIndex[2] = index;
        hit(1, 72.0f);
        ASSERT_EQ(engine->scheduledCount, 1);
        // The expected degree comes from zk::rings::degree for smith 2 at that index, so this
        // checks the note built from it rather than the pattern itself.
        const int degree = zk::rings::degree(2, index, 0, patch);
        EXPECT_EQ(engine->scheduled[0].note, static_cast<float>(48 - 4 + 3 + 12 * (degree - 1)));
    }
    EXPECT_EQ(engine->lastNoteIndex[2].load(), 3) << "a chain reads the loop index, it does not move it";
}

TEST_F(HitDispatch, ChainDecisionHoldsForEach256Samples)
{
    // The decision hashes the counter in units of 256 samples: constant inside a unit, about kedja overall.
    patch.rings[0].kedja = 0.5f;
    int chained = 0;
    // With kedja 0.5 about 200 of the 400 units should chain, and the 40 % to 60 % bounds below
    // leave room for the hash's spread.
    const int units = 400;
    for (int unit = 0; unit < units; ++unit)
    {
        bool first = false;
        for (int offset : {0, 1, 255})
        {
            engine->scheduledCount = 0;
            // Offsets 0, 1 and 255 all fall in the same unit, since 256 x unit + 255 is still
            // below the next boundary.
            engine->sampleCounter = 256LL * unit + offset;
            hit(0);
            const bool chains = engine->scheduledCount == 1;
            if (offset == 0) first = chains;
            EXPECT_EQ(chains, first) << "unit " << unit << " offset " << offset;
        }
        chained += first;
    }
    EXPECT_GT(chained, units * 4 / 10);
    EXPECT_LT(chained, units * 6 / 10);
}

} // namespace
