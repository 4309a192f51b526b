#pragma once

#include "Choices.h"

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

// The smith the keyboard plays, as the "spel" parameter names them.
inline constexpr std::array<const char*, numSmiths> spelNames{"Smed 1", "Smed 2", "Smed 3", "Smed 4"};

} // namespace zk
