/*
 * Checks how the processor's readPatch turns the raw atomic values of the parameter tree into a
 * zk::SeqPatch snapshot. Two helpers write raw values straight into the tree and map an ID back to
 * the snapshot field it feeds. With them, a table of edge cases checks rounding, clamping and the
 * decibel conversion, one case per fresh processor. A second test checks zk::ettanBars on its own.
 * A third sets every parameter to seeded random positions and compares each snapshot field with a
 * fresh lookup of its ID.
 */
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace
{
// Writes a raw value straight into the tree's atomic, as the reader sees it, including values between the
// whole numbers that the parameters themselves never take.
void storeRaw(ZelkorProcessor& processor, const juce::String& id, float value)
{
    // The store goes only to the atomic, with no listener or host call, so the reader is the only
    // thing in these tests that sees it.
    processor.apvts.getRawParameterValue(id)->store(value);
}

// The snapshot field that a parameter ID feeds, for the IDs these tests write.
double fieldOf(const zk::SeqPatch& patch, const juce::String& id)
{
    // Ring IDs have the form r<digit>_<key>. The check on the underscore at index 2 keeps globals
    // that also begin with r, such as "rost" and "rum", out of this branch.
    if (id.startsWith("r") && id[2] == '_')
    {
        // The digit after r picks the ring counting from one, so "r1_steg" reads rings[0] and
        // "r4_toner" reads rings[3].
        const auto& p = patch.rings[id[1] - '1'];
        const auto key = id.substring(3);
        // Every field comes back as double, so bools read as 0 or 1 and ints convert exactly,
        // which lets a single EXPECT_NEAR cover all kinds.
        if (key == "on") return p.on;
        if (key == "steg") return p.steg;
        if (key == "slag") return p.slag;
        if (key == "takt") return p.takt;
        if (key == "mat") return p.mat;
        if (key == "ham") return p.ham;
        if (key == "toner") return p.toner;
        if (key == "okt") return p.okt;
    }
    if (id == "ettan") return patch.ettanBars;
    if (id == "harda") return patch.harda;
    if (id == "seed") return patch.seed;
    if (id == "volym") return patch.volymGain;
    // An ID without a branch throws instead of returning a value, so a case naming a field not
    // handled here fails at once.
    throw std::invalid_argument(id.toStdString());
}

struct RawCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> raw; // written in order; the last one's field is checked
    double expected;
    // A tolerance of zero makes EXPECT_NEAR an exact comparison; only the volym cases widen it.
    double tolerance = 0.0;
};
} // namespace

TEST(PatchReader, ConvertsRawValuesAtTheirEdges)
{
    // Cases with two writes test interplay: r2_steg is stored as 7 before r2_slag is stored as 12,
    // so the reader must cap slag at 7. Volym is decibels turned into linear gain, for example -3
    // dB gives 10^(-3/20) ≈ 0.708 and +6 dB ≈ 1.995, while -100 dB and below must read exactly 0.
    const RawCase cases[] = {
        {"steg 0.4 is one step", {{"r1_steg", 0.4f}}, 1},
        {"steg 16.5 is sixteen", {{"r1_steg", 16.5f}}, 16},
        {"steg 2.5 rounds away from zero", {{"r1_steg", 2.5f}}, 3},
        {"slag 12 over steg 7 is 7", {{"r2_steg", 7.0f}, {"r2_slag", 12.0f}}, 7},
        {"slag below zero is 0", {{"r2_slag", -1.0f}}, 0},
        {"takt 2.99 truncates", {{"r1_takt", 2.99f}}, 2},
        {"toner 2.5 rounds up", {{"r4_toner", 2.5f}}, 3},
        {"okt -1.5 rounds away from zero", {{"r1_okt", -1.5f}}, -2},
        {"mat above the list is the last", {{"r2_mat", 7.5f}}, 5},
        {"ham below the list is the first", {{"r3_ham", -1.0f}}, 0},
        {"ettan 0 has no cycle", {{"ettan", 0.0f}}, 0},
        {"ettan 1 is one bar", {{"ettan", 1.0f}}, 1},
        {"ettan 2 is two bars", {{"ettan", 2.0f}}, 2},
        {"ettan 3 is four bars", {{"ettan", 3.0f}}, 4},
        {"ettan 4 is eight bars", {{"ettan", 4.0f}}, 8},
        {"ettan above 4 is eight bars", {{"ettan", 6.5f}}, 8},
        {"ettan below 0 has no cycle", {{"ettan", -2.0f}}, 0},
        {"on at exactly 0.5 is off", {{"r3_on", 0.5f}}, 0},
        {"on just above 0.5 is on", {{"r1_on", 0.5001f}}, 1},
        {"harda at exactly 0.5 is off", {{"harda", 0.5f}}, 0},
        {"harda at 1 is on", {{"harda", 1.0f}}, 1},
        {"seed 2.5 rounds up", {{"seed", 2.5f}}, 3},
        {"volym -3 dB", {{"volym", -3.0f}}, 0.708, 5e-4},
        {"volym -30 dB", {{"volym", -30.0f}}, 0.0316, 5e-5},
        {"volym +6 dB", {{"volym", 6.0f}}, 1.995, 5e-4},
        {"volym 0 dB is unity", {{"volym", 0.0f}}, 1.0},
        {"volym -100 dB is silence", {{"volym", -100.0f}}, 0.0},
        {"volym below -100 dB is silence", {{"volym", -140.0f}}, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new processor per case keeps earlier stores from leaking in. The slag case relies on
        // steg holding only the value written just before it.
        ZelkorProcessor processor;
        for (const auto& [id, value] : c.raw) storeRaw(processor, id, value);
        EXPECT_NEAR(fieldOf(processor.readPatch(), c.raw.back().first), c.expected, c.tolerance);
    }
}

TEST(PatchReader, EttanBarsClampsTheChoice)
{
    // Choices 0 to 4 map to 0, 1, 2, 4 and 8 bars. Anything below 0 must give 0 bars and anything
    // above 4 must give 8.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 8}, {100, 8}};
    for (const auto& [choice, bars] : cases)
    {
        SCOPED_TRACE(choice);
        EXPECT_EQ(zk::ettanBars(choice), bars);
    }
}

// The reader keeps pointers into the tree from construction; a read that looks every ID up anew must see the
// same values, field for field, for any setting of the parameters. The fields are named here, not taken from
// the settings table, so a row of that table pointing at another field fails here.
TEST(PatchReader, AgreesWithALookupByIdForRandomValues)
{
    using testing_zk::plain;
    ZelkorProcessor processor;
    // The fixed seed 7 makes the 20 rounds of random settings the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // whole rounds a plain value to the nearest int, the form in which counts and choices are
    // expected in the snapshot.
    const auto whole = [&](const juce::String& id)
    { return static_cast<int>(std::lround(plain(processor, id))); };

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // setValueNotifyingHost takes a normalised value from 0 to 1, so each parameter lands at a
        // random point of its own range.
        for (auto* p : processor.getParameters()) p->setValueNotifyingHost(unit(random));
        const auto patch = processor.readPatch();

        for (int r = 0; r < 4; ++r)
        {
            SCOPED_TRACE(r);
            const auto id = [r](const char* key) { return zk::rid(r, key); };
            const auto& p = patch.rings[r];
            // on uses the strict > 0.5 threshold whose boundary the edge-case table pins down.
            EXPECT_EQ(p.on, plain(processor, id("on")) > 0.5f);
            EXPECT_EQ(p.steg, whole(id("steg")));
            // slag is expected after capping at the same ring's steg, as in the "slag 12 over steg
            // 7" edge case.
            EXPECT_EQ(p.slag, std::min(whole(id("slag")), p.steg));
            EXPECT_EQ(p.vrid, whole(id("vrid")));
            EXPECT_EQ(p.takt, whole(id("takt")));
            EXPECT_EQ(p.mat, whole(id("mat")));
            EXPECT_EQ(p.ham, whole(id("ham")));
            EXPECT_EQ(p.toner, whole(id("toner")));
            EXPECT_EQ(p.omf, whole(id("omf")));
            EXPECT_EQ(p.okt, whole(id("okt")));
            EXPECT_EQ(p.lag, whole(id("lag")));
            EXPECT_FLOAT_EQ(p.klang, plain(processor, id("klang")));
            EXPECT_FLOAT_EQ(p.ljus, plain(processor, id("ljus")));
            EXPECT_FLOAT_EQ(p.studs, plain(processor, id("studs")));
            EXPECT_FLOAT_EQ(p.kedja, plain(processor, id("kedja")));
            EXPECT_FLOAT_EQ(p.glid, plain(processor, id("glid")));
            EXPECT_FLOAT_EQ(p.pan, plain(processor, id("pan")));
            EXPECT_FLOAT_EQ(p.niva, plain(processor, id("niva")));
        }

        // bars restates the choice-to-bars mapping, so this lookup does not depend on
        // zk::ettanBars being right.
        const int bars[] = {0, 1, 2, 4, 8};
        EXPECT_EQ(patch.skala, whole("skala"));
        EXPECT_EQ(patch.grund, whole("grund"));
        EXPECT_EQ(patch.ackord, whole("ackord"));
        EXPECT_EQ(patch.ettanBars, bars[whole("ettan")]);
        EXPECT_EQ(patch.keys, whole("keys"));
        EXPECT_EQ(patch.spel, whole("spel"));
        EXPECT_EQ(patch.seed, whole("seed"));
        EXPECT_EQ(patch.harda, plain(processor, "harda") > 0.5f);
        EXPECT_EQ(patch.ekotid, whole("ekotid"));
        // Each continuous global is paired with its snapshot field by hand. A field wired to the
        // wrong ID then fails with that key in the message.
        const std::pair<const char*, float> continuous[] = {{"dejavu", patch.dejavu},
                                                            {"kaos", patch.kaos},
                                                            {"sympati", patch.sympati},
                                                            {"gnistor", patch.gnistor},
                                                            {"hardning", patch.hardning},
                                                            {"rost", patch.rost},
                                                            {"sub", patch.sub},
                                                            {"hammare", patch.hammare},
                                                            {"glod", patch.glod},
                                                            {"eko", patch.eko},
                                                            {"rum", patch.rum}};
        for (const auto& [key, value] : continuous) EXPECT_FLOAT_EQ(value, plain(processor, key)) << key;
        // volym is checked as gain, 10^(dB/20). The 1e-5 tolerance allows for the float arithmetic
        // of the reader against the double pow used here.
        EXPECT_NEAR(patch.volymGain, std::pow(10.0, plain(processor, "volym") / 20.0), 1e-5);
    }
}
