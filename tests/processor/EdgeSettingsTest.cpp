#include "FlushDenormals.h"
#include "OfflineRender.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 256;

// One setting as a host sends it, by its plain value.
struct Setting
{
    juce::String id;
    float value;
};

// What a run of blocks sounded like.
struct Tally
{
    int blocks = 0;
    int nonFiniteBlocks = 0;
    int firstNonFinite = -1;
    long long beyondLimiter = 0; // finite samples with |x| > 1
    float peak = 0.0f;           // of the finite samples

    void add(const juce::AudioBuffer<float>& audio)
    {
        bool finite = true;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float x = audio.getSample(c, i);
                if (!std::isfinite(x))
                {
                    finite = false;
                    continue;
                }
                beyondLimiter += std::fabs(x) > 1.0f;
                peak = std::max(peak, std::fabs(x));
            }
        if (!finite && firstNonFinite < 0) firstNonFinite = blocks;
        nonFiniteBlocks += !finite;
        ++blocks;
    }
};

std::ostream& operator<<(std::ostream& out, const Tally& t)
{
    return out << t.nonFiniteBlocks << " of " << t.blocks << " blocks not finite (first: " << t.firstNonFinite
               << "), " << t.beyondLimiter << " samples beyond 1, peak " << t.peak;
}

// The real processor at a factory preset, stereo, prepared as a host prepares it, with its parameters set
// as a host sets them and its blocks rendered with denormals flushed as on the audio thread.
class Host
{
public:
    explicit Host(int preset = 0, double rate = 48000.0) : renderer(preset, rate, blockSize, false) {}

    ZelkorProcessor& processor() { return renderer.processor; }

    void set(const Setting& s) { testing_zk::setPlain(processor(), s.id, s.value); }
    void set(const std::vector<Setting>& settings)
    {
        for (const auto& s : settings) set(s);
    }

    // Renders `blocks` blocks into `audio`, calling `beforeBlock` (if any) with each block's index first.
    Tally play(int blocks, const std::function<void(int)>& beforeBlock = {})
    {
        const zk::FlushDenormals flush;
        Tally tally;
        for (int b = 0; b < blocks; ++b)
        {
            if (beforeBlock) beforeBlock(b);
            renderer.render(audio);
            tally.add(audio);
        }
        return tally;
    }

    juce::AudioBuffer<float> audio{2, blockSize};

private:
    zk::render::OfflineRenderer renderer;
};

// Switches on a smith that preset 0 rests, with five hits, so that it plays.
std::vector<Setting> playing(int smith)
{
    if (zk::presets()[0].rings[smith].on) return {};
    return {{zk::rid(smith, "on"), 1.0f}, {zk::rid(smith, "slag"), 5.0f}};
}

// A smith of preset 0 playing at `level` with GLID 27 %, STUDS 100 % and TAKT 1/32: its bounces strike its
// own voices legato, which at level 0 once divided 0 by 0 and turned the output to NaN for good.
std::vector<Setting> glidingAtLevel(int smith, float level)
{
    auto settings = playing(smith);
    settings.insert(settings.end(), {{zk::rid(smith, "niva"), level},
                                     {zk::rid(smith, "glid"), 0.27f},
                                     {zk::rid(smith, "studs"), 1.0f},
                                     {zk::rid(smith, "takt"), 3.0f}});
    return settings;
}

// The same keys set to the same values on every smith, all four playing.
std::vector<Setting> everySmith(std::initializer_list<std::pair<const char*, float>> keys)
{
    std::vector<Setting> settings;
    for (int r = 0; r < zk::numSmiths; ++r)
    {
        const auto on = playing(r);
        settings.insert(settings.end(), on.begin(), on.end());
        for (const auto& [key, value] : keys) settings.push_back({zk::rid(r, key), value});
    }
    return settings;
}

// Every parameter's range, in layout order.
struct Range
{
    juce::String id;
    float start;
    float end;
};

std::vector<Range> everyRange()
{
    std::vector<Range> ranges;
    for (int r = 0; r < zk::numSmiths; ++r)
        for (const auto& spec : zk::ringParams)
            ranges.push_back({zk::rid(r, spec.key), spec.start, spec.end});
    for (const auto& spec : zk::globalParams) ranges.push_back({spec.key, spec.start, spec.end});
    return ranges;
}
} // namespace

// Preset 0 with each smith in turn at level 0, gliding and bouncing at the fastest step: every block stays
// finite.
TEST(EdgeSettings, SmithAtLevelZeroGlidingOnItsBouncesStaysFinite)
{
    for (int smith = 0; smith < zk::numSmiths; ++smith)
    {
        SCOPED_TRACE("smith " + std::to_string(smith + 1));
        Host host;
        host.set(glidingAtLevel(smith, 0.0f));
        const auto tally = host.play(400);
        EXPECT_EQ(tally.nonFiniteBlocks, 0) << tally;
        EXPECT_EQ(tally.beyondLimiter, 0) << tally;
        EXPECT_GT(host.processor().engine.hitCounter[smith].load(), 20);
    }
}

// With the sparks, the sympathetic strings and the sub shut, a smith's strikes reach the output through its
// own voices alone: at level 0 it sounds exactly like the smith switched off, however it glides.
TEST(EdgeSettings, SmithAtLevelZeroSoundsLikeTheSmithSwitchedOff)
{
    const std::vector<Setting> shut{{"gnistor", 0.0f}, {"sympati", 0.0f}, {"sub", 0.0f}};
    for (int smith = 0; smith < zk::numSmiths; ++smith)
    {
        SCOPED_TRACE("smith " + std::to_string(smith + 1));
        Host silent, off;
        for (auto* host : {&silent, &off})
        {
            host->set(glidingAtLevel(smith, 0.0f));
            host->set(shut);
        }
        off.set({zk::rid(smith, "on"), 0.0f});

        long long differing = 0;
        float peak = 0.0f;
        for (int b = 0; b < 400; ++b)
        {
            silent.play(1);
            peak = std::max(peak, off.play(1).peak);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    differing +=
                        !(std::fabs(silent.audio.getSample(c, i) - off.audio.getSample(c, i)) <= 1.0e-6f);
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(peak, 0.05f) << "the other smiths should play";
        EXPECT_GT(silent.processor().engine.hitCounter[smith].load(), 20);
    }
}

namespace
{
struct EdgeCase
{
    std::string name; // a test name: letters, digits and underscores
    std::vector<Setting> settings;
    double rate = 48000.0;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;

    // Each smith at level 0 and at the smallest levels a host can send: the smallest positive normalised
    // value, a denormal that reads as 0 once flushed, and the smallest normal float.
    const std::pair<const char*, float> levels[] = {{"zero", 0.0f},
                                                    {"denormal", std::numeric_limits<float>::denorm_min()},
                                                    {"smallest_normal", std::numeric_limits<float>::min()}};
    for (int r = 0; r < zk::numSmiths; ++r)
        for (const auto& [name, level] : levels)
            cases.push_back(
                {"smith" + std::to_string(r + 1) + "_level_" + name + "_gliding", glidingAtLevel(r, level)});

    // GLID from none to full on every smith, as the preset plays and bouncing at 1/32.
    const std::pair<const char*, float> glides[] = {
        {"0", 0.0f}, {"0_001", 0.001f}, {"0_05", 0.05f}, {"1", 1.0f}};
    for (const auto& [name, glide] : glides)
    {
        cases.push_back({"glid_" + std::string(name), everySmith({{"glid", glide}})});
        cases.push_back({"glid_" + std::string(name) + "_bouncing_at_1_32",
                         everySmith({{"glid", glide}, {"studs", 1.0f}, {"takt", 3.0f}})});
    }
    cases.push_back({"studs_max", everySmith({{"studs", 1.0f}})});
    cases.push_back({"kedja_max", everySmith({{"kedja", 1.0f}})});
    cases.push_back(
        {"studs_and_kedja_max_at_1_32", everySmith({{"studs", 1.0f}, {"kedja", 1.0f}, {"takt", 3.0f}})});
    cases.push_back({"takt_1_32", everySmith({{"takt", 3.0f}})});

    for (int m = 0; m < zk::numMaterials; ++m)
        for (int h = 0; h < zk::numHammers; ++h)
            cases.push_back({"material" + std::to_string(m) + "_hammer" + std::to_string(h),
                             everySmith({{"mat", static_cast<float>(m)}, {"ham", static_cast<float>(h)}})});

    std::vector<Setting> allMin, allMax;
    for (const auto& range : everyRange())
    {
        const auto id = range.id.toStdString();
        cases.push_back({id + "_min", {{range.id, range.start}}});
        cases.push_back({id + "_max", {{range.id, range.end}}});
        allMin.push_back({range.id, range.start});
        allMax.push_back({range.id, range.end});
    }
    cases.push_back({"everything_min", allMin});
    cases.push_back({"everything_max", allMax});

    for (const double rate : {44100.0, 96000.0})
    {
        const auto at = "_at_" + std::to_string(static_cast<int>(rate));
        cases.push_back({"smith1_level_zero_gliding" + at, glidingAtLevel(0, 0.0f), rate});
        cases.push_back({"glid_1_bouncing_at_1_32" + at,
                         everySmith({{"glid", 1.0f}, {"studs", 1.0f}, {"takt", 3.0f}}), rate});
        cases.push_back({"everything_max" + at, allMax, rate});
    }
    return cases;
}

class EdgeSetting : public testing::TestWithParam<EdgeCase>
{
};
} // namespace

// Preset 0 with settings at the edges of their ranges, a little under two seconds of them.
TEST_P(EdgeSetting, EveryBlockFiniteAndWithinTheLimiter)
{
    const auto& c = GetParam();
    Host host(0, c.rate);
    host.set(c.settings);
    for (const auto& s : c.settings)
        ASSERT_EQ(host.processor().apvts.getRawParameterValue(s.id)->load(), s.value)
            << s.id << " is not as sent";
    const auto tally = host.play(300);
    EXPECT_EQ(tally.nonFiniteBlocks, 0) << tally;
    EXPECT_EQ(tally.beyondLimiter, 0) << tally;
}

INSTANTIATE_TEST_SUITE_P(Ranges, EdgeSetting, testing::ValuesIn(edgeCases()),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

namespace
{
// A normalised value as a host might send it, with the range's ends weighted: the minimum or the maximum
// one time in six each, else anywhere between.
float edgeWeighted(std::mt19937& rng)
{
    switch (std::uniform_int_distribution<int>(0, 5)(rng))
    {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        default:
            return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    }
}

class RandomEdges : public testing::TestWithParam<unsigned>
{
};
} // namespace

// Every parameter drawn with its ends weighted, then automated as a host would: ahead of one block in five,
// one to four parameters move to a new draw. Each seed plays six such settings for 300 blocks each.
TEST_P(RandomEdges, AutomatedSettingsStayFiniteAndWithinTheLimiter)
{
    const unsigned seed = GetParam();
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double rate = seed == 5 ? 44100.0 : seed == 6 ? 96000.0 : 48000.0;
    for (int setting = 0; setting < 6; ++setting)
    {
        SCOPED_TRACE("setting " + std::to_string(setting));
        Host host(0, rate);
        const auto& parameters = host.processor().getParameters();
        const auto send = [&](int index) { parameters[index]->setValueNotifyingHost(edgeWeighted(rng)); };
        for (int i = 0; i < parameters.size(); ++i) send(i);

        const auto tally = host.play(300,
                                     [&](int)
                                     {
                                         if (pick(0, 4) != 0) return;
                                         for (int moves = pick(1, 4); moves > 0; --moves)
                                             send(pick(0, parameters.size() - 1));
                                     });
        EXPECT_EQ(tally.nonFiniteBlocks, 0) << tally;
        EXPECT_EQ(tally.beyondLimiter, 0) << tally;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdges, testing::Range(1u, 7u));

// A value that is not a number, put into each place of the engine that holds sound while preset 0 plays:
// every block that follows is finite, and within a second the instrument sounds again.
TEST(EdgeSettings, AfterANonFiniteValueInTheEngineTheInstrumentPlaysOn)
{
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr float inf = std::numeric_limits<float>::infinity();
    const auto firstSounding = [](zk::Engine& e) -> zk::Voice*
    {
        for (auto& voice : e.voices)
            if (voice.active && voice.count > 0) return &voice;
        ADD_FAILURE() << "no voice sounds";
        return nullptr;
    };
    const struct
    {
        const char* name;
        std::function<void(zk::Engine&)> poison;
    } cases[] = {
        {"a sounding voice's partial",
         [&](zk::Engine& e)
         {
             if (auto* v = firstSounding(e)) v->re[0] = v->im[0] = nan;
         }},
        {"a sounding voice's level",
         [&](zk::Engine& e)
         {
             if (auto* v = firstSounding(e)) v->amp = inf;
         }},
        {"the DC blocker", [](zk::Engine& e) { e.dcOut[0] = nan; }},
        {"the echo lines", [](zk::Engine& e) { std::fill(e.echoL.begin(), e.echoL.end(), nan); }},
        {"a room line", [](zk::Engine& e) { std::fill(e.room[2].begin(), e.room[2].end(), nan); }},
        {"the sympathetic strings",
         [](zk::Engine& e)
         {
             for (auto& bank : e.sympathy) std::fill(std::begin(bank.re), std::end(bank.re), nan);
         }},
        {"the sub", [](zk::Engine& e) { e.subEnv = inf; }},
        {"the glow", [](zk::Engine& e) { e.glowSmoothed = nan; }},
        {"the volume", [](zk::Engine& e) { e.gainSmoothed = inf; }},
    };

    constexpr int second = 48000 / blockSize;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Host host;
        ASSERT_GT(host.play(second).peak, 0.05f);
        c.poison(host.processor().engine);
        const auto first = host.play(second / 2);
        const auto then = host.play(second / 2);
        EXPECT_EQ(first.nonFiniteBlocks, 0) << first;
        EXPECT_EQ(then.nonFiniteBlocks, 0) << then;
        EXPECT_GT(then.peak, 0.05f) << then;
    }
}
