/*
 * Checks the tables behind zk::materialModes, zk::baseT60 and zk::levelTrim. materialModes lists
 * each material's partials as ratio, gain and decay, baseT60 gives a ring time between a short and
 * a long value, and levelTrim interpolates a trim by material, hammer and note. Out-of-range
 * materials and hammers read another entry instead of failing. The plat and kedja lists are
 * checked against their formulas, and their first calls must return complete lists across threads.
 */
#include "Materials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{

namespace material = zk::material;
namespace hammer = zk::hammer;

TEST(MaterialModes, ListSizesAndFallbackToKedja)
{
    // ackord and any out-of-range index share kedja's list; the address checks below show it is
    // the same list, not an equal copy.
    const struct
    {
        int material;
        size_t size;
    } cases[] = {{material::stal, 12},
                 {material::gjutjarn, 8},
                 {material::plat, 22},
                 {material::ror, 6},
                 {material::kedja, 16},
                 {material::ackord, 16},
                 {-1, 16},
                 {99, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.material);
        EXPECT_EQ(zk::materialModes(c.material).size(), c.size);
    }
    EXPECT_EQ(&zk::materialModes(material::ackord), &zk::materialModes(material::kedja));
    EXPECT_EQ(&zk::materialModes(-1), &zk::materialModes(material::kedja));
    EXPECT_NE(&zk::materialModes(material::plat), &zk::materialModes(material::kedja));
}

TEST(MaterialModes, FixedListsStartWhereTheBodyStarts)
{
    // STÅL rings an octave below its strike note; the bar and the tube start on it.
    EXPECT_EQ(zk::materialModes(material::stal).front().ratio, 0.5f);
    EXPECT_EQ(zk::materialModes(material::stal).front().decay, 1.3f);
    EXPECT_EQ(zk::materialModes(material::stal).back().ratio, 8.215f);
    EXPECT_EQ(zk::materialModes(material::gjutjarn)[1].ratio, 1.012f);
    EXPECT_EQ(zk::materialModes(material::gjutjarn).back().ratio, 18.64f);
    EXPECT_EQ(zk::materialModes(material::ror)[1].gain, 0.42f);
    EXPECT_EQ(zk::materialModes(material::ror).back().decay, 0.24f);
    // Every list is sorted by ratio, lowest first.
    for (const int m : {material::stal, material::gjutjarn, material::plat, material::ror, material::kedja})
    {
        SCOPED_TRACE(m);
        const auto& modes = zk::materialModes(m);
        for (size_t k = 1; k < modes.size(); ++k) EXPECT_LE(modes[k - 1].ratio, modes[k].ratio);
    }
}

TEST(MaterialModes, PlatRatiosFromThePlateFormula)
{
    const auto& plat = zk::materialModes(material::plat);
    ASSERT_EQ(plat.size(), 22u);
    EXPECT_EQ(plat[0].ratio, 1.0f);
    // (m, 1) over (1, 1) with n² / 1.37² shared: 4.0, 9.0 and 16.0 land exactly.
    EXPECT_EQ(plat[4].ratio, 4.0f);
    EXPECT_EQ(plat[10].ratio, 9.0f);
    EXPECT_EQ(plat[20].ratio, 16.0f);
    const float listed[] = {1.0f,    2.0428f, 2.9572f, 3.7808f, 4.0f,
                            5.7380f, 6.2139f, 6.2192f, 7.2620f, 8.1712f};
    for (int k = 0; k < 10; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(plat[k].ratio, listed[k], 1e-4);
    }
    EXPECT_NEAR(plat[21].ratio, 16.6577f, 1e-4);
    for (int k = 0; k < 22; ++k)
    {
        SCOPED_TRACE(k);
        // Gain falls as 0.85 / (1 + 0.12 k), with every third mode from k = 1 cut to 60 %, and
        // decay falls as 1 / (1 + 0.07 k).
        const double gain = 0.85 / (1.0 + 0.12 * k) * (k % 3 == 1 ? 0.6 : 1.0);
        EXPECT_NEAR(plat[k].gain, gain, 1e-6);
        EXPECT_NEAR(plat[k].decay, 1.0 / (1.0 + 0.07 * k), 1e-6);
    }
}

TEST(MaterialModes, KedjaIsAStiffString)
{
    const auto& kedja = zk::materialModes(material::kedja);
    ASSERT_EQ(kedja.size(), 16u);
    EXPECT_NEAR(kedja[0].ratio, 1.0006f, 1e-4);
    EXPECT_NEAR(kedja[15].ratio, 18.2933f, 1e-4);
    for (int n = 1; n <= 16; ++n)
    {
        SCOPED_TRACE(n);
        // Stiffness stretches partial n by √(1 + 0.0012 n²), so n = 1 gives √1.0012 ≈ 1.0006; the
        // tolerance grows with n as the ratio does.
        EXPECT_NEAR(kedja[n - 1].ratio, n * std::sqrt(1.0 + 0.0012 * n * n), 1e-5 * n);
        EXPECT_NEAR(kedja[n - 1].gain, 1.0 / std::pow(n, 0.9), 1e-6);
        EXPECT_NEAR(kedja[n - 1].decay, 1.0 / (1.0 + 0.13 * (n - 1)), 1e-6);
    }
}

TEST(MaterialModes, ComputedListsAreCompleteOnEveryThreadsFirstCall)
{
    // Run as its own process by CTest, so these are the first calls of all.
    std::vector<std::thread> threads;
    std::vector<size_t> sizes(16);
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&sizes, t] { sizes[t] = zk::materialModes(t % 2 == 0 ? 2 : 4).size(); });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 16; ++t) EXPECT_EQ(sizes[t], t % 2 == 0 ? 22u : 16u);
}

TEST(BaseT60, GeometricBetweenShortAndLong)
{
    EXPECT_FLOAT_EQ(zk::baseT60(material::stal, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(zk::baseT60(material::stal, 1.0f), 7.0f);
    // Geometric: short x (long / short)^amount, so 0.5 gives √(0.25 x 7) ≈ 1.3229 s.
    EXPECT_NEAR(zk::baseT60(material::stal, 0.5f), std::sqrt(0.25 * 7.0), 1e-5);
    EXPECT_NEAR(zk::baseT60(material::stal, 0.5f), 1.3229f, 1e-4);
    // Material 9 has a 0.2..5 s range of its own, while -4 reads STÅL's.
    EXPECT_FLOAT_EQ(zk::baseT60(9, 0.0f), 0.2f);
    EXPECT_FLOAT_EQ(zk::baseT60(9, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(zk::baseT60(-4, 1.0f), 7.0f);
    EXPECT_FLOAT_EQ(zk::baseT60(material::ror, 1.0f), 1.6f);
    EXPECT_NEAR(zk::baseT60(material::gjutjarn, 0.25f), 0.08 * std::pow(2.2 / 0.08, 0.25), 1e-6);
}

TEST(LevelTrim, InterpolatesBetweenOctavesAndClampsBeyond)
{
    // Trims are given at notes 12 apart (33, 45, 57, 69, 81) and interpolated linearly: 63 is
    // halfway from 57 to 69, and 78 is three quarters of the way from 69 to 81. Below 33 and above
    // 81 the end values hold.
    const struct
    {
        int material;
        int hammer;
        float note;
        float trim;
    } cases[] = {
        {material::stal, hammer::mjuk, 20.0f, 0.0299f},  // below the first point
        {material::stal, hammer::mjuk, 33.0f, 0.0299f},  //
        {material::stal, hammer::mjuk, 57.0f, 0.0996f},  //
        {material::stal, hammer::mjuk, 63.0f, 0.2434f},  // halfway between 0.0996 and 0.3872
        {material::stal, hammer::mjuk, 81.0f, 0.937f},   //
        {material::stal, hammer::mjuk, 100.0f, 0.937f},  // above the last point
        {material::stal, hammer::hard, 69.0f, 0.0315f},  //
        {material::stal, 7, 45.0f, 0.3945f},             // hammer 7 reads BÄLG
        {material::stal, -1, 45.0f, 0.0289f},            // hammer -1 reads HÅRD
        {9, hammer::mjuk, 81.0f, 1.313f},                // material 9 reads ACKORD
        {-2, hammer::gnista, 33.0f, 0.2167f},            // material -2 reads STÅL
        {material::plat, hammer::mjuk, 78.0f, 1.75755f}, // three quarters from 0.9582 to 2.024
        {material::kedja, hammer::balg, 51.0f, 0.4864f}, // halfway between 0.4628 and 0.51
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.material << " " << c.hammer << " " << c.note);
        EXPECT_NEAR(zk::levelTrim(c.material, c.hammer, c.note), c.trim, 1e-4);
    }
    // At a grid note the stored value must come back exactly, not just within 1e-4.
    EXPECT_EQ(zk::levelTrim(material::stal, hammer::mjuk, 81.0f), 0.937f);
    EXPECT_EQ(zk::levelTrim(material::stal, hammer::mjuk, 57.0f), 0.0996f);
}

} // namespace
