#include "Voice.h"
#include "FlushDenormals.h"
#include "Materials.h"
#include "PartialLoopReference.h"
#include "Pattern.h"
#include "ReferenceNoise.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{

constexpr double twoPi = 2.0 * std::numbers::pi;

using zk::FlushDenormals;

// Chords a strike can be handed: six notes, and none at all.
const std::vector<int> sixNotes = {0, 3, 7, 10, 14, 17};
const std::vector<int> noNotes;

namespace material = zk::material;
namespace hammer = zk::hammer;
using zk::test::unitOf;
using zk::test::xorshift;

// The generator state after n draws from the state a strike with this seed starts from.
uint32_t drawsAfterStrike(uint32_t seed, int n)
{
    return zk::test::afterDraws(zk::lowbias32(seed * 747796405u + 2891336453u) | 1u, n);
}

// The ring time a partial's per-sample radius stands for.
double t60Of(const zk::Voice& v, int i)
{
    return -std::log(1000.0) / (std::log(v.decay[i]) * v.sampleRate);
}

double noteOf(double hz)
{
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

// The strike worked through by hand: STÅL, HÅRD, note 69, level 1.6, seed 1, at 48 kHz.
zk::Strike workedStrike()
{
    zk::Strike s;
    s.material = material::stal;
    s.hammer = hammer::hard;
    s.note = 69.0f;
    s.velocity = 1.0f;
    s.klang = 0.5f;
    s.ljus = 0.5f;
    s.hammare = 0.5f;
    s.rost = 0.0f;
    s.hardning = 0.0f;
    s.pan = 0.0f;
    s.level = 1.6f;
    s.seed = 1;
    return s;
}

zk::Voice struck(const zk::Strike& s, float sampleRate = 48000.0f)
{
    zk::Voice v;
    v.sampleRate = sampleRate;
    v.strike(s, false);
    return v;
}

void render(zk::Voice& v, int samples)
{
    float left = 0.0f;
    float right = 0.0f;
    for (int n = 0; n < samples; ++n) v.process(left, right);
}

// Fades what a voice rings with 80 dB down, so that only what is struck next is heard.
void fadeFarDown(zk::Voice& v)
{
    for (int i = 0; i < zk::Voice::maxPartials; ++i)
    {
        v.re[i] *= 1.0e-4f;
        v.im[i] *= 1.0e-4f;
    }
}

TEST(VoiceStrike, WorkedStrikeAt48k)
{
    EXPECT_EQ(zk::lowbias32(1u * 747796405u + 2891336453u) | 1u, 0xF4B6211Du);
    const zk::Voice v = struck(workedStrike());

    // One draw places the strike point; without rust nothing else draws.
    EXPECT_EQ(v.rng, xorshift(0xF4B6211Du));
    const double x = 0.13 + 0.3 * unitOf(xorshift(0xF4B6211Du));
    EXPECT_NEAR(x, 0.17535, 1e-5);

    ASSERT_EQ(v.count, 12);
    EXPECT_EQ(v.ratio[0], 0.5f);
    EXPECT_EQ(v.ratio[11], 8.215f);
    EXPECT_NEAR(v.gain[0], 0.2515, 3e-4);
    EXPECT_NEAR(v.gain[1], 0.9514, 3e-4);
    EXPECT_NEAR(t60Of(v, 0), 1.692, 1e-3);
    EXPECT_NEAR(t60Of(v, 1), 1.280, 1e-3);
    EXPECT_NEAR(v.panL[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.panR[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.panL[1], 0.6874, 1e-4);
    EXPECT_NEAR(v.panR[1], 0.7263, 1e-4);
    EXPECT_NEAR(v.panL[2], std::sqrt(1.11 / 2.0), 1e-5);
    EXPECT_NEAR(v.panR[2], std::sqrt(0.89 / 2.0), 1e-5);

    double gainSum = 0.0;
    for (int i = 0; i < v.count; ++i) gainSum += v.gain[i];
    EXPECT_NEAR(gainSum, 3.6169, 5e-4);
    EXPECT_NEAR(v.amp, 0.009275, 2e-6);
    EXPECT_NEAR(v.amp, 0.0315 * 1.6 * 0.35 / std::sqrt(gainSum), 1e-7);

    // The resonator turns by the partial's frequency each sample and shrinks by its radius.
    const double w = 440.0 * twoPi / 48000.0;
    EXPECT_NEAR(v.coefRe[1], v.decay[1] * std::cos(w), 1e-6);
    EXPECT_NEAR(v.coefIm[1], v.decay[1] * std::sin(w), 1e-6);

    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.freq, 440.0f);
    EXPECT_EQ(v.freqTarget, 440.0f);
    EXPECT_EQ(v.glideCoef, 0.0f);
    EXPECT_EQ(v.excLen, 33);
    EXPECT_EQ(v.holdLeft, 9600);
    EXPECT_EQ(v.dampCountdown, -1);
}

TEST(VoiceStrike, SilentUntilStruckThenSoundsFromTheSecondSample)
{
    zk::Voice idle;
    float left = 0.25f;
    float right = -0.25f;
    idle.process(left, right);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.25f);

    // The resonators output their imaginary part, which the first push only reaches a sample later.
    zk::Voice v = struck(workedStrike());
    left = right = 0.0f;
    v.process(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    v.process(left, right);
    EXPECT_NE(left, 0.0f);
    EXPECT_NE(right, 0.0f);
    EXPECT_GT(v.energy, 0.0f);
}

TEST(VoiceStrike, PartialsOutsideTheAudibleRangeAreDropped)
{
    const struct
    {
        float note;
        float sampleRate;
        int count;
        float firstRatio;
    } cases[] = {
        {69.0f, 48000.0f, 12, 0.5f}, // 220 Hz to 8.215 × 440 Hz
        {0.0f, 48000.0f, 7, 2.514f}, // everything under ratio 2.446 is below 20 Hz
        {127.0f, 48000.0f, 4, 0.5f}, // 12544 Hz: ratio 2.0 is past 21600 Hz
        {127.0f, 96000.0f, 8, 0.5f}, // ratio 4.166 is past 43200 Hz
        {127.0f, 44100.0f, 4, 0.5f}, // 1.506 × 12544 = 18891 Hz still fits under 19845 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.note << " @ " << c.sampleRate);
        zk::Strike s = workedStrike();
        s.note = c.note;
        const zk::Voice v = struck(s, c.sampleRate);
        ASSERT_EQ(v.count, c.count);
        EXPECT_EQ(v.ratio[0], c.firstRatio);
        const double f0 = 440.0 * std::pow(2.0, (c.note - 69.0) / 12.0);
        for (int i = 0; i < v.count; ++i)
        {
            EXPECT_GE(v.ratio[i] * f0, 20.0 * (1.0 - 1e-6));
            EXPECT_LE(v.ratio[i] * f0, 0.45 * c.sampleRate * (1.0 + 1e-6));
        }
    }
}

TEST(VoiceStrike, RustShortensTheRingAndDetunesEachPartialWithItsOwnDraw)
{
    zk::Strike s = workedStrike();
    const zk::Voice clean = struck(s);
    s.rost = 1.0f;
    const zk::Voice rusty = struck(s);

    ASSERT_EQ(rusty.count, 12);
    // One draw for the strike point, then one per candidate, in order.
    EXPECT_EQ(rusty.rng, drawsAfterStrike(1, 13));
    const auto& modes = zk::materialModes(material::stal);
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        const double detune = 1.0 + zk::test::bipolarOf(drawsAfterStrike(1, k + 2)) * 0.03;
        EXPECT_NEAR(rusty.ratio[k], modes[k].ratio * detune, 1e-5 * modes[k].ratio);
        EXPECT_NEAR(t60Of(rusty, k) / t60Of(clean, k), 0.45, 1e-4);
        EXPECT_EQ(rusty.gain[k], clean.gain[k]);
    }
}

TEST(VoiceStrike, TwentyEighthPartialEndsTheCandidatesWithoutDrawing)
{
    zk::Strike s = workedStrike();
    s.material = material::ackord;
    s.chord = &sixNotes;
    s.note = 40.0f;
    s.rost = 0.5f;
    const zk::Voice v = struck(s);
    EXPECT_EQ(v.count, zk::Voice::maxPartials);
    EXPECT_EQ(v.rng, drawsAfterStrike(1, 1 + zk::Voice::maxPartials));
}

TEST(VoiceStrike, AckordBuildsStiffStringsOnEveryChordNote)
{
    const auto& moll7 = zk::chord(0);
    ASSERT_EQ(moll7.size(), 4u);
    zk::Strike s = workedStrike();
    s.material = material::ackord;
    s.note = 60.0f;
    s.chord = &moll7;
    const zk::Voice v = struck(s);
    ASSERT_EQ(v.count, 20);
    const double offsets[] = {0.0, 0.21, -0.42, 0.42};
    for (int j = 0; j < 4; ++j)
    {
        for (int n = 1; n <= 5; ++n)
        {
            SCOPED_TRACE(testing::Message() << "note " << j << " partial " << n);
            const int i = 5 * j + n - 1;
            const double ratio = (1.0 + 0.0007 * n * n) * n * std::pow(2.0, moll7[j] / 12.0);
            EXPECT_NEAR(v.ratio[i], ratio, 1e-5 * ratio);
            EXPECT_NEAR(v.panR[i], std::sqrt((1.0 + offsets[j]) / 2.0), 1e-5);
        }
    }
}

TEST(VoiceStrike, AckordWithoutAChordSoundsAsKedja)
{
    zk::Strike s = workedStrike();
    s.material = material::ackord;
    s.note = 48.0f;
    s.chord = nullptr;
    const zk::Voice v = struck(s);
    const auto& kedja = zk::materialModes(material::kedja);
    ASSERT_EQ(v.count, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v.ratio[i], kedja[i].ratio);
}

TEST(VoiceStrike, ExcitationLengthPerHammer)
{
    const struct
    {
        int hammer;
        float hammare;
        float sampleRate;
        float hold;
        int length;
    } cases[] = {
        {hammer::hard, 0.5f, 48000.0f, 0.2f, 33},
        {hammer::hard, 1.0f, 48000.0f, 0.2f, 19},
        {hammer::hard, 0.0f, 48000.0f, 0.2f, 48},
        {hammer::hard, 0.5f, 44100.0f, 0.2f, 30},
        {hammer::hard, 1.0f, 8000.0f, 0.2f, 8},
        {hammer::mjuk, 0.5f, 48000.0f, 0.2f, 288},
        {hammer::mjuk, 1.0f, 48000.0f, 0.2f, 192},
        {hammer::mjuk, 1.0f, 2000.0f, 0.2f, 16},
        {hammer::gnista, 0.5f, 48000.0f, 0.2f, 1680},
        {hammer::gnista, 0.0f, 44100.0f, 0.2f, 882},
        {hammer::balg, 0.5f, 48000.0f, 0.2f, 16800},
        {hammer::balg, 0.5f, 96000.0f, 0.25f, 38400},
        {7, 0.5f, 48000.0f, 0.2f, 16800}, // any other hammer blows as BÄLG
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "hammer " << c.hammer << " hammare " << c.hammare << " @ " << c.sampleRate);
        zk::Strike s = workedStrike();
        s.hammer = c.hammer;
        s.hammare = c.hammare;
        s.hold = c.hold;
        zk::Voice v = struck(s, c.sampleRate);
        EXPECT_EQ(v.excLen, c.length);
        render(v, c.length - 1);
        EXPECT_EQ(v.excPos, c.length - 1);
        render(v, 2);
        EXPECT_EQ(v.excPos, c.length);
    }
}

// The hammer's signal as stated, in double: a raised-cosine pulse of area 40 with a fading noise edge
// (HÅRD), a half-sine pulse of area about 40 (MJUK), a low-cut noise burst fading as exp(-5x) after a
// six-sample click (GNISTA), and dull noise that swells in 40 ms, blows for the hold and dies in 50 ms
// steps (BÄLG); every value scaled by the velocity. Draws come from the voice's generator as it stands
// after the strike.
class StatedHammer
{
public:
    StatedHammer(const zk::Voice& v) : s(v.last), length(v.excLen), rate(v.sampleRate), noise(v.rng) {}

    double next(int k)
    {
        const double x = static_cast<double>(k) / length;
        const double pi = std::numbers::pi;
        double e = 0.0;
        switch (s.hammer)
        {
            case hammer::hard:
                e = 40.0 * 2.0 * (0.5 - 0.5 * std::cos(2.0 * pi * x)) / length + (1.0 - x) * 0.25 * bipolar();
                break;
            case hammer::mjuk:
                e = 40.0 * 1.5708 * std::sin(pi * x) / length;
                break;
            case hammer::gnista:
            {
                const double n = bipolar();
                low += (n - low) * 0.15;
                e = 0.9 * std::exp(-5.0 * x) * (n - low) + (k < 6 ? 0.8 : 0.0);
                break;
            }
            default:
            {
                const double t = k / static_cast<double>(rate);
                double swell = std::min(t / 0.04, 1.0);
                if (t > s.hold) swell *= std::exp(-(t - static_cast<double>(s.hold)) / 0.05);
                const double n = bipolar();
                low += (n - low) * 0.2;
                e = 0.06 * swell * low;
                break;
            }
        }
        return e * s.velocity;
    }

private:
    double bipolar()
    {
        noise = xorshift(noise);
        return zk::test::bipolarOf(noise);
    }

    zk::Strike s;
    int length;
    float rate;
    uint32_t noise;
    double low = 0.0;
};

struct HammerCase
{
    int hammer;
    float hammare;
    float velocity;
    float sampleRate;
};

class VoiceHammer : public testing::TestWithParam<HammerCase>
{
};

// The voice's left output through the hammer and past it, against the stated hammer driving the voice's
// own partials in double: any change to a hammer's shape, area, filter or envelope moves the sound.
TEST_P(VoiceHammer, SoundsItsStatedExcitation)
{
    const auto c = GetParam();
    zk::Strike s = workedStrike();
    s.hammer = c.hammer;
    s.hammare = c.hammare;
    s.velocity = c.velocity;
    s.pan = -0.3f;
    s.hold = 0.1f;
    zk::Voice v = struck(s, c.sampleRate);
    ASSERT_GT(v.count, 0);

    StatedHammer hammer(v);
    std::vector<double> re(static_cast<size_t>(v.count)), im(re.size());
    double peak = 0.0;
    double worst = 0.0;
    const int samples = v.excLen + 2000;
    for (int k = 0; k < samples; ++k)
    {
        const double e = k < v.excLen ? hammer.next(k) : 0.0;
        double expected = 0.0;
        for (size_t i = 0; i < re.size(); ++i)
        {
            const double nextRe = e * v.gain[i] + v.coefRe[i] * re[i] - v.coefIm[i] * im[i];
            im[i] = v.coefIm[i] * re[i] + v.coefRe[i] * im[i];
            re[i] = nextRe;
            expected += im[i] * v.panL[i];
        }
        expected *= v.amp;
        float left = 0.0f;
        float right = 0.0f;
        v.process(left, right);
        peak = std::max(peak, std::fabs(expected));
        worst = std::max(worst, std::fabs(left - expected));
    }
    ASSERT_GT(peak, 1e-4);
    EXPECT_LT(worst, 1e-4 * peak);
}

void PrintTo(const HammerCase& c, std::ostream* os)
{
    *os << "hammer " << c.hammer << ", hammare " << c.hammare << ", velocity " << c.velocity << " @ "
        << c.sampleRate;
}

std::string hammerCaseName(const testing::TestParamInfo<HammerCase>& info)
{
    static const char* const names[] = {"Hard", "Mjuk", "Gnista", "Balg"};
    return std::string(names[info.param.hammer]) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Hammers, VoiceHammer,
                         testing::Values(HammerCase{hammer::hard, 0.5f, 1.0f, 48000.0f},
                                         HammerCase{hammer::hard, 0.0f, 0.7f, 44100.0f},
                                         HammerCase{hammer::mjuk, 0.5f, 1.0f, 48000.0f},
                                         HammerCase{hammer::mjuk, 1.0f, 0.6f, 96000.0f},
                                         HammerCase{hammer::gnista, 0.5f, 1.0f, 48000.0f},
                                         HammerCase{hammer::gnista, 0.2f, 0.8f, 44100.0f},
                                         HammerCase{hammer::balg, 0.5f, 1.0f, 48000.0f},
                                         HammerCase{hammer::balg, 0.5f, 0.5f, 96000.0f}),
                         hammerCaseName);

// A voice with no partials at all: what keeps it alive is only its excitation and hold.
class VoiceEnd : public testing::TestWithParam<std::tuple<int, float, int>>
{
};

TEST_P(VoiceEnd, EndsOnThe257thQuietSampleAfterExcitationAndHold)
{
    const auto [hammer, hold, lastSample] = GetParam();
    zk::Strike s = workedStrike();
    s.material = material::ackord;
    s.chord = &noNotes;
    s.hammer = hammer;
    s.hold = hold;
    zk::Voice v = struck(s);
    EXPECT_EQ(v.count, 0);
    EXPECT_NEAR(v.amp, zk::levelTrim(material::ackord, hammer, 69.0f) * 1.6f * 0.35f / 0.6f, 1e-7);

    float left = 0.0f;
    float right = 0.0f;
    for (int n = 1; n < lastSample; ++n) v.process(left, right);
    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.quietCount, 256);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    v.process(left, right);
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.energy, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    HammersAndHolds, VoiceEnd,
    testing::Values(std::make_tuple(hammer::mjuk, 0.25f, 12000 + 256), // hold outlasts the pulse
                    std::make_tuple(hammer::balg, 0.25f, 19200 + 256), // blows 150 ms past it
                    std::make_tuple(hammer::hard, 0.0f, 33 + 256)));   // only the pulse

TEST(VoiceQuietCount, AStrikeInBetweenStartsItAgain)
{
    zk::Strike s = workedStrike();
    s.material = material::ackord;
    s.chord = &noNotes;
    s.hammer = hammer::hard;
    s.hold = 0.0f;
    zk::Voice v = struck(s);
    render(v, 33 + 200);
    EXPECT_EQ(v.quietCount, 201);
    v.strike(s, false);
    EXPECT_EQ(v.quietCount, 0);
    render(v, 33 + 255);
    EXPECT_TRUE(v.active);
    render(v, 1);
    EXPECT_FALSE(v.active);
}

TEST(VoiceHardening, QuenchStartsAfterItsDelay)
{
    const struct
    {
        float hardning;
        float sampleRate;
        int delay; // -1: never
    } cases[] = {
        {1.0f, 48000.0f, 2880}, {0.5f, 48000.0f, 7680}, {1.0f, 96000.0f, 5760},
        {0.001f, 48000.0f, -1}, {0.0f, 48000.0f, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hardning << " @ " << c.sampleRate);
        zk::Strike s = workedStrike();
        s.hardning = c.hardning;
        s.velocity = 0.8f;
        zk::Voice v = struck(s, c.sampleRate);
        if (c.delay < 0)
        {
            EXPECT_EQ(v.dampCountdown, -1);
            render(v, 20000);
            EXPECT_EQ(v.damp, 1.0f);
            EXPECT_EQ(v.hiss, 0.0f);
            continue;
        }
        render(v, c.delay);
        EXPECT_EQ(v.damp, 1.0f);
        EXPECT_EQ(v.hiss, 0.0f);
        render(v, 1);
        const double tau = ((1.0 - c.hardning) * 0.25 + 0.03) * c.sampleRate;
        EXPECT_NEAR(v.damp, std::exp(-1.0 / tau), 1e-7);
        // The hiss fades by its per-sample factor already on the sample that starts it.
        EXPECT_NEAR(v.hiss, c.hardning * 0.5 * 0.8 * 0.99985, 1e-6);
        EXPECT_EQ(v.dampCountdown, -1);
    }
}

TEST(VoiceHardening, ChokeQuenchesOnTheNextSampleAndTheVoiceEnds)
{
    FlushDenormals flush;
    zk::Strike s = workedStrike();
    s.velocity = 0.8f;
    s.klang = 1.0f;
    zk::Voice v = struck(s);
    render(v, 100);
    v.quench();
    render(v, 1);
    EXPECT_NEAR(v.damp, std::exp(-1.0 / ((0.15 * 0.25 + 0.03) * 48000.0)), 1e-7);
    EXPECT_NEAR(v.hiss, 0.425 * 0.8 * 0.99985, 1e-6);

    // The hiss falls from 0.34 below 0.0001 in ln(3400) / 0.00015 samples; the ring is long gone by then.
    const int hissSamples = static_cast<int>(std::log(3400.0) / -std::log(0.99985)) + 1;
    int n = 0;
    while (v.active && n < hissSamples + 1000)
    {
        render(v, 1);
        ++n;
    }
    EXPECT_FALSE(v.active);
    EXPECT_GT(n, hissSamples - 1000);
}

// With no partials a quenched voice sounds only its hiss. Normalised by its stated level (0.25 x the hiss,
// which starts at hardning x 0.5 x velocity and fades by 0.99985 a sample, x 0.7 x (1 - pan) x amp), it
// is y = n - lp with lp += (n - lp) x 0.55 on uniform noise n in [-1, 1): variance
// 0.45^2 (1 + 0.55 / 1.45) / 3 = 0.093103 and correlation -0.55 / 2 between neighbours. One sample in 250
// crackles three times louder, so the power grows by E[c^2] = 1.032 and the correlation shrinks by
// E[c]^2 / E[c^2] = 1.016064 / 1.032. The plain hiss never passes |y| = 0.45 x 2 = 0.9.
TEST(VoiceHardening, QuenchHissIsHighPassedNoiseWithRareCrackles)
{
    double power = 0.0;
    double neighbours = 0.0;
    double loudest = 0.0;
    long long samples = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        zk::Strike s = workedStrike();
        s.material = material::ackord;
        s.chord = &noNotes;
        s.hold = 0.1f; // outlives the 2880 samples before the quench
        s.hardning = 1.0f;
        s.velocity = 0.9f;
        s.pan = seed % 2 == 0 ? 0.4f : -0.2f;
        s.seed = seed;
        zk::Voice v = struck(s);
        render(v, 2880);
        ASSERT_EQ(v.hiss, 0.0f);

        const double level = 0.25 * 0.7 * (1.0 - s.pan) * v.amp;
        double hiss = 1.0 * 0.5 * 0.9;
        double previous = 0.0;
        while (v.active)
        {
            float left = 0.0f;
            float right = 0.0f;
            v.process(left, right);
            if (hiss > 0.0001)
            {
                const double y = left / (level * hiss);
                power += y * y;
                neighbours += y * previous;
                loudest = std::max(loudest, std::fabs(y));
                previous = y;
                ++samples;
            }
            else
            {
                EXPECT_EQ(left, 0.0f);
            }
            hiss *= 0.99985;
        }
    }
    // About 57000 samples a voice: the estimates below lie well inside their bounds.
    ASSERT_GT(samples, 8 * 50000);
    EXPECT_NEAR(power / static_cast<double>(samples), 0.093103 * 1.032, 0.01 * 0.0961);
    EXPECT_NEAR(neighbours / power, -0.275 * 1.016064 / 1.032, 0.005);
    EXPECT_GT(loudest, 0.9) << "no crackle";
    EXPECT_LE(loudest, 3.0 * 0.9 * 1.0001);
}

// Pitches for a glide: one fundamental in Hz and a sample rate.
class VoiceGlide : public testing::TestWithParam<std::tuple<double, float>>
{
protected:
    zk::Voice ringing(double hz, float sampleRate)
    {
        zk::Strike s = workedStrike();
        s.note = static_cast<float>(noteOf(hz));
        s.klang = 1.0f;
        s.hold = 20.0f; // keeps the voice alive however long the glide takes
        s.glide = 0.4f;
        return struck(s, sampleRate);
    }
};

TEST_P(VoiceGlide, GlideEndsOnItsTarget)
{
    FlushDenormals flush;
    const auto [from, sampleRate] = GetParam();
    zk::Voice v = ringing(from, sampleRate);
    render(v, 100);
    float left = 0.0f, right = 0.0f;
    v.lastSample(left, right);
    const int count = v.count;
    zk::Strike up = v.last;
    up.note = static_cast<float>(noteOf(2.0 * from));
    up.hammer = hammer::mjuk;
    v.strike(up, true);

    EXPECT_NEAR(v.glideCoef, 1.0 - std::exp(-1.0 / (0.4 * sampleRate)), 1e-6);
    // The body rings on as it sounded, whatever scale it is kept at.
    float leftAfter = 0.0f, rightAfter = 0.0f;
    v.lastSample(leftAfter, rightAfter);
    EXPECT_NEAR(leftAfter, left, 1e-6f * std::fabs(left));
    EXPECT_NEAR(rightAfter, right, 1e-6f * std::fabs(right));
    EXPECT_EQ(v.count, count);
    EXPECT_EQ(v.excPos, 0);
    EXPECT_EQ(v.excLen, sampleRate == 48000.0f ? 288 : 576); // the new strike's MJUK pulse

    // From an octave away to 0.01 Hz takes ln(f / 0.01) time constants of 0.4 s; allow six seconds.
    const int limit = static_cast<int>(6.0f * sampleRate);
    int n = 0;
    while (v.glideCoef > 0.0f && n < limit)
    {
        render(v, 32);
        n += 32;
        ASSERT_GE(v.glideTick, 0);
        ASSERT_LT(v.glideTick, 32);
    }
    EXPECT_EQ(v.glideCoef, 0.0f);
    EXPECT_GT(n, static_cast<int>(3.0f * sampleRate));
    EXPECT_EQ(v.freq, v.freqTarget);
    EXPECT_TRUE(v.active);
    // Each partial on the new pitch, but one the octave took out of the band, which has faded to nothing.
    const double fmax = 0.45 * sampleRate;
    int outOfBand = 0;
    for (int i = 0; i < v.count; ++i)
    {
        SCOPED_TRACE(i);
        const double f = v.ratio[i] * static_cast<double>(v.freqTarget);
        if (f > fmax)
        {
            ++outOfBand;
            EXPECT_EQ(v.re[i], 0.0f);
            EXPECT_EQ(v.im[i], 0.0f);
            continue;
        }
        const double w = f * twoPi / sampleRate;
        EXPECT_NEAR(v.coefRe[i], v.decay[i] * std::cos(w), 2e-5);
        EXPECT_NEAR(v.coefIm[i], v.decay[i] * std::sin(w), 2e-5);
    }
    EXPECT_EQ(outOfBand > 0, from == 2000.0 && sampleRate == 48000.0f);
}

INSTANTIATE_TEST_SUITE_P(OctaveUp, VoiceGlide,
                         testing::Combine(testing::Values(440.0, 2000.0),
                                          testing::Values(48000.0f, 96000.0f)));

TEST(VoiceGlideSteps, MovesEvery32SamplesByItsScaledCoefficient)
{
    zk::Strike s = workedStrike();
    s.glide = 0.4f;
    s.hold = 1.0f;
    zk::Voice v = struck(s);
    zk::Strike up = s;
    up.note = 81.0f;
    v.strike(up, true);
    render(v, 31);
    EXPECT_EQ(v.freq, 440.0f);
    render(v, 1);
    const double step = std::min(32.0 * (1.0 - std::exp(-1.0 / (0.4 * 48000.0))), 1.0);
    EXPECT_NEAR(step, 0.00167, 1e-5);
    EXPECT_NEAR(v.freq, 440.0 + 440.0 * step, 1e-3);
}

TEST(VoiceGlideSteps, WithoutGlideOrOnASilentVoiceTheStrikeIsFresh)
{
    const struct
    {
        float glide;
        bool legato;
        bool active;
    } cases[] = {{0.001f, true, true}, {0.4f, true, false}, {0.4f, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.glide << " " << c.legato << " " << c.active);
        zk::Strike s = workedStrike();
        s.glide = c.glide;
        zk::Voice v = struck(s);
        v.active = c.active;
        zk::Strike up = s;
        up.note = 81.0f;
        v.strike(up, c.legato);
        EXPECT_EQ(v.glideCoef, 0.0f);
        EXPECT_EQ(v.freq, 880.0f);
        EXPECT_EQ(v.freqTarget, 880.0f);
        EXPECT_TRUE(v.active);
    }
}

// A glide's level against a fresh strike: a voice struck on one note and, half a second later, struck legato
// towards another, beside a voice struck afresh on that other note with the same settings. Both are heard
// over the same short window after their strike, once the glide has settled; the power is summed over sixteen
// seeds, since the noisy hammers and the strike point vary from strike to strike.
double glideOverFreshDb(int material, int hammer, float from, float to)
{
    constexpr float sampleRate = 48000.0f;
    const auto power = [](zk::Voice& v)
    {
        render(v, static_cast<int>(0.3f * sampleRate));
        double sum = 0.0;
        const int window = static_cast<int>(0.05f * sampleRate);
        for (int n = 0; n < window; ++n)
        {
            float left = 0.0f;
            float right = 0.0f;
            v.process(left, right);
            sum += left * left + right * right;
        }
        return sum;
    };
    double glided = 0.0;
    double fresh = 0.0;
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        zk::Strike s = workedStrike();
        s.material = material;
        s.hammer = hammer;
        s.chord = &sixNotes;
        s.hold = 0.2f;
        s.glide = 0.05f;
        s.note = from;
        s.seed = seed;
        zk::Voice v = struck(s, sampleRate);
        render(v, static_cast<int>(0.5f * sampleRate));
        s.note = to;
        s.seed = seed + 100;
        v.strike(s, true);
        glided += power(v);
        zk::Voice reference = struck(s, sampleRate);
        fresh += power(reference);
    }
    return 10.0 * std::log10(glided / fresh);
}

TEST(VoiceGlideLevel, SettlesWhereAFreshStrikeOnTheNoteReachedWouldSound)
{
    FlushDenormals flush;
    // An octave and five octaves, up and down, inside the register the level trims cover.
    const float glides[][2] = {{57.0f, 69.0f}, {69.0f, 57.0f}, {33.0f, 93.0f}, {93.0f, 33.0f}};
    for (int m = 0; m < zk::numMaterials; ++m)
        for (int h = 0; h < zk::numHammers; ++h)
            for (const auto& glide : glides)
            {
                SCOPED_TRACE(testing::Message() << "material " << m << " hammer " << h << " from " << glide[0]
                                                << " to " << glide[1]);
                // Five octaves away the partials were struck where the hammer's response differs most; far
                // from its pulse's main lobe MJUK's turns on nulls that lie closer together than the pitch
                // moves under the hammer.
                const bool octave = std::fabs(glide[1] - glide[0]) <= 12.0f;
                const double allowed = octave ? 3.0 : h == hammer::mjuk ? 8.0 : 4.0;
                EXPECT_LT(std::fabs(glideOverFreshDb(m, h, glide[0], glide[1])), allowed);
            }
}

TEST(VoiceGlideLevel, AVoiceStruckSilentSoundsWhenItsLevelComesUp)
{
    zk::Strike s = workedStrike();
    s.glide = 0.05f;
    s.hold = 1.0f;
    s.level = 0.0f;
    zk::Voice v = struck(s);
    render(v, 1000);
    s.level = 1.6f;
    s.note = 72.0f;
    v.strike(s, true);
    // It still sounds on the note it was struck on: as loud as a fresh strike there.
    zk::Strike there = s;
    there.note = 69.0f;
    EXPECT_FLOAT_EQ(v.amp, struck(there).amp);
    float left = 0.0f;
    float right = 0.0f;
    for (int n = 0; n < 2000; ++n) v.process(left, right);
    EXPECT_NE(left, 0.0f);
}

// A slide as short as the dice roll them, every material and hammer, at the edges of the sample rates: a
// voice rings on one note, faded far down so that only the new strike is heard, and is struck legato an
// octave up or two octaves down, beside a fresh strike of the same record on the note it goes to. From 50 to
// 200 ms after the strike the two sound within 6 dB of each other; for slides up to 5 ms also in its first 20
// ms.
TEST(VoiceGlideLevel, AShortSlideSoundsAsLoudAsAFreshStrikeOnTheNoteReached)
{
    FlushDenormals flush;
    const auto power = [](zk::Voice& v, float sampleRate, double from, double to)
    {
        double sum = 0.0;
        const int end = static_cast<int>(to * sampleRate);
        for (int n = static_cast<int>(from * sampleRate); n < end; ++n)
        {
            float left = 0.0f;
            float right = 0.0f;
            v.process(left, right);
            sum += static_cast<double>(left) * left + static_cast<double>(right) * right;
        }
        return sum;
    };
    const float leaps[][2] = {{48.0f, 60.0f}, {72.0f, 48.0f}};
    int cases = 0;
    for (const float glide : {0.0011f, 0.005f, 0.016f, 0.036f})
        for (int m = 0; m < zk::numMaterials; ++m)
            for (int h = 0; h < zk::numHammers; ++h)
                for (const float sampleRate : {44100.0f, 192000.0f})
                    for (const auto& leap : leaps)
                        for (const float hammare : {0.0f, 1.0f})
                        {
                            SCOPED_TRACE(testing::Message()
                                         << "glide " << glide << " material " << m << " hammer " << h
                                         << " at " << sampleRate << " from " << leap[0] << " to " << leap[1]
                                         << " hammare " << hammare);
                            zk::Strike s = workedStrike();
                            s.material = m;
                            s.hammer = h;
                            s.hammare = hammare;
                            s.velocity = 0.8f;
                            s.chord = &sixNotes;
                            s.glide = glide;
                            s.note = leap[0];
                            zk::Voice v = struck(s, sampleRate);
                            render(v, static_cast<int>(0.05f * sampleRate));
                            fadeFarDown(v);
                            s.note = leap[1];
                            s.seed = 77;
                            v.strike(s, true);
                            zk::Voice fresh = struck(s, sampleRate);
                            zk::Voice glided = v;
                            zk::Voice reference = fresh;
                            const double late =
                                power(v, sampleRate, 0.0, 0.2) - power(glided, sampleRate, 0.0, 0.05);
                            const double lateFresh =
                                power(fresh, sampleRate, 0.0, 0.2) - power(reference, sampleRate, 0.0, 0.05);
                            ASSERT_GT(lateFresh, 0.0);
                            EXPECT_LT(std::fabs(10.0 * std::log10(late / lateFresh)), 6.0);
                            if (glide <= 0.005f)
                            {
                                zk::Voice early = glided;
                                zk::Voice earlyFresh = reference;
                                EXPECT_LT(
                                    std::fabs(10.0 * std::log10(power(early, sampleRate, 0.0, 0.02) /
                                                                power(earlyFresh, sampleRate, 0.0, 0.02))),
                                    6.0);
                            }
                            ++cases;
                        }
    EXPECT_EQ(cases, 768);
}

// Wherever a slide takes the level, it moves there smoothly: no sample steps further from the one before than
// the sound itself does at its steepest, but for the little the level's own slope adds to it.
TEST(VoiceGlideLevel, ALevelThatMovesStepsNoFurtherThanTheSoundItself)
{
    FlushDenormals flush;
    for (int m = 0; m < zk::numMaterials; ++m)
        for (int h = 0; h < zk::numHammers; ++h)
            for (const float glide : {0.01f, 0.036f, 0.2f})
                for (const float to : {28.0f, 52.0f, 64.0f})
                {
                    SCOPED_TRACE(testing::Message() << "material " << m << " hammer " << h << " glide "
                                                    << glide << " to " << to);
                    zk::Strike s = workedStrike();
                    s.material = m;
                    s.hammer = h;
                    s.velocity = 0.8f;
                    s.ljus = 0.3f;
                    s.klang = 0.8f;
                    s.chord = &sixNotes;
                    s.hold = 0.3f;
                    s.glide = glide;
                    s.note = 40.0f;
                    s.seed = 7;
                    zk::Voice v = struck(s);
                    render(v, 4800);
                    s.note = to;
                    s.seed = 8;
                    v.strike(s, true);
                    // The sound itself is what the partials play, before the level scales it.
                    double step = 0.0;
                    double own = 0.0;
                    float before = 0.0f;
                    float soundBefore = 0.0f;
                    for (int n = 0; n < 14400; ++n)
                    {
                        float left = 0.0f;
                        float right = 0.0f;
                        v.process(left, right);
                        const float sound = v.amp > 0.0f ? left / v.amp : 0.0f;
                        if (n > 0)
                        {
                            step = std::max(step, std::fabs(static_cast<double>(left) - before));
                            own =
                                std::max(own, std::fabs(static_cast<double>(v.amp) * (sound - soundBefore)));
                        }
                        before = left;
                        soundBefore = sound;
                    }
                    EXPECT_LE(step, 1.25 * own);
                }
}

// A strike too quiet to hear, legato on a silent voice, on a ringing one, or at a level that denormals flush
// away, adds nothing and leaves every sample a finite number.
TEST(VoiceGlideLevel, AStrikeTooQuietToHearGlidesWithoutHarm)
{
    FlushDenormals flush;
    const struct
    {
        const char* name;
        float first;
        float then;
    } cases[] = {
        {"silent on silent", 0.0f, 0.0f},
        {"flushed on flushed", 1.0e-38f, 1.0e-38f},
        {"silent on ringing", 1.6f, 0.0f},
        {"flushed on ringing", 1.6f, 1.0e-38f},
    };
    for (const auto& c : cases)
        for (int h = 0; h < zk::numHammers; ++h)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", hammer " << h);
            zk::Strike s = workedStrike();
            s.hammer = h;
            s.glide = 0.03f;
            s.hold = 1.0f;
            s.level = c.first;
            zk::Voice v = struck(s);
            render(v, 1920);
            double ringing = 0.0;
            float left = 0.0f;
            float right = 0.0f;
            for (int n = 0; n < 480; ++n)
            {
                left = right = 0.0f;
                v.process(left, right);
                ringing = std::max(ringing, static_cast<double>(std::fabs(left) + std::fabs(right)));
            }
            s.level = c.then;
            s.note = 57.0f;
            v.strike(s, true);
            double loudest = 0.0;
            for (int n = 0; n < 24000; ++n)
            {
                left = right = 0.0f;
                v.process(left, right);
                ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << "sample " << n;
                loudest = std::max(loudest, static_cast<double>(std::fabs(left) + std::fabs(right)));
            }
            EXPECT_TRUE(std::isfinite(v.amp));
            EXPECT_LE(loudest, 1.1 * ringing);
        }
}

// A voice's sound, both sides added, one sample per entry.
std::vector<float> played(zk::Voice& v, int samples)
{
    std::vector<float> out(static_cast<size_t>(samples));
    for (auto& x : out)
    {
        float left = 0.0f;
        float right = 0.0f;
        v.process(left, right);
        x = left + right;
    }
    return out;
}

// The power of the loudest window of a sound, 5 ms unless given, in dB.
double loudestDb(const std::vector<float>& x, float sampleRate, float seconds = 0.005f)
{
    const auto window = static_cast<size_t>(seconds * sampleRate);
    double loudest = 0.0;
    for (size_t at = 0; at + window <= x.size(); at += window)
    {
        double sum = 0.0;
        for (size_t n = at; n < at + window; ++n) sum += static_cast<double>(x[n]) * x[n];
        loudest = std::max(loudest, sum / static_cast<double>(window));
    }
    return 10.0 * std::log10(loudest + 1.0e-30);
}

// A slide that takes partials out of the band, slowly or at a leap, at the lowest and highest rates. Until a
// partial on its way out reaches the band's top third, the level takes it no lower than the lowest partial,
// which never leaves, and no lower than it rang: its radius over its decay, multiplied up from the strike, is
// its lift. From there it fades sample by sample, halved every 32 samples, never louder from one sample to
// the next, and once out of the band it stays where it left.
TEST(VoiceGlideLevel, APartialOnItsWayOutFadesInTheBandsTopThirdAndNotBefore)
{
    FlushDenormals flush;
    const auto radiusOver = [](const zk::Voice& v, int i)
    { return std::hypot(static_cast<double>(v.coefRe[i]), v.coefIm[i]) / v.decay[i]; };
    for (const float sampleRate : {22050.0f, 48000.0f, 192000.0f})
        for (int m = 0; m < zk::numMaterials; ++m)
            for (int h = 0; h < zk::numHammers; ++h)
                for (const float to : {100.0f, 160.0f})
                    for (const float glide : {0.005f, 0.2f})
                    {
                        SCOPED_TRACE(testing::Message()
                                     << "at " << sampleRate << " material " << m << " hammer " << h << " to "
                                     << to << " glide " << glide);
                        zk::Strike s = workedStrike();
                        s.material = m;
                        s.hammer = h;
                        s.hammare = 0.9f;
                        s.chord = &sixNotes;
                        s.glide = glide;
                        s.note = 59.0f;
                        zk::Voice v = struck(s, sampleRate);
                        render(v, static_cast<int>(0.1f * sampleRate));
                        s.note = to;
                        s.seed = 5;
                        // A slide much shorter than the hammer's attack is a fresh strike.
                        if (!v.glides(s, true)) continue;
                        const float top = 0.45f * sampleRate;
                        const float fadesFrom = 0.3f * sampleRate;
                        std::vector<int> leaving;
                        for (int i = 1; i < v.count; ++i)
                            if (v.ratio[i] * zk::midiToHz(to) > top) leaving.push_back(i);
                        if (leaving.empty()) continue;
                        v.strike(s, true);
                        std::vector<float> before(leaving.size(), -1.0f);
                        std::vector<double> lift(leaving.size(), 1.0);
                        double lowestLift = 1.0;
                        std::vector<float> leftAt(leaving.size(), 0.0f);
                        int faded = 0;
                        for (int n = 0; n < static_cast<int>(0.3f * sampleRate); ++n)
                        {
                            render(v, 1);
                            lowestLift *= radiusOver(v, 0);
                            for (size_t k = 0; k < leaving.size(); ++k)
                            {
                                const int i = leaving[k];
                                const float angle = std::atan2(v.coefIm[i], v.coefRe[i]);
                                const float heard = v.amp * std::hypot(v.re[i], v.im[i]);
                                if (v.ratio[i] * v.freq <= fadesFrom)
                                {
                                    lift[k] *= radiusOver(v, i);
                                    // Between its steps the level moves every partial its own way to the
                                    // next.
                                    if (v.glideTick == 0)
                                    {
                                        ASSERT_GE(lift[k], std::min(1.0, lowestLift) * 0.97)
                                            << "partial " << i << " sample " << n;
                                    }
                                    continue;
                                }
                                if (before[k] < 0.0f)
                                {
                                    before[k] = heard;
                                    leftAt[k] = angle;
                                    continue;
                                }
                                if (v.ratio[i] * v.freq <= top)
                                    leftAt[k] = angle;
                                else
                                    ASSERT_NEAR(angle, leftAt[k], 1.0e-5f)
                                        << "partial " << i << " sample " << n;
                                // Near the smallest normal float the flushed parts round as they please.
                                if (before[k] > 1.0e-30f)
                                {
                                    ASSERT_LE(heard, before[k]) << "partial " << i << " sample " << n;
                                }
                                ASSERT_NEAR(radiusOver(v, i), std::exp2(-1.0 / 32.0), 1.0e-5)
                                    << "partial " << i << " sample " << n;
                                before[k] = heard;
                                ++faded;
                            }
                        }
                        EXPECT_GT(faded, 0);
                    }
}

// A slide of four octaves, down from high up or up from low down, a slow one on a voice that rang a while and
// a fast one on a fresh ring: over no 5 ms is it louder than a fresh strike on either of its notes by more
// than the little that what rang before adds. A body struck at the band's top has only its few lowest
// partials, and a fresh strike's level with as few is higher than with all a strike on the low note has: the
// fall from there may come out a little louder still.
TEST(VoiceGlideLevel, ALeapOfOctavesIsNoLouderThanAFreshStrikeOnEitherNote)
{
    FlushDenormals flush;
    const struct
    {
        float from;
        float to;
        float glide;
        float rang;
        float hammare;
        double allowedDb;
    } leaps[] = {
        {113.0f, 65.0f, 0.2f, 0.15f, 0.5f, 5.5},
        {113.0f, 65.0f, 0.2f, 1.0f, 0.5f, 5.5},
        {45.0f, 93.0f, 0.036f, 0.1f, 0.9f, 4.0},
        {45.0f, 93.0f, 0.036f, 0.1f, 0.0f, 4.0},
    };
    for (const auto& leap : leaps)
        for (const float sampleRate : {44100.0f, 96000.0f})
            for (int m = 0; m < zk::numMaterials; ++m)
                for (int h = 0; h < zk::numHammers; ++h)
                {
                    SCOPED_TRACE(testing::Message() << "from " << leap.from << " to " << leap.to << " glide "
                                                    << leap.glide << " at " << sampleRate << " material " << m
                                                    << " hammer " << h << " hammare " << leap.hammare);
                    zk::Strike s = workedStrike();
                    s.material = m;
                    s.hammer = h;
                    s.velocity = 0.8f;
                    s.klang = 0.6f;
                    s.hammare = leap.hammare;
                    s.chord = &sixNotes;
                    s.glide = leap.glide;
                    s.note = leap.from;
                    zk::Voice v = struck(s, sampleRate);
                    zk::Voice freshFrom = v;
                    render(v, static_cast<int>(leap.rang * sampleRate));
                    s.note = leap.to;
                    s.seed = 5;
                    v.strike(s, true);
                    zk::Voice freshTo = struck(s, sampleRate);
                    const int samples = static_cast<int>(0.2f * sampleRate);
                    const double fresh = std::max(loudestDb(played(freshFrom, samples), sampleRate),
                                                  loudestDb(played(freshTo, samples), sampleRate));
                    EXPECT_LT(loudestDb(played(v, samples), sampleRate), fresh + leap.allowedDb);
                }
}

// A pulse that meets the ringing body out of step takes energy out of it instead of putting some in. The
// strike is still heard: over a sixteenth at 128 BPM the slide sounds no more than a little quieter than the
// ring it continues beside a fresh strike on the note reached, whatever the phase it struck at.
TEST(VoiceGlideLevel, APulseThatMeetsTheRingOutOfStepIsStillHeard)
{
    FlushDenormals flush;
    constexpr float sampleRate = 48000.0f;
    constexpr int sixteenth = 5625;
    const auto power = [](const std::vector<float>& x)
    {
        double sum = 0.0;
        for (const float v : x) sum += static_cast<double>(v) * v;
        return sum;
    };
    for (int m = 0; m < zk::numMaterials; ++m)
        for (const int h : {hammer::hard, hammer::mjuk})
            for (const float up : {5.0f, 8.0f})
                for (const float glide : {0.004f, 0.036f})
                    for (int offset = 0; offset < 64; offset += 7)
                    {
                        SCOPED_TRACE(testing::Message() << "material " << m << " hammer " << h << " up " << up
                                                        << " glide " << glide << " offset " << offset);
                        zk::Strike s = workedStrike();
                        s.material = m;
                        s.hammer = h;
                        s.velocity = 0.8f;
                        s.klang = 0.6f;
                        s.chord = &sixNotes;
                        s.glide = glide;
                        s.note = 43.0f;
                        s.seed = 3;
                        zk::Voice v = struck(s, sampleRate);
                        render(v, sixteenth + offset);
                        zk::Voice ring = v;
                        s.note += up;
                        s.seed = 9;
                        v.strike(s, true);
                        zk::Voice fresh = struck(s, sampleRate);
                        const auto slide = played(v, sixteenth);
                        auto beside = played(ring, sixteenth);
                        const auto struckAfresh = played(fresh, sixteenth);
                        for (size_t n = 0; n < beside.size(); ++n) beside[n] += struckAfresh[n];
                        EXPECT_GT(10.0 * std::log10(power(slide) / power(beside)), -4.0);
                    }
}

// A soft hammer's slide down an octave from high up, fully hardened: the level lifts the little the pulse
// left in the body to where a fresh strike on the note reached would sound, but not the quench's hiss, which
// crackles no harder than on a fresh strike on either note (its steps are the largest of the sound).
TEST(VoiceGlideLevel, TheQuenchHissOfASlideIsNoHarsherThanOnAFreshStrike)
{
    FlushDenormals flush;
    constexpr float sampleRate = 48000.0f;
    const auto largestStep = [](zk::Voice& v)
    {
        double largest = 0.0;
        float before = 0.0f;
        for (int n = 0; n < 24000; ++n)
        {
            float left = 0.0f;
            float right = 0.0f;
            v.process(left, right);
            if (n > 0) largest = std::max(largest, static_cast<double>(std::fabs(left - before)));
            before = left;
        }
        return largest;
    };
    for (int m = 0; m < zk::numMaterials; ++m)
        for (const float hammare : {0.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "material " << m << " hammare " << hammare);
            zk::Strike s = workedStrike();
            s.material = m;
            s.hammer = hammer::mjuk;
            s.hammare = hammare;
            s.velocity = 0.8f;
            s.chord = &sixNotes;
            s.glide = 0.036f;
            s.hardning = 1.0f;
            s.note = 82.0f;
            zk::Voice v = struck(s, sampleRate);
            zk::Voice freshFrom = v;
            render(v, 4800);
            s.note = 70.0f;
            s.seed = 7;
            v.strike(s, true);
            zk::Voice freshTo = struck(s, sampleRate);
            EXPECT_LT(largestStep(v), 2.0 * std::max(largestStep(freshFrom), largestStep(freshTo)));
        }
}

// A slide over long before its hammer is: the bellows blows on for a second after a slide of a few
// milliseconds, and the level goes on following it until it is done. Over no 50 ms is the slide much louder
// than a fresh strike on the note it goes to.
TEST(VoiceGlideLevel, ASlideOverBeforeItsHammerStaysWhereAFreshStrikeWould)
{
    FlushDenormals flush;
    const auto loudest = [](zk::Voice& v, float sampleRate)
    { return loudestDb(played(v, 30 * static_cast<int>(0.05f * sampleRate)), sampleRate, 0.05f); };
    for (const float sampleRate : {22050.0f, 48000.0f})
        for (int m = 0; m < zk::numMaterials; ++m)
            for (const int h : {hammer::gnista, hammer::balg})
            {
                SCOPED_TRACE(testing::Message()
                             << "at " << sampleRate << " material " << m << " hammer " << h);
                zk::Strike s = workedStrike();
                s.material = m;
                s.hammer = h;
                s.hammare = 1.0f;
                s.chord = &sixNotes;
                s.hold = 1.0f;
                s.glide = 0.02f;
                s.note = 55.0f;
                zk::Voice v = struck(s, sampleRate);
                render(v, static_cast<int>(0.05f * sampleRate));
                fadeFarDown(v);
                s.note = 57.0f;
                s.seed = 4;
                if (!v.glides(s, true)) continue;
                v.strike(s, true);
                zk::Voice fresh = struck(s, sampleRate);
                EXPECT_LT(loudest(v, sampleRate), loudest(fresh, sampleRate) + 6.0);
            }
}

// A body struck above the band has no partial; one struck at its top has none that sounds far below it
// either. A legato strike towards a note where it has nothing to carry is a fresh strike there, not a slide
// in silence.
TEST(VoiceGlideSteps, ABodyWithNothingToCarryToTheNewNoteStrikesAfresh)
{
    FlushDenormals flush;
    const struct
    {
        float from;
        float to;
    } cases[] = {{200.0f, 60.0f}, {150.0f, 40.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        zk::Strike s = workedStrike();
        s.material = material::kedja;
        s.glide = 0.4f;
        s.hold = 1.0f;
        s.note = c.from;
        zk::Voice v = struck(s);
        render(v, 1000);
        ASSERT_TRUE(v.active);
        s.note = c.to;
        s.seed = 9;
        EXPECT_FALSE(v.glides(s, true));
        v.strike(s, true);
        EXPECT_EQ(v.glideCoef, 0.0f);
        zk::Voice fresh = struck(s);
        EXPECT_EQ(played(v, 4800), played(fresh, 4800));
    }
}

// A fresh strike builds every partial anew: it sounds the same, bit for bit, on a new voice as on one that
// rang another material, slid halfway to another note or was quenched. The notes put a partial that rust
// detunes within a rounding of the band's edge at 44.1 kHz, where building it and sliding it could disagree.
TEST(VoiceStrike, AFreshStrikeSoundsTheSameWhateverTheVoicePlayedBefore)
{
    FlushDenormals flush;
    constexpr float sampleRate = 44100.0f;
    const auto both = [](zk::Voice& v, int samples)
    {
        std::vector<float> out;
        for (int n = 0; n < samples; ++n)
        {
            float left = 0.0f;
            float right = 0.0f;
            v.process(left, right);
            out.push_back(left);
            out.push_back(right);
        }
        return out;
    };
    const struct
    {
        uint32_t seed;
        float note;
    } edges[] = {{5, 109.899483f}, {7, 119.345634f}, {8, 115.631172f}, {1, 69.0f}};
    const struct
    {
        const char* name;
        float slideTo; // a legato strike towards this note before, or 0 for none
        bool quenched;
    } befores[] = {{"rang", 0.0f, false},
                   {"slid", 100.0f, false},
                   {"slid down", 20.0f, false},
                   {"quenched", 0.0f, true}};
    for (const auto& edge : edges)
        for (const auto& before : befores)
        {
            SCOPED_TRACE(testing::Message()
                         << "seed " << edge.seed << " note " << edge.note << ", " << before.name);
            zk::Strike s = workedStrike();
            s.rost = 1.0f;
            s.seed = edge.seed;
            s.note = edge.note;
            zk::Voice reference = struck(s, sampleRate);

            zk::Strike earlier = workedStrike();
            earlier.material = material::plat;
            earlier.hammer = hammer::mjuk;
            earlier.note = 40.0f;
            earlier.glide = 0.2f;
            zk::Voice v = struck(earlier, sampleRate);
            render(v, 2000);
            if (before.slideTo > 0.0f)
            {
                earlier.note = before.slideTo;
                v.strike(earlier, true);
                render(v, 1000);
            }
            if (before.quenched)
            {
                v.quench();
                render(v, 500);
            }
            v.strike(s, false);
            EXPECT_EQ(both(v, 4410), both(reference, 4410));
        }
}

// One definition of each hammer against another: what the excitation leaves in a partial of gain 1, struck by
// it alone, is what the level of a slide reckons with. The pulses exactly, the noise on average over many
// strikes.
TEST(VoiceHammer, EnergyItLeavesInAPartialIsWhatTheLevelReckonsWith)
{
    FlushDenormals flush;
    const struct
    {
        int hammer;
        float hammare;
        float hold;
        double hz;
        double ringSeconds;
    } cases[] = {
        {hammer::hard, 0.5f, 0.2f, 220.0, 1.0},   {hammer::hard, 0.0f, 0.2f, 3500.0, 0.3},
        {hammer::hard, 1.0f, 0.2f, 9000.0, 0.05}, {hammer::mjuk, 0.5f, 0.2f, 110.0, 2.0},
        {hammer::mjuk, 0.0f, 0.2f, 260.0, 0.5},   {hammer::mjuk, 1.0f, 0.2f, 1800.0, 0.1},
        {hammer::gnista, 0.5f, 0.2f, 500.0, 1.0}, {hammer::gnista, 0.0f, 0.2f, 6000.0, 0.05},
        {hammer::balg, 0.5f, 0.05f, 150.0, 0.3},  {hammer::balg, 0.5f, 0.3f, 700.0, 2.0},
    };
    constexpr float sampleRate = 48000.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hammer " << c.hammer << " at " << c.hz << " Hz");
        const double w = twoPi * c.hz / sampleRate;
        const double radius = std::exp(-6.9078 / (c.ringSeconds * sampleRate));
        // HÅRD has a noisy edge too.
        const bool noisy = c.hammer != hammer::mjuk;
        const int strikes = noisy ? 1000 : 1;
        double left = 0.0;
        int length = 0;
        for (int k = 0; k < strikes; ++k)
        {
            zk::Strike s = workedStrike();
            s.hammer = c.hammer;
            s.hammare = c.hammare;
            s.hold = c.hold;
            s.seed = static_cast<uint32_t>(k + 1);
            zk::Voice v = struck(s, sampleRate);
            // One partial of gain 1 at the frequency and radius asked for, at rest.
            v.count = 1;
            for (int i = 0; i < zk::Voice::maxPartials; ++i)
                v.ratio[i] = v.decay[i] = v.coefRe[i] = v.coefIm[i] = v.gain[i] = v.re[i] = v.im[i] =
                    v.panL[i] = v.panR[i] = 0.0f;
            v.decay[0] = static_cast<float>(radius);
            v.coefRe[0] = static_cast<float>(radius * std::cos(w));
            v.coefIm[0] = static_cast<float>(radius * std::sin(w));
            v.gain[0] = 1.0f;
            length = v.excLen;
            render(v, v.excLen);
            left += static_cast<double>(v.re[0]) * v.re[0] + static_cast<double>(v.im[0]) * v.im[0];
        }
        left /= strikes;
        const double reckoned = zk::Voice::hammerEnergy(c.hammer, length, c.hold, sampleRate, w, radius);
        EXPECT_NEAR(10.0 * std::log10(left / reckoned), 0.0, noisy ? 0.35 : 0.001);
    }
}

// Each partial's ring time, measured on its own resonator once the hammer has let go.
TEST(VoiceRing, PartialFallsSixtyDecibelsInItsRingTime)
{
    FlushDenormals flush;
    const struct
    {
        int material;
        float note;
        float klang;
        float sampleRate;
        int partial;
    } cases[] = {
        {material::stal, 69.0f, 0.5f, 48000.0f, 0},  {material::stal, 69.0f, 0.5f, 48000.0f, 5},
        {material::ror, 57.0f, 0.5f, 44100.0f, 0},   {material::ror, 57.0f, 0.5f, 44100.0f, 3},
        {material::kedja, 48.0f, 0.0f, 96000.0f, 2}, {material::plat, 60.0f, 1.0f, 48000.0f, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "material " << c.material << " partial " << c.partial);
        zk::Strike s = workedStrike();
        s.material = c.material;
        s.note = c.note;
        s.klang = c.klang;
        s.hammer = hammer::mjuk;
        s.hold = 0.0f;
        zk::Voice v = struck(s, c.sampleRate);
        ASSERT_GT(v.count, c.partial);

        // From first principles: the base ring time, cut by brightness for the upper modes.
        const double lo[] = {0.25, 0.08, 0.15, 0.06, 0.12, 0.2};
        const double hi[] = {7.0, 2.2, 4.5, 1.6, 4.0, 5.0};
        const double base = lo[c.material] * std::pow(hi[c.material] / lo[c.material], c.klang);
        const double bright = std::clamp(0.5 - 0.2 + (1.0 - 0.7) * 0.3, 0.0, 1.0);
        const auto& mode = zk::materialModes(c.material)[c.partial];
        const double t60 = base * mode.decay * (1.0 - 0.35 * bright * std::min(mode.ratio / 8.0, 1.0));

        render(v, v.excLen);
        const int i = c.partial;
        const double start = std::hypot(v.re[i], v.im[i]);
        ASSERT_GT(start, 0.0);
        int n = 0;
        while (std::hypot(v.re[i], v.im[i]) > start * 1e-3)
        {
            render(v, 1);
            ++n;
        }
        EXPECT_NEAR(n / static_cast<double>(c.sampleRate), t60, 0.02 * t60);
    }
}

// Every material with every hammer as the notes go up; the extremes of each setting by bit.
zk::Strike variedStrike(int note, int index, float sampleRate)
{
    zk::Strike s;
    s.material = index % zk::numMaterials;
    s.hammer = (index / zk::numMaterials + static_cast<int>(sampleRate) / 1000) % zk::numHammers;
    s.note = static_cast<float>(note);
    s.velocity = index % 3 == 0 ? 0.3f : 1.0f;
    s.klang = (index & 1) ? 1.0f : 0.0f;
    s.ljus = (index & 2) ? 1.0f : 0.0f;
    s.rost = (index & 4) ? 1.0f : 0.0f;
    s.hardning = (index & 8) ? 1.0f : 0.0f;
    s.hammare = (index & 16) ? 1.0f : 0.0f;
    s.pan = (index & 2) ? -1.0f : 1.0f;
    s.level = 1.6f;
    s.hold = 0.3f;
    s.seed = static_cast<uint32_t>(index * 7919 + 1);
    if (s.material == material::ackord)
        s.chord = index % 4 == 1 ? &noNotes : &zk::chord(index % zk::numChords);
    return s;
}

TEST(VoiceRender, EverySampleIsFiniteAndEveryVoiceEnds)
{
    FlushDenormals flush;
    const float sampleRates[] = {44100.0f, 48000.0f, 96000.0f};
    float peak = 0.0f;
    int voices = 0;
    for (const float sampleRate : sampleRates)
    {
        for (int note = 0, index = 0; note <= 127; note += 5, ++index)
        {
            const zk::Strike s = variedStrike(note, index, sampleRate);
            SCOPED_TRACE(testing::Message() << "material " << s.material << " hammer " << s.hammer << " note "
                                            << note << " @ " << sampleRate);

            zk::Voice v = struck(s, sampleRate);
            // Excitation, hold and the hardening delay, then three of the longest ring times (from the
            // strongest partial down to the quiet level) and the quench hiss (from 0.5 down to 0.0001).
            const double seconds = 0.3 + 0.15 + 0.26 + 3.0 * zk::baseT60(s.material, s.klang) * 1.3;
            const long long bound = static_cast<long long>(seconds * sampleRate) + 57000 + 257;
            long long n = 0;
            bool finite = true;
            while (v.active && n <= bound)
            {
                float left = 0.0f;
                float right = 0.0f;
                v.process(left, right);
                finite = finite && std::isfinite(left) && std::isfinite(right);
                peak = std::max({peak, std::fabs(left), std::fabs(right)});
                ++n;
            }
            EXPECT_TRUE(finite);
            EXPECT_FALSE(v.active) << "still sounding after " << n << " samples";
            ++voices;
        }
    }
    EXPECT_EQ(voices, 3 * 26);
    EXPECT_LT(peak, 4.0f);
    EXPECT_GT(peak, 0.01f);
}

// The engine renders a voice in runs and follows its energy from the magnitudes the run hands back. Runs
// of every length, across a legato glide and a choke, must sound and end exactly as one process() call
// per sample: the same bits in every sample, the same energy, the same state at the end.
TEST(VoiceRender, RunsSoundExactlyLikeSampleBySample)
{
    FlushDenormals flush;
    constexpr int runLengths[] = {1, 4, 3, 256, 7, 64, 2, 5, 200, 13};
    constexpr int glideAt = 1500;
    constexpr int chokeAt = 6000;
    constexpr int maxSamples = 30000;
    for (int note = 10, index = 0; note <= 120; note += 5, ++index)
    {
        zk::Strike s = variedStrike(note, index, 48000.0f);
        // Without a hold, a voice with no partials goes quiet on its hammer's last sample.
        if (index % 2 == 1) s.hold = 0.0f;
        SCOPED_TRACE(testing::Message()
                     << "material " << s.material << " hammer " << s.hammer << " note " << note);
        zk::Voice single = struck(s);
        zk::Voice runs = single;
        float left[256], right[256], magnitudes[256];
        long long differing = 0;
        for (int n = 0, k = 0; n < maxSamples && single.active;)
        {
            if (n == glideAt && index % 3 == 0)
            {
                zk::Strike slide = s;
                slide.note += 7.0f;
                slide.glide = 0.2f;
                single.strike(slide, true);
                runs.strike(slide, true);
            }
            if (n == chokeAt && index % 2 == 0)
                for (zk::Voice* v : {&single, &runs}) v->quench();
            // Runs end at the glide and the choke, as the engine's runs end at a hit or a MIDI event.
            int length = runLengths[k++ % std::size(runLengths)];
            for (const int at : {glideAt, chokeAt})
                if (n < at) length = std::min(length, at - n);
            std::fill(std::begin(left), std::end(left), 0.0f);
            std::fill(std::begin(right), std::end(right), 0.0f);
            const int rendered = runs.render(left, right, magnitudes, 1, length);
            for (int j = 0; j < rendered; ++j) runs.advanceEnergy(magnitudes[j]);
            if (!runs.active) runs.energy = 0.0f;
            for (int j = 0; j < length; ++j)
            {
                float l = 0.0f;
                float r = 0.0f;
                single.process(l, r);
                if (std::memcmp(&l, &left[j], sizeof l) != 0 || std::memcmp(&r, &right[j], sizeof r) != 0)
                    ++differing;
            }
            n += length;
            ASSERT_EQ(runs.active, single.active) << "at sample " << n;
            ASSERT_EQ(runs.energy, single.energy) << "at sample " << n;
            ASSERT_EQ(runs.quietCount, single.quietCount) << "at sample " << n;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(runs.holdLeft, single.holdLeft);
        EXPECT_EQ(runs.excPos, single.excPos);
        EXPECT_EQ(runs.dampCountdown, single.dampCountdown);
        EXPECT_EQ(runs.glideTick, single.glideTick);
        EXPECT_EQ(runs.freq, single.freq);
        EXPECT_EQ(runs.hiss, single.hiss);
        EXPECT_EQ(runs.rng, single.rng);
        for (int i = 0; i < zk::Voice::maxPartials; ++i)
        {
            EXPECT_EQ(runs.re[i], single.re[i]) << "partial " << i;
            EXPECT_EQ(runs.im[i], single.im[i]) << "partial " << i;
        }
    }
}

// The voice's loop sums in a fixed tree, the reference one partial after another: the states must be
// identical and the sums agree to rounding.
TEST(VoicePartialLoop, MatchesThePlainScalarLoop)
{
    const struct
    {
        int material;
        const std::vector<int>* chord;
        float damp;
    } cases[] = {{material::stal, nullptr, 1.0f},    {material::plat, nullptr, 0.9995f},
                 {material::ror, nullptr, 1.0f},     {material::ackord, &sixNotes, 1.0f},
                 {material::ackord, &noNotes, 1.0f}, {material::kedja, nullptr, 0.999f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "material " << c.material);
        zk::Strike s = workedStrike();
        s.material = c.material;
        s.chord = c.chord;
        s.note = 45.0f;
        s.rost = 0.3f;
        zk::Voice v = struck(s);
        v.damp = c.damp;
        zk::Voice ref = v;
        for (int n = 0; n < 3000; ++n)
        {
            const float e = n < 40 ? 1.0f / static_cast<float>(n + 1) : 0.0f;
            float l = 0.0f, r = 0.0f, lRef = 0.0f, rRef = 0.0f;
            const float mag = v.renderPartials(e, l, r);
            const float magRef = zk::reference::renderPartials(ref, e, lRef, rRef);
            ASSERT_NEAR(mag, magRef, 1e-5f * magRef);
            ASSERT_NEAR(l, lRef, 1e-5f * magRef);
            ASSERT_NEAR(r, rRef, 1e-5f * magRef);
        }
        for (int i = 0; i < v.count; ++i)
        {
            EXPECT_EQ(v.re[i], ref.re[i]);
            EXPECT_EQ(v.im[i], ref.im[i]);
        }
    }
}

} // namespace
