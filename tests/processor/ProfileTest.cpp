#include "Profile.h"
#include "Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace
{

using zk::render::Profile;

constexpr double pi = std::numbers::pi;

// Stereo signal of the given length, each channel from its own function of time in seconds.
juce::AudioBuffer<float> signal(double rate, double seconds, const std::function<double(double)>& left,
                                const std::function<double(double)>& right)
{
    juce::AudioBuffer<float> audio(2, static_cast<int>(std::lround(rate * seconds)));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        audio.setSample(0, i, static_cast<float>(left(t)));
        audio.setSample(1, i, static_cast<float>(right(t)));
    }
    return audio;
}

// White noise, uniform in -a to a, from its own seed.
std::function<double(double)> noise(double a, uint32_t seed)
{
    return [a, state = seed](double) mutable
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return a * (2.0 * (state & 0xFFFFFF) / 16777216.0 - 1.0);
    };
}

std::function<double(double)> sine(double a, double hz)
{
    return [=](double t) { return a * std::sin(2.0 * pi * hz * t); };
}

// Strikes every 1/perSecond s from `from` until before `until`: a 2 kHz tone that starts at once and
// fades with 30 ms.
std::function<double(double)> strikes(double perSecond, double from, double until)
{
    return [=](double t)
    {
        if (t < from) return 0.0;
        const double since = t - from < std::ceil((until - from) * perSecond) / perSecond
                                 ? std::fmod(t - from, 1.0 / perSecond)
                                 : t - from - (std::ceil((until - from) * perSecond) - 1.0) / perSecond;
        return 0.5 * std::sin(2.0 * pi * 2000.0 * since) * std::exp(-since / 0.03);
    };
}

// The share below 120 Hz that puts the bass the given dB above the rest.
double bassOver(double db)
{
    const double ratio = std::pow(10.0, db / 10.0);
    return ratio / (1.0 + ratio);
}

class ProfileAtRate : public testing::TestWithParam<double>
{
};

// Two sines whose powers are known: 60 Hz at 0.5 and 8 kHz at 0.05. The bass holds 0.125 / 0.12625 of the
// power, the glitter the rest, 20.04 dB under the whole, and the centroid is the power-weighted mean of 60
// and 8000 Hz. Both channels alike: no width; steady: no onsets.
TEST_P(ProfileAtRate, KnownSinesGiveTheirShares)
{
    const double rate = GetParam();
    const auto both = [](double t) { return sine(0.5, 60.0)(t) + sine(0.05, 8000.0)(t); };
    const auto p = zk::render::profileOf(signal(rate, 4.0, both, both), rate);
    EXPECT_NEAR(p.lowShare, 0.125 / 0.12625, 1e-3);
    EXPECT_NEAR(p.highDb, 10.0 * std::log10(0.00125 / 0.12625), 0.05);
    EXPECT_NEAR(p.centroidHz, (0.125 * 60.0 + 0.00125 * 8000.0) / 0.12625, 1.0);
    EXPECT_NEAR(p.width, 0.0, 1e-9);
    EXPECT_EQ(p.onsetsPerSecond, 0.0);
}

// Independent white noise on each side: power spread evenly up to half the rate, so 120 Hz / Nyquist of it
// lies below 120 Hz, (Nyquist - 6 kHz) / Nyquist above 6 kHz, the centroid at half the Nyquist frequency;
// unrelated sides of equal power make width 0.5. Its flicker is no onset.
TEST_P(ProfileAtRate, WhiteNoiseSpreadsEvenly)
{
    const double rate = GetParam();
    const double nyquist = rate / 2.0;
    const auto p = zk::render::profileOf(signal(rate, 4.0, noise(0.3, 1), noise(0.3, 2)), rate);
    EXPECT_NEAR(p.lowShare, 120.0 / nyquist, 1e-3);
    EXPECT_NEAR(p.highDb, 10.0 * std::log10((nyquist - 6000.0) / nyquist), 0.05);
    EXPECT_NEAR(p.centroidHz, nyquist / 2.0, 0.01 * nyquist);
    EXPECT_NEAR(p.width, 0.5, 0.01);
    EXPECT_EQ(p.onsetsPerSecond, 0.0);
}

// Every strike is one onset, however dense the strikes (down to 62.5 ms apart, a 1/32 at 120 BPM) and
// whatever rings or hisses under them; nothing else is.
TEST_P(ProfileAtRate, CountsEveryStrikeOnce)
{
    const double rate = GetParam();
    struct Case
    {
        const char* name;
        double perSecond;
        std::function<double(double)> under;
    };
    const Case cases[] = {
        {"one a second", 1.0, [](double) { return 0.0; }},
        {"four a second", 4.0, [](double) { return 0.0; }},
        {"sixteen a second", 16.0, [](double) { return 0.0; }},
        {"over a loud bass", 4.0, sine(0.4, 55.0)},
        {"over hiss", 8.0, noise(0.02, 7)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first strike 0.1 s in, so that it rises out of silence like all the others, the last at least
        // 0.1 s before the end.
        const auto left = [&](double t) { return strikes(c.perSecond, 0.1, 4.9)(t) + c.under(t); };
        const auto p = zk::render::profileOf(signal(rate, 5.0, left, left), rate);
        const double struck = std::ceil((4.9 - 0.1) * c.perSecond);
        EXPECT_NEAR(p.onsetsPerSecond * 5.0, struck, 1e-9);
    }
}

// A steady tone is no onset, however low: a frame of 20 ms holds barely a period of a sub bass, whose level
// in it then swings with the phase.
TEST_P(ProfileAtRate, SteadyTonesAreNoOnsets)
{
    const double rate = GetParam();
    for (const double hz : {30.0, 55.0, 100.0, 440.0, 8000.0})
    {
        SCOPED_TRACE(hz);
        EXPECT_EQ(
            zk::render::profileOf(signal(rate, 3.0, sine(0.5, hz), sine(0.5, hz)), rate).onsetsPerSecond,
            0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ProfileAtRate, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& info)
                         { return "sr" + std::to_string(static_cast<int>(info.param)); });

TEST(Profile, WidthComesFromTheSides)
{
    const double rate = 48000.0;
    const auto tone = sine(0.5, 440.0);
    const auto silent = [](double) { return 0.0; };
    const auto inverted = [&](double t) { return -tone(t); };
    struct Case
    {
        const char* name;
        std::function<double(double)> left, right;
        double width;
    };
    const Case cases[] = {
        {"same on both", tone, tone, 0.0},
        {"left only", tone, silent, 0.5},
        {"opposed", tone, inverted, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(zk::render::profileOf(signal(rate, 1.0, c.left, c.right), rate).width, c.width, 1e-9);
    }

    juce::AudioBuffer<float> mono(1, 48000);
    for (int i = 0; i < mono.getNumSamples(); ++i) mono.setSample(0, i, static_cast<float>(tone(i / rate)));
    EXPECT_EQ(zk::render::profileOf(mono, rate).width, 0.0);
    EXPECT_NEAR(zk::render::profileOf(mono, rate).centroidHz, 440.0, 2.0);
}

TEST(Profile, SilenceHasNothingToShow)
{
    juce::AudioBuffer<float> silent(2, 48000);
    silent.clear();
    const auto p = zk::render::profileOf(silent, 48000.0);
    EXPECT_EQ(p.lowShare, 0.0);
    EXPECT_TRUE(std::isinf(p.highDb) && p.highDb < 0.0);
    EXPECT_EQ(p.centroidHz, 0.0);
    EXPECT_EQ(p.width, 0.0);
    EXPECT_EQ(p.onsetsPerSecond, 0.0);
}

// One plainly audible step in any one figure is one unit; steps in different figures add at right angles.
TEST(Profile, DistanceCountsAudibleSteps)
{
    const Profile base{0.5, -40.0, 200.0, 0.1, 3.0};
    auto with = [&](auto change)
    {
        Profile p = base;
        change(p);
        return p;
    };
    struct Case
    {
        const char* name;
        Profile other;
        double distance;
    };
    const Case cases[] = {
        {"the same", base, 0.0},
        // From level with the rest to 3 dB above it.
        {"3 dB more bass against the rest", with([](Profile& p) { p.lowShare = bassOver(3.0); }), 1.0},
        {"3 dB less", with([](Profile& p) { p.lowShare = bassOver(-3.0); }), 1.0},
        {"6 dB more glitter", with([](Profile& p) { p.highDb = -34.0; }), 1.0},
        {"half an octave higher", with([](Profile& p) { p.centroidHz = 200.0 * std::sqrt(2.0); }), 1.0},
        {"0.1 wider", with([](Profile& p) { p.width = 0.2; }), 1.0},
        // 1 + 3 onsets a second times the square root of two.
        {"busier", with([](Profile& p) { p.onsetsPerSecond = 4.0 * std::sqrt(2.0) - 1.0; }), 1.0},
        {"wider and brighter", with([](Profile& p) { p.width = 0.2, p.highDb = -34.0; }), std::sqrt(2.0)},
        {"three steps of glitter and four of width",
         with([](Profile& p) { p.highDb = -22.0, p.width = 0.5; }), 5.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(zk::render::profileDistance(base, c.other), c.distance, 1e-9);
        EXPECT_NEAR(zk::render::profileDistance(c.other, base), c.distance, 1e-9);
    }

    // Glitter 70 dB and more under the whole is inaudible, however far under.
    const Profile dull = with([](Profile& p) { p.highDb = -80.0; });
    const Profile duller = with([](Profile& p) { p.highDb = -std::numeric_limits<double>::infinity(); });
    EXPECT_EQ(zk::render::profileDistance(dull, duller), 0.0);
}

TEST(Profile, ClosestPairIsFoundAmongAll)
{
    std::vector<Profile> profiles = {
        {0.5, -40.0, 200.0, 0.1, 3.0},
        {0.5, -20.0, 200.0, 0.1, 3.0},
        {0.5, -40.0, 800.0, 0.1, 3.0},
        {0.5, -23.0, 200.0, 0.1, 3.0},
    };
    const auto closest = zk::render::closestPair(profiles);
    EXPECT_EQ(closest.first, 1);
    EXPECT_EQ(closest.second, 3);
    EXPECT_NEAR(closest.distance, 0.5, 1e-9);

    profiles.resize(1);
    EXPECT_EQ(zk::render::closestPair(profiles).first, -1);
}

TEST(Profile, PresetFaultsNameDullBrightPresetsAndNearCopies)
{
    const juce::StringArray names{"A", "B", "C", "D", "E"};
    // Above 6 kHz: -50, -40, -30, -60, -45 dB; the median is -45 dB. All lie more than a step apart,
    // except where a case moves one.
    const std::vector<Profile> spread = {
        {0.5, -50.0, 100.0, 0.0, 1.0}, {0.5, -40.0, 200.0, 0.3, 3.0}, {0.5, -30.0, 400.0, 0.6, 3.0},
        {0.5, -60.0, 800.0, 0.9, 8.0}, {0.5, -45.0, 100.0, 0.0, 8.0},
    };
    struct Case
    {
        const char* name;
        std::vector<juce::String> bright;
        std::function<void(std::vector<Profile>&)> change;
        juce::StringArray faultsMention;
    };
    const Case cases[] = {
        {"all apart, the bright ones above the median", {"B", "C"}, [](auto&) {}, {}},
        {"a bright one at the median passes", {"E"}, [](auto&) {}, {}},
        {"a bright one below the median", {"B", "A"}, [](auto&) {}, {"A promises"}},
        {"a bright one that is not a preset", {"F"}, [](auto&) {}, {"F promises"}},
        {"two presets half a step apart", {}, [](auto& p) { p[3] = p[1], p[3].width += 0.05; }, {"B and D"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto profiles = spread;
        c.change(profiles);
        const auto faults = zk::render::presetProfileFaults(profiles, names, c.bright, 1.0);
        ASSERT_EQ(faults.size(), c.faultsMention.size()) << faults.joinIntoString("\n");
        for (int i = 0; i < faults.size(); ++i)
            EXPECT_TRUE(faults[i].startsWith(c.faultsMention[i])) << faults[i];
    }
}

TEST(Profile, EveryPresetThatPromisesBrightnessExists)
{
    juce::StringArray names;
    for (const auto& preset : zk::presets()) names.add(juce::String::fromUTF8(preset.name));
    for (const auto& name : zk::render::brightPresetNames()) EXPECT_TRUE(names.contains(name)) << name;
}

} // namespace
