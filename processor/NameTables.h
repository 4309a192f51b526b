#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace zk
{

// The choice lists. An entry's position is what parameters, presets and saved states store, and what the
// engine's tables are indexed with, so the order never changes.

const juce::StringArray& materialNames();
const juce::StringArray& hammerNames();

inline const juce::StringArray& rateNames()
{
    static const juce::StringArray names{"1/8", "1/16", "1/16T", "1/32"};
    return names;
}

inline const juce::StringArray& lagNames()
{
    static const juce::StringArray names{"ENSAM", "LAG A", "LAG B"};
    return names;
}

inline const juce::StringArray& scaleNames()
{
    static const juce::StringArray names{"Moll",    "Frygisk", "Dorisk", "Moll penta", "Harmonisk moll",
                                         "Kvinter", "Oktaver", "Dur",    "Kromatisk"};
    return names;
}

inline const juce::StringArray& noteNames()
{
    static const juce::StringArray names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

inline const juce::StringArray& chordNames()
{
    static const juce::StringArray names{"Moll7", "Moll9", "Dubstab", "Kvart",
                                         "Sus",   "Kvint", "Dur7",    "Moll11"};
    return names;
}

inline const juce::StringArray& ettanNames()
{
    static const juce::StringArray names{"ETTAN AV", "varje takt", "var 2:a takt", "var 4:e takt",
                                         "var 8:e takt"};
    return names;
}

inline const juce::StringArray& keysNames()
{
    static const juce::StringArray names{"TRANSPONERA", "SPELA", "AV"};
    return names;
}

inline const juce::StringArray& ekoNames()
{
    static const juce::StringArray names{"1/8", "1/8 punkt", "1/4", "1/4 punkt", "3/16"};
    return names;
}

// Help texts are written as UTF-8 source and read back with fromUTF8.
static_assert(sizeof("Å") == 3, "the help texts need a UTF-8 execution character set");

// What each material and hammer does, in the order of their lists, for the editor's tooltips and the smith
// editor's header line.
const juce::StringArray& materialHelp();

inline const juce::StringArray& hammerHelp()
{
    static const juce::StringArray help{
        juce::String::fromUTF8("Stålhammare: hårt, ljust anslag"),
        juce::String::fromUTF8("Klubba: mjukt, runt anslag"),
        juce::String::fromUTF8("Gnistburst: brusigt och krispigt, väcker allt"),
        juce::String::fromUTF8("Blåsbälg: toner som andas och står kvar")};
    return help;
}

// The smith the keyboard plays: the "spel" parameter and the main panel's box share these texts.
inline constexpr std::array<const char*, 4> spelNames{"Smed 1", "Smed 2", "Smed 3", "Smed 4"};

} // namespace zk
