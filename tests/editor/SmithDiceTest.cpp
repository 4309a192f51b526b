#include "SmithDice.h"
#include "EditorTestSupport.h"
#include "ParameterLayout.h"
#include "Pattern.h"
#include "Presets.h"
#include "SmedEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using testing_zk::GestureLog;
using testing_zk::plain;
using testing_zk::setPlain;

namespace
{
const zk::ParamSpec& specOf(const char* key)
{
    for (const auto& spec : zk::ringParams)
        if (juce::String(spec.key) == key) return spec;
    throw std::runtime_error(std::string("no smith parameter ") + key);
}

// The quietest and the loudest level the factory presets give a smith that plays.
std::pair<float, float> presetLevels()
{
    float lo = 1.0f, hi = 0.0f;
    for (const auto& preset : zk::presets())
        for (const auto& ring : preset.rings)
            if (ring.on)
            {
                lo = std::min(lo, ring.niva);
                hi = std::max(hi, ring.niva);
            }
    return {lo, hi};
}
} // namespace

TEST(SmithDice, RollsEverySettingButOnAndTeamInParameterOrder)
{
    juce::Random random(1);
    const auto rolled = zkui::rollSmithSettings(random, {});
    std::vector<std::string> keys;
    for (const auto& setting : rolled) keys.push_back(setting.key);
    std::vector<std::string> expected;
    for (const auto& key : zk::ringKeys)
        if (std::string(key) != "on" && std::string(key) != "lag") expected.push_back(key);
    EXPECT_EQ(keys, expected);
}

TEST(SmithDice, EveryRollIsAPlayableSmithInsideTheRanges)
{
    const auto [quietest, loudest] = presetLevels();
    // One generator rolling on, as the editor's shared one does.
    juce::Random random(2026);
    for (const float hammare : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        for (int roll = 0; roll < 1500; ++roll)
        {
            SCOPED_TRACE(testing::Message() << "hammare " << hammare << ", roll " << roll);
            const auto rolled = zkui::rollSmithSettings(random, {hammare, 0});
            std::map<std::string, float> value;
            for (const auto& setting : rolled)
            {
                const auto& spec = specOf(setting.key);
                ASSERT_GE(setting.value, spec.start) << setting.key;
                ASSERT_LE(setting.value, spec.end) << setting.key;
                if (spec.kind != zk::ParamKind::continuous)
                {
                    ASSERT_EQ(setting.value, std::round(setting.value))
                        << setting.key << " is a whole choice";
                }
                value[setting.key] = setting.value;
            }
            zk::RingPatch ring;
            ring.steg = static_cast<int>(value["steg"]);
            ring.slag = static_cast<int>(value["slag"]);
            ASSERT_GE(zk::rings::effectiveHits(ring, hammare), 1) << "a smith that never strikes";
            ASSERT_LT(value["vrid"], value["steg"]) << "turned by less than a whole ring";
            ASSERT_GE(value["niva"], quietest);
            ASSERT_LE(value["niva"], loudest) << "no louder than any factory smith";
        }
}

// The stated odds, over many rolls of one generator rolling on: the rates' mix, a quarter to five eighths of
// the steps struck (every count between reached), and bounce, chain and glide each in half the rolls.
TEST(SmithDice, KeepsItsOddsOverManyRolls)
{
    constexpr int rolls = 20000;
    juce::Random random(11);
    std::map<int, int> rates;
    std::map<std::string, int> without;
    std::map<int, std::set<int>> hitsPerSteps;
    for (int roll = 0; roll < rolls; ++roll)
    {
        // HAMMARE at its middle moves no hit, so the counts are the rolled ones.
        std::map<std::string, float> value;
        for (const auto& setting : zkui::rollSmithSettings(random, {})) value[setting.key] = setting.value;
        ++rates[static_cast<int>(value["takt"])];
        for (const char* spice : {"studs", "kedja", "glid"}) without[spice] += value[spice] == 0.0f ? 1 : 0;

        const int steps = static_cast<int>(value["steg"]);
        const int hits = static_cast<int>(value["slag"]);
        ASSERT_GE(hits, std::ceil(steps / 4.0)) << steps << " steps";
        ASSERT_LE(hits, std::ceil(steps * 5.0 / 8.0)) << steps << " steps";
        hitsPerSteps[steps].insert(hits);
    }

    // 1/8, 1/16, 1/16T, 1/32: mostly sixteenths, thirty-seconds rarely.
    const double rateShares[] = {0.2, 0.5, 0.2, 0.1};
    for (int rate = 0; rate < 4; ++rate)
        EXPECT_NEAR(rates[rate] / static_cast<double>(rolls), rateShares[rate], 0.02) << "rate " << rate;
    for (const auto& [spice, count] : without)
        EXPECT_NEAR(count / static_cast<double>(rolls), 0.5, 0.03) << spice;
    for (int steps = 5; steps <= 16; ++steps)
    {
        const auto lowest = static_cast<int>(std::ceil(steps / 4.0));
        const auto highest = static_cast<int>(std::ceil(steps * 5.0 / 8.0));
        std::set<int> every;
        for (int hits = lowest; hits <= highest; ++hits) every.insert(hits);
        EXPECT_EQ(hitsPerSteps[steps], every) << steps << " steps";
    }
}

// A note loop draws from degrees 0 to range - 1, so its widest leap is the last degree's interval: within
// two octaves that allows all seven degrees of a seven-note scale or the pentatonic (15 semitones at most),
// five in "Kvinter" (two fifths to the octave) and three in "Oktaver" (one degree to the octave).
TEST(SmithDice, NotesStayWithinTwoOctavesInEveryScale)
{
    const int widest[zk::numScales] = {7, 7, 7, 7, 7, 5, 3, 7, 7};
    juce::Random random(3);
    for (int skala = 0; skala < zk::numScales; ++skala)
    {
        SCOPED_TRACE(testing::Message() << "scale " << skala);
        const auto& intervals = zk::scale(skala);
        const auto count = static_cast<int>(intervals.size());
        std::set<int> ranges;
        for (int roll = 0; roll < 500; ++roll)
        {
            std::map<std::string, float> value;
            for (const auto& setting : zkui::rollSmithSettings(random, {0.5f, skala}))
                value[setting.key] = setting.value;
            const int last = static_cast<int>(value["omf"]) - 1;
            ASSERT_LE(12 * (last / count) + intervals[static_cast<size_t>(last % count)], 24);
            ranges.insert(last + 1);
        }
        EXPECT_EQ(*ranges.begin(), 2);
        EXPECT_EQ(*ranges.rbegin(), widest[skala]) << "the widest range that fits is rolled";
        EXPECT_EQ(static_cast<int>(ranges.size()), widest[skala] - 1) << "and every range below it";
    }
}

// A smith's level answers for how much of the sound is its own: the same roll comes out louder among fewer
// smiths or with a teammate taking turns at its hits, and over many rolls the dense and the long-ringing
// smiths come out quieter than the sparse and the dry ones.
TEST(SmithDice, ItsLevelEvensOutHowMuchASmithPlays)
{
    const auto roll = [](int seed, const zkui::ForgeContext& forge)
    {
        juce::Random random(seed);
        std::map<std::string, float> value;
        for (const auto& setting : zkui::rollSmithSettings(random, forge)) value[setting.key] = setting.value;
        return value;
    };
    int louderAlone = 0, louderInATeam = 0;
    for (int seed = 0; seed < 500; ++seed)
    {
        SCOPED_TRACE(seed);
        auto crowded = roll(seed, {0.5f, 0, 4, 1});
        auto alone = roll(seed, {0.5f, 0, 1, 1});
        auto teamed = roll(seed, {0.5f, 0, 4, 2});
        ASSERT_GE(alone["niva"], crowded["niva"]);
        ASSERT_GE(teamed["niva"], crowded["niva"]);
        louderAlone += alone["niva"] > crowded["niva"] ? 1 : 0;
        louderInATeam += teamed["niva"] > crowded["niva"] ? 1 : 0;
        // Nothing but the level depends on the company.
        alone.erase("niva");
        teamed.erase("niva");
        crowded.erase("niva");
        ASSERT_EQ(alone, crowded);
        ASSERT_EQ(teamed, crowded);
    }
    EXPECT_GT(louderAlone, 400);
    EXPECT_GT(louderInATeam, 400);

    // Sparse: at most one hit per beat, dense: three or more; dry and ringing: the outer thirds of KLANG.
    double sparse = 0, dense = 0, dry = 0, ringing = 0;
    int sparseCount = 0, denseCount = 0, dryCount = 0, ringingCount = 0;
    for (int seed = 0; seed < 4000; ++seed)
    {
        auto value = roll(seed, {});
        const double hitsPerBeat =
            value["slag"] / (value["steg"] * zk::rateBeats(static_cast<int>(value["takt"])));
        if (hitsPerBeat <= 1.0) sparse += value["niva"], ++sparseCount;
        if (hitsPerBeat >= 3.0) dense += value["niva"], ++denseCount;
        if (value["klang"] < 0.4f) dry += value["niva"], ++dryCount;
        if (value["klang"] > 0.6f) ringing += value["niva"], ++ringingCount;
    }
    EXPECT_GT(sparse / sparseCount, dense / denseCount + 0.05);
    EXPECT_GT(dry / dryCount, ringing / ringingCount + 0.05);
}

// The company a smith's roll counts, in "Lag A mot lag B": smiths 1 to 3 on, 2 and 3 in team A, 4 off. The
// rolled smith counts as playing, on or not.
TEST(SmithDice, CountsTheSmithsThatPlayAndTakeTurnsWithTheRolledOne)
{
    ZelkorProcessor processor;
    processor.applyPreset(15);
    auto patch = processor.readPatch();
    const struct
    {
        int smith, playing, teamSize;
    } cases[] = {{0, 3, 1}, {1, 3, 2}, {2, 3, 2}, {3, 4, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.smith);
        const auto forge = zkui::contextOf(patch, c.smith);
        EXPECT_EQ(forge.playing, c.playing);
        EXPECT_EQ(forge.teamSize, c.teamSize);
        EXPECT_EQ(forge.hammare, patch.hammare);
        EXPECT_EQ(forge.skala, patch.skala);
    }
    // A teammate that is off takes no turns.
    patch.rings[1].on = false;
    EXPECT_EQ(zkui::contextOf(patch, 2).teamSize, 1);
    EXPECT_EQ(zkui::contextOf(patch, 2).playing, 2);
}

TEST(SmithDice, RollsDependOnTheGenerator)
{
    std::map<std::string, std::set<float>> seen;
    juce::Random random(5);
    for (int roll = 0; roll < 300; ++roll)
    {
        for (const auto& setting : zkui::rollSmithSettings(random, {}))
            seen[setting.key].insert(setting.value);
    }
    for (const auto& [key, values] : seen) EXPECT_GE(values.size(), 3u) << key << " never varies";
}

TEST(SmithDice, OneGesturePerSettingOfThatSmithAndNothingElse)
{
    for (int smith = 0; smith < 4; ++smith)
    {
        SCOPED_TRACE(smith);
        ZelkorProcessor processor;
        setPlain(processor, "hammare", 0.2f);
        const auto before = testing_zk::plainValues(processor);

        GestureLog log(processor);
        juce::Random random(77);
        zkui::rollSmith(processor, smith, random);

        juce::Random same(77);
        // Rolled in the company of the smiths on, which the roll itself leaves as they were.
        const auto expected = zkui::rollSmithSettings(same, zkui::contextOf(processor.readPatch(), smith));
        std::set<int> rolled;
        for (const auto& setting : expected)
        {
            SCOPED_TRACE(setting.key);
            const auto id = zk::rid(smith, setting.key);
            const int index = testing_zk::parameter(processor, id).getParameterIndex();
            rolled.insert(index);
            EXPECT_EQ(log.begun[index], 1);
            EXPECT_EQ(log.ended[index], 1);
            EXPECT_NEAR(plain(processor, id), setting.value, 1e-5f);
        }
        EXPECT_EQ(log.open, -1);
        EXPECT_EQ(log.begun.size(), rolled.size()) << "no gesture on any other parameter";

        auto after = testing_zk::plainValues(processor);
        for (const int index : rolled) after[static_cast<size_t>(index)] = before[static_cast<size_t>(index)];
        EXPECT_EQ(after, before) << "on, team, the other smiths and the globals stay";
    }
}

TEST(SmithDice, TheSmithEditorsDieRollsTheSelectedSmith)
{
    ZelkorProcessor processor;
    zkui::SmedEditor editor(processor);
    editor.select(2);
    const bool wasOn = plain(processor, "r3_on") > 0.5f;
    GestureLog log(processor);
    editor.dice.onClick();
    EXPECT_GE(editor.dice.face, 1);
    EXPECT_LE(editor.dice.face, 6);
    EXPECT_EQ(log.begun.size(), 16u);
    for (const auto& [index, count] : log.begun)
    {
        const auto id = testing_zk::idOf(processor.getParameters()[index]);
        EXPECT_TRUE(id.startsWith("r3_")) << id;
        EXPECT_EQ(count, 1) << id;
    }
    EXPECT_EQ(plain(processor, "r3_on") > 0.5f, wasOn);
    EXPECT_EQ(editor.knobs[0].slider.getValue(), plain(processor, "r3_steg")) << "the dials follow the roll";
}
