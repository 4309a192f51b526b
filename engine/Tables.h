#pragma once

#include "Choices.h"

#include <algorithm>
#include <vector>

namespace zk
{

// Interval lists of the nine scales (semitones above the root, ascending, starting at 0).
// The index is clamped into the table; the returned list lives for the whole program.
const std::vector<int>& scale(int index);

// Interval lists of the eight chords (semitones above the struck note; may pass the octave).
const std::vector<int>& chord(int index);

// Length of one ring step in quarter-note beats for each rate ("1/8", "1/16", "1/16T", "1/32").
inline double rateBeats(int index)
{
    static constexpr double beats[numRates] = {0.5, 0.25, 1.0 / 6.0, 0.125};
    return beats[std::clamp(index, 0, numRates - 1)];
}

// Echo delay in beats for each echo-time choice ("1/8", "1/8 punkt", "1/4", "1/4 punkt", "3/16").
inline double ekoBeats(int index)
{
    static constexpr double beats[numEkoTimes] = {0.5, 0.75, 1.0, 1.5, 0.75};
    return beats[std::clamp(index, 0, numEkoTimes - 1)];
}

namespace rings
{
// The MIDI note each smith's notes are built on. Callers pass 0 to 3; only the lower end is guarded.
inline int baseMidi(int smith)
{
    static constexpr int notes[numSmiths] = {36, 60, 48, 60};
    return notes[std::max(smith, 0)];
}
} // namespace rings

} // namespace zk
