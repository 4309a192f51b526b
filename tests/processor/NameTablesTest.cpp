/*
 * Checks the instrument's fixed display-name lists against entries written out by hand. Each table
 * pairs an accessor's label, the accessor itself and its expected UTF-8 entries, and one loop
 * compares the size, each entry in order, and whether repeated calls hand back the same list.
 * Further tests check that non-ASCII letters decode to single characters, that the played-smith
 * choices are their own numbered list, and that the material and hammer help texts match their
 * name lists one for one.
 */
#include "NameTables.h"
#include "Presets.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct NameTable
{
    const char* accessor;
    // Each accessor returns a reference, which lets the test compare the addresses that two calls
    // return.
    const juce::StringArray& (*names)();
    std::vector<const char*> entries; // UTF-8
};

const NameTable tables[] = {
    {"rateNames", zk::rateNames, {"1/8", "1/16", "1/16T", "1/32"}},
    {"lagNames", zk::lagNames, {"ENSAM", "LAG A", "LAG B"}},
    {"materialNames",
     zk::materialNames,
     {"ST\xc3\x85L", "GJUTJ\xc3\x84RN", "PL\xc3\x85T", "R\xc3\x96R", "KEDJA", "ACKORD"}},
    {"hammerNames", zk::hammerNames, {"H\xc3\x85RD", "MJUK", "GNISTA", "B\xc3\x84LG"}},
    {"scaleNames",
     zk::scaleNames,
     {"Moll", "Frygisk", "Dorisk", "Moll penta", "Harmonisk moll", "Kvinter", "Oktaver", "Dur", "Kromatisk"}},
    {"noteNames", zk::noteNames, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}},
    {"chordNames", zk::chordNames, {"Moll7", "Moll9", "Dubstab", "Kvart", "Sus", "Kvint", "Dur7", "Moll11"}},
    {"ettanNames",
     zk::ettanNames,
     {"ETTAN AV", "varje takt", "var 2:a takt", "var 4:e takt", "var 8:e takt"}},
    {"keysNames", zk::keysNames, {"TRANSPONERA", "SPELA", "AV"}},
    {"ekoNames", zk::ekoNames, {"1/8", "1/8 punkt", "1/4", "1/4 punkt", "3/16"}},
    {"presetCats", zk::presetCats, {"DUBSTABS", "BASG\xc3\x85NGAR", "KLOCKOR", "INDUSTRI", "HYPNOS", "KAOS"}},
};
} // namespace

TEST(NameTables, HoldExactlyTheirEntriesInOrder)
{
    for (const auto& table : tables)
    {
        SCOPED_TRACE(table.accessor);
        const auto& names = table.names();
        // Asserting the size first keeps the loop below from reading past the end of entries.
        ASSERT_EQ(names.size(), static_cast<int>(table.entries.size()));
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], juce::String::fromUTF8(table.entries[static_cast<size_t>(i)]))
                << "entry " << i;
        EXPECT_EQ(&table.names(), &names) << "every call returns the one shared list";
    }
}

TEST(NameTables, SwedishLettersAreSingleCharacters)
{
    // Eight characters from nine UTF-8 bytes means exactly one letter takes two bytes, so the text
    // was read as UTF-8 and not byte by byte.
    EXPECT_EQ(zk::materialNames()[1].length(), 8);
    EXPECT_EQ(zk::materialNames()[1].toUTF8().sizeInBytes(), 10u); // 9 bytes and the terminator
    // Compares the third character with one wide code point, which fails if the two encoding bytes
    // were kept as separate characters.
    EXPECT_EQ(zk::materialNames()[0][2], static_cast<juce::juce_wchar>(0xc5));
    // Upper-casing an all-capital name must leave it unchanged, its non-ASCII letter included.
    EXPECT_EQ(zk::hammerNames()[3].toUpperCase(), zk::hammerNames()[3]);
}

TEST(NameTables, PlayedSmithChoicesAreTheirOwnList)
{
    ASSERT_EQ(zk::spelNames.size(), 4u);
    // Entries run from Smed 1 to Smed 4, built from the one-based index.
    for (size_t i = 0; i < zk::spelNames.size(); ++i)
        EXPECT_EQ(juce::String(zk::spelNames[i]), "Smed " + juce::String(static_cast<int>(i) + 1));
}

TEST(NameTables, HelpTextsFollowTheMaterialsAndHammers)
{
    const struct
    {
        const char* accessor;
        const juce::StringArray& (*help)();
        const juce::StringArray& (*names)();
        std::vector<const char*> entries; // UTF-8, written out as the user reads them
    } tables[] = {
        {"materialHelp",
         zk::materialHelp,
         zk::materialNames,
         {"Klar klocka. Lång klang, glittrande toppar", "Mörkt och tungt. Ett städ som klonkar",
          "Skramlig plåt. Täta, ostämda toner, nästan gong", "Stämt rör. Ren grundton, bra till bas",
          "Sträng av stål. Knäpp som en stålsträng",
          "Ett helt ackord i städet. Varje slag blir en dub-stab"}},
        {"hammerHelp",
         zk::hammerHelp,
         zk::hammerNames,
         {"Stålhammare: hårt, ljust anslag", "Klubba: mjukt, runt anslag",
          "Gnistburst: brusigt och krispigt, väcker allt", "Blåsbälg: toner som andas och står kvar"}},
    };
    for (const auto& table : tables)
    {
        SCOPED_TRACE(table.accessor);
        const auto& help = table.help();
        // One help text per name, so a choice's index finds its help at the same place in the
        // parallel list.
        ASSERT_EQ(help.size(), table.names().size()) << "one text per choice";
        for (int i = 0; i < help.size(); ++i)
            EXPECT_EQ(help[i], juce::String::fromUTF8(table.entries[static_cast<size_t>(i)]))
                << "entry " << i;
        EXPECT_EQ(&table.help(), &help);
        // juce::StringArray returns an empty string for an out-of-range index, so a choice outside
        // the list shows no help rather than failing.
        EXPECT_TRUE(help[-1].isEmpty());
        EXPECT_TRUE(help[help.size()].isEmpty());
    }
}
