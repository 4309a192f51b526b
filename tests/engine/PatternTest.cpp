/*
 * Checks the step logic of the pattern engine. zk::rings::info takes a ring, a step and a cycle,
 * and reports whether a hit falls there, whether it plays, which loop note and scale degree it
 * takes, whether it is lifted an octave and at what velocity. zk::rings::degree and effectiveHits
 * are also probed on their own, and patternHash and unitOf are pinned to fixed outputs. Most tests
 * start from workedPatch, which configures only ring 0, and read hits through hitPositions. The
 * statistical tests count outcomes over thousands of seeds, cycles and steps and compare the rates
 * with the stated odds.
 */
#include "Pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The worked patch: smith 0 with 16 steps, 4 hits, a 4-note loop over 5 degrees of "Moll", seed 2026.
zk::SeqPatch workedPatch()
{
    zk::SeqPatch patch;
    // Only ring 0 is set here; tests that need more rings copy ring 0 into them or switch them
    // off.
    auto& r = patch.rings[0];
    r.on = true;
    r.steg = 16;
    r.slag = 4;
    r.vrid = 0;
    r.toner = 4;
    r.omf = 5;
    r.lag = 0;
    patch.skala = 0;
    patch.seed = 2026;
    patch.dejavu = 0.8f;
    patch.kaos = 0.2f;
    patch.harda = false;
    patch.hammare = 0.5f;
    return patch;
}

// Scans one pass of the ring, steps 0 to steg - 1 at cycle 0, and collects the steps that info
// marks as hits; play is ignored, so hits that kaos drops are still listed.
std::vector<int> hitPositions(const zk::SeqPatch& patch, int ring = 0)
{
    std::vector<int> hits;
    for (int s = 0; s < patch.rings[ring].steg; ++s)
        if (zk::rings::info(ring, s, 0, patch).hit) hits.push_back(s);
    return hits;
}

// Pins patternHash to fixed outputs, so any change to the mixing or to the order of its arguments
// fails here; the first two cases differ only in counter.
TEST(PatternHash, MatchesKnownValues)
{
    struct Case
    {
        uint32_t seed;
        int ring;
        uint32_t counter, salt, expected;
    };
    const Case cases[] = {
        {2026, 0, 0, 1, 0x28840506u},
        {2026, 0, 1, 1, 0xD54ED9CCu},
        {0, 0, 0, 0, 0xA04AAD16u},
        {1, 2, 3, 4, 0xC8F3DC65u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(zk::patternHash(c.seed, c.ring, c.counter, c.salt), c.expected);
    }
    // unitOf turns a hash into a float; pinning the first two hashes above fixes its scaling.
    EXPECT_NEAR(zk::unitOf(0x28840506u), 0.515702f, 1e-6f);
    EXPECT_NEAR(zk::unitOf(0xD54ED9CCu), 0.308011f, 1e-6f);
}

// Each row is a step and cycle of the worked patch together with everything info reports there.
// Four hits in 16 steps fall on steps 0, 4, 8 and 12, which take loop notes 0 to 3. Step 20, the
// second hit of the next pass, takes note 1 again. At cycle 1 the same step keeps its velocity but
// draws another degree and is lifted an octave.
TEST(PatternInfo, WorkedTable)
{
    struct Row
    {
        long long step, cycle;
        bool hit, play;
        int noteIndex, degree;
        bool octaveUp;
        float velocity;
    };
    const Row rows[] = {
        {0, 0, true, true, 0, 0, false, 1.0f},     {1, 0, false, false, 0, 0, false, 1.0f},
        {4, 0, true, true, 1, 4, false, 0.7536f},  {8, 0, true, true, 2, 4, false, 0.7494f},
        {12, 0, true, true, 3, 0, false, 0.7779f}, {20, 0, true, true, 1, 4, false, 0.8980f},
        {20, 1, true, true, 1, 0, true, 0.8980f},  {-4, 0, true, true, 0, 0, false, 0.8503f},
    };
    const auto patch = workedPatch();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "step " << row.step << " cycle " << row.cycle);
        const auto info = zk::rings::info(0, row.step, row.cycle, patch);
        EXPECT_EQ(info.hit, row.hit);
        EXPECT_EQ(info.play, row.play);
        EXPECT_EQ(info.noteIndex, row.noteIndex);
        EXPECT_EQ(info.degree, row.degree);
        EXPECT_EQ(info.octaveUp, row.octaveUp);
        EXPECT_NEAR(info.velocity, row.velocity, 1e-4f);
    }
}

// At 1.0 the shift adds 16 * 3 / 16 = 3 hits to slag 4, giving 7. At 0.0 it takes 3 away, leaving
// one hit, on step 0.
TEST(PatternInfo, HammareShiftsTheHitCount)
{
    auto patch = workedPatch();
    patch.hammare = 1.0f;
    EXPECT_EQ(hitPositions(patch), (std::vector<int>{0, 3, 5, 7, 10, 12, 14}));
    patch.hammare = 0.0f;
    EXPECT_EQ(hitPositions(patch), std::vector<int>{0});

    // The shift is steps * 3 / 16 rounded half away from zero: 7 steps at 1.0 gives 1.3125, so +1.
    patch.rings[0].steg = 7;
    patch.rings[0].slag = 1;
    patch.hammare = 1.0f;
    // steg 7 with slag 1: 1 + 1 = 2 at 1.0 and 1 - 1 = 0 at 0.0. A count of zero leaves the pass
    // without hits.
    EXPECT_EQ(zk::rings::effectiveHits(patch.rings[0], patch.hammare), 2);
    patch.hammare = 0.0f;
    EXPECT_EQ(zk::rings::effectiveHits(patch.rings[0], patch.hammare), 0);
    EXPECT_TRUE(hitPositions(patch).empty());
}

// vrid rotates the hit pattern: 3 hits in 7 steps at vrid 3 land on 1, 3 and 6.
TEST(PatternInfo, RotationAndItsWrap)
{
    auto patch = workedPatch();
    patch.rings[0].steg = 7;
    patch.rings[0].slag = 3;
    patch.rings[0].vrid = 3;
    EXPECT_EQ(hitPositions(patch), (std::vector<int>{1, 3, 6}));

    // vrid 12 wraps to 12 mod 7 = 5, so it must give the same hits as vrid 5.
    patch.rings[0].vrid = 12;
    const auto wrapped = hitPositions(patch);
    patch.rings[0].vrid = 5;
    EXPECT_EQ(wrapped, hitPositions(patch));
    EXPECT_EQ(wrapped, (std::vector<int>{1, 3, 5}));
}

// The anchor is the step where the rotated pattern's first hit lands: 3 for vrid 3, and 5 for vrid
// 12, which wraps to 5.
TEST(PatternInfo, KaosNeverDropsTheFirstHitOfTheRotatedPattern)
{
    struct Case
    {
        int vrid, anchor;
    };
    for (const Case c : {Case{3, 3}, Case{12, 5}})
    {
        SCOPED_TRACE(c.vrid);
        auto patch = workedPatch();
        patch.rings[0].steg = 7;
        patch.rings[0].slag = 3;
        patch.rings[0].vrid = c.vrid;
        patch.kaos = 1.0f;
        int dropped = 0;
        // 28 steps are four passes of the 7-step ring; step % 7 finds the anchor in every pass.
        for (long long cycle = 0; cycle < 200; ++cycle)
            for (long long step = 0; step < 28; ++step)
            {
                const auto info = zk::rings::info(0, step, cycle, patch);
                if (!info.hit) continue;
                if (step % 7 == c.anchor)
                {
                    EXPECT_TRUE(info.play) << "cycle " << cycle << " step " << step;
                }
                else if (!info.play)
                {
                    ++dropped;
                }
            }
        EXPECT_GT(dropped, 0); // KAOS 1 does drop the other hits now and then
    }
}

// Over many cycles KAOS k drops each hit but the anchor with odds 0.28 k and lifts every hit with odds
// 0.18 k, the two by separate draws, so both happen together with odds 0.28 k x 0.18 k. With thousands of
// hits per case the rates lie within a few tenths of a percent of their odds.
TEST(PatternInfo, KaosDropsAndLiftsAtItsStatedOdds)
{
    for (const float kaos : {1.0f, 0.5f})
    {
        SCOPED_TRACE(testing::Message() << "kaos " << kaos);
        auto patch = workedPatch();
        patch.kaos = kaos;
        // All four rings copy ring 0, so each adds 4 hits per cycle and the counts below are four
        // times larger.
        for (int r = 0; r < 4; ++r) patch.rings[r] = patch.rings[0];
        long long hits = 0, lifted = 0, droppable = 0, dropped = 0, both = 0;
        for (const int seed : {2026, 77})
        {
            patch.seed = seed;
            for (long long cycle = 0; cycle < 6000; ++cycle)
                for (int r = 0; r < 4; ++r)
                    for (long long step = 0; step < 16; ++step)
                    {
                        const auto info = zk::rings::info(r, step, cycle, patch);
                        if (!info.hit) continue;
                        ++hits;
                        lifted += info.octaveUp ? 1 : 0;
                        if (step == 0) continue; // the anchor of the unrotated pattern
                        ++droppable;
                        dropped += info.play ? 0 : 1;
                        both += !info.play && info.octaveUp ? 1 : 0;
                    }
        }
        // 2 seeds × 6000 cycles × 4 rings × 4 hits. Kaos changes only play and octaveUp, never
        // which steps are hits.
        ASSERT_EQ(hits, 2 * 6000 * 4 * 4);
        const auto rate = [](long long n, long long of) { return static_cast<double>(n) / of; };
        EXPECT_NEAR(rate(dropped, droppable), 0.28 * kaos, 0.005);
        EXPECT_NEAR(rate(lifted, hits), 0.18 * kaos, 0.005);
        // Both rates are taken over droppable hits only, because the anchor is never dropped.
        EXPECT_NEAR(rate(both, droppable), 0.28 * kaos * 0.18 * kaos, 0.004);
    }
}

// Steps count back from 0 as well: every fourth negative step is a hit, and the note count there
// comes out as 0, not as a negative index.
TEST(PatternInfo, NegativeStepsPlayTheFirstLoopPosition)
{
    const auto patch = workedPatch();
    for (long long step : {-16LL, -12LL, -8LL, -4LL})
    {
        SCOPED_TRACE(step);
        const auto info = zk::rings::info(0, step, 0, patch);
        EXPECT_TRUE(info.hit);
        EXPECT_EQ(info.noteIndex, 0);
    }
    // Step -3 lies between hits.
    EXPECT_FALSE(zk::rings::info(0, -3, 0, patch).hit);
}

TEST(PatternInfo, NoHitsWithoutSlag)
{
    auto patch = workedPatch();
    // With slag 0 the ring has no hits at any step.
    patch.rings[0].slag = 0;
    EXPECT_TRUE(hitPositions(patch).empty());
}

// Rings 0 and 1 share lag 1 and take the hits in turns: ring 0 plays hits 0 and 2, ring 1 plays
// hits 1 and 3.
TEST(PatternInfo, TeamMembersTakeTurnsInSmithOrder)
{
    auto patch = workedPatch();
    // Kaos 0 keeps random drops from hiding the turns.
    patch.kaos = 0.0f;
    patch.rings[1] = patch.rings[0];
    patch.rings[0].lag = 1;
    patch.rings[1].lag = 1;
    patch.rings[2].on = false;
    patch.rings[3].on = false;

    const bool expected0[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(zk::rings::info(0, i * 4, 0, patch).play, expected0[i]);
        EXPECT_EQ(zk::rings::info(1, i * 4, 0, patch).play, !expected0[i]);
    }

    patch.rings[1].on = false; // a team of one takes every turn
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(zk::rings::info(0, i * 4, 0, patch).play);
}

TEST(PatternInfo, KaosAgainstHarda)
{
    auto patch = workedPatch();
    patch.kaos = 1.0f;
    // At kaos 1 the first hit of the worked seed plays, since it is the anchor, and is lifted.
    const auto first = zk::rings::info(0, 0, 0, patch);
    EXPECT_TRUE(first.play);
    EXPECT_TRUE(first.octaveUp);

    bool anyDropped = false, anyLifted = false;
    for (long long cycle = 0; cycle < 8; ++cycle)
        for (long long step = 0; step < 64; step += 4)
        {
            const auto info = zk::rings::info(0, step, cycle, patch);
            anyDropped |= !info.play;
            anyLifted |= info.octaveUp;
        }
    EXPECT_TRUE(anyDropped);
    EXPECT_TRUE(anyLifted);

    // With harda on, kaos stops acting: every hit plays, none is lifted, and the velocity equals
    // that of a patch with kaos 0 and harda off.
    patch.harda = true;
    auto calm = patch;
    calm.kaos = 0.0f;
    calm.harda = false;
    for (long long cycle = 0; cycle < 8; ++cycle)
        for (long long step = 0; step < 64; step += 4)
        {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << " step " << step);
            const auto frozen = zk::rings::info(0, step, cycle, patch);
            EXPECT_TRUE(frozen.play);
            EXPECT_FALSE(frozen.octaveUp);
            EXPECT_EQ(frozen.velocity, zk::rings::info(0, step, cycle, calm).velocity);
            // HÄRDA freezes the melody: every cycle plays the fixed degrees of cycle 0.
            EXPECT_EQ(frozen.degree, zk::rings::info(0, step, 0, patch).degree);
        }
    // Under harda the step-4 velocity is 0.7757, against 0.7536 in the worked table.
    EXPECT_NEAR(zk::rings::info(0, 4, 0, patch).velocity, 0.7757f, 1e-4f);
}

TEST(PatternInfo, SingleNoteLoopAndSingleDegreeRange)
{
    auto patch = workedPatch();
    // One loop note and one degree in range: every step must report note 0 and degree 0.
    patch.rings[0].toner = 1;
    patch.rings[0].omf = 1;
    for (long long cycle = 0; cycle < 4; ++cycle)
        for (long long step = 0; step < 64; ++step)
        {
            const auto info = zk::rings::info(0, step, cycle, patch);
            EXPECT_EQ(info.noteIndex, 0);
            EXPECT_EQ(info.degree, 0);
        }
}

// Fresh degrees (DÉJÀ VU 0) over many seeds, positions and cycles: the root takes 28 %, the fifth 14 % when
// the range reaches it (else the root takes those too), and the other 58 % spread evenly over the range.
TEST(PatternDegree, RootFifthAndRangeTakeTheirShares)
{
    struct Case
    {
        const char* name;
        int skala, omf, fifth;
    };
    // A fifth of -1 marks a range too small to reach the fifth, so the root takes its share as
    // well: 0.28 + 0.14 = 0.42.
    for (const Case c :
         {Case{"Moll, fifth at 4 inside 7", 0, 7, 4}, Case{"Moll, fifth at 4 outside 4", 0, 4, -1},
          Case{"Kvinter, fifth at 1 inside 3", 5, 3, 1}})
    {
        SCOPED_TRACE(c.name);
        auto patch = workedPatch();
        patch.skala = c.skala;
        patch.rings[0].omf = c.omf;
        patch.dejavu = 0.0f;
        std::vector<long long> counts(static_cast<size_t>(c.omf));
        long long draws = 0;
        for (int seed = 0; seed < 1000; ++seed)
        {
            patch.seed = seed;
            for (int index = 0; index < 16; ++index)
                for (long long cycle = 1; cycle <= 16; ++cycle)
                {
                    const int d = zk::rings::degree(0, index, cycle, patch);
                    ASSERT_GE(d, 0);
                    ASSERT_LT(d, c.omf);
                    ++counts[static_cast<size_t>(d)];
                    ++draws;
                }
        }
        for (int d = 0; d < c.omf; ++d)
        {
            SCOPED_TRACE(testing::Message() << "degree " << d);
            // Example for Moll with range 7: root 0.58 / 7 + 0.28 ≈ 0.3629, fifth (degree 4)
            // 0.0829 + 0.14 ≈ 0.2229, each other degree ≈ 0.0829.
            double expected = 0.58 / c.omf;
            if (d == 0) expected += c.fifth > 0 ? 0.28 : 0.42;
            if (d == c.fifth) expected += 0.14;
            EXPECT_NEAR(static_cast<double>(counts[static_cast<size_t>(d)]) / draws, expected, 0.006);
        }
    }
}

TEST(PatternDegree, WithoutAReachableFifthTheFifthShareGoesToTheRoot)
{
    struct Case
    {
        int skala, omf;
    };
    // "Oktaver" has no fifth; "Kvinter" with a range of 1 cannot reach position 1.
    for (const Case c : {Case{6, 5}, Case{5, 1}})
    {
        SCOPED_TRACE(c.skala);
        auto patch = workedPatch();
        patch.harda = true; // fixed values only, so u is the salt-1 hash
        patch.skala = c.skala;
        patch.rings[0].omf = c.omf;
        int inFifthShare = 0;
        for (int seed = 0; seed < 200; ++seed)
        {
            patch.seed = seed;
            for (int index = 0; index < 16; ++index)
            {
                // Recomputes the draw that degree uses, so the test can pick out the seeds and
                // positions whose u falls in the fifth's share.
                const float u = zk::unitOf(zk::patternHash(static_cast<uint32_t>(seed), 0, index, 1));
                // Only draws in [0.28, 0.42), the fifth's share, are checked; with no fifth to
                // reach they must give the root.
                if (u < 0.28f || u >= 0.42f) continue;
                ++inFifthShare;
                EXPECT_EQ(zk::rings::degree(0, index, 0, patch), 0);
            }
        }
        // Of 3200 draws about 14 %, some 450, should fall in the share, so more than 100 shows the
        // check really ran.
        EXPECT_GT(inFifthShare, 100);
    }
}

TEST(PatternDegree, StaysInsideTheRange)
{
    auto patch = workedPatch();
    // Ranges 1 to 14 and cycles from -3 up: degree must stay in [0, omf).
    for (int omf = 1; omf <= 14; ++omf)
    {
        patch.rings[0].omf = omf;
        for (int index = 0; index < 16; ++index)
            for (long long cycle = -3; cycle < 40; ++cycle)
            {
                const int d = zk::rings::degree(0, index, cycle, patch);
                ASSERT_GE(d, 0);
                ASSERT_LT(d, omf);
            }
    }
}

// Every ring shape: each pass holds exactly `slag` hits, and the note count runs on across passes.
TEST(PatternInfo, SweepOfEveryRingShape)
{
    auto patch = workedPatch();
    patch.kaos = 0.0f;
    auto& r = patch.rings[0];
    r.toner = 1 << 30; // so noteIndex is the raw note count
    for (int steg = 1; steg <= 16; ++steg)
        for (int slag = 0; slag <= steg; ++slag)
            for (int vrid = 0; vrid <= 15; ++vrid)
            {
                r.steg = steg;
                r.slag = slag;
                r.vrid = vrid;
                int count = 0;
                // Three passes check that the note count runs on from one pass to the next instead
                // of restarting.
                for (long long pass = 0; pass < 3; ++pass)
                {
                    int hitsInPass = 0;
                    for (long long pos = 0; pos < steg; ++pos)
                    {
                        const long long step = pass * steg + pos;
                        const auto info = zk::rings::info(0, step, 0, patch);
                        if (!info.hit) continue;
                        ++hitsInPass;
                        ASSERT_EQ(info.noteIndex, count)
                            << "steg " << steg << " slag " << slag << " vrid " << vrid << " step " << step;
                        ++count;
                    }
                    ASSERT_EQ(hitsInPass, slag) << "steg " << steg << " slag " << slag << " vrid " << vrid;
                }
                if (slag > 0)
                {
                    // With any hits at all, step vrid mod steg is always one of them.
                    ASSERT_TRUE(zk::rings::info(0, vrid % steg, 0, patch).hit);
                }
            }
}

} // namespace
