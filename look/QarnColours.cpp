/*
 * Keeps the four lane colours in one static table, built on first call.
 */
#include "QarnColours.h"

#include <algorithm>
#include <array>

juce::Colour QarnColours::lane(int i)
{
    static const std::array<juce::Colour, 4> lanes{sodium, cold, concrete, steel};
    return lanes[static_cast<size_t>(std::clamp(i, 0, 3))];
}
