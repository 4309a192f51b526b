#include "ForgeDice.h"
#include "OfflineRender.h"
#include "Pattern.h"
#include "ProcessorHelpers.h"
#include "Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using namespace testing_zk;

namespace
{
using zk::render::rollGenerator;

// What neither die may touch: the player's volume and keyboard.
const char* const playerOwned[] = {"volym", "keys", "spel"};

class ForgeDiceTest : public ::testing::Test
{
protected:
    ForgeDiceTest()
    {
        // Start away from every default, so an untouched parameter cannot pass by luck.
        setPlain(processor, "volym", -11.0f);
        setPlain(processor, "keys", 2.0f);
        setPlain(processor, "spel", 3.0f);
        setPlain(processor, "harda", 1.0f);
        processor.applyPreset(7);
    }

    int indexOf(const juce::String& id) { return parameter(processor, id).getParameterIndex(); }

    ZelkorProcessor processor;
};

TEST_F(ForgeDiceTest, AlltRollsAWholeForgeOneGestureEachAndLeavesThePlayersSettings)
{
    const auto before = plainValues(processor);
    GestureLog log(processor);
    auto random = rollGenerator(42);
    zkui::rollForge(processor, random);

    const auto after = plainValues(processor);
    for (const char* id : playerOwned)
    {
        SCOPED_TRACE(id);
        const int i = indexOf(id);
        EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
        EXPECT_EQ(log.begun.count(i), 0u);
    }
    // Every other parameter is written once, as one host gesture of its own.
    for (auto* p : processor.getParameters())
    {
        const auto id = idOf(p);
        if (id == "volym" || id == "keys" || id == "spel") continue;
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(log.begun[p->getParameterIndex()], 1);
        EXPECT_EQ(log.ended[p->getParameterIndex()], 1);
    }
    EXPECT_EQ(plain(processor, "harda"), 0.0f);
    EXPECT_EQ(processor.currentPreset.load(), -1);
}

TEST_F(ForgeDiceTest, EveryAlltRollIsAPlayableForge)
{
    for (int seed = 0; seed < 300; ++seed)
    {
        SCOPED_TRACE(seed);
        auto random = rollGenerator(seed);
        zkui::rollForge(processor, random);
        const auto patch = processor.readPatch();

        EXPECT_TRUE(patch.rings[0].on) << "smith 1 carries the sub and always plays";
        EXPECT_FALSE(patch.harda);
        EXPECT_GT(patch.ettanBars, 0) << "there is always an ettan to land on";
        EXPECT_NE(patch.skala, 8) << "no chromatic scale";
        for (int r = 0; r < 4; ++r)
        {
            if (!patch.rings[r].on) continue;
            EXPECT_GE(zk::rings::effectiveHits(patch.rings[r], patch.hammare), 1) << r;
            const int widestLeap =
                zk::rings::note(r, patch.rings[r].omf - 1, patch) - zk::rings::note(r, 0, patch);
            EXPECT_LE(widestLeap, 24) << r << ": a smith's notes stay within two octaves in the rolled scale";
        }

        // The macros stay short of the settings that smother the rest.
        EXPECT_GE(patch.dejavu, 0.55f);
        EXPECT_LE(patch.kaos, 0.35f);
        EXPECT_LE(patch.hardning, 0.25f);
        EXPECT_LE(patch.sub, 0.6f);
        EXPECT_LE(patch.eko, 0.4f);
        EXPECT_GE(patch.hammare, 0.35f);
        EXPECT_LE(patch.hammare, 0.65f);
    }
}

// The stated odds, over many rolls of one generator rolling on as the panel's does: smith 1 always plays,
// the others three times in four; any smith sits in a team three times in ten, A as often as B.
TEST_F(ForgeDiceTest, AlltKeepsItsOddsOverManyRolls)
{
    constexpr int rolls = 2000;
    juce::Random random(2026);
    int othersOn = 0, teamed = 0, teamA = 0;
    for (int roll = 0; roll < rolls; ++roll)
    {
        zkui::rollForge(processor, random);
        const auto patch = processor.readPatch();
        for (int r = 0; r < 4; ++r)
        {
            othersOn += r > 0 && patch.rings[r].on ? 1 : 0;
            teamed += patch.rings[r].lag != 0 ? 1 : 0;
            teamA += patch.rings[r].lag == 1 ? 1 : 0;
        }
    }
    EXPECT_NEAR(othersOn / (3.0 * rolls), 0.75, 0.03);
    EXPECT_NEAR(teamed / (4.0 * rolls), 0.3, 0.03);
    EXPECT_NEAR(teamA / static_cast<double>(teamed), 0.5, 0.05);
}

TEST_F(ForgeDiceTest, AlltVariesEverythingItRolls)
{
    std::map<juce::String, std::set<float>> seen;
    for (int seed = 0; seed < 60; ++seed)
    {
        auto random = rollGenerator(seed);
        zkui::rollForge(processor, random);
        for (auto* p : processor.getParameters()) seen[idOf(p)].insert(plain(processor, idOf(p)));
    }
    for (const auto& [id, values] : seen)
    {
        SCOPED_TRACE(id.toStdString());
        const bool fixed = id == "volym" || id == "keys" || id == "spel" || id == "harda" || id == "r1_on";
        if (fixed)
            EXPECT_EQ(values.size(), 1u);
        else
            EXPECT_GE(values.size(), 2u);
    }
}

TEST_F(ForgeDiceTest, NySlingaChangesOnlyTheSeed)
{
    // Seeds at both ends of the range and one in between.
    for (const float start : {0.0f, 2026.0f, 9999.0f})
    {
        SCOPED_TRACE(start);
        setPlain(processor, "seed", start);
        processor.applyPreset(3);
        setPlain(processor, "seed", start);
        const auto before = plainValues(processor);
        GestureLog log(processor);
        auto random = rollGenerator(static_cast<int>(start));
        zkui::rollLoops(processor, random);

        const auto after = plainValues(processor);
        const int seedIndex = indexOf("seed");
        for (size_t i = 0; i < after.size(); ++i)
        {
            if (static_cast<int>(i) == seedIndex) continue;
            EXPECT_EQ(after[i], before[i]) << idOf(processor.getParameters()[static_cast<int>(i)]);
        }
        EXPECT_NE(after[static_cast<size_t>(seedIndex)], start);
        EXPECT_EQ(log.begun.size(), 1u);
        EXPECT_EQ(log.begun[seedIndex], 1);
        EXPECT_EQ(log.ended[seedIndex], 1);
        EXPECT_EQ(processor.currentPreset.load(), -1);
    }
}

TEST_F(ForgeDiceTest, NySlingaNeverRepeatsTheSeedItFound)
{
    for (int seed = 0; seed < 200; ++seed)
    {
        const float start = static_cast<float>(seed * 37 % 10000);
        setPlain(processor, "seed", start);
        auto random = rollGenerator(seed);
        zkui::rollLoops(processor, random);
        const float rolled = plain(processor, "seed");
        EXPECT_NE(rolled, start);
        EXPECT_GE(rolled, 0.0f);
        EXPECT_LE(rolled, 9999.0f);
    }
}
// Forty numbered rolls of ALLT and every factory preset, each rendered for a few seconds through the real
// processor from the same start: every roll sounds, none drives the limiter (which bends above 0.9), nearly
// all lie within 6 LU of the presets' median loudness, and together they still reach from dark to bright and
// from sparse to dense.
TEST(ForgeDiceLoudness, RollsSoundNearThePresetsWithoutDrivingTheLimiter)
{
    constexpr double rate = 48000.0;
    constexpr int samples = 4 * 48000;
    constexpr int rolls = 40;
    const int presets = static_cast<int>(zk::presets().size());

    struct Rendering
    {
        zk::render::Levels levels;
        zk::render::Profile profile;
    };
    std::vector<Rendering> renderings(static_cast<size_t>(presets + rolls));
    // Renderings 0 to presets - 1 are the presets; the rest are the rolls, each over preset 0.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++t)
        workers.emplace_back(
            [&]
            {
                for (int i = next++; i < presets + rolls; i = next++)
                {
                    zk::render::OfflineRenderer renderer(i < presets ? i : 0, rate, 512, false);
                    if (i >= presets) renderer.rollForge(i - presets);
                    juce::AudioBuffer<float> audio(2, samples);
                    renderer.render(audio);
                    renderings[static_cast<size_t>(i)] = {zk::render::measure(audio, rate),
                                                          zk::render::profileOf(audio, rate)};
                }
            });
    for (auto& worker : workers) worker.join();

    std::vector<double> presetLoudness;
    for (int i = 0; i < presets; ++i)
        presetLoudness.push_back(renderings[static_cast<size_t>(i)].levels.lufs);
    std::sort(presetLoudness.begin(), presetLoudness.end());
    const double median = (presetLoudness[static_cast<size_t>((presets - 1) / 2)] +
                           presetLoudness[static_cast<size_t>(presets / 2)]) /
                          2.0;

    int nearThePresets = 0;
    std::vector<double> rollLoudness;
    double darkest = 1e9, brightest = 0.0, sparsest = 1e9, densest = 0.0;
    for (int roll = 0; roll < rolls; ++roll)
    {
        SCOPED_TRACE(testing::Message() << "roll " << roll);
        const auto& [levels, profile] = renderings[static_cast<size_t>(presets + roll)];
        EXPECT_EQ(levels.nonFinite, 0);
        EXPECT_GT(levels.lufs, -70.0) << "silent";
        EXPECT_LE(levels.peakDb, 20.0 * std::log10(0.9)) << "drives the limiter";
        nearThePresets += std::abs(levels.lufs - median) <= 6.0 ? 1 : 0;
        rollLoudness.push_back(levels.lufs);
        darkest = std::min(darkest, profile.centroidHz);
        brightest = std::max(brightest, profile.centroidHz);
        sparsest = std::min(sparsest, profile.onsetsPerSecond);
        densest = std::max(densest, profile.onsetsPerSecond);
    }
    EXPECT_GE(nearThePresets, 36) << "of " << rolls << " rolls within 6 LU of the presets' median " << median;
    // Centred on the presets, not merely inside the window: a typical roll is as loud as a typical preset.
    std::sort(rollLoudness.begin(), rollLoudness.end());
    const double rollMedian = (rollLoudness[rolls / 2 - 1] + rollLoudness[rolls / 2]) / 2.0;
    EXPECT_NEAR(rollMedian, median, 2.0) << "the rolls' median against the presets'";
    EXPECT_LT(darkest, 100.0);
    EXPECT_GT(brightest, 500.0);
    EXPECT_LT(sparsest, 2.0);
    EXPECT_GT(densest, 10.0);
}
} // namespace
