/*
 * Pins the processor's parameter layout to a hand-written table of 93 parameters: four smiths of
 * 18 keys each, then 21 global ones. For each parameter, in creation order, it checks the id,
 * name, version hint, class, range, default value and default text. kindOf sorts each created
 * parameter into one of four kinds by its JUCE class, so the table need not name classes. Further
 * tests check that rid builds smith ids from a zero-based index, that the value-to-text functions
 * round ties and keep signs as expected, and that switches, whole numbers and choices read
 * correctly for plain values converted through their normalised range.
 */
#include "ParameterLayout.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// These are the four kinds the golden table tells apart; continuous covers any parameter that is
// not a switch, an integer or a choice.
enum class Kind
{
    toggle,
    whole,
    choice,
    continuous
};

// One expected parameter: start, end and defaultValue are in plain units, and defaultText is what
// getText must show at that default.
struct GoldenParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float start;
    float end;
    float defaultValue;
    const char* defaultText; // UTF-8
};

// Written out by hand from the instrument's parameter list; the processor must create exactly these, in
// order.
const GoldenParameter golden[] = {
    {"r1_on", "Smed 1 Pa", Kind::toggle, 0.0f, 1.0f, 1.0f, "On"},
    {"r1_steg", "Smed 1 Steg", Kind::whole, 1.0f, 16.0f, 16.0f, "16"},
    {"r1_slag", "Smed 1 Slag", Kind::whole, 0.0f, 16.0f, 5.0f, "5"},
    {"r1_vrid", "Smed 1 Vrid", Kind::whole, 0.0f, 15.0f, 0.0f, "0"},
    {"r1_takt", "Smed 1 Takt", Kind::choice, 0.0f, 3.0f, 1.0f, "1/16"},
    {"r1_mat", "Smed 1 Material", Kind::choice, 0.0f, 5.0f, 3.0f, "R\xc3\x96R"},
    {"r1_ham", "Smed 1 Hammare", Kind::choice, 0.0f, 3.0f, 1.0f, "MJUK"},
    {"r1_toner", "Smed 1 Toner", Kind::whole, 1.0f, 16.0f, 3.0f, "3"},
    {"r1_omf", "Smed 1 Omfang", Kind::whole, 1.0f, 14.0f, 3.0f, "3"},
    {"r1_okt", "Smed 1 Oktav", Kind::whole, -2.0f, 2.0f, 0.0f, "0"},
    {"r1_klang", "Smed 1 Klang", Kind::continuous, 0.0f, 1.0f, 0.35f, "35%"},
    {"r1_ljus", "Smed 1 Ljus", Kind::continuous, 0.0f, 1.0f, 0.3f, "30%"},
    {"r1_studs", "Smed 1 Studs", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r1_kedja", "Smed 1 Kedja", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r1_lag", "Smed 1 Lag", Kind::choice, 0.0f, 2.0f, 0.0f, "ENSAM"},
    {"r1_glid", "Smed 1 Glid", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r1_pan", "Smed 1 Pan", Kind::continuous, -1.0f, 1.0f, 0.0f, "C"},
    {"r1_niva", "Smed 1 Niva", Kind::continuous, 0.0f, 1.0f, 0.75f, "75%"},
    {"r2_on", "Smed 2 Pa", Kind::toggle, 0.0f, 1.0f, 1.0f, "On"},
    {"r2_steg", "Smed 2 Steg", Kind::whole, 1.0f, 16.0f, 7.0f, "7"},
    {"r2_slag", "Smed 2 Slag", Kind::whole, 0.0f, 16.0f, 3.0f, "3"},
    {"r2_vrid", "Smed 2 Vrid", Kind::whole, 0.0f, 15.0f, 0.0f, "0"},
    {"r2_takt", "Smed 2 Takt", Kind::choice, 0.0f, 3.0f, 1.0f, "1/16"},
    {"r2_mat", "Smed 2 Material", Kind::choice, 0.0f, 5.0f, 0.0f, "ST\xc3\x85L"},
    {"r2_ham", "Smed 2 Hammare", Kind::choice, 0.0f, 3.0f, 0.0f, "H\xc3\x85RD"},
    {"r2_toner", "Smed 2 Toner", Kind::whole, 1.0f, 16.0f, 5.0f, "5"},
    {"r2_omf", "Smed 2 Omfang", Kind::whole, 1.0f, 14.0f, 6.0f, "6"},
    {"r2_okt", "Smed 2 Oktav", Kind::whole, -2.0f, 2.0f, 0.0f, "0"},
    {"r2_klang", "Smed 2 Klang", Kind::continuous, 0.0f, 1.0f, 0.55f, "55%"},
    {"r2_ljus", "Smed 2 Ljus", Kind::continuous, 0.0f, 1.0f, 0.6f, "60%"},
    {"r2_studs", "Smed 2 Studs", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r2_kedja", "Smed 2 Kedja", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r2_lag", "Smed 2 Lag", Kind::choice, 0.0f, 2.0f, 0.0f, "ENSAM"},
    {"r2_glid", "Smed 2 Glid", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r2_pan", "Smed 2 Pan", Kind::continuous, -1.0f, 1.0f, -0.3f, "L30"},
    {"r2_niva", "Smed 2 Niva", Kind::continuous, 0.0f, 1.0f, 0.75f, "75%"},
    {"r3_on", "Smed 3 Pa", Kind::toggle, 0.0f, 1.0f, 1.0f, "On"},
    {"r3_steg", "Smed 3 Steg", Kind::whole, 1.0f, 16.0f, 16.0f, "16"},
    {"r3_slag", "Smed 3 Slag", Kind::whole, 0.0f, 16.0f, 3.0f, "3"},
    {"r3_vrid", "Smed 3 Vrid", Kind::whole, 0.0f, 15.0f, 0.0f, "0"},
    {"r3_takt", "Smed 3 Takt", Kind::choice, 0.0f, 3.0f, 1.0f, "1/16"},
    {"r3_mat", "Smed 3 Material", Kind::choice, 0.0f, 5.0f, 5.0f, "ACKORD"},
    {"r3_ham", "Smed 3 Hammare", Kind::choice, 0.0f, 3.0f, 2.0f, "GNISTA"},
    {"r3_toner", "Smed 3 Toner", Kind::whole, 1.0f, 16.0f, 6.0f, "6"},
    {"r3_omf", "Smed 3 Omfang", Kind::whole, 1.0f, 14.0f, 6.0f, "6"},
    {"r3_okt", "Smed 3 Oktav", Kind::whole, -2.0f, 2.0f, 0.0f, "0"},
    {"r3_klang", "Smed 3 Klang", Kind::continuous, 0.0f, 1.0f, 0.55f, "55%"},
    {"r3_ljus", "Smed 3 Ljus", Kind::continuous, 0.0f, 1.0f, 0.6f, "60%"},
    {"r3_studs", "Smed 3 Studs", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r3_kedja", "Smed 3 Kedja", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r3_lag", "Smed 3 Lag", Kind::choice, 0.0f, 2.0f, 0.0f, "ENSAM"},
    {"r3_glid", "Smed 3 Glid", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r3_pan", "Smed 3 Pan", Kind::continuous, -1.0f, 1.0f, 0.15f, "R15"},
    {"r3_niva", "Smed 3 Niva", Kind::continuous, 0.0f, 1.0f, 0.75f, "75%"},
    {"r4_on", "Smed 4 Pa", Kind::toggle, 0.0f, 1.0f, 0.0f, "Off"},
    {"r4_steg", "Smed 4 Steg", Kind::whole, 1.0f, 16.0f, 5.0f, "5"},
    {"r4_slag", "Smed 4 Slag", Kind::whole, 0.0f, 16.0f, 2.0f, "2"},
    {"r4_vrid", "Smed 4 Vrid", Kind::whole, 0.0f, 15.0f, 0.0f, "0"},
    {"r4_takt", "Smed 4 Takt", Kind::choice, 0.0f, 3.0f, 1.0f, "1/16"},
    {"r4_mat", "Smed 4 Material", Kind::choice, 0.0f, 5.0f, 2.0f, "PL\xc3\x85T"},
    {"r4_ham", "Smed 4 Hammare", Kind::choice, 0.0f, 3.0f, 0.0f, "H\xc3\x85RD"},
    {"r4_toner", "Smed 4 Toner", Kind::whole, 1.0f, 16.0f, 7.0f, "7"},
    {"r4_omf", "Smed 4 Omfang", Kind::whole, 1.0f, 14.0f, 6.0f, "6"},
    {"r4_okt", "Smed 4 Oktav", Kind::whole, -2.0f, 2.0f, 1.0f, "1"},
    {"r4_klang", "Smed 4 Klang", Kind::continuous, 0.0f, 1.0f, 0.55f, "55%"},
    {"r4_ljus", "Smed 4 Ljus", Kind::continuous, 0.0f, 1.0f, 0.6f, "60%"},
    {"r4_studs", "Smed 4 Studs", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r4_kedja", "Smed 4 Kedja", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r4_lag", "Smed 4 Lag", Kind::choice, 0.0f, 2.0f, 0.0f, "ENSAM"},
    {"r4_glid", "Smed 4 Glid", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"r4_pan", "Smed 4 Pan", Kind::continuous, -1.0f, 1.0f, 0.35f, "R35"},
    {"r4_niva", "Smed 4 Niva", Kind::continuous, 0.0f, 1.0f, 0.75f, "75%"},
    {"skala", "Skala", Kind::choice, 0.0f, 8.0f, 0.0f, "Moll"},
    {"grund", "Grundton", Kind::choice, 0.0f, 11.0f, 5.0f, "F"},
    {"ackord", "Ackord", Kind::choice, 0.0f, 7.0f, 0.0f, "Moll7"},
    {"ettan", "Ettan", Kind::choice, 0.0f, 4.0f, 3.0f, "var 4:e takt"},
    {"keys", "Klaviatur", Kind::choice, 0.0f, 2.0f, 0.0f, "TRANSPONERA"},
    {"spel", "Spela med", Kind::choice, 0.0f, 3.0f, 1.0f, "Smed 2"},
    {"seed", "Slinga", Kind::whole, 0.0f, 9999.0f, 2026.0f, "2026"},
    {"dejavu", "Deja vu", Kind::continuous, 0.0f, 1.0f, 0.8f, "80%"},
    {"kaos", "Kaos", Kind::continuous, 0.0f, 1.0f, 0.2f, "20%"},
    {"harda", "Harda", Kind::toggle, 0.0f, 1.0f, 0.0f, "Off"},
    {"sympati", "Sympati", Kind::continuous, 0.0f, 1.0f, 0.25f, "25%"},
    {"gnistor", "Gnistor", Kind::continuous, 0.0f, 1.0f, 0.2f, "20%"},
    {"hardning", "Hardning", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"rost", "Rost", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"sub", "Sub", Kind::continuous, 0.0f, 1.0f, 0.0f, "0%"},
    {"hammare", "Hammare", Kind::continuous, 0.0f, 1.0f, 0.5f,
     "\xc2\xb1"
     "0"},
    {"glod", "Glod", Kind::continuous, 0.0f, 1.0f, 0.5f, "50%"},
    {"eko", "Eko", Kind::continuous, 0.0f, 1.0f, 0.2f, "20%"},
    {"ekotid", "Ekotid", Kind::choice, 0.0f, 4.0f, 1.0f, "1/8 punkt"},
    {"rum", "Rum", Kind::continuous, 0.0f, 1.0f, 0.2f, "20%"},
    {"volym", "Volym", Kind::continuous, -30.0f, 6.0f, -3.0f, "-3.0 dB"},
};

// Tries three JUCE parameter classes in turn; any parameter that is none of them falls through to
// continuous.
Kind kindOf(juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterBool*>(p)) return Kind::toggle;
    if (dynamic_cast<juce::AudioParameterInt*>(p)) return Kind::whole;
    if (dynamic_cast<juce::AudioParameterChoice*>(p)) return Kind::choice;
    return Kind::continuous;
}
} // namespace

TEST(ParameterLayout, CreatesTheNinetyThreeParametersInOrder)
{
    ZelkorProcessor processor;
    const auto& parameters = processor.getParameters();
    // The size check must come first, because the loop indexes golden by the processor's parameter
    // index.
    ASSERT_EQ(parameters.size(), static_cast<int>(std::size(golden)));
    // 93 is 4 smiths times 18 keys, plus 21 global parameters, matching the table.
    EXPECT_EQ(zk::numParams, 93);

    // Collects the created ids so that the last check can catch a duplicate: two parameters
    // sharing an id would leave fewer than 93 in the set.
    std::set<juce::String> ids;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& want = golden[i];
        SCOPED_TRACE(want.id);
        // A parameter needs to be a ranged parameter to have a normalisable range and value
        // conversions; the ASSERT ends the whole test at the first one that is not.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        ASSERT_NE(p, nullptr);
        ids.insert(p->paramID);

        EXPECT_EQ(p->paramID, want.id);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getName(1024), want.name);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_EQ(kindOf(p), want.kind);

        const auto& range = p->getNormalisableRange();
        // Compared exactly, because every end in the table is a whole number, which a float holds
        // without rounding.
        EXPECT_EQ(range.start, want.start);
        EXPECT_EQ(range.end, want.end);
        if (want.kind == Kind::continuous)
        {
            // No step and no skew mean plain values map linearly. For volym, normalised 0.75 gives
            // -30 + 0.75 × 36 = -3, which is its default.
            EXPECT_EQ(range.interval, 0.0f);
            EXPECT_EQ(range.skew, 1.0f);
        }
        // The default is held in normalised form and converted back here; FLOAT_EQ allows for
        // rounding in that round trip, as with 0.35 or -0.3.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), want.defaultValue);
        // The default is shown as the host would show it. For example, r2_pan at -0.3 must read
        // L30, and volym at -3 must read -3.0 dB.
        EXPECT_EQ(p->getText(p->getDefaultValue(), 1024), juce::String::fromUTF8(want.defaultText));
    }
    EXPECT_EQ(ids.size(), std::size(golden));
}

TEST(ParameterLayout, RidFormsSmithIds)
{
    // The smith index is zero-based, while the ids count from 1: index 0 gives r1 and index 3
    // gives r4.
    EXPECT_EQ(zk::rid(0, "steg"), "r1_steg");
    EXPECT_EQ(zk::rid(3, "niva"), "r4_niva");
    const char* keys[] = {"on",  "steg",  "slag", "vrid",  "takt",  "mat", "ham",  "toner", "omf",
                          "okt", "klang", "ljus", "studs", "kedja", "lag", "glid", "pan",   "niva"};
    // ringKeys must hold the 18 per-smith keys in the order in which the golden table lists each
    // smith's parameters.
    ASSERT_EQ(zk::ringKeys.size(), std::size(keys));
    for (size_t k = 0; k < std::size(keys); ++k) EXPECT_STREQ(zk::ringKeys[k], keys[k]);
}

struct TextCase
{
    // One of the zk text functions; every case passes it 3 as its second argument.
    juce::String (*text)(float, int);
    float value;
    const char* expected; // UTF-8
};

// Lets gtest print a case as its value and expected text, instead of as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.value << " gives " << c.expected;
}

class ValueText : public testing::TestWithParam<TextCase>
{
};

TEST_P(ValueText, MatchesTheWorkedExamples)
{
    const auto& c = GetParam();
    // From the examples: bipolarText maps 0..1 onto -100..+100, so 0.25 gives -50. panText shows
    // the side as L or R, and shows C when the rounded amount is 0, as for both 0.005 and -0.005.
    // decibelText keeps one decimal and keeps a minus sign even on a rounded zero, so -0.04 gives
    // -0.0 dB.
    EXPECT_EQ(c.text(c.value, 3), juce::String::fromUTF8(c.expected)) << "value " << c.value;
}

// Ties go to the even neighbour on the single-precision product: 12.5 -> 12, 37.5 -> 38, 0.5 -> 0.
INSTANTIATE_TEST_SUITE_P(
    Examples, ValueText,
    testing::Values(TextCase{zk::percentText, 0.0f, "0%"}, TextCase{zk::percentText, 1.0f, "100%"},
                    TextCase{zk::percentText, 0.75f, "75%"}, TextCase{zk::percentText, 0.125f, "12%"},
                    TextCase{zk::percentText, 0.375f, "38%"}, TextCase{zk::percentText, 0.005f, "0%"},
                    TextCase{zk::percentText, 0.015f, "2%"},
                    TextCase{zk::bipolarText, 0.5f,
                             "\xc2\xb1"
                             "0"},
                    TextCase{zk::bipolarText, 1.0f, "+100"}, TextCase{zk::bipolarText, 0.0f, "-100"},
                    TextCase{zk::bipolarText, 0.25f, "-50"}, TextCase{zk::bipolarText, 0.75f, "+50"},
                    TextCase{zk::bipolarText, 0.4975f,
                             "\xc2\xb1"
                             "0"},
                    TextCase{zk::panText, 0.0f, "C"}, TextCase{zk::panText, -1.0f, "L100"},
                    TextCase{zk::panText, 1.0f, "R100"}, TextCase{zk::panText, -0.3f, "L30"},
                    TextCase{zk::panText, 0.15f, "R15"}, TextCase{zk::panText, 0.125f, "R12"},
                    TextCase{zk::panText, -0.125f, "L12"}, TextCase{zk::panText, 0.005f, "C"},
                    TextCase{zk::panText, -0.005f, "C"}, TextCase{zk::decibelText, -3.0f, "-3.0 dB"},
                    TextCase{zk::decibelText, 6.0f, "6.0 dB"}, TextCase{zk::decibelText, -30.0f, "-30.0 dB"},
                    TextCase{zk::decibelText, 0.0f, "0.0 dB"}, TextCase{zk::decibelText, -0.04f, "-0.0 dB"},
                    TextCase{zk::decibelText, 2.25f, "2.2 dB"}, TextCase{zk::decibelText, -2.25f, "-2.2 dB"},
                    TextCase{zk::decibelText, 2.75f, "2.8 dB"}, TextCase{zk::decibelText, 0.05f, "0.1 dB"}));

TEST(ParameterLayout, FrameworkTextsForSwitchesNumbersAndChoices)
{
    ZelkorProcessor processor;
    const struct
    {
        const char* id;
        float value;
        const char* expected;
    } cases[] = {{"r1_okt", -2, "-2"},  {"r1_okt", 2, "2"},      {"r2_takt", 2, "1/16T"},
                 {"r1_on", 1, "On"},    {"r1_on", 0, "Off"},     {"r3_mat", 1, "GJUTJ\xc3\x84RN"},
                 {"spel", 3, "Smed 4"}, {"ettan", 0, "ETTAN AV"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto& p = testing_zk::parameter(processor, c.id);
        // The plain value is first turned into the normalised form a host stores, then read back
        // as text. For example, r2_takt 2 on its 0..3 range becomes 2/3 and must read as the third
        // rate name, 1/16T.
        EXPECT_EQ(p.getText(p.convertTo0to1(c.value), 1024), juce::String::fromUTF8(c.expected));
    }
}
