#include "ParameterLayout.h"
#include "Presets.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

using testing_zk::plain;
using testing_zk::setPlain;

namespace
{
// One smith's values in key order: on, steg, slag, vrid, takt, mat, ham, toner, omf, okt, klang, ljus, studs,
// kedja, lag, glid, pan, niva.
using Ring = std::array<float, 18>;

constexpr Ring offSmith{0, 16, 0, 0, 1, 0, 0, 4, 5, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0.7f};

struct FullPreset
{
    int index;
    std::array<Ring, 4> rings;
    std::map<std::string, float> globals;
};

// The three presets whose every value is fixed, copied from their published tables.
const FullPreset fullPresets[] = {
    {0,
     {Ring{1, 16, 5, 0, 1, 3, 1, 3, 3, 0, 0.35f, 0.3f, 0, 0, 0, 0, 0, 0.8f}, offSmith,
      Ring{1, 16, 3, 2, 1, 5, 2, 2, 2, 0, 0.75f, 0.45f, 0, 0, 0, 0, 0.1f, 0.75f},
      Ring{1, 7, 2, 1, 1, 2, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0, 0, 0, 0.4f, 0.35f}},
     {{"skala", 0},
      {"grund", 5},
      {"ackord", 2},
      {"ettan", 3},
      {"seed", 101},
      {"dejavu", 0.9f},
      {"kaos", 0.15f},
      {"sympati", 0.35f},
      {"gnistor", 0.1f},
      {"hardning", 0},
      {"rost", 0.15f},
      {"sub", 0.3f},
      {"hammare", 0.45f},
      {"glod", 0.45f},
      {"eko", 0.55f},
      {"ekotid", 1},
      {"rum", 0.35f},
      {"harda", 0}}},
    {15,
     {Ring{1, 16, 6, 0, 1, 3, 1, 3, 3, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0.75f},
      Ring{1, 16, 8, 0, 1, 0, 0, 4, 6, 0, 0.5f, 0.6f, 0, 0, 1, 0, -0.4f, 0.6f},
      Ring{1, 16, 8, 1, 1, 4, 0, 5, 6, 1, 0.45f, 0.6f, 0, 0, 1, 0, 0.4f, 0.55f}, offSmith},
     {{"skala", 0},
      {"grund", 7},
      {"ackord", 0},
      {"ettan", 3},
      {"seed", 1616},
      {"dejavu", 0.85f},
      {"kaos", 0.15f},
      {"sympati", 0.3f},
      {"gnistor", 0.15f},
      {"hardning", 0},
      {"rost", 0},
      {"sub", 0.25f},
      {"hammare", 0.5f},
      {"glod", 0.5f},
      {"eko", 0.3f},
      {"ekotid", 1},
      {"rum", 0.3f},
      {"harda", 0}}},
    {30,
     {Ring{1, 16, 7, 0, 1, 1, 0, 4, 4, 0, 0.35f, 0.4f, 0.3f, 0, 0, 0, 0, 0.8f},
      Ring{1, 13, 6, 0, 3, 0, 2, 6, 8, 0, 0.4f, 0.7f, 0, 0.4f, 0, 0, -0.35f, 0.5f},
      Ring{1, 11, 5, 2, 1, 2, 0, 5, 7, 1, 0.4f, 0.7f, 0.5f, 0.4f, 0, 0, 0.35f, 0.45f},
      Ring{1, 7, 4, 0, 2, 4, 0, 4, 6, 1, 0.3f, 0.7f, 0, 0.3f, 0, 0, 0, 0.35f}},
     {{"skala", 8},
      {"grund", 5},
      {"ackord", 0},
      {"ettan", 2},
      {"seed", 3131},
      {"dejavu", 0.4f},
      {"kaos", 0.6f},
      {"sympati", 0.35f},
      {"gnistor", 0.7f},
      {"hardning", 0.3f},
      {"rost", 0.3f},
      {"sub", 0.25f},
      {"hammare", 0.72f},
      {"glod", 0.72f},
      {"eko", 0.3f},
      {"ekotid", 4},
      {"rum", 0.3f},
      {"harda", 0}}},
};

struct PresetFacts
{
    const char* category; // UTF-8
    const char* name;     // UTF-8
    std::array<bool, 4> on;
};

const PresetFacts facts[36] = {
    {"DUBSTABS", "Valvdubben", {1, 0, 1, 1}},
    {"DUBSTABS", "Ekokammaren", {1, 0, 1, 1}},
    {"DUBSTABS", "Rostig stab", {1, 0, 1, 0}},
    {"DUBSTABS", "Kvartsmedja", {1, 1, 1, 0}},
    {"DUBSTABS", "Sus i valsverket", {1, 0, 1, 1}},
    {"DUBSTABS", "L\xc3\xa5nga skuggan", {1, 0, 1, 1}},
    {"BASG\xc3\x85NGAR", "R\xc3\xb6rbas 5 i 16", {1, 1, 0, 0}},
    {"BASG\xc3\x85NGAR", "Glidande st\xc3\xa5l", {1, 1, 0, 0}},
    {"BASG\xc3\x85NGAR", "Acid i j\xc3\xa4rn", {1, 1, 0, 0}},
    {"BASG\xc3\x85NGAR", "Pendeln", {1, 1, 0, 0}},
    {"BASG\xc3\x85NGAR",
     "Sub under st\xc3\xa4"
     "det",
     {1, 1, 0, 0}},
    {"BASG\xc3\x85NGAR", "Studsande bas", {1, 1, 0, 0}},
    {"KLOCKOR", "Gjutklockan", {1, 1, 1, 0}},
    {"KLOCKOR", "Ton-euklid 5 mot 7", {1, 1, 1, 0}},
    {"KLOCKOR", "Kyrkan i hamnen", {1, 1, 1, 0}},
    {"KLOCKOR", "Lag A mot lag B", {1, 1, 1, 0}},
    {"KLOCKOR", "Kedjereaktionen", {1, 1, 1, 1}},
    {"KLOCKOR", "Glas och st\xc3\xa5l", {1, 1, 1, 0}},
    {"INDUSTRI", "Pl\xc3\xa5tslagaren", {1, 1, 1, 0}},
    {"INDUSTRI", "H\xc3\xa4rdverket", {1, 1, 1, 0}},
    {"INDUSTRI", "Skrotg\xc3\xa5rden", {1, 1, 1, 1}},
    {"INDUSTRI", "\xc3\x85ngvalsen", {1, 1, 1, 0}},
    {"INDUSTRI", "Gnisturet", {1, 1, 1, 0}},
    {"INDUSTRI", "Kall h\xc3\xa4rdning", {1, 1, 1, 0}},
    {"HYPNOS", "Gjutgubben", {1, 1, 0, 1}},
    {"HYPNOS", "O\xc3\xa4ndlig slinga", {1, 1, 1, 1}},
    {"HYPNOS", "Triol i \xc3\xa4ssjan", {1, 1, 1, 0}},
    {"HYPNOS", "Fyra smeder", {1, 1, 1, 1}},
    {"HYPNOS", "Kvinter i dimman", {1, 1, 1, 0}},
    {"HYPNOS", "Frygiska verkstaden", {1, 1, 1, 0}},
    {"KAOS", "Smedjan brinner", {1, 1, 1, 1}},
    {"KAOS", "Trasig klocka", {1, 1, 1, 0}},
    {"KAOS", "Studsgalen", {1, 1, 1, 0}},
    {"KAOS", "Minnet sviker", {1, 1, 1, 0}},
    {"KAOS", "Hela kedjan", {1, 1, 1, 1}},
    {"KAOS", "Rost och \xc3\xa4rg", {1, 1, 1, 0}},
};

// Counts change gestures per parameter index, and notes which preset index was current at each change.
struct GestureLog : juce::AudioProcessorListener
{
    explicit GestureLog(ZelkorProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.insert(index);
        presetSeen.insert(processor.currentPreset.load());
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begun[index];
        EXPECT_EQ(open, -1) << "gestures overlap";
        open = index;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ended[index];
        EXPECT_EQ(open, index);
        open = -1;
    }

    ZelkorProcessor& processor;
    std::map<int, int> begun, ended;
    std::set<int> changed, presetSeen;
    int open = -1;
};

int indexOf(ZelkorProcessor& processor, const juce::String& id)
{
    return testing_zk::parameter(processor, id).getParameterIndex();
}
} // namespace

TEST(Presets, TableHoldsTheThirtySixWithTheirFixedFacts)
{
    const auto& all = zk::presets();
    ASSERT_EQ(all.size(), 36u);
    EXPECT_EQ(&all, &zk::presets());
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& preset = all[i];
        EXPECT_STREQ(preset.category, facts[i].category);
        EXPECT_STREQ(preset.name, facts[i].name);
        EXPECT_EQ(juce::String::fromUTF8(preset.category), zk::presetCats()[static_cast<int>(i / 6)]);
        EXPECT_EQ(preset.seed, 101 * static_cast<int>(i + 1));
        for (int r = 0; r < 4; ++r)
        {
            EXPECT_EQ(preset.rings[r].on, facts[i].on[static_cast<size_t>(r)]) << "smith " << r + 1;
            if (!preset.rings[r].on)
            {
                const auto& ring = preset.rings[r];
                const Ring values{0.0f,
                                  float(ring.steg),
                                  float(ring.slag),
                                  float(ring.vrid),
                                  float(ring.takt),
                                  float(ring.mat),
                                  float(ring.ham),
                                  float(ring.toner),
                                  float(ring.omf),
                                  float(ring.okt),
                                  ring.klang,
                                  ring.ljus,
                                  ring.studs,
                                  ring.kedja,
                                  float(ring.lag),
                                  ring.glid,
                                  ring.pan,
                                  ring.niva};
                EXPECT_EQ(values, offSmith) << "smith " << r + 1;
            }
        }
    }
}

TEST(Presets, EveryPresetLandsInsideTheParameterRanges)
{
    // Applying must set each value as stored: a value outside its range would come back clamped.
    ZelkorProcessor processor;
    for (int i = 0; i < 36; ++i)
    {
        SCOPED_TRACE(i);
        processor.applyPreset(i);
        const auto& preset = zk::presets()[static_cast<size_t>(i)];
        for (int r = 0; r < 4; ++r)
        {
            const auto& ring = preset.rings[r];
            EXPECT_EQ(plain(processor, zk::rid(r, "steg")), ring.steg);
            EXPECT_EQ(plain(processor, zk::rid(r, "slag")), ring.slag);
            EXPECT_EQ(plain(processor, zk::rid(r, "omf")), ring.omf);
            EXPECT_EQ(plain(processor, zk::rid(r, "okt")), ring.okt);
            EXPECT_FLOAT_EQ(plain(processor, zk::rid(r, "pan")), ring.pan);
        }
        EXPECT_EQ(plain(processor, "ettan"), preset.ettan);
        EXPECT_EQ(plain(processor, "ekotid"), preset.ekotid);
        EXPECT_EQ(plain(processor, "seed"), preset.seed);
    }
}

TEST(Presets, FullPresetsSetEveryValueOfTheirTables)
{
    for (const auto& want : fullPresets)
    {
        SCOPED_TRACE(want.index);
        ZelkorProcessor processor;
        processor.applyPreset(want.index == 0 ? 30 : 0);
        processor.applyPreset(want.index);
        EXPECT_EQ(processor.currentPreset.load(), want.index);
        for (int r = 0; r < 4; ++r)
            for (size_t k = 0; k < zk::ringKeys.size(); ++k)
                EXPECT_FLOAT_EQ(plain(processor, zk::rid(r, zk::ringKeys[k])),
                                want.rings[static_cast<size_t>(r)][k])
                    << zk::rid(r, zk::ringKeys[k]);
        for (const auto& [id, value] : want.globals) EXPECT_FLOAT_EQ(plain(processor, id), value) << id;
    }
}

TEST(Presets, OutOfRangeIndicesChangeNothing)
{
    ZelkorProcessor processor;
    processor.applyPreset(15);
    setPlain(processor, "r1_klang", 0.9f);
    const auto before = testing_zk::plainValues(processor);
    for (int index : {-1, 36, 37, INT_MIN, INT_MAX})
    {
        SCOPED_TRACE(index);
        GestureLog log(processor);
        processor.applyPreset(index);
        EXPECT_EQ(testing_zk::plainValues(processor), before);
        EXPECT_EQ(processor.currentPreset.load(), 15);
        EXPECT_TRUE(log.begun.empty());
    }
}

TEST(Presets, HardaIsReleasedAndKeysSpelVolymAreKept)
{
    ZelkorProcessor processor;
    setPlain(processor, "keys", 2);
    setPlain(processor, "spel", 3);
    setPlain(processor, "volym", -12.5f);
    for (int i = 0; i < 36; ++i)
    {
        SCOPED_TRACE(i);
        setPlain(processor, "harda", 1);
        processor.applyPreset(i);
        EXPECT_EQ(plain(processor, "harda"), 0.0f);
        EXPECT_EQ(plain(processor, "keys"), 2.0f);
        EXPECT_EQ(plain(processor, "spel"), 3.0f);
        EXPECT_FLOAT_EQ(plain(processor, "volym"), -12.5f);
        EXPECT_EQ(processor.currentPreset.load(), i);
    }
}

TEST(Presets, EachOfTheNinetyParametersGetsItsOwnGestureAndTheIndexComesLast)
{
    ZelkorProcessor processor;
    processor.applyPreset(30);
    GestureLog log(processor);
    processor.applyPreset(15);

    std::set<int> untouched{indexOf(processor, "keys"), indexOf(processor, "spel"),
                            indexOf(processor, "volym")};
    EXPECT_EQ(log.begun.size(), 90u);
    for (int i = 0; i < zk::numParams; ++i)
    {
        SCOPED_TRACE(i);
        const int expected = untouched.count(i) ? 0 : 1;
        EXPECT_EQ(log.begun[i], expected);
        EXPECT_EQ(log.ended[i], expected);
    }
    EXPECT_EQ(log.open, -1);
    EXPECT_EQ(log.presetSeen, std::set<int>{30}) << "the index is stored after every parameter is set";
    EXPECT_EQ(processor.currentPreset.load(), 15);
}

TEST(Presets, PresetFifteenPutsSmithsTwoAndThreeInLagA)
{
    ZelkorProcessor processor;
    processor.applyPreset(15);
    EXPECT_EQ(plain(processor, "r1_lag"), 0.0f);
    EXPECT_EQ(plain(processor, "r2_lag"), 1.0f);
    EXPECT_EQ(plain(processor, "r3_lag"), 1.0f);
    EXPECT_EQ(plain(processor, "r4_lag"), 0.0f);
}
