/*
 * Checks that QarnColours::lane gives indices 0 to 3 four fixed ARGB colours, and that an index
 * below 0 takes index 0's colour and one past 3 takes index 3's.
 */
#include "QarnColours.h"

#include <gtest/gtest.h>

TEST(QarnColours, LaneGivesEachSmithItsColourAndClampsOutsideIndices)
{
    const struct
    {
        int index;
        juce::uint32 argb;
    } cases[] = {{-1, 0xffe5482d}, {0, 0xffe5482d}, {1, 0xffffa53d}, {2, 0xffffe2a8}, {3, 0xff8fa3ad}, {7, 0xff8fa3ad}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(QarnColours::lane(c.index).getARGB(), c.argb);
    }
}
