#include "Engine.h"
#include "EngineHarness.h"
#include "FlushDenormals.h"
#include "HighBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

// What a listener hears between the notes: no offset, no step where a voice is taken over, no click or
// zipper where a knob moves.
namespace
{

constexpr double sampleRate = 48000.0;
constexpr double bpm = 128.0;
constexpr int block = 512;

using zk::FlushDenormals;

double energyAbove(const std::vector<float>& x, double hz, int from, int to, int settle)
{
    return zk::test::energyAbove(x, hz, sampleRate, from, to, settle);
}

double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// The effects switched to where they pass the voices' sum unchanged: no sympathy, sub, sparks, echo or
// room, the glow below where it shapes, unity volume.
zk::SeqPatch plainPatch()
{
    zk::SeqPatch patch;
    for (auto& ring : patch.rings) ring.on = false;
    patch.sympati = patch.sub = patch.gnistor = patch.eko = patch.rum = 0.0f;
    patch.glod = 0.25f;
    patch.volymGain = 1.0f;
    return patch;
}

// An engine that records what it plays: one channel, the left, is enough to see steps and clicks.
struct Recorder
{
    Recorder() { engine->prepare(sampleRate); }

    void play(const zk::SeqPatch& patch, int samples, bool playing = false)
    {
        std::vector<float> left(static_cast<size_t>(samples)), right(static_cast<size_t>(samples));
        engine->process(patch, bpm, beat, playing, left.data(), right.data(), samples, nullptr, 0);
        out.insert(out.end(), left.begin(), left.end());
        beat += samples * bpm / 60.0 / sampleRate;
    }

    int now() const { return static_cast<int>(out.size()); }

    std::unique_ptr<zk::Engine> engine = std::make_unique<zk::Engine>();
    std::vector<float> out;
    double beat = 0.0;
};

// A lone voice renders its left channel.
std::vector<float> renderAlone(zk::Voice voice, int samples)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
    {
        float left = 0.0f;
        float right = 0.0f;
        voice.process(left, right);
        out.push_back(left);
    }
    return out;
}

TEST(CleanOutput, TheDcBlockerLeavesALowNoteOfEveryMaterialAtItsLevel)
{
    FlushDenormals flush;
    for (int m = 0; m < zk::numMaterials; ++m)
    {
        SCOPED_TRACE(m);
        Recorder r;
        zk::SeqPatch patch = plainPatch();
        patch.rings[0].mat = m;
        patch.rings[0].klang = 0.8f;
        // Long enough for the glow to settle below where it shapes.
        r.play(patch, 24000);
        r.engine->hitRing(0, 33.0f, 1.0f, -1, patch, 6000.0f, false);
        const zk::Voice alone = r.engine->voices[r.engine->lastVoice[0]];
        const int from = r.now();
        r.play(patch, 48000);
        const std::vector<float> reference = renderAlone(alone, 48000);
        double heard = 0.0;
        double struck = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            heard += r.out[static_cast<size_t>(from + i)] * r.out[static_cast<size_t>(from + i)];
            struck += reference[static_cast<size_t>(i)] * reference[static_cast<size_t>(i)];
        }
        ASSERT_GT(struck, 0.0);
        EXPECT_LT(std::fabs(db(heard / struck)), 0.5);
    }
}

// Six long low notes fill the smith's voices; a seventh takes one of them over, at a different moment of
// the old sound each time. The step between the two samples around it may be as large as the music's own
// steps before it and the new sound's own first steps together, no larger.
TEST(CleanOutput, AVoiceTakenOverStepsNoMoreThanTheSoundsThemselves)
{
    FlushDenormals flush;
    for (int phase = 0; phase < 32; ++phase)
    {
        SCOPED_TRACE(phase);
        Recorder r;
        zk::SeqPatch patch = plainPatch();
        patch.rings[0].ham = zk::hammer::mjuk;
        patch.rings[0].klang = 1.0f;
        r.play(patch, 24000);
        for (int k = 0; k < zk::Engine::voicesPerSmith; ++k)
        {
            r.engine->hitRing(0, 43.0f + static_cast<float>(k % 3), 1.0f, -1, patch, 24000.0f, false);
            r.play(patch, 100);
        }
        r.play(patch, 2000 + 7 * phase);
        for (int v = 0; v < zk::Engine::voicesPerSmith; ++v) ASSERT_TRUE(r.engine->voices[v].active);
        const int at = r.now();
        r.engine->hitRing(0, 55.0f, 1.0f, -1, patch, 24000.0f, false);
        const std::vector<float> fresh = renderAlone(r.engine->voices[r.engine->lastVoice[0]], 480);
        r.play(patch, 480);

        double music = 0.0;
        for (int i = at - 480; i < at; ++i)
            music = std::max(music, std::fabs(static_cast<double>(r.out[i]) - r.out[i - 1]));
        double own = std::fabs(fresh[0]);
        for (size_t i = 1; i < fresh.size(); ++i)
            own = std::max(own, std::fabs(static_cast<double>(fresh[i]) - fresh[i - 1]));
        EXPECT_LE(std::fabs(static_cast<double>(r.out[at]) - r.out[at - 1]), music + own);
    }
}

// A gliding smith that leaps up and down octaves in ACKORD with MJUK, quenched by HÄRDNING: every strike is
// legato, so one voice carries the whole line. However long the line, the voice stays as loud as fresh
// strikes of its notes would be, and the quench's hiss with it.
TEST(CleanOutput, ALongLegatoLineStaysAtTheLevelOfFreshStrikes)
{
    FlushDenormals flush;
    Recorder r;
    zk::SeqPatch patch = plainPatch();
    patch.glod = 0.52f;
    patch.volymGain = 0.7f;
    patch.skala = 6; // octaves
    patch.grund = 6;
    patch.ackord = 6;
    patch.seed = 2966;
    patch.dejavu = 0.56f;
    patch.kaos = 0.05f;
    patch.hardning = 0.21f;
    patch.rost = 0.05f;
    patch.hammare = 0.56f;
    zk::RingPatch& smith = patch.rings[0];
    smith.on = true;
    smith.slag = 6;
    smith.vrid = 4;
    smith.takt = 2;
    smith.mat = zk::material::ackord;
    smith.ham = zk::hammer::mjuk;
    smith.toner = 6;
    smith.omf = 3;
    smith.okt = 1;
    smith.klang = 0.26f;
    smith.ljus = 0.39f;
    smith.glid = 0.23f;
    smith.niva = 0.59f;

    unsigned long long stamp = 0;
    float worstAmp = 0.0f;
    for (int b = 0; b < 20 * 48000 / 32; ++b)
    {
        r.play(patch, 32, true);
        const zk::Voice& v = r.engine->voices[std::max(r.engine->lastVoice[0], 0)];
        if (v.stamp == stamp) continue;
        stamp = v.stamp;
        zk::Strike there = v.last;
        there.note = static_cast<float>(69.0 + 12.0 * std::log2(v.freq / 440.0));
        zk::Voice fresh;
        fresh.strike(there, false);
        worstAmp = std::max(worstAmp, v.amp / fresh.amp);
    }
    EXPECT_LT(worstAmp, 8.0f);
    float peak = 0.0f;
    for (const float x : r.out) peak = std::max(peak, std::fabs(x));
    EXPECT_LT(peak, 0.5f);
}

// Smith 2 alone and dry, bright STÅL under MJUK with a long ring, striking every sixteenth: each strike meets
// the voice still sounding. Per strike, the energy above 4 kHz in the 3 ms from it against the 4 ms of
// ringing before it; the median over the strikes after the first few.
double strikeClickDb(float glid, float studs = 0.0f, float kedja = 0.0f)
{
    zk::SeqPatch patch = plainPatch();
    zk::RingPatch& smith = patch.rings[1];
    smith.on = true;
    smith.mat = zk::material::stal;
    smith.ham = zk::hammer::mjuk;
    smith.ljus = 0.9f;
    smith.klang = 1.0f;
    smith.steg = smith.slag = 16;
    smith.takt = 1;
    smith.glid = glid;
    smith.studs = studs;
    smith.kedja = kedja;
    patch.kaos = 0.0f;
    if (kedja > 0.0f)
    {
        // The chain lands on smith 3, which strikes the same way.
        patch.rings[2] = smith;
        patch.rings[2].slag = 0;
    }
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(sampleRate);
    const int samples = static_cast<int>(4.0 * sampleRate);
    std::vector<float> out(static_cast<size_t>(samples));
    std::vector<int> strikes;
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    for (int i = 0; i < samples; ++i)
    {
        int before = 0;
        for (const auto& counter : engine->hitCounter) before += counter.load();
        float right = 0.0f;
        engine->process(patch, bpm, i * beatsPerSample, true, &out[static_cast<size_t>(i)], &right, 1,
                        nullptr, 0);
        int after = 0;
        for (const auto& counter : engine->hitCounter) after += counter.load();
        if (after != before && i > static_cast<int>(0.2 * sampleRate)) strikes.push_back(i);
    }
    const int after = static_cast<int>(0.003 * sampleRate);
    const int before = static_cast<int>(0.004 * sampleRate);
    std::vector<double> clicks;
    for (const int at : strikes)
    {
        if (at + after > samples) continue;
        const double struck = energyAbove(out, 4000.0, at, at + after, 480) / after;
        const double ringing = energyAbove(out, 4000.0, at - before, at, 480) / before;
        clicks.push_back(db(struck / ringing));
    }
    std::nth_element(clicks.begin(), clicks.begin() + static_cast<long>(clicks.size() / 2), clicks.end());
    return clicks[clicks.size() / 2];
}

// A strike on a sounding voice, whatever its glide, adds no more above 4 kHz over the ringing before it than
// a fresh strike does, whose voice is handed over: across the edge where a glide becomes short enough to
// count as a fresh strike, and for bounces and chained hits alike.
TEST(CleanOutput, AStrikeOnASoundingVoiceClicksNoMoreThanAFreshStrikeHandedOver)
{
    FlushDenormals flush;
    const struct
    {
        float glid, studs, kedja;
    } cases[] = {
        {0.01f, 0.0f, 0.0f},  {0.03f, 0.0f, 0.0f}, {0.049f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f},
        {0.051f, 0.0f, 0.0f}, {0.08f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.0f},  {0.3f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f},   {0.03f, 1.0f, 0.0f}, {0.3f, 1.0f, 0.0f},   {0.03f, 0.0f, 1.0f},
        {0.3f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "GLID " << c.glid << " STUDS " << c.studs << " KEDJA " << c.kedja);
        const double fresh = strikeClickDb(0.0f, c.studs, c.kedja);
        const double struck = strikeClickDb(c.glid, c.studs, c.kedja);
        EXPECT_LT(struck, fresh + 3.0);
    }
}

// A smith turned down to nothing is how it is muted: gliding, bouncing and striking as fast as it can, it
// stays silent, also at a level that denormals flush away, and leaves the rest of the forge as it was.
TEST(CleanOutput, ASmithAtLevelNothingStaysSilentWhateverItsGlide)
{
    FlushDenormals flush;
    for (const float niva : {0.0f, 1.0e-19f})
        for (const float glid : {0.001f, 0.05f, 0.27f, 1.0f})
            for (int r = 0; r < zk::numSmiths; ++r)
            {
                SCOPED_TRACE(testing::Message() << "NIVA " << niva << " GLID " << glid << " smith " << r + 1);
                zk::SeqPatch patch = plainPatch();
                zk::RingPatch& smith = patch.rings[r];
                smith.on = true;
                smith.niva = niva;
                smith.glid = glid;
                smith.studs = 1.0f;
                smith.takt = 3;
                smith.steg = smith.slag = 16;
                smith.omf = 7;
                patch.rum = patch.eko = 0.5f;
                patch.sympati = 0.5f;
                Recorder rec;
                for (int b = 0; b < 400; ++b) rec.play(patch, 256, true);
                EXPECT_EQ(std::count(rec.out.begin(), rec.out.end(), 0.0f),
                          static_cast<long>(rec.out.size()));
            }
}

// A value that is not a number, wherever it turns up in what holds sound, silences the block it reaches the
// output in and what it could spread through: no later sample carries it, and the forge sounds again within
// a second.
TEST(CleanOutput, ANonFiniteValueCostsOneSilentBlockAndThePlayGoesOn)
{
    FlushDenormals flush;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* where;
        void (*poison)(zk::Engine&);
    } cases[] = {
        {"a sounding voice",
         [](zk::Engine& e)
         {
             for (auto& voice : e.voices)
                 if (voice.active) voice.re[0] = nan;
         }},
        {"an echo line where it is read next",
         [](zk::Engine& e)
         {
             const int size = static_cast<int>(e.echoL.size());
             e.echoL[static_cast<size_t>((e.echoWrite - e.echoDelayNow + size) % size)] = nan;
         }},
        {"a room line", [](zk::Engine& e) { e.room[2][static_cast<size_t>(e.roomIndex[2])] = inf; }},
        {"the sympathetic strings", [](zk::Engine& e) { e.sympathy[1].im[3] = nan; }},
        {"the DC blocker", [](zk::Engine& e) { e.dcOut[0] = -inf; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        zk::SeqPatch patch;
        patch.eko = patch.rum = 0.4f;
        patch.sympati = 0.5f;
        Recorder rec;
        for (int b = 0; b < 100; ++b) rec.play(patch, 480, true);
        c.poison(*rec.engine);
        const int from = rec.now();
        for (int b = 0; b < 100; ++b) rec.play(patch, 480, true);
        int firstBad = -1;
        for (int i = from; i < rec.now() && firstBad < 0; ++i)
            if (!std::isfinite(rec.out[static_cast<size_t>(i)])) firstBad = i;
        EXPECT_EQ(firstBad, -1);
        double loudest = 0.0;
        for (int i = rec.now() - 24000; i < rec.now(); ++i)
            loudest = std::max(loudest, static_cast<double>(std::fabs(rec.out[static_cast<size_t>(i)])));
        EXPECT_GT(loudest, 0.01);
    }
}

// Every place the guard clears, one at a time: a non-finite value there silences the very next block, and
// from then on the forge plays exactly as it does after one in a sounding voice, so whatever held it was
// cleared as thoroughly. A place the clearing missed would carry the value into every later block.
TEST(CleanOutput, ANonFiniteValueAnywhereIsClearedAsThoroughlyAsOneInAVoice)
{
    FlushDenormals flush;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr int blockSize = 480;
    // Everything that holds sound at work: sparks flying, the sub under smith 1, echo, room and strings, and
    // gliding smiths whose strikes hand sounding voices over.
    zk::SeqPatch patch;
    for (auto& ring : patch.rings)
    {
        ring.klang = 0.8f;
        ring.glid = 0.4f;
    }
    patch.rings[1].glid = 0.0f;
    patch.kaos = 0.0f;
    patch.gnistor = 1.0f;
    patch.sub = 0.8f;
    patch.eko = patch.rum = 0.5f;
    patch.sympati = 0.5f;

    static constexpr auto soundingVoice = [](zk::Engine& e) -> zk::Voice*
    {
        for (auto& voice : e.voices)
            if (voice.active && voice.count > 0) return &voice;
        return nullptr;
    };
    // A spark thrown to fly only a few blocks from now, which nothing but the clearing would reach before.
    static constexpr auto waitingSpark = [](zk::Engine& e)
    {
        return std::any_of(std::begin(e.sparks), std::end(e.sparks),
                           [](const zk::Spark& spark)
                           { return spark.active && spark.delay > 3 * blockSize; });
    };
    const auto all = [](std::vector<float>& line, float value)
    { std::fill(line.begin(), line.end(), value); };
    const struct
    {
        const char* where;
        // Whether the place holds sound now, so that the value reaches the next block.
        bool (*ready)(zk::Engine&);
        std::function<void(zk::Engine&)> poison;
    } cases[] = {
        {"a sounding voice's level", [](zk::Engine& e) { return soundingVoice(e) != nullptr; },
         [&](zk::Engine& e) { soundingVoice(e)->amp = nan; }},
        {"the echo lines", [](zk::Engine&) { return true; }, [&](zk::Engine& e) { all(e.echoL, nan); }},
        {"the echo's filters", [](zk::Engine&) { return true; },
         [](zk::Engine& e) { e.echoLow[1] = e.echoHigh[0] = nan; }},
        {"a room line", [](zk::Engine&) { return true; }, [&](zk::Engine& e) { all(e.room[3], nan); }},
        {"the room's filters", [](zk::Engine&) { return true; }, [](zk::Engine& e) { e.roomLow[2] = nan; }},
        {"the sympathetic strings", [](zk::Engine&) { return true; },
         [](zk::Engine& e) { e.sympathy[2].im[1] = nan; }},
        {"the sparks", waitingSpark,
         [](zk::Engine& e)
         {
             for (auto& spark : e.sparks)
                 if (spark.active) spark.gain = nan;
         }},
        {"the sub's phase", [](zk::Engine& e) { return e.subEnv > 0.01f; },
         [](zk::Engine& e) { e.subPhase = std::numeric_limits<double>::quiet_NaN(); }},
        {"the sub's envelope", [](zk::Engine& e) { return e.subEnv > 0.01f; },
         [](zk::Engine& e) { e.subEnv = nan; }},
        {"the sub's glide", [](zk::Engine& e) { return e.subEnv > 0.01f; },
         [](zk::Engine& e) { e.subFreq = e.subTarget = nan; }},
        {"the smoothed amounts", [](zk::Engine&) { return true; },
         [](zk::Engine& e) { e.amounts.room = e.amounts.sub = nan; }},
        {"the hand-over tail", [](zk::Engine&) { return true; },
         [](zk::Engine& e) { e.handOverTail[1] = nan; }},
        {"the DC blocker", [](zk::Engine&) { return true; },
         [](zk::Engine& e) { e.dcIn[0] = e.dcOut[1] = nan; }},
        {"the glow", [](zk::Engine&) { return true; }, [](zk::Engine& e) { e.glowSmoothed = nan; }},
        {"the volume", [](zk::Engine&) { return true; }, [](zk::Engine& e) { e.gainSmoothed = nan; }},
    };

    const auto silent = [](const Recorder& rec, int block)
    {
        const auto from = rec.out.begin() + block * blockSize;
        return std::all_of(from, from + blockSize, [](float x) { return x == 0.0f; });
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        Recorder poisoned;
        int blocks = 0;
        for (; blocks < 50 || (blocks < 400 && !c.ready(*poisoned.engine)); ++blocks)
            poisoned.play(patch, blockSize, true);
        ASSERT_TRUE(c.ready(*poisoned.engine));
        c.poison(*poisoned.engine);
        for (int b = 0; b < 200; ++b) poisoned.play(patch, blockSize, true);
        // What the echo's filters hold comes back after the echo's time.
        int hit = blocks;
        while (hit < blocks + 100 && !silent(poisoned, hit)) ++hit;
        ASSERT_LT(hit, blocks + 100) << "the value never reached the output";

        // The same play, with a NaN put into a sounding voice before that block instead.
        Recorder reference;
        for (int b = 0; b < hit; ++b) reference.play(patch, blockSize, true);
        zk::Voice* voice = soundingVoice(*reference.engine);
        ASSERT_NE(voice, nullptr);
        voice->re[0] = nan;
        while (reference.now() < poisoned.now()) reference.play(patch, blockSize, true);
        ASSERT_TRUE(silent(reference, hit));

        const int after = (hit + 1) * blockSize;
        int firstApart = -1;
        for (int i = after; i < poisoned.now() && firstApart < 0; ++i)
            if (!(poisoned.out[static_cast<size_t>(i)] == reference.out[static_cast<size_t>(i)]))
                firstApart = i;
        // Both play on: the voices were cleared too.
        const auto loudest = *std::max_element(poisoned.out.begin() + after, poisoned.out.end(),
                                               [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_GT(std::fabs(loudest), 0.01f);
        EXPECT_EQ(firstApart, -1) << "apart " << (firstApart - after) << " samples after the silent block";
    }
}

// A forge played through at a rate of its own, with each hit of smith 1 where it lands (to 32 samples).
struct Played
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> hits;

    // The power of both sides from sample `from` up to `to`.
    double power(int from, int to) const
    {
        double sum = 0.0;
        for (int n = from; n < to; ++n)
        {
            const auto k = static_cast<size_t>(n);
            sum += static_cast<double>(left[k]) * left[k] + static_cast<double>(right[k]) * right[k];
        }
        return sum;
    }
};

Played playAt(const zk::SeqPatch& patch, double rate, double seconds)
{
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(rate);
    constexpr int step = 32;
    const auto samples = static_cast<size_t>(seconds * rate) / step * step;
    Played played;
    played.left.resize(samples);
    played.right.resize(samples);
    int counted = 0;
    for (size_t done = 0; done < samples; done += step)
    {
        engine->process(patch, bpm, static_cast<double>(done) * bpm / 60.0 / rate, true, &played.left[done],
                        &played.right[done], step, nullptr, 0);
        for (; counted < engine->hitCounter[0].load(); ++counted)
            played.hits.push_back(static_cast<int>(done));
    }
    return played;
}

// One smith alone, leaping up octaves with a soft hammer so that its slides carry partials to the top of the
// band at 22.05 kHz. Sliding, it sounds no rougher than the code before the slides' level was reworked: no
// sample steps from the one before by more than 0.8, where strikes afresh step by 0.13 at most; and in the
// anvil, as first heard, the energy of the second difference, which weighs the band's top, lies within 6 dB
// of the same line struck afresh (it stood 15 dB above).
TEST(CleanOutput, ASlideToTheTopOfTheBandDoesNotCrackle)
{
    FlushDenormals flush;
    constexpr double rate = 22050.0;
    const auto bigSteps = [](const Played& p)
    {
        long count = 0;
        for (const auto* side : {&p.left, &p.right})
            for (size_t n = 1; n < side->size(); ++n)
                if (std::fabs((*side)[n] - (*side)[n - 1]) > 0.8f) ++count;
        return count;
    };
    const auto roughness = [](const Played& p)
    {
        double steps = 0.0;
        for (const auto* side : {&p.left, &p.right})
            for (size_t n = 2; n < side->size(); ++n)
            {
                const double d = static_cast<double>((*side)[n]) - 2.0 * (*side)[n - 1] + (*side)[n - 2];
                steps += d * d;
            }
        return db(steps / p.power(0, static_cast<int>(p.left.size())));
    };
    for (int m = 0; m < zk::numMaterials; ++m)
    {
        SCOPED_TRACE(testing::Message() << "material " << m);
        zk::SeqPatch patch = zk::test::soloPatch(0);
        auto& smith = patch.rings[0];
        smith.steg = smith.slag = 8;
        smith.takt = 1;
        smith.mat = m;
        smith.ham = zk::hammer::mjuk;
        smith.glid = 0.3f;
        smith.okt = 2;
        smith.toner = 12;
        smith.omf = 14;
        smith.niva = 0.9f;
        smith.klang = 0.8f;
        patch.skala = 6;
        patch.kaos = 1.0f;
        patch.hammare = 0.9f;
        const auto sliding = playAt(patch, rate, 20.0);
        EXPECT_EQ(bigSteps(sliding), 0);
        if (m != zk::material::gjutjarn) continue;
        smith.glid = 0.0f;
        EXPECT_LT(roughness(sliding), roughness(playAt(patch, rate, 20.0)) + 6.0);
    }
}

// A bellows line on a quarter-note pulse, glided, against the same line struck afresh, stroke by stroke: the
// level that follows the blowing noise lifts no stroke more than 6.5 dB above its fresh counterpart (a stroke
// stood up to 7.2 dB above, where the level had lifted the noise's quiet moments and held them).
TEST(CleanOutput, ABellowsLineGlidedIsNoLouderStrokeByStrokeThanStruckAfresh)
{
    FlushDenormals flush;
    constexpr double rate = 48000.0;
    for (const int m : {zk::material::gjutjarn, zk::material::ror, zk::material::kedja})
        for (const float glid : {0.6f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "material " << m << " glid " << glid);
            zk::SeqPatch patch = zk::test::soloPatch(0);
            auto& smith = patch.rings[0];
            smith.slag = 4;
            smith.mat = m;
            smith.ham = zk::hammer::balg;
            smith.toner = 8;
            smith.omf = 7;
            smith.niva = 0.7f;
            patch.sympati = patch.eko = patch.rum = 0.0f;
            const auto fresh = playAt(patch, rate, 25.0);
            smith.glid = glid;
            const auto glided = playAt(patch, rate, 25.0);
            ASSERT_GT(fresh.hits.size(), 40u);
            double most = -100.0;
            for (size_t k = 1; k + 1 < fresh.hits.size(); ++k)
                most = std::max(most, db(glided.power(fresh.hits[k], fresh.hits[k + 1]) /
                                         fresh.power(fresh.hits[k], fresh.hits[k + 1])));
            EXPECT_LT(most, 6.5);
        }
}

// Two engines play the same forge in step; one of them has a setting changed, once or a block at a time.
// What the change adds above a corner, in the difference of the two, must stay under what the music
// itself has there.
struct Twins
{
    explicit Twins(const zk::SeqPatch& patch) : patch(patch), changed(patch) {}

    void play(int samples)
    {
        for (int done = 0; done < samples; done += block)
        {
            const int n = std::min(block, samples - done);
            same.play(patch, n, true);
            other.play(changed, n, true);
        }
    }

    // The difference of the two, sample by sample.
    std::vector<float> difference() const
    {
        std::vector<float> d(same.out.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = other.out[i] - same.out[i];
        return d;
    }

    zk::SeqPatch patch;
    zk::SeqPatch changed;
    Recorder same;
    Recorder other;
};

// The default forge with every smith on, struck soft and dark, so that a click would stand out, the sub,
// echo and room up and the glow below where it shapes, so that the difference of two renderings holds
// only what the setting itself changes.
zk::SeqPatch busyPatch()
{
    zk::SeqPatch patch;
    for (auto& ring : patch.rings)
    {
        ring.ham = zk::hammer::mjuk;
        ring.ljus = 0.3f;
    }
    patch.gnistor = 0.0f;
    patch.sub = 0.85f;
    patch.rum = 0.6f;
    patch.eko = 0.75f;
    patch.ekotid = 3;
    patch.glod = 0.25f;
    return patch;
}

TEST(CleanOutput, ASingleChangeOfSubRoomEchoOrEchoTimeDoesNotClick)
{
    FlushDenormals flush;
    const struct
    {
        const char* what;
        void (*change)(zk::SeqPatch&);
    } changes[] = {
        {"SUB 0.85 to 0.2", [](zk::SeqPatch& p) { p.sub = 0.2f; }},
        {"RUM 0.6 to 0.1", [](zk::SeqPatch& p) { p.rum = 0.1f; }},
        {"EKO 0.75 to 0", [](zk::SeqPatch& p) { p.eko = 0.0f; }},
        {"echo time 1/4 punkt to 1/8 punkt", [](zk::SeqPatch& p) { p.ekotid = 1; }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        Twins twins(busyPatch());
        twins.play(3 * 48000 + 100);
        const int at = twins.same.now();
        c.change(twins.changed);
        twins.play(block);
        const int window = 480;
        const double click = energyAbove(twins.difference(), 2000.0, at, at + window, 0);
        const double music = energyAbove(twins.same.out, 2000.0, at, at + window, 480);
        EXPECT_LT(db(click / music), 0.0);
    }
}

// A sweep of the sub from nothing to full, a block at a time, against the sub held at the sweep's mean
// square level: what the sweep adds above the corner, beyond the sub's own attacks, is its zipper. It stays
// under the music's highs and under what the held sub has there itself.
TEST(CleanOutput, SweepingTheSubBlockByBlockLeavesNoZipper)
{
    FlushDenormals flush;
    zk::SeqPatch patch = busyPatch();
    patch.sub = 0.0f;
    patch.volymGain = 0.3f;
    Twins swept(patch);
    Twins held(patch);
    held.changed.sub = std::sqrt(1.0f / 3.0f);
    swept.play(2 * 48000);
    held.play(2 * 48000);
    const int from = swept.same.now();
    const int blocks = 2 * 48000 / block;
    for (int b = 0; b < blocks; ++b)
    {
        swept.changed.sub = static_cast<float>(b + 1) / static_cast<float>(blocks);
        swept.play(block);
        held.play(block);
    }
    const int to = swept.same.now();
    const double zipper = energyAbove(swept.difference(), 2000.0, from, to, 480);
    const double sub = energyAbove(held.difference(), 2000.0, from, to, 480);
    const double highs = energyAbove(swept.same.out, 2000.0, from, to, 480);
    EXPECT_LT(db(zipper / highs), 0.0);
    EXPECT_LT(db(zipper / sub), 1.0);
}

} // namespace
