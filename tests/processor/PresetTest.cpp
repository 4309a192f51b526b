/*
 * Checks the 36 factory presets held by zk::presets and what applyPreset does with them. Local
 * tables restate fixed facts: each preset's category, name and which smiths are on, the exact
 * values of three fully specified presets, and the values an off smith holds. ringValues and
 * globalValues flatten a preset into the same key order and IDs the parameters use, so the two can
 * be compared directly. The tests then check ranges and read-back, coverage of every choice, rules
 * tied to names and categories, and out-of-range indices. They also check which parameters a
 * preset leaves alone, and the order of host gestures against the stored index.
 */
#include "ParameterLayout.h"
#include "Presets.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>

using testing_zk::GestureLog;
using testing_zk::plain;
using testing_zk::setPlain;

namespace
{
// One smith's values in key order: on, steg, slag, vrid, takt, mat, ham, toner, omf, okt, klang, ljus, studs,
// kedja, lag, glid, pan, niva.
using Ring = std::array<float, 18>;

// Every smith that is off must hold exactly these values, in the Ring key order given above.
constexpr Ring offSmith{0, 16, 0, 0, 1, 0, 0, 4, 5, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0.7f};

// Flattens one preset smith into Ring order. on becomes 1 or 0 and the int fields become float, so
// the result compares directly with plain parameter values and with offSmith.
Ring ringValues(const zk::PresetRing& ring)
{
    return {ring.on ? 1.0f : 0.0f,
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
}

// The 17 globals a preset holds, by ID.
std::map<std::string, float> globalValues(const zk::Preset& p)
{
    // harda is not part of a preset, so the map holds only the 17 stored globals; the range test
    // adds harda itself at the value applyPreset is expected to leave.
    return {{"skala", float(p.skala)},
            {"grund", float(p.grund)},
            {"ackord", float(p.ackord)},
            {"ettan", float(p.ettan)},
            {"seed", float(p.seed)},
            {"dejavu", p.dejavu},
            {"kaos", p.kaos},
            {"sympati", p.sympati},
            {"gnistor", p.gnistor},
            {"hardning", p.hardning},
            {"rost", p.rost},
            {"sub", p.sub},
            {"hammare", p.hammare},
            {"glod", p.glod},
            {"eko", p.eko},
            {"ekotid", float(p.ekotid)},
            {"rum", p.rum}};
}

// index is the position in zk::presets(); rings and globals are the plain values each parameter
// must hold after that preset is applied, with harda listed at 0.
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

// Six presets per category, in table order. on gives, per smith, whether the preset plays it.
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

// The parameter's host index, the key under which GestureLog counts begin and end calls.
int indexOf(ZelkorProcessor& processor, const juce::String& id)
{
    return testing_zk::parameter(processor, id).getParameterIndex();
}
} // namespace

TEST(Presets, TableHoldsTheThirtySixWithTheirFixedFacts)
{
    const auto& all = zk::presets();
    // Exactly 36 entries, and the same table object on every call rather than a fresh copy.
    ASSERT_EQ(all.size(), 36u);
    EXPECT_EQ(&all, &zk::presets());
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& preset = all[i];
        EXPECT_STREQ(preset.category, facts[i].category);
        EXPECT_STREQ(preset.name, facts[i].name);
        // Categories run in blocks of six, so i / 6 picks the category name: preset 13 gives 13 /
        // 6 = 2, the third name.
        EXPECT_EQ(juce::String::fromUTF8(preset.category), zk::presetCats()[static_cast<int>(i / 6)]);
        // Seeds follow 101 × (position + 1): preset 0 has 101, preset 15 has 1616 and preset 30
        // has 3131, as the full tables above also state.
        EXPECT_EQ(preset.seed, 101 * static_cast<int>(i + 1));
        for (int r = 0; r < 4; ++r)
        {
            EXPECT_EQ(preset.rings[r].on, facts[i].on[static_cast<size_t>(r)]) << "smith " << r + 1;
            // Off smiths are checked value by value, so an off smith cannot carry leftover
            // settings that would sound if it were switched on.
            if (!preset.rings[r].on)
            {
                EXPECT_EQ(ringValues(preset.rings[r]), offSmith) << "smith " << r + 1;
            }
        }
    }
}

TEST(Presets, EveryValueIsInsideItsRangeAndReadsBackAsStored)
{
    // A value outside its parameter's range would come back clamped, and a choice or count stored off its
    // grid would come back rounded; both would make the preset sound other than it was designed to.
    ZelkorProcessor processor;
    // Each value must lie inside the parameter's normalisable range and read back from the tree's
    // atomic as stored. Continuous values allow float rounding, while choices and counts must
    // match exactly, since an off-grid value would have been snapped.
    auto check = [&](const juce::String& id, const zk::ParamSpec& spec, float want)
    {
        SCOPED_TRACE(id);
        const auto range = testing_zk::parameter(processor, id).getNormalisableRange();
        EXPECT_GE(want, range.start);
        EXPECT_LE(want, range.end);
        const float raw = processor.apvts.getRawParameterValue(id)->load();
        if (spec.kind == zk::ParamKind::continuous)
            EXPECT_FLOAT_EQ(raw, want);
        else
            EXPECT_EQ(raw, want);
    };
    for (int i = 0; i < 36; ++i)
    {
        SCOPED_TRACE(i);
        processor.applyPreset(i);
        const auto& preset = zk::presets()[static_cast<size_t>(i)];
        for (int r = 0; r < 4; ++r)
        {
            const auto values = ringValues(preset.rings[r]);
            // ringValues must list its values in the same order as zk::ringParams, or each value
            // would be checked against another parameter.
            for (size_t k = 0; k < zk::ringParams.size(); ++k)
                check(zk::rid(r, zk::ringParams[k].key), zk::ringParams[k], values[k]);
        }
        auto globals = globalValues(preset);
        ASSERT_EQ(globals.size(), 17u);
        // The preset does not store harda, but applyPreset is expected to leave it at 0, so it is
        // checked alongside the 17 stored globals.
        globals["harda"] = 0.0f;
        size_t checked = 0;
        // Only the globals found in the map are checked, so keys, spel and volym are skipped.
        // Counting the matches proves that all 18 IDs in the map name real parameters.
        for (const auto& spec : zk::globalParams)
            if (auto found = globals.find(spec.key); found != globals.end())
            {
                check(spec.key, spec, found->second);
                ++checked;
            }
        EXPECT_EQ(checked, globals.size()) << "every stored global is a parameter";
    }
}

TEST(Presets, AcrossTheThirtySixEveryChoiceIsHeard)
{
    // Counted over the smiths that play: an off smith's fixed values would cover material 0 and the like.
    std::set<int> mat, ham, takt, lag, skala, ackord, ettan, ekotid;
    for (const auto& preset : zk::presets())
    {
        for (const auto& ring : preset.rings)
        {
            // Off smiths are skipped, because their fixed offSmith values (material 0, takt 1, lag
            // 0) would fill the sets without being heard.
            if (!ring.on) continue;
            mat.insert(ring.mat);
            ham.insert(ring.ham);
            takt.insert(ring.takt);
            lag.insert(ring.lag);
        }
        skala.insert(preset.skala);
        ackord.insert(preset.ackord);
        ettan.insert(preset.ettan);
        ekotid.insert(preset.ekotid);
    }
    // Builds the set {0, ..., n-1} from a name list's size. Each collected set must therefore hold
    // every index and nothing beyond the list.
    auto all = [](const juce::StringArray& names)
    {
        std::set<int> indices;
        for (int i = 0; i < names.size(); ++i) indices.insert(i);
        return indices;
    };
    EXPECT_EQ(mat, all(zk::materialNames()));
    EXPECT_EQ(ham, all(zk::hammerNames()));
    EXPECT_EQ(takt, all(zk::rateNames()));
    EXPECT_EQ(lag, all(zk::lagNames()));
    EXPECT_EQ(skala, all(zk::scaleNames()));
    EXPECT_EQ(ackord, all(zk::chordNames()));
    EXPECT_EQ(ettan, all(zk::ettanNames()));
    EXPECT_EQ(ekotid, all(zk::ekoNames()));
}

TEST(Presets, EachNameKeepsItsPromise)
{
    // What a name or a category says about the sound, as a rule the preset must keep through later edits.
    using zk::Preset;
    using zk::PresetRing;
    // anyOn needs at least one playing smith that passes. everyOn ignores off smiths, so a preset
    // with every smith off would pass it vacuously.
    auto anyOn = [](const Preset& p, auto test)
    {
        return std::any_of(std::begin(p.rings), std::end(p.rings),
                           [&](const PresetRing& r) { return r.on && test(r); });
    };
    auto everyOn = [](const Preset& p, auto test)
    {
        return std::all_of(std::begin(p.rings), std::end(p.rings),
                           [&](const PresetRing& r) { return !r.on || test(r); });
    };
    // Material indices compared with r.mat, plus one hammer index, gnista, compared with r.ham;
    // gnista and plat share the value 2 but index different lists.
    constexpr int stal = 0, gjutjarn = 1, plat = 2, ror = 3, ackordMat = 5, gnista = 2;

    // Pairs of a preset position and the rule it must keep. Positions without an entry are covered
    // only by the category rules below.
    const std::pair<int, std::function<bool(const Preset&)>> promises[] = {
        {2, [](const Preset& p) { return p.rost >= 0.5f; }},
        {3, [&](const Preset& p)
         { return p.ackord == 3 && anyOn(p, [&](auto& r) { return r.mat == ackordMat; }); }},
        {4, [&](const Preset& p)
         { return p.ackord == 4 && anyOn(p, [&](auto& r) { return r.mat == ackordMat; }); }},
        {6, [](const Preset& p)
         { return p.rings[0].mat == ror && p.rings[0].steg == 16 && p.rings[0].slag == 5; }},
        {7,
         [&](const Preset& p) { return anyOn(p, [&](auto& r) { return r.mat == stal && r.glid > 0.1f; }); }},
        {8, [&](const Preset& p)
         { return anyOn(p, [&](auto& r) { return r.mat == gjutjarn && r.glid > 0.1f && r.ljus >= 0.7f; }); }},
        {9, [](const Preset& p) { return p.rings[0].lag != 0 && p.rings[0].lag == p.rings[1].lag; }},
        {10, [&](const Preset& p)
         { return p.sub >= 0.7f && anyOn(p, [&](auto& r) { return r.mat == gjutjarn; }); }},
        {11, [&](const Preset& p) { return anyOn(p, [](auto& r) { return r.studs >= 0.5f; }); }},
        {12, [&](const Preset& p) { return everyOn(p, [&](auto& r) { return r.mat == gjutjarn; }); }},
        {13,
         [&](const Preset& p) {
             // Both step counts must be present on smiths that play, though not necessarily on the
             // same one.
             return anyOn(p, [](auto& r) { return r.steg == 5; }) &&
                    anyOn(p, [](auto& r) { return r.steg == 7; });
         }},
        {16, [&](const Preset& p) { return everyOn(p, [](auto& r) { return r.kedja >= 0.5f; }); }},
        {18, [&](const Preset& p) { return everyOn(p, [&](auto& r) { return r.mat == plat; }); }},
        {19, [](const Preset& p) { return p.hardning >= 0.5f; }},
        {22, [&](const Preset& p)
         { return p.gnistor >= 0.7f && anyOn(p, [&](auto& r) { return r.ham == gnista; }); }},
        {23, [](const Preset& p) { return p.hardning >= 0.5f && p.glod <= 0.3f; }},
        {24, [&](const Preset& p) { return everyOn(p, [&](auto& r) { return r.mat == gjutjarn; }); }},
        {25, [](const Preset& p) { return (p.ettan == 0 || p.ettan == 4) && p.dejavu >= 0.95f; }},
        {26,
         [&](const Preset& p) { return p.glod >= 0.7f && everyOn(p, [](auto& r) { return r.takt == 2; }); }},
        {28, [](const Preset& p) { return p.skala == 5 && p.rum >= 0.6f; }},
        {29, [](const Preset& p) { return p.skala == 1; }},
        {32, [&](const Preset& p) { return everyOn(p, [](auto& r) { return r.studs >= 0.5f; }); }},
        {33, [](const Preset& p) { return p.dejavu <= 0.2f; }},
        {34, [&](const Preset& p) { return everyOn(p, [](auto& r) { return r.kedja >= 0.5f; }); }},
        {35, [](const Preset& p) { return p.rost >= 0.7f; }},
    };
    const auto& all = zk::presets();
    for (const auto& [index, keeps] : promises)
    {
        SCOPED_TRACE(all[static_cast<size_t>(index)].name);
        EXPECT_TRUE(keeps(all[static_cast<size_t>(index)]));
    }
    // Positions 24 to 29 fall in HYPNOS and 30 to 35 in KAOS, given the six-per-category order
    // checked above.
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(all[i].name);
        const auto category = juce::String::fromUTF8(all[i].category);
        if (category == "HYPNOS")
        {
            EXPECT_GE(all[i].dejavu, 0.85f) << "HYPNOS repeats itself";
        }
        if (category == "KAOS")
        {
            EXPECT_GE(all[i].kaos, 0.5f) << "KAOS is chaotic";
        }
    }
}

TEST(Presets, FullPresetsSetEveryValueOfTheirTables)
{
    for (const auto& want : fullPresets)
    {
        SCOPED_TRACE(want.index);
        ZelkorProcessor processor;
        // A different preset is applied first (30, or 0 when checking 0). That way each expected
        // value has to be written by the second call, instead of passing because the defaults
        // already held it.
        processor.applyPreset(want.index == 0 ? 30 : 0);
        processor.applyPreset(want.index);
        EXPECT_EQ(processor.currentPreset.load(), want.index);
        for (int r = 0; r < 4; ++r)
            for (size_t k = 0; k < zk::ringKeys.size(); ++k)
                EXPECT_FLOAT_EQ(plain(processor, zk::rid(r, zk::ringKeys[k])),
                                want.rings[static_cast<size_t>(r)][k])
                    << zk::rid(r, zk::ringKeys[k]);
        // globals include harda at 0, so this also checks that the preset released it.
        for (const auto& [id, value] : want.globals) EXPECT_FLOAT_EQ(plain(processor, id), value) << id;
    }
}

TEST(Presets, OutOfRangeIndicesChangeNothing)
{
    ZelkorProcessor processor;
    // Applying preset 15 and then editing r1_klang gives a state that matches no preset and no
    // defaults, so any write made by a bad index would show.
    processor.applyPreset(15);
    setPlain(processor, "r1_klang", 0.9f);
    const auto before = testing_zk::plainValues(processor);
    // Indices one past the end, far past it, negative and at the int extremes must all be rejected
    // before any gesture begins.
    for (int index : {-1, 36, 37, INT_MIN, INT_MAX})
    {
        SCOPED_TRACE(index);
        GestureLog log(processor);
        processor.applyPreset(index);
        EXPECT_EQ(testing_zk::plainValues(processor), before);
        EXPECT_EQ(processor.currentPreset.load(), 15);
        // No gesture may even begin, not just leave values unchanged, so a host sees no activity
        // from a rejected index.
        EXPECT_TRUE(log.begun.empty());
    }
}

TEST(Presets, HardaIsReleasedAndKeysSpelVolymAreKept)
{
    ZelkorProcessor processor;
    // keys, spel and volym are set to non-default values once, and every preset must leave them as
    // they are.
    setPlain(processor, "keys", 2);
    setPlain(processor, "spel", 3);
    setPlain(processor, "volym", -12.5f);
    for (int i = 0; i < 36; ++i)
    {
        SCOPED_TRACE(i);
        // harda is set to 1 before each preset so that each application has to release it again.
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
    // Starting from preset 30 means switching to 15 changes most values; the log is created
    // afterwards, so it records only the second call.
    processor.applyPreset(30);
    GestureLog log(processor);
    processor.applyPreset(15);

    std::set<int> untouched{indexOf(processor, "keys"), indexOf(processor, "spel"),
                            indexOf(processor, "volym")};
    // Each parameter other than keys, spel and volym must begin and end exactly one gesture of its
    // own; those three must have none.
    EXPECT_EQ(log.begun.size(), 90u);
    for (int i = 0; i < zk::numParams; ++i)
    {
        SCOPED_TRACE(i);
        const int expected = untouched.count(i) ? 0 : 1;
        EXPECT_EQ(log.begun[i], expected);
        EXPECT_EQ(log.ended[i], expected);
    }
    // open at -1 means no gesture was left unfinished when applyPreset returned.
    EXPECT_EQ(log.open, -1);
    // While the parameter gestures ran, the log saw only the old index 30; 15 appears only once
    // the call has returned.
    EXPECT_EQ(log.presetSeen, std::set<int>{30}) << "the index is stored after every parameter is set";
    EXPECT_EQ(processor.currentPreset.load(), 15);
}

TEST(Presets, PresetFifteenPutsSmithsTwoAndThreeInLagA)
{
    ZelkorProcessor processor;
    processor.applyPreset(15);
    // Smiths one and four keep lag 0 while two and three take lag 1. Smith four is off in preset
    // 15 and holds the offSmith lag of 0.
    EXPECT_EQ(plain(processor, "r1_lag"), 0.0f);
    EXPECT_EQ(plain(processor, "r2_lag"), 1.0f);
    EXPECT_EQ(plain(processor, "r3_lag"), 1.0f);
    EXPECT_EQ(plain(processor, "r4_lag"), 0.0f);
}
