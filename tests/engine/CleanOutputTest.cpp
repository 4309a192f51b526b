#include "Engine.h"
#include "FlushDenormals.h"
#include "HighBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
