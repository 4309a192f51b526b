/*
 * Sends note-on and note-off messages through Engine::applyMidi and checks how the keyboard mode,
 * the held keys and grund turn them into a transposition, a held chord, keyboard strikes or
 * chokes. In keysTransponera a key moves the transposition, and two or more keys from 36 up form
 * heldIntervals. In keysSpela each key strikes the next of the eight keyboard voices from 24 on,
 * and any other mode only records keyDown. Keys 24 to 35 are held without playing, key 27 chokes
 * sounding voices, and notes outside 0..127 change nothing.
 */
#include "Engine.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{

// Values of patch.keys; OnlyTheirModeActsOnKeyboardKeys shows that 2, like the unknown value 7,
// only records keyDown.
constexpr int keysTransponera = 0, keysSpela = 1, keysAv = 2;

class Keys : public ::testing::Test
{
protected:
    // Prepared at 48 kHz before any MIDI arrives; tests that loop over cases call prepare again so
    // each case starts from the prepared state.
    void SetUp() override { engine->prepare(48000.0); }

    // press sends a note-on with the given velocity, and release sends a note-off with velocity 0.
    void press(int note, float velocity = 0.8f) { engine->applyMidi({0, note, velocity, true}, patch); }
    void release(int note) { engine->applyMidi({0, note, 0.0f, false}, patch); }

    // strikeCounter goes up once per strike, so it tells how many keyboard voices were struck.
    int strikes() const { return static_cast<int>(engine->strikeCounter); }

    std::unique_ptr<zk::Engine> engine = std::make_unique<zk::Engine>();
    zk::SeqPatch patch;
};

TEST_F(Keys, TransposeMovesTheRootToTheLowestKeyTheShorterWay)
{
    struct Step
    {
        int grund, note;
        bool on;
        int expected;
    };
    // The shift is the lowest key's pitch class minus grund, wrapped into -5..+6. Note 60 at grund
    // 5 gives 0 - 5 = -5, note 67 at grund 0 turns 7 into -5, and at grund 11 note 36 turns -11
    // into +1. A shift of exactly 6 stays +6, and releasing the last key returns the shift to 0.
    const Step steps[] = {
        {5, 60, true, -5}, {5, 60, false, 0},  {5, 62, true, -3}, {5, 62, false, 0},  {5, 65, true, 0},
        {5, 65, false, 0}, {0, 66, true, 6},   {0, 66, false, 0}, {0, 67, true, -5},  {0, 67, false, 0},
        {11, 36, true, 1}, {11, 36, false, 0}, {5, 127, true, 2}, {5, 127, false, 0},
    };
    patch.keys = keysTransponera;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "grund " << s.grund << (s.on ? " press " : " release ") << s.note);
        patch.grund = s.grund;
        engine->applyMidi({0, s.note, 0.8f, s.on}, patch);
        EXPECT_EQ(engine->transposition, s.expected);
        // One key at a time never forms a chord.
        EXPECT_TRUE(engine->heldIntervals.empty());
    }
    EXPECT_EQ(strikes(), 0);
}

TEST_F(Keys, HeldKeysFormTheChordFromTheLowest)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        std::vector<int> intervals;
        int transposition; // at grund 5
    };
    // Intervals are semitones above the lowest held key from 36 up, at most five, and only when
    // two or more keys count. Keys below 36 count for neither the chord nor the transposition, so
    // with key 26 held, 60 is still the root.
    const Case cases[] = {
        {"triad", {60, 64, 67}, {0, 4, 7}, -5},
        {"triad pressed top down", {67, 64, 60}, {0, 4, 7}, -5},
        {"seven keys keep the lowest five", {60, 62, 64, 65, 67, 69, 71}, {0, 2, 4, 5, 7}, -5},
        {"a single key leaves the chord table in use", {62}, {}, -3},
        {"a performance key is not the lowest", {26, 60, 64}, {0, 4}, -5},
        {"keys below the keyboard are ignored", {30, 35, 65}, {}, 0},
        {"top of the range", {120, 127}, {0, 7}, -5},
    };
    patch.keys = keysTransponera;
    patch.grund = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->prepare(48000.0);
        // Taken before any press and compared after, so prepare has to leave room for five
        // intervals.
        const int* storage = engine->heldIntervals.data();
        for (int k : c.keys) press(k);
        EXPECT_EQ(engine->heldIntervals, c.intervals);
        EXPECT_EQ(engine->transposition, c.transposition);
        EXPECT_EQ(engine->heldIntervals.data(), storage) << "held keys must not reallocate";
        for (int k : c.keys) release(k);
        EXPECT_TRUE(engine->heldIntervals.empty());
        EXPECT_EQ(engine->transposition, 0);
    }
}

TEST_F(Keys, ReleasingTheLowestKeyRebuildsFromTheNext)
{
    patch.keys = keysTransponera;
    patch.grund = 5;
    for (int k : {60, 64, 67}) press(k);
    // 64 becomes the root: pitch class 4 minus grund 5 gives -1, and 67 sits 3 above it.
    release(60);
    EXPECT_EQ(engine->heldIntervals, (std::vector<int>{0, 3}));
    EXPECT_EQ(engine->transposition, -1);
}

// The held chord serves keyboard strikes too, and survives a change of keyboard mode.
TEST_F(Keys, KeyboardStrikesUseTheHeldChordOrTheTable)
{
    // The first press, in play mode with no chord held, goes to voice 24 and uses table chord 3.
    patch.ackord = 3;
    patch.keys = keysSpela;
    press(60);
    release(60);
    EXPECT_EQ(engine->voices[24].last.chord, &zk::chord(3));

    patch.keys = keysTransponera;
    // Keys held in transpose mode stay held after the mode switch, so the strike at 72 on the next
    // keyboard voice, 25, uses them.
    for (int k : {48, 52, 55}) press(k);
    patch.keys = keysSpela;
    press(72);
    ASSERT_NE(engine->voices[25].last.chord, nullptr);
    EXPECT_EQ(engine->voices[25].last.chord, &engine->heldIntervals);
    EXPECT_EQ(*engine->voices[25].last.chord, (std::vector<int>{0, 4, 7}));
}

TEST_F(Keys, PlayFillsTheStrikeFromThePlayedSmith)
{
    patch.keys = keysSpela;
    // spel 9 is beyond the four smiths and clamps to smith 3.
    patch.spel = 9;
    auto& r = patch.rings[3];
    r.mat = 5;
    r.ham = 2;
    r.klang = 0.9f;
    r.ljus = 0.2f;
    r.pan = -0.4f;
    r.niva = 0.5f;
    r.glid = 0.5f;
    patch.hammare = 0.7f;
    patch.rost = 0.3f;
    patch.hardning = 0.6f;
    // Glow 0.8 lifts klang 0.9 by 0.135, clamped to 1.0, and ljus 0.2 by 0.15 to 0.35, the same
    // shift the sequencer path applies.
    engine->glowSmoothed = 0.8f;
    engine->sampleCounter = 12345;

    press(60, 0.9f);
    const auto& voice = engine->voices[24];
    const auto& s = voice.last;
    EXPECT_EQ(voice.ring, 3);
    EXPECT_EQ(voice.stamp, 1u);
    EXPECT_EQ(s.material, 5);
    EXPECT_EQ(s.hammer, 2);
    EXPECT_EQ(s.note, 60.0f);
    EXPECT_FLOAT_EQ(s.velocity, 0.9f);
    EXPECT_FLOAT_EQ(s.klang, 1.0f);
    EXPECT_FLOAT_EQ(s.ljus, 0.35f);
    EXPECT_FLOAT_EQ(s.hammare, 0.7f);
    EXPECT_FLOAT_EQ(s.rost, 0.3f);
    EXPECT_FLOAT_EQ(s.hardning, 0.6f);
    EXPECT_FLOAT_EQ(s.pan, -0.4f);
    EXPECT_FLOAT_EQ(s.level, 0.4f);
    EXPECT_FLOAT_EQ(s.glide, 0.1f);
    EXPECT_FLOAT_EQ(s.hold, 0.25f);
    EXPECT_EQ(s.seed, 0xA12B4616u);

    // A keyboard note is no sequencer hit: no meters, no sub, no sparks.
    EXPECT_EQ(engine->hitCounter[3].load(), 0);
    EXPECT_EQ(engine->subEnv, 0.0f);
    EXPECT_EQ(engine->subPeak, 0.0f);
    EXPECT_TRUE(std::none_of(std::begin(engine->sparks), std::end(engine->sparks),
                             [](const zk::Spark& sp) { return sp.active; }));
}

TEST_F(Keys, PlayClampsSmithAndVelocity)
{
    struct Case
    {
        int spel;
        float velocity;
        int smith;
        float struck;
    };
    // spel clamps to 0..3 and velocity to 0.3..1.0: 0.1 and 0.0 strike at 0.3, and 1.7 strikes at
    // 1.0.
    const Case cases[] = {
        {9, 0.1f, 3, 0.3f},
        {-2, 0.5f, 0, 0.5f},
        {1, 1.7f, 1, 1.0f},
        {2, 0.0f, 2, 0.3f},
    };
    patch.keys = keysSpela;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "spel " << c.spel << " velocity " << c.velocity);
        // Reset so that every press lands on voice 24.
        engine->nextKeyVoice = 0;
        patch.spel = c.spel;
        press(61, c.velocity);
        EXPECT_EQ(engine->voices[24].ring, c.smith);
        EXPECT_FLOAT_EQ(engine->voices[24].last.velocity, c.struck);
    }
}

TEST_F(Keys, KeyboardVoicesRotateStrictly)
{
    patch.keys = keysSpela;
    engine->voices[24].active = true; // still ringing: rotation takes it anyway
    for (int i = 0; i < 9; ++i)
    {
        press(40 + i);
        release(40 + i);
    }
    // Nine presses over voices 24..31: the ninth, note 48, wraps to voice 24 with stamp 9 and
    // leaves nextKeyVoice at 1.
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const auto& voice = engine->voices[24 + i];
        EXPECT_EQ(voice.last.note, static_cast<float>(i == 0 ? 48 : 40 + i));
        EXPECT_EQ(voice.stamp, static_cast<uint64_t>(i == 0 ? 9 : i + 1));
    }
    EXPECT_EQ(strikes(), 9);
    EXPECT_EQ(engine->nextKeyVoice, 1);
    // Sequencer voices 0..23 keep ring -1, so keyboard strikes never take them.
    for (int v = 0; v < 24; ++v) EXPECT_EQ(engine->voices[v].ring, -1) << "voice " << v;
}

TEST_F(Keys, OnlyTheirModeActsOnKeyboardKeys)
{
    struct Case
    {
        int keys;
        int strikes, transposition;
    };
    // keyDown is recorded in every mode, even the unknown value 7; only mode 0 transposes and only
    // mode 1 strikes.
    const Case cases[] = {{keysTransponera, 0, -5}, {keysSpela, 1, 0}, {keysAv, 0, 0}, {7, 0, 0}};
    patch.grund = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        engine->prepare(48000.0);
        engine->transposition = 0;
        patch.keys = c.keys;
        press(60);
        EXPECT_TRUE(engine->keyDown[60]);
        EXPECT_EQ(strikes(), c.strikes);
        EXPECT_EQ(engine->transposition, c.transposition);
        release(60);
        EXPECT_FALSE(engine->keyDown[60]);
        EXPECT_EQ(strikes(), c.strikes) << "a release strikes nothing";
    }
}

TEST_F(Keys, PerformanceKeysAreHeldWithoutPlaying)
{
    for (int mode : {keysTransponera, keysSpela})
    {
        SCOPED_TRACE(mode);
        patch.keys = mode;
        // In both modes keys 24..35 set keyDown but neither strike nor move the transposition.
        for (int k = 24; k <= 35; ++k)
        {
            press(k);
            EXPECT_TRUE(engine->keyDown[k]);
        }
        EXPECT_EQ(strikes(), 0);
        EXPECT_EQ(engine->transposition, 0);
        for (int k = 24; k <= 35; ++k)
        {
            release(k);
            EXPECT_FALSE(engine->keyDown[k]);
        }
    }
}

// HÄRDNING quenches every sounding voice, sequencer and keyboard alike, and leaves silent ones alone.
TEST_F(Keys, HardeningChokesEverySoundingVoice)
{
    struct Setup
    {
        int voice;
        bool active;
        float hardning, expected;
    };
    // Sounding voices have hardning raised to at least 0.85 (0.95 stays) and dampCountdown set to
    // 0, while the silent voice 5 keeps 0.1 and its countdown of 40.
    const Setup voices[] = {
        {0, true, 0.2f, 0.85f},
        {17, true, 0.95f, 0.95f},
        {31, true, 0.0f, 0.85f},
        {5, false, 0.1f, 0.1f},
    };
    for (const auto& v : voices)
    {
        engine->voices[v.voice].active = v.active;
        engine->voices[v.voice].last.hardning = v.hardning;
    }

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "press" : "second press while held");
        // A countdown of 40 before each press makes the reset to 0 visible; the second round shows
        // a repeated press of the held key chokes again.
        for (auto& voice : engine->voices) voice.dampCountdown = 40;
        press(27);
        EXPECT_TRUE(engine->keyDown[27]);
        for (const auto& v : voices)
        {
            SCOPED_TRACE(v.voice);
            EXPECT_FLOAT_EQ(engine->voices[v.voice].last.hardning, v.expected);
            EXPECT_EQ(engine->voices[v.voice].dampCountdown, v.active ? 0 : 40);
        }
    }

    for (auto& voice : engine->voices) voice.dampCountdown = 40;
    release(27);
    EXPECT_FALSE(engine->keyDown[27]);
    EXPECT_EQ(engine->voices[0].dampCountdown, 40) << "a release chokes nothing";
}

// 155 and -101 would land on HÄRDNING if a note were wrapped into range instead of ignored.
TEST_F(Keys, NotesOutsideTheMidiRangeChangeNothing)
{
    patch.grund = 5;
    for (int mode : {keysTransponera, keysSpela})
    {
        SCOPED_TRACE(mode);
        engine->prepare(48000.0);
        // A 60 + 64 chord is held in transpose mode first, so there is held state that an
        // out-of-range note could disturb.
        patch.keys = keysTransponera;
        for (int k : {60, 64}) press(k);
        patch.keys = mode;
        // An active voice 3 shows that no choke happens: its dampCountdown stays at the prepared
        // -1.
        engine->voices[3].active = true;

        const std::vector<bool> keys(std::begin(engine->keyDown), std::end(engine->keyDown));
        const auto intervals = engine->heldIntervals;
        const int transposition = engine->transposition;
        // Notes above 127 and below 0, two of which would land on key 27 if wrapped.
        for (int note : {200, -1, 128, 155, -101})
        {
            SCOPED_TRACE(note);
            press(note, 1.0f);
            release(note);
            EXPECT_EQ(std::vector<bool>(std::begin(engine->keyDown), std::end(engine->keyDown)), keys);
            EXPECT_EQ(engine->heldIntervals, intervals);
            EXPECT_EQ(engine->transposition, transposition);
            EXPECT_EQ(strikes(), 0);
            EXPECT_EQ(engine->nextKeyVoice, 0);
            EXPECT_EQ(engine->voices[3].dampCountdown, -1);
        }
    }
}

} // namespace
