#include "Engine.h"
#include "FastTanh.h"
#include "FlushDenormals.h"
#include "ReferenceNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Frame
{
    float left, right;
};

// The pole of the output's DC blocker, a one-pole high-pass at 5 Hz, rounded to single precision as the
// chain holds it: that rounding alone moves a click's tail by up to 3e-8 of the click.
double dcPoleAt(double rate)
{
    return static_cast<float>(std::exp(-2.0 * std::numbers::pi * 5.0 / rate));
}

// The DC blocker written out in double, y[n] = x[n] - x[n-1] + p y[n-1], from a given last input and output.
class DcBlocker
{
public:
    explicit DcBlocker(double rate, double lastIn = 0.0, double lastOut = 0.0)
        : pole(dcPoleAt(rate)), in(lastIn), out(lastOut)
    {
    }

    double operator()(double x)
    {
        out = x - in + pole * out;
        in = x;
        return out;
    }

    std::vector<double> operator()(const std::vector<double>& x)
    {
        std::vector<double> y;
        y.reserve(x.size());
        for (const double v : x) y.push_back((*this)(v));
        return y;
    }

private:
    double pole, in, out;
};

// n samples of silence but for clicks at the given samples.
std::vector<double> clicks(int n, std::initializer_list<std::pair<int, double>> at)
{
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (const auto& [i, v] : at) x[static_cast<size_t>(i)] = v;
    return x;
}

// A prepared engine whose chain is transparent: every amount off, glow below its threshold, unity gain, each
// standing on its target so that the smoothing holds it there.
class EffectChain : public ::testing::Test
{
protected:
    void SetUp() override { prepare(48000.0); }

    // The room and echo tails decay into denormals, as they would on the audio thread.
    const zk::FlushDenormals flush;

    void prepare(double sampleRate)
    {
        engine->prepare(sampleRate);
        rate = sampleRate;
        holdLevels(0.0f, 1.0f);
        patch.sympati = 0.0f;
        patch.sub = 0.0f;
        patch.eko = 0.0f;
        patch.rum = 0.0f;
    }

    // Glow and volume where they stand and where the patch sends them, so they stay put.
    void holdLevels(float glow, float gain)
    {
        engine->glowSmoothed = patch.glod = glow;
        engine->gainSmoothed = patch.volymGain = gain;
    }

    Frame step(float left, float right)
    {
        engine->renderEffects(&left, &right, 1, patch, bpm);
        return {left, right};
    }

    // Renders n samples as one block; input(i) gives the voices' sum of sample i.
    std::vector<Frame> render(int n, const std::function<Frame(int)>& input = {})
    {
        std::vector<float> left(static_cast<size_t>(n)), right(left.size());
        if (input)
            for (int i = 0; i < n; ++i)
            {
                const Frame in = input(i);
                left[static_cast<size_t>(i)] = in.left;
                right[static_cast<size_t>(i)] = in.right;
            }
        engine->renderEffects(left.data(), right.data(), n, patch, bpm);
        std::vector<Frame> out;
        out.reserve(left.size());
        for (size_t i = 0; i < left.size(); ++i) out.push_back({left[i], right[i]});
        return out;
    }

    // Every stage on, sounding resonators and sparks, a glow that saturates and a level that reaches the
    // limiter's bend; an eighth at 400 BPM keeps the echo returning.
    void setUpEverything(double sampleRate)
    {
        prepare(sampleRate);
        bpm = 400.0;
        patch.ekotid = 0;
        patch.sympati = 0.8f;
        patch.sub = 0.5f;
        patch.eko = 0.9f;
        patch.rum = 0.9f;
        holdLevels(0.9f, 0.9f);
        // The sub falls from 1 to 0.6 over its first 300 samples, across a run's end, then decays.
        engine->subEnv = engine->subFrom = 1.0f;
        engine->subPeak = 0.6f;
        engine->subAttackLength = 300;
        engine->subDecay = 0.9995f;
        engine->subTarget = 80.0f;
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 4; ++k)
            {
                const float w = 0.01f + 0.013f * static_cast<float>(4 * b + k);
                engine->sympathy[b].coefRe[k] = 0.9995f * std::cos(w);
                engine->sympathy[b].coefIm[k] = 0.9995f * std::sin(w);
                engine->sympathy[b].gain[k] = 0.05f;
            }
        for (int i = 0; i < 8; ++i)
            engine->sparks[3 * i] = {.delay = i * 157,
                                     .length = 300 + 40 * i,
                                     .pan = 0.2f * i - 0.7f,
                                     .phaseInc = 0.3f,
                                     .gain = 0.05f,
                                     .active = true};
    }

    // The engine's DC blocker on one side as it stands now.
    DcBlocker blockerNow(bool rightSide) const
    {
        const int side = rightSide ? 1 : 0;
        return DcBlocker(rate, engine->dcIn[side], engine->dcOut[side]);
    }

    std::unique_ptr<zk::Engine> engine = std::make_unique<zk::Engine>();
    zk::SeqPatch patch;
    double bpm = 120.0;
    double rate = 48000.0;
};

std::function<Frame(int)> impulse(float left, float right)
{
    return [=](int i) { return i == 0 ? Frame{left, right} : Frame{0.0f, 0.0f}; };
}

int firstNonZero(const std::vector<Frame>& out, bool rightSide, int from = 0)
{
    for (int i = from; i < static_cast<int>(out.size()); ++i)
        if ((rightSide ? out[i].right : out[i].left) != 0.0f) return i;
    return -1;
}

// The first sample from `from` on where one side of the output leaves the expected one by more than a
// millionth: where something arrives that the expectation does not hold.
int firstDeparture(const std::vector<Frame>& out, bool rightSide, const std::vector<double>& expected,
                   int from)
{
    for (int i = from; i < static_cast<int>(out.size()); ++i)
        if (std::abs((rightSide ? out[i].right : out[i].left) - expected[static_cast<size_t>(i)]) > 1e-6)
            return i;
    return -1;
}

using zk::test::xorshift;

TEST_F(EffectChain, SilenceInGivesExactSilence)
{
    struct Case
    {
        const char* name;
        float sympati, sub, eko, rum, glow;
    };
    const Case cases[] = {
        {"all off", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"all on", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"usual amounts", 0.25f, 0.3f, 0.2f, 0.2f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prepare(48000.0);
        patch.sympati = c.sympati;
        patch.sub = c.sub;
        patch.eko = c.eko;
        patch.rum = c.rum;
        holdLevels(c.glow, 1.0f);
        for (const auto& f : render(4000))
        {
            ASSERT_EQ(f.left, 0.0f);
            ASSERT_EQ(f.right, 0.0f);
        }
    }
}

// Each sample is the first after a prepare, which the DC blocker passes as it is: its state is still zero.
TEST_F(EffectChain, LimiterIsTransparentUpToPointNineThenBends)
{
    struct Case
    {
        float in, gain, expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.5f},   {0.92f, 1.0f, 0.907983f}, {0.9f, 1.0f, 0.9f},
        {-0.9f, 1.0f, -0.9f}, {1.0f, 1.0f, 0.9379949f}, {-1.0f, 1.0f, -0.9379949f},
        {-5.0f, 1.0f, -1.0f}, {1.0f, 0.5f, 0.5f},       {2.0f, 0.5f, 0.9379949f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in << " at gain " << c.gain);
        prepare(48000.0);
        holdLevels(0.0f, c.gain);
        const Frame out = step(c.in, c.in);
        EXPECT_NEAR(out.left, c.expected, 1e-6f);
        EXPECT_EQ(out.left, out.right);
    }
    prepare(48000.0);
    EXPECT_EQ(step(-5.0f, 100.0f).left, -1.0f);
    prepare(48000.0);
    EXPECT_LE(step(1e30f, 1e30f).left, 1.0f);
}

// As the limiter's cases, each the first sample after a prepare.
TEST_F(EffectChain, GlowShapesOnlyAboveAQuarter)
{
    struct Case
    {
        float glow, in, expected;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 0.3f},       {0.2f, 0.3f, 0.3f},         {0.25f, -0.7f, -0.7f},
        {1.0f, 0.3f, 0.3584307f}, {0.6f, -0.4f, -0.3485299f}, {1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "glow " << c.glow << " in " << c.in);
        prepare(48000.0);
        holdLevels(c.glow, 1.0f);
        const Frame out = step(c.in, -c.in);
        EXPECT_NEAR(out.left, c.expected, 1e-6f);
        EXPECT_NEAR(out.right, -c.expected, 1e-6f);
    }
}

struct EchoCase
{
    double sampleRate, bpm;
    int ekotid, delay;
};

class EchoDelay : public EffectChain, public ::testing::WithParamInterface<EchoCase>
{
};

// A click on the left comes back on the right after the delay, then on the left after twice it. Between
// them each side carries only the DC blocker's tail of what it last got.
TEST_P(EchoDelay, PingPongsAtTheClampedDelay)
{
    const auto c = GetParam();
    prepare(c.sampleRate);
    bpm = c.bpm;
    patch.eko = 0.5f;
    patch.ekotid = c.ekotid;
    const int d = c.delay;

    const auto out = render(3 * d, impulse(0.5f, 0.0f));
    EXPECT_EQ(out[0].left, 0.5f);
    EXPECT_EQ(firstNonZero(out, true), d);
    const double echo = 0.8 * 0.5 * 0.5 * 0.6;
    EXPECT_NEAR(out[d].right, echo, 1e-7f);
    const auto echoTail = DcBlocker(rate)(clicks(3 * d, {{d, echo}}));
    EXPECT_EQ(firstDeparture(out, true, echoTail, d + 1), -1) << "the right side repeats only after 3d";
    const auto clickTail = DcBlocker(rate)(clicks(3 * d, {{0, 0.5}}));
    EXPECT_EQ(firstDeparture(out, false, clickTail, 1), 2 * d);
}

INSTANTIATE_TEST_SUITE_P(Tempi, EchoDelay,
                         ::testing::Values(EchoCase{48000.0, 120.0, 2, 24000}, // a quarter at 120
                                           EchoCase{48000.0, 20.0, 3, 96006},  // 4.5 s cut to the line
                                           EchoCase{48000.0, 400.0, 0, 3600},  // an eighth at 400
                                           EchoCase{48000.0, 120.0, 9, 18000}, // past the table: "3/16"
                                           EchoCase{100.0, 400.0, 0, 16}),     // never shorter than 16
                         [](const auto& info)
                         {
                             const auto& c = info.param;
                             return "sr" + std::to_string(static_cast<int>(c.sampleRate)) + "_bpm" +
                                    std::to_string(static_cast<int>(c.bpm)) + "_ekotid" +
                                    std::to_string(c.ekotid);
                         });

// While off, the write head runs on and writes silence: an old echo survives only where it has not
// passed yet, which a longer echo time can still reach. EKO's return closes over e^(-k / 1440) at 48 kHz
// and lands on zero below a millionth, some 19900 samples on; so the echo time here is half a second, an
// eighth at 60 BPM, and every case stays off long enough for the return to close.
TEST_F(EffectChain, EchoOffErasesTheLinesAsTheHeadPasses)
{
    bpm = 60.0;
    const int d = 24000; // a quarter is 2d
    const int size = static_cast<int>(engine->echoL.size());

    struct Case
    {
        const char* name;
        int offUntil;    // eko is 0 on samples 1 to offUntil - 1
        int ekotidAfter; // echo time once it is back on
        int heardAt;     // first sample with the echo on either side, -1 for never
    };
    const Case cases[] = {
        {"off briefly, back before the repeat", 7 * d / 8, 0, d},
        {"off across the repeat", d + 1, 0, -1},
        {"off across the repeat, back with a longer time", d + 1, 2, 2 * d},
        {"off for a whole lap, back with a longer time", size + 10, 2, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prepare(48000.0);
        const int n = size + 3 * d;
        patch.eko = 0.5f;
        patch.ekotid = 0;
        std::vector<Frame> out = {step(0.5f, 0.25f)};
        patch.eko = 0.0f;
        const auto off = render(c.offUntil - 1);
        out.insert(out.end(), off.begin(), off.end());
        EXPECT_EQ(engine->amounts.echoOpen, 0.0f) << "the return has closed";
        patch.eko = 0.5f;
        patch.ekotid = c.ekotidAfter;
        const auto on = render(n - c.offUntil);
        out.insert(out.end(), on.begin(), on.end());

        EXPECT_EQ(firstDeparture(out, true, DcBlocker(rate)(clicks(n, {{0, 0.25}})), 1), c.heardAt);
        EXPECT_EQ(firstDeparture(out, false, DcBlocker(rate)(clicks(n, {{0, 0.5}})), 1), c.heardAt);
        EXPECT_EQ(engine->echoWrite, n % size) << "the write head runs on while off";
    }
}

struct RoomCase
{
    double sampleRate;
    int lengths[4];
};

class RoomLines : public EffectChain, public ::testing::WithParamInterface<RoomCase>
{
};

// Lines 0 and 2 feed the left, 1 and 3 the right, so a click first returns on each side after its line.
// The DC blocker adds to each return the tail of the click and of the returns before it; a line written
// again at the first return comes back only after the longest line.
TEST_P(RoomLines, ReturnAfterTheirOwnLength)
{
    const auto c = GetParam();
    prepare(c.sampleRate);
    patch.rum = 1.0f;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<int>(engine->room[k].size()), c.lengths[k]);

    const int n = c.lengths[3] + 1;
    const auto out = render(n, impulse(0.4f, 0.2f));
    const double mono = 0.3, wet = 1.0 * 0.45;
    const auto left =
        DcBlocker(rate)(clicks(n, {{0, 0.4}, {c.lengths[0], mono * wet}, {c.lengths[2], mono * wet}}));
    const auto right =
        DcBlocker(rate)(clicks(n, {{0, 0.2}, {c.lengths[1], mono * wet}, {c.lengths[3], mono * wet}}));
    EXPECT_EQ(firstDeparture(out, false, DcBlocker(rate)(clicks(n, {{0, 0.4}})), 1), c.lengths[0]);
    EXPECT_NEAR(out[c.lengths[0]].left, left[c.lengths[0]], 1e-7);
    EXPECT_EQ(firstDeparture(out, true, DcBlocker(rate)(clicks(n, {{0, 0.2}})), 1), c.lengths[1]);
    EXPECT_NEAR(out[c.lengths[1]].right, right[c.lengths[1]], 1e-7);
    EXPECT_NEAR(out[c.lengths[2]].left, left[c.lengths[2]], 1e-7);
    EXPECT_NEAR(out[c.lengths[3]].right, right[c.lengths[3]], 1e-7);
    EXPECT_EQ(firstDeparture(out, false, left, 0), -1) << "nothing else returns on the left";
    EXPECT_EQ(firstDeparture(out, true, right, 0), -1) << "nothing else returns on the right";
}

INSTANTIATE_TEST_SUITE_P(Rates, RoomLines,
                         ::testing::Values(RoomCase{48000.0, {1032, 1328, 1524, 1872}},
                                           RoomCase{44100.0, {948, 1220, 1400, 1719}}),
                         [](const auto& info)
                         { return "sr" + std::to_string(static_cast<int>(info.param.sampleRate)); });

TEST_F(EffectChain, RoomTailDecaysAndOffFreezesIt)
{
    patch.rum = 1.0f;
    const auto out = render(48000 * 4, impulse(1.0f, 1.0f));
    float early = 0.0f, late = 0.0f;
    for (int i = 1; i < 48000; ++i) early = std::max(early, std::abs(out[i].left));
    for (int i = 3 * 48000; i < 4 * 48000; ++i) late = std::max(late, std::abs(out[i].left));
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(late, early * 0.1f);

    // RUM follows its knob with a 30 ms time constant: half a second on it has landed on zero.
    patch.rum = 0.0f;
    render(24000);
    ASSERT_EQ(engine->amounts.room, 0.0f);
    const auto lines = engine->room[2];
    const int index = engine->roomIndex[2];
    const float low = engine->roomLow[2];
    // Nothing but the click reaches the DC blocker.
    DcBlocker blocker = blockerNow(false);
    const auto off = render(500, impulse(0.7f, 0.7f));
    for (size_t i = 0; i < off.size(); ++i) EXPECT_NEAR(off[i].left, blocker(i == 0 ? 0.7 : 0.0), 1e-7) << i;
    EXPECT_EQ(engine->room[2], lines);
    EXPECT_EQ(engine->roomIndex[2], index);
    EXPECT_EQ(engine->roomLow[2], low);
}

TEST_F(EffectChain, EchoFeedbackStaysBoundedAtFullAmount)
{
    patch.eko = 1.0f;
    patch.rum = 1.0f;
    holdLevels(1.0f, 1.0f);
    bpm = 400.0;
    const auto out = render(48000 * 3, [](int i) { return i % 3000 == 0 ? Frame{1.0f, -1.0f} : Frame{}; });
    for (const auto& f : out)
    {
        ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right));
        ASSERT_LE(std::abs(f.left), 1.0f);
        ASSERT_LE(std::abs(f.right), 1.0f);
    }
    for (const auto* line : {&engine->echoL, &engine->echoR})
        for (float v : *line) ASSERT_LT(std::abs(v), 2.0f);
}

// A ringing resonator with no input decays as r^n sin(nw), the same on both sides.
TEST_F(EffectChain, SympathyRingsOnAndFreezesWhenOff)
{
    const float radius = 0.999f, w = 0.05f;
    auto& bank = engine->sympathy[2];
    bank.coefRe[1] = radius * std::cos(w);
    bank.coefIm[1] = radius * std::sin(w);
    bank.re[1] = 1.0f;
    bank.gain[1] = 1.0f;

    patch.sympati = 0.0f;
    for (const auto& f : render(100)) ASSERT_EQ(f.left, 0.0f);
    EXPECT_EQ(bank.re[1], 1.0f);
    EXPECT_EQ(bank.im[1], 0.0f);

    patch.sympati = 0.5f;
    const auto out = render(200);
    std::vector<double> ringing;
    for (int n = 1; n <= 200; ++n)
        ringing.push_back(0.8 * std::pow(radius, n) * std::sin(n * static_cast<double>(w)));
    const auto expected = DcBlocker(rate)(ringing);
    for (int n : {1, 10, 57, 200})
    {
        SCOPED_TRACE(n);
        EXPECT_NEAR(out[n - 1].left, expected[n - 1], 1e-4);
        EXPECT_EQ(out[n - 1].left, out[n - 1].right);
    }

    // The input drives every bank through its gain.
    prepare(48000.0);
    patch.sympati = 1.0f;
    engine->sympathy[0].gain[0] = 1.0f;
    engine->sympathy[0].coefRe[0] = 0.5f;
    engine->sympathy[0].coefIm[0] = 0.5f;
    const auto driven = render(2, impulse(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(engine->sympathy[0].re[0], 0.5f * 0.6f);
    // The second sample carries the DC blocker's answer to the click before it.
    EXPECT_FLOAT_EQ(driven[1].left, static_cast<float>(DcBlocker(rate)({1.0, 0.8 * 0.5 * 0.6})[1]));
}

TEST_F(EffectChain, SubGlidesWhileSoundingAndFreezesWhenOff)
{
    engine->subEnv = 0.5f;
    engine->subDecay = 0.9999f;
    engine->subFreq = 55.0f;
    engine->subTarget = 110.0f;

    patch.sub = 0.0f;
    for (const auto& f : render(300)) ASSERT_EQ(f.left, 0.0f);
    EXPECT_EQ(engine->subEnv, 0.5f) << "a silent sub keeps its envelope";
    EXPECT_EQ(engine->subFreq, 55.0f);
    EXPECT_EQ(engine->subPhase, 0.0);

    // Turned up, the amount rises as 1 - e^(-k / 1440) at 48 kHz: still under the threshold after one
    // sample, over it after two, where the sub comes in a glide step on from where it froze.
    patch.sub = 1.0f;
    ASSERT_EQ(step(0.0f, 0.0f).left, 0.0f);
    EXPECT_EQ(engine->subFreq, 55.0f);
    const double amount = 1.0 - std::exp(-2.0 / (0.03 * 48000.0));
    const auto first = step(0.0f, 0.0f);
    EXPECT_NEAR(engine->subFreq, 55.11f, 1e-4f);
    EXPECT_NEAR(first.left, amount * std::sin(2.0 * std::numbers::pi * 55.11 / 48000.0) * 0.5 * 0.5,
                1e-6 * amount);
    EXPECT_EQ(first.left, first.right);
    EXPECT_FLOAT_EQ(engine->subEnv, 0.5f * 0.9999f);
    render(999);
    EXPECT_NEAR(engine->subFreq, 102.5715f, 0.01f);

    // A died-away envelope stops the oscillator where it is. From a fresh start, so that the DC blocker
    // holds nothing of the glide and the silence is exact.
    prepare(48000.0);
    patch.sub = 1.0f;
    engine->subEnv = 0.00001f;
    engine->subPhase = 0.3;
    for (const auto& f : render(10)) ASSERT_EQ(f.left, 0.0f);
    EXPECT_EQ(engine->subPhase, 0.3);
}

// A hit on smith 1 moves the sub's envelope to the velocity. Whatever the phase of the sine at that moment,
// the output may change from one sample to the next by no more than a steady sine at the louder of the two
// levels and the higher of the two frequencies ever does: amplitude x 2 pi f / rate. A jump of the
// envelope in one sample breaks that bound by two orders of magnitude wherever the sine is not near zero.
TEST_F(EffectChain, SubHitNeverStepsFasterThanItsSineMoves)
{
    struct Case
    {
        const char* name;
        float envBefore, freqBefore; // the sub when the hit lands (envelope 0: silent)
        float note, velocity;
        int earlierHit;      // samples since a hit of velocity 1 on note 36, 0 for none
        bool struckWhileOff; // SUB is 0 at the hit and rises to 1 a while later
    };
    const Case cases[] = {
        {"from silence, C1 at 32.7 Hz", 0.0f, 55.0f, 24.0f, 1.0f, 0, false},
        {"from silence, A at 55 Hz", 0.0f, 55.0f, 69.0f, 1.0f, 0, false},
        {"from silence, 69.3 Hz", 0.0f, 55.0f, 37.0f, 0.8f, 0, false},
        {"louder over a quiet sub, gliding up", 0.2f, 36.7f, 37.0f, 1.0f, 0, false},
        {"quieter over a loud sub, gliding down", 1.0f, 69.3f, 24.0f, 0.3f, 0, false},
        {"the same level again", 0.6f, 55.0f, 45.0f, 0.6f, 0, false},
        {"in the middle of an attack", 0.0f, 55.0f, 62.0f, 0.4f, 150, false},
        {"struck while SUB was off", 0.0f, 55.0f, 69.0f, 0.9f, 0, true},
    };
    constexpr int phases = 40;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& c : cases)
            for (int k = 0; k < phases; ++k)
            {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, " << c.name << ", phase " << k << "/" << phases);
                prepare(rate);
                patch.sub = 1.0f;
                patch.gnistor = 0.0f;
                patch.rings[0].klang = 0.5f;
                engine->subEnv = c.envBefore;
                engine->subFreq = engine->subTarget = c.freqBefore;
                engine->subDecay = 0.99995f;
                engine->subPhase = static_cast<double>(k) / phases;
                const auto hitSmithOne = [&](float note, float velocity)
                { engine->hitRing(0, note, velocity, 0, patch, 6000.0f, true); };

                std::vector<float> out;
                const auto run = [&](int n)
                {
                    std::vector<float> left(static_cast<size_t>(n)), right(left.size());
                    engine->renderEffects(left.data(), right.data(), n, patch, bpm);
                    out.insert(out.end(), left.begin(), left.end());
                };
                if (c.earlierHit > 0)
                {
                    hitSmithOne(36.0f, 1.0f);
                    run(c.earlierHit);
                }
                if (c.struckWhileOff)
                {
                    // SUB follows its knob with a 30 ms time constant: off well before the hit, it has died
                    // away by then.
                    patch.sub = 0.0f;
                    run(static_cast<int>(0.3 * rate));
                }
                run(1); // the sample before the hit
                double loudest = std::max({engine->subEnv, engine->subPeak, c.envBefore});
                const double previousFreq = engine->subFreq;
                hitSmithOne(c.note, c.velocity);
                if (c.struckWhileOff)
                {
                    run(500);
                    ASSERT_EQ(out.back(), 0.0f);
                    EXPECT_EQ(engine->subEnv, c.envBefore) << "a silent sub keeps its envelope";
                    patch.sub = 1.0f;
                }
                loudest = std::max(loudest, static_cast<double>(c.velocity));
                const double fastest = std::max(previousFreq, static_cast<double>(engine->subTarget));
                // Turned back up, SUB is heard in full once its amount has risen: ten time constants on.
                const double listen = c.struckWhileOff ? 0.3 : 0.06;
                run(static_cast<int>(listen * rate));

                // The bound is the sub's own, so it is checked on what reaches the DC blocker, whose steps
                // x[n] - x[n-1] are y[n] - p y[n-1] of its output: the blocker leads a sine that starts
                // mid-swing by a slowly decaying offset, which steepens the output by some tenths of a
                // percent.
                const double bound = 0.5 * loudest * 2.0 * std::numbers::pi * fastest / rate;
                const double pole = dcPoleAt(rate);
                double worst = 0.0;
                for (size_t i = 1; i < out.size(); ++i)
                    worst = std::max(worst, std::abs(static_cast<double>(out[i]) - pole * out[i - 1]));
                EXPECT_LE(worst, bound * 1.001 + 1e-7) << "bound " << bound;

                // It still arrives: 60 ms on (or once SUB is back in full), the envelope has reached the
                // velocity and lost no more to the decay (0.47 s time constant) than that time takes, and
                // over the last period of the lowest sub the sine swings out to it.
                const double least = c.velocity * std::exp(-listen / 0.47) * 0.999;
                EXPECT_LE(engine->subEnv, c.velocity);
                EXPECT_GE(engine->subEnv, least);
                float swing = 0.0f;
                for (size_t i = out.size() - static_cast<size_t>(rate / 32.0); i < out.size(); ++i)
                    swing = std::max(swing, std::abs(out[i]));
                EXPECT_GE(swing, 0.5 * least * 0.99);
            }
}

// The attack takes the same time at every rate, a few milliseconds: long enough not to click, short enough
// to land with the hit.
TEST_F(EffectChain, SubAttackLastsTheSameFewMillisecondsAtEveryRate)
{
    std::vector<double> milliseconds;
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        prepare(rate);
        patch.sub = 1.0f;
        patch.gnistor = 0.0f;
        engine->hitRing(0, 45.0f, 0.8f, 0, patch, 6000.0f, true);
        int samples = 0;
        while (engine->subEnv != 0.8f && samples < rate)
        {
            render(1);
            ++samples;
        }
        milliseconds.push_back(1000.0 * samples / rate);
        EXPECT_GE(milliseconds.back(), 2.0);
        EXPECT_LE(milliseconds.back(), 10.0);
        // From there on it decays as before.
        render(1);
        EXPECT_FLOAT_EQ(engine->subEnv, 0.8f * engine->subDecay);
        render(1);
        EXPECT_FLOAT_EQ(engine->subEnv, 0.8f * engine->subDecay * engine->subDecay);
    }
    for (const double ms : milliseconds) EXPECT_NEAR(ms, milliseconds.front(), 1000.0 / 44100.0);
}

// A spark panned hard right, two samples late and four long, draws one noise value per sounding sample.
TEST_F(EffectChain, SparkWaitsSoundsAndEnds)
{
    auto& spark = engine->sparks[5];
    spark = {.delay = 2, .length = 4, .pan = 1.0f, .phaseInc = 0.3f, .gain = 0.5f, .active = true};
    uint32_t reference = engine->rng;

    const auto out = render(8);
    for (const auto& f : out) EXPECT_EQ(f.left, 0.0f);
    EXPECT_EQ(out[0].right, 0.0f);
    EXPECT_EQ(out[1].right, 0.0f);
    // Its first sample reaches the output as it is; from there on the DC blocker's tail of what came before
    // is added, and after its last sample that tail is all there is.
    DcBlocker blocker(rate);
    for (int i = 0; i < 8; ++i)
    {
        double v = 0.0;
        if (i >= 2 && i < 6)
        {
            const int pos = i - 2;
            reference = xorshift(reference);
            const double noise = zk::test::bipolarOf(reference);
            v = (0.7 * std::sin(pos * 0.3) + 0.3 * noise) * std::exp(-5.0 * pos / 4.0) * 0.5;
            if (pos == 0)
            {
                EXPECT_NEAR(out[i].right, 0.6f * 0.3f * static_cast<float>(noise) * 0.5f * 2.0f, 1e-7f);
            }
        }
        EXPECT_NEAR(out[i].right, blocker(0.6 * v * 2.0), 1e-6) << i;
    }
    EXPECT_FALSE(spark.active);
    EXPECT_EQ(engine->rng, reference);
}

// Distance in units in the last place of the correctly rounded float, measured in double.
double ulpError(float got, double exact)
{
    const auto nearest = static_cast<float>(exact);
    if (nearest == 0.0f) return got == 0.0f ? 0.0 : 1e9;
    const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

// Every positive float with a bit pattern on a fine stride, plus the stretch where the two formulas meet.
TEST(FastTanh, StaysWithinTwoUlpOfTanhAndIsOdd)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    const auto check = [&](float x)
    {
        const float got = zk::fastTanh(x);
        const double error = ulpError(got, std::tanh(static_cast<double>(x)));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
        const float mirrored = zk::fastTanh(-x);
        ASSERT_EQ(std::bit_cast<uint32_t>(mirrored), std::bit_cast<uint32_t>(got) ^ 0x80000000u) << x;
    };
    for (uint32_t bits = 1; bits < 0x7F800000u; bits += 997) check(std::bit_cast<float>(bits));
    for (float x = 0.5f; x < 0.6f; x = std::nextafter(x, 1.0f)) check(x);
    EXPECT_LE(worst, 2.0) << "at " << worstAt;
}

TEST(FastTanh, EdgesOfTheRange)
{
    const float tiny[] = {1e-30f, 1e-20f, 1e-10f, 3e-5f};
    for (const float x : tiny)
    {
        EXPECT_EQ(zk::fastTanh(x), x);
        EXPECT_EQ(zk::fastTanh(-x), -x);
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(zk::fastTanh(0.0f)), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(zk::fastTanh(-0.0f)), 0x80000000u);
    const float large[] = {9.2f, 9.5f, 20.0f, 1e30f, INFINITY};
    for (const float x : large)
    {
        EXPECT_EQ(zk::fastTanh(x), 1.0f) << x;
        EXPECT_EQ(zk::fastTanh(-x), -1.0f) << x;
    }
    EXPECT_TRUE(std::isnan(zk::fastTanh(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(zk::fastTanh(-std::numeric_limits<float>::quiet_NaN())));
}

// The chain written out plainly, one sample at a time in double precision, for comparison with the
// engine's runs.
class ReferenceChain
{
public:
    explicit ReferenceChain(const zk::Engine& e)
        : sampleRate(e.sampleRate), rng(e.rng),
          smoothing(1.0f - std::exp(-1.0f / (static_cast<float>(e.sampleRate) * 0.03f))),
          dcBlock{DcBlocker(e.sampleRate, e.dcIn[0], e.dcOut[0]),
                  DcBlocker(e.sampleRate, e.dcIn[1], e.dcOut[1])}
    {
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 4; ++k)
            {
                const auto& bank = e.sympathy[b];
                resonators.push_back({bank.coefRe[k], bank.coefIm[k], bank.re[k], bank.im[k], bank.gain[k]});
            }
        subPhase = e.subPhase;
        subEnv = e.subEnv;
        subDecay = e.subDecay;
        subFreq = e.subFreq;
        subTarget = e.subTarget;
        subFrom = e.subFrom;
        subPeak = e.subPeak;
        subAttackPos = e.subAttackPos;
        subAttackLength = e.subAttackLength;
        std::copy(std::begin(e.sparks), std::end(e.sparks), sparks);
        echo[0].assign(e.echoL.begin(), e.echoL.end());
        echo[1].assign(e.echoR.begin(), e.echoR.end());
        echoWrite = e.echoWrite;
        for (int k = 0; k < 4; ++k)
        {
            room[k].assign(e.room[k].begin(), e.room[k].end());
            roomIndex[k] = e.roomIndex[k];
        }
        glow = e.glowSmoothed;
        gain = e.gainSmoothed;
        amountsSet = e.amountsSet;
        amounts[0] = e.amounts.sub;
        amounts[1] = e.amounts.room;
        amounts[2] = e.amounts.echo;
        amounts[3] = e.amounts.echoOpen;
    }

    Frame step(double l, double r, const zk::SeqPatch& p, double echoBeats, double bpm)
    {
        followLevels(p);
        const float sub = amounts[0], rum = amounts[1], eko = amounts[2], echoOpen = amounts[3];
        if (p.sympati > 0.001f)
        {
            const double in = (l + r) * 0.5 * p.sympati * 0.6;
            double s = 0.0;
            for (auto& z : resonators)
            {
                const double re = z.coefRe * z.re - z.coefIm * z.im + z.gain * in;
                z.im = z.coefIm * z.re + z.coefRe * z.im;
                z.re = re;
                s += z.im;
            }
            l += 0.8 * s;
            r += 0.8 * s;
        }
        const bool attacking = subAttackPos < subAttackLength;
        if (sub > 0.001f && (subEnv > 0.00001 || attacking))
        {
            subFreq += (subTarget - subFreq) * 0.002f;
            subPhase += subFreq / sampleRate;
            if (subPhase >= 1.0) subPhase -= 1.0;
            if (attacking)
            {
                // A quarter sine up to a higher level, a quarter cosine down to a lower one.
                const double x = std::numbers::pi / 2.0 * ++subAttackPos / subAttackLength;
                subEnv = static_cast<float>(subPeak >= subFrom ? subFrom + (subPeak - subFrom) * std::sin(x)
                                                               : subPeak + (subFrom - subPeak) * std::cos(x));
            }
            const double v = sub * std::sin(2.0 * std::numbers::pi * subPhase) * subEnv * 0.5;
            if (!attacking) subEnv *= subDecay;
            l += v;
            r += v;
        }
        for (auto& spark : sparks)
        {
            if (!spark.active) continue;
            if (spark.delay > 0)
            {
                --spark.delay;
                continue;
            }
            rng = xorshift(rng);
            const double noise = zk::test::bipolarOf(rng);
            const double v = (0.7 * std::sin(spark.pos * static_cast<double>(spark.phaseInc)) + 0.3 * noise) *
                             std::exp(-5.0 * spark.pos / spark.length) * spark.gain;
            l += 0.6 * v * (1.0 - spark.pan);
            r += 0.6 * v * (1.0 + spark.pan);
            if (++spark.pos >= spark.length) spark.active = false;
        }

        const double drive = glow * glow * 5.0 + 1.0;
        const double mix = std::clamp((glow - 0.25) * 1.3, 0.0, 1.0);
        for (double* v : {&l, &r})
            *v += (0.5 * std::tanh(0.5 * drive * *v) / std::tanh(0.5 * drive) - *v) * mix;

        const int size = static_cast<int>(echo[0].size());
        const int w = echoWrite;
        echoWrite = (w + 1) % size;
        if (echoOpen > 0.0f)
        {
            const int wanted = static_cast<int>(echoBeats * 60.0 / bpm * sampleRate);
            const int d = wanted < 16 ? 16 : std::min(wanted, size - 2);
            const int rd = (w - d + size) % size;
            const double delayed[2] = {echo[0][rd], echo[1][rd]};
            double band[2];
            for (int side = 0; side < 2; ++side)
            {
                echoLow[side] += (delayed[side] - echoLow[side]) * 0.28;
                echoHigh[side] += (echoLow[side] - echoHigh[side]) * 0.024;
                band[side] = echoLow[side] - echoHigh[side];
            }
            const double feedback = eko * 0.45 + 0.3;
            echo[0][w] = r * eko * 0.6 + std::tanh(1.2 * band[1]) * feedback;
            echo[1][w] = l * eko * 0.6 + std::tanh(1.2 * band[0]) * feedback;
            l += 0.8 * delayed[0] * echoOpen;
            r += 0.8 * delayed[1] * echoOpen;
        }
        else
            echo[0][w] = echo[1][w] = 0.0;

        if (rum >= 0.001f)
        {
            double x[4];
            for (int k = 0; k < 4; ++k) x[k] = room[k][roomIndex[k]];
            const double h[4] = {(x[0] + x[1] + x[2] + x[3]) / 2, (x[0] - x[1] + x[2] - x[3]) / 2,
                                 (x[0] + x[1] - x[2] - x[3]) / 2, (x[0] - x[1] - x[2] + x[3]) / 2};
            const double mono = (l + r) * 0.5;
            for (int k = 0; k < 4; ++k)
            {
                roomLow[k] += (h[k] - roomLow[k]) * 0.45;
                room[k][roomIndex[k]] = roomLow[k] * (rum * 0.2 + 0.72) + mono;
                roomIndex[k] = (roomIndex[k] + 1) % static_cast<int>(room[k].size());
            }
            l += (x[0] + x[2]) * rum * 0.45;
            r += (x[1] + x[3]) * rum * 0.45;
        }

        l = dcBlock[0](l);
        r = dcBlock[1](r);

        const auto limit = [this](double v)
        {
            const double y = v * gain;
            return std::fabs(y) > 0.9 ? std::copysign(0.9 + 0.1 * std::tanh((std::fabs(y) - 0.9) * 4.0), y)
                                      : y;
        };
        return {static_cast<float>(limit(l)), static_cast<float>(limit(r))};
    }

private:
    // Glow, volume and the SUB, RUM, EKO amounts and EKO's return move a step towards the patch's values
    // before each sample, and an amount close enough lands on its value. They are kept in single precision
    // with the step worked out in single precision, as the chain keeps them, so that a stage switches on
    // and off on the same sample in both.
    void followLevels(const zk::SeqPatch& p)
    {
        const float targets[4] = {p.sub, p.rum, p.eko, p.eko >= 0.001f ? 1.0f : 0.0f};
        // The first sample after a prepare starts the amounts on their values.
        if (!amountsSet) std::copy(targets, targets + 4, amounts);
        amountsSet = true;
        glow += (p.glod - glow) * smoothing;
        gain += (p.volymGain - gain) * smoothing;
        for (int k = 0; k < 4; ++k)
        {
            amounts[k] += (targets[k] - amounts[k]) * smoothing;
            if (std::fabs(targets[k] - amounts[k]) < 1.0e-6f) amounts[k] = targets[k];
        }
    }

    struct Resonator
    {
        double coefRe, coefIm, re, im, gain;
    };
    double sampleRate;
    uint32_t rng;
    float smoothing;
    DcBlocker dcBlock[2];
    std::vector<Resonator> resonators;
    // The sub's glide and envelope are single-precision state that steps every sample; kept so here, their
    // rounding would otherwise drift apart over seconds.
    double subPhase;
    float subEnv, subDecay, subFreq, subTarget, subFrom, subPeak;
    int subAttackPos, subAttackLength;
    zk::Spark sparks[zk::Engine::numSparks];
    std::vector<double> echo[2];
    int echoWrite;
    double echoLow[2] = {}, echoHigh[2] = {};
    std::vector<double> room[4];
    int roomIndex[4];
    double roomLow[4] = {};
    float glow, gain;
    bool amountsSet;
    float amounts[4]; // sub, room, echo, echo's return
};

struct ReferenceCase
{
    double sampleRate;
    int samples, blockSize;
};

class ChainAgainstReference : public EffectChain, public ::testing::WithParamInterface<ReferenceCase>
{
protected:
    void makeInput(int samples)
    {
        left.resize(static_cast<size_t>(samples));
        right.resize(left.size());
        for (int i = 0; i < samples; ++i)
        {
            const auto t = static_cast<float>(i);
            const float burst = i % 700 < 40 ? 1.2f : 0.0f;
            left[i] = 0.5f * std::sin(0.031f * t) + burst;
            right[i] = 0.4f * std::sin(0.047f * t + 1.0f) - 0.5f * burst;
        }
    }

    // From a third of the way in SUB and EKO are off, RUM is lower and glow and volume move; from two
    // thirds on SUB and EKO are back and RUM is off. At 1 kHz every amount crosses its threshold and the
    // echo's return closes and opens again; at 48 kHz they are still on their way. The changes fall on
    // block starts, where the chain takes the patch.
    void planChanges(int samples, int blockSize)
    {
        changes[0] = samples / 3 / blockSize * blockSize;
        changes[1] = 2 * samples / 3 / blockSize * blockSize;
    }

    zk::SeqPatch patchAt(int i) const
    {
        zk::SeqPatch p = patch;
        if (i >= changes[0])
        {
            p.sub = 0.0f;
            p.eko = 0.0f;
            p.rum = 0.3f;
            p.glod = 0.4f;
            p.volymGain = 1.0f;
        }
        if (i >= changes[1])
        {
            p.sub = 0.5f;
            p.eko = 0.6f;
            p.rum = 0.0f;
        }
        return p;
    }

    // The chain in runs, fed in blocks of the given size, in place over left and right.
    void renderInBlocks(int blockSize)
    {
        const int n = static_cast<int>(left.size());
        for (int start = 0; start < n; start += blockSize)
            engine->renderEffects(left.data() + start, right.data() + start, std::min(blockSize, n - start),
                                  patchAt(start), bpm);
    }

    std::vector<float> left, right;
    int changes[2] = {};
};

// The engine's runs, with their stretches cut at the echo delay and the shortest room line, stay within a
// hair of the plain chain in double precision over several echo and room returns, while the levels move
// and the stages switch.
TEST_P(ChainAgainstReference, RunsMatchThePlainChainInDouble)
{
    const auto c = GetParam();
    setUpEverything(c.sampleRate);
    planChanges(c.samples, c.blockSize);
    makeInput(c.samples);
    ReferenceChain reference(*engine);
    std::vector<Frame> expected;
    for (int i = 0; i < c.samples; ++i)
        expected.push_back(reference.step(left[i], right[i], patchAt(i), 0.5, bpm));
    renderInBlocks(c.blockSize);

    float peak = 0.0f, worst = 0.0f;
    for (int i = 0; i < c.samples; ++i)
    {
        peak = std::max({peak, std::fabs(expected[i].left), std::fabs(expected[i].right)});
        worst =
            std::max({worst, std::fabs(left[i] - expected[i].left), std::fabs(right[i] - expected[i].right)});
    }
    EXPECT_GT(peak, 0.9f) << "the limiter must bend";
    EXPECT_LE(worst, 1e-5f * peak) << "peak " << peak;
}

// The same session fed in runs and one sample per call must agree bit for bit, here where the echo delay
// and the room lines are shorter than a run.
TEST_P(ChainAgainstReference, RunsMatchOneSampleAtATimeExactly)
{
    const auto c = GetParam();
    const uint32_t seed = engine->rng;
    setUpEverything(c.sampleRate);
    planChanges(c.samples, c.blockSize);
    makeInput(c.samples);
    std::vector<Frame> single;
    for (int i = 0; i < c.samples; ++i)
    {
        Frame f = {left[i], right[i]};
        engine->renderEffects(&f.left, &f.right, 1, patchAt(i), bpm);
        single.push_back(f);
    }

    setUpEverything(c.sampleRate);
    engine->rng = seed;
    renderInBlocks(c.blockSize);
    int differing = 0;
    for (int i = 0; i < c.samples; ++i)
        if (std::bit_cast<uint32_t>(left[i]) != std::bit_cast<uint32_t>(single[i].left) ||
            std::bit_cast<uint32_t>(right[i]) != std::bit_cast<uint32_t>(single[i].right))
            ++differing;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, ChainAgainstReference,
                         ::testing::Values(ReferenceCase{48000.0, 20000, 512}, // runs of 256, delay 3600
                                           ReferenceCase{1000.0, 3000, 300}),  // delay 75, lines of 22 to 39
                         [](const auto& info)
                         { return "sr" + std::to_string(static_cast<int>(info.param.sampleRate)); });

// At a few hertz the echo lines are shorter than the shortest delay and the room lines one sample long;
// the chain must still stay inside them.
TEST_F(EffectChain, TinySampleRatesStayInsideTheLines)
{
    prepare(1.0);
    patch.eko = 0.5f;
    patch.rum = 0.5f;
    const auto out = render(100, [](int i) { return Frame{i % 2 ? 0.5f : -0.5f, 0.25f}; });
    for (const auto& f : out) ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right));
    EXPECT_LT(engine->echoWrite, static_cast<int>(engine->echoL.size()));
}

// A block whose output is not a finite number comes out silent, and everything that held sound goes with
// it: the next block sounds exactly as from a fresh start, its click heard at once and the click's echo and
// room returns as they would be, with nothing of the bad value or of the sound before it carried on.
TEST_F(EffectChain, NonFiniteBlockIsSilencedAndTheNextStartsAfresh)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int blockSize = 512;
    struct Case
    {
        const char* name;
        float bad;
        bool rightSide;
        int at;
    };
    const Case cases[] = {
        {"NaN on the left, mid-block", nan, false, 200},
        {"NaN on the right, last sample", nan, true, blockSize - 1},
        {"infinity on the right, first sample", inf, true, 0},
        {"minus infinity on the left, mid-block", -inf, false, 300},
    };
    const auto tone = [](int i)
    {
        const float v = 0.4f * std::sin(0.03f * static_cast<float>(i));
        return Frame{v, -0.5f * v};
    };
    const int d = 3600; // an eighth at 400 BPM
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sound in every stage: resonators and sub sounding, a tone through the echo, its first return in the
        // echo's filters, the room lines and the DC blocker, and a spark thrown just before.
        setUpEverything(48000.0);
        render(d + 400, tone);
        engine->sparks[0] = {.length = 2000, .phaseInc = 0.3f, .gain = 0.1f, .active = true};

        const auto bad = render(blockSize,
                                [&](int i)
                                {
                                    Frame f = tone(i);
                                    if (i == c.at) (c.rightSide ? f.right : f.left) = c.bad;
                                    return f;
                                });
        const auto sounding = std::count_if(bad.begin(), bad.end(),
                                            [](const Frame& f) { return f.left != 0.0f || f.right != 0.0f; });
        EXPECT_EQ(sounding, 0) << "samples of the bad block that are not silent";

        const auto after = render(48000, impulse(0.5f, -0.3f));
        engine = std::make_unique<zk::Engine>();
        engine->prepare(48000.0);
        holdLevels(patch.glod, patch.volymGain);
        const auto fresh = render(48000, impulse(0.5f, -0.3f));
        int differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (std::bit_cast<uint32_t>(after[i].left) != std::bit_cast<uint32_t>(fresh[i].left) ||
                std::bit_cast<uint32_t>(after[i].right) != std::bit_cast<uint32_t>(fresh[i].right))
                ++differing;
        EXPECT_EQ(differing, 0) << "samples that differ from a fresh start";
        EXPECT_GT(std::abs(after[d].right), 0.1f) << "the click's echo comes back";
    }
}

// A spark keeps its sine and its fade as running products; over a long spark they must stay on the
// sine and the exponential they stand for, 80 dB below the spark itself.
TEST_F(EffectChain, LongSparkFollowsItsFadingSineToTheEnd)
{
    constexpr int length = 4800;
    constexpr float phaseInc = 0.37f;
    constexpr float gain = 0.5f;
    engine->sparks[0] = {.length = length, .phaseInc = phaseInc, .gain = gain, .active = true};
    uint32_t reference = engine->rng;

    // Through the DC blocker; one sample past its length, the blocker's tail is all that is left.
    const auto out = render(length + 1);
    DcBlocker blocker(rate);
    double worst = 0.0;
    for (int i = 0; i <= length; ++i)
    {
        double v = 0.0;
        if (i < length)
        {
            reference = xorshift(reference);
            const double noise = zk::test::bipolarOf(reference);
            v = (0.7 * std::sin(i * static_cast<double>(phaseInc)) + 0.3 * noise) *
                std::exp(-5.0 * i / length) * gain;
        }
        worst = std::max(worst, std::abs(out[static_cast<size_t>(i)].left - blocker(0.6 * v)));
    }
    EXPECT_LT(worst, 1e-4 * 0.6 * gain);
    EXPECT_FALSE(engine->sparks[0].active);
}

} // namespace
