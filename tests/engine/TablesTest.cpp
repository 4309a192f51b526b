/*
 * Checks the lookup tables. scale, chord, rateBeats and ekoBeats clamp an index past either end to
 * the first or last entry; baseMidi clamps only below. scale and chord return references to stored
 * vectors, so the same index always yields the same address.
 */
#include "Tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Ints = std::vector<int>;

TEST(Tables, ScaleClampsAtBothEnds)
{
    EXPECT_EQ(zk::scale(-3), (Ints{0, 2, 3, 5, 7, 8, 10}));
    EXPECT_EQ(zk::scale(42), (Ints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // A clamped index returns the very same object as index 0, not a copy.
    EXPECT_EQ(&zk::scale(-3), &zk::scale(0));
    EXPECT_EQ(&zk::scale(42), &zk::scale(8));
}

TEST(Tables, ScalesStartAtTheRootAndAscend)
{
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const auto& s = zk::scale(i);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.front(), 0);
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
    EXPECT_EQ(zk::scale(6), Ints{0});
    EXPECT_EQ(zk::scale(5), (Ints{0, 7}));
}

TEST(Tables, ScaleAddressIsStable)
{
    const auto* first = &zk::scale(3);
    EXPECT_EQ(first, &zk::scale(3));
    EXPECT_NE(first, &zk::scale(4));
}

TEST(Tables, ChordClampsAtBothEnds)
{
    EXPECT_EQ(zk::chord(9), (Ints{0, 3, 10, 14, 17}));
    EXPECT_EQ(zk::chord(-1), (Ints{0, 3, 7, 10}));
    EXPECT_EQ(&zk::chord(9), &zk::chord(7));
    EXPECT_EQ(zk::chord(2), (Ints{0, 7, 10, 15}));
}

TEST(Tables, RateBeatsClampAtBothEnds)
{
    EXPECT_EQ(zk::rateBeats(7), 0.125);
    EXPECT_EQ(zk::rateBeats(-2), 0.5);
    EXPECT_EQ(zk::rateBeats(1), 0.25);
    // rateBeats(2) is a sixth of a beat; multiplying by 6 checks it without writing 1/6 as a
    // literal.
    EXPECT_EQ(zk::rateBeats(2) * 6.0, 1.0);
}

TEST(Tables, EkoBeatsClampAtBothEnds)
{
    EXPECT_EQ(zk::ekoBeats(-1), 0.5);
    EXPECT_EQ(zk::ekoBeats(2), 1.0);
    EXPECT_EQ(zk::ekoBeats(3), 1.5);
    // Index 1 and index 4 hold equal beat lengths.
    EXPECT_EQ(zk::ekoBeats(1), zk::ekoBeats(4));
    EXPECT_EQ(zk::ekoBeats(99), 0.75);
}

TEST(Tables, BaseMidiGuardsOnlyTheLowerEnd)
{
    EXPECT_EQ(zk::rings::baseMidi(0), 36);
    EXPECT_EQ(zk::rings::baseMidi(1), 60);
    EXPECT_EQ(zk::rings::baseMidi(2), 48);
    EXPECT_EQ(zk::rings::baseMidi(3), 60);
    // Negative indices fall back to index 0.
    EXPECT_EQ(zk::rings::baseMidi(-5), 36);
}

} // namespace
