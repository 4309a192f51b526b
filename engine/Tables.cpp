/*
 * Keeps the scale and chord interval lists as function-local static tables, built once on first
 * call and returned by reference, so callers may hold the reference for the whole program. Any int
 * index is clamped into range, so it never reads outside a table.
 */
#include "Tables.h"

namespace zk
{

const std::vector<int>& scale(int index)
{
    static const std::vector<int> scales[numScales] = {
        {0, 2, 3, 5, 7, 8, 10},                 // Moll
        {0, 1, 3, 5, 7, 8, 10},                 // Frygisk
        {0, 2, 3, 5, 7, 9, 10},                 // Dorisk
        {0, 3, 5, 7, 10},                       // Moll penta
        {0, 2, 3, 5, 7, 8, 11},                 // Harmonisk moll
        {0, 7},                                 // Kvinter
        {0},                                    // Oktaver
        {0, 2, 4, 5, 7, 9, 11},                 // Dur
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // Kromatisk
    };
    // An index of -3 gives the first list, and any index past numScales - 1 gives the last.
    return scales[std::clamp(index, 0, numScales - 1)];
}

const std::vector<int>& chord(int index)
{
    static const std::vector<int> chords[numChords] = {
        {0, 3, 7, 10},      // Moll7
        {0, 3, 7, 10, 14},  // Moll9
        {0, 7, 10, 15},     // Dubstab
        {0, 5, 10, 15},     // Kvart
        {0, 5, 7, 12},      // Sus
        {0, 7, 12, 19},     // Kvint
        {0, 4, 7, 11},      // Dur7
        {0, 3, 10, 14, 17}, // Moll11
    };
    return chords[std::clamp(index, 0, numChords - 1)];
}

} // namespace zk
