/*
 * Decides, step by step, what each smith's Euclidean ring plays. That covers whether a step hits,
 * which note-loop position and scale degree it takes, whether the smith plays it (team turns, KAOS
 * drops), an octave lift, and a velocity. Every random choice comes from `patternHash` of the
 * seed, ring, hit count and a salt, so the same step and cycle always give the same result. `note`
 * then turns a degree into a MIDI note.
 */
#include "Pattern.h"

#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace zk::rings
{

namespace
{

long long floorMod(long long a, long long n)
{
    // Unlike %, the result is in [0, n) for negative a: floorMod(-3, 16) is 13.
    const long long m = a % n;
    return m < 0 ? m + n : m;
}

bool euclidHit(long long p, long long hits, long long steps)
{
    // With 8 steps and 3 hits, positions 0, 3 and 6 satisfy this (0, 9 % 8 = 1 and 18 % 8 = 2 are
    // below 3).
    return (p * hits) % steps < hits;
}

int fifthPosition(const std::vector<int>& intervals)
{
    // Index of interval 7 in the scale, or -1 if the scale has none.
    const auto it = std::find(intervals.begin(), intervals.end(), 7);
    return it == intervals.end() ? -1 : static_cast<int>(it - intervals.begin());
}

// Team turn-taking: members of one team with identical rings take the hits in smith order.
bool teamGivesTurn(int ring, long long count, const SeqPatch& patch)
{
    const int team = patch.rings[ring].lag;
    // Team 0 plays alone and keeps every hit.
    if (team == 0) return true;

    int size = 0;
    int rank = 0;
    for (int i = 0; i < numSmiths; ++i)
    {
        if (!patch.rings[i].on || patch.rings[i].lag != team) continue;
        ++size;
        // Rank is the number of active teammates with a lower index. With smiths 1 and 3 in one
        // team, smith 1 plays even hit counts and smith 3 odd ones.
        if (i < ring) ++rank;
    }
    if (size < 2) return true;
    if (!patch.rings[ring].on) rank = 0;
    return count % size == rank;
}

} // namespace

int effectiveHits(const RingPatch& ring, float hammare)
{
    const int steps = ring.steg;
    // Hammare shifts the hit count by up to ±3/16 of the steps. With 16 steps, hammare 1 adds 3
    // and hammare 0 removes 3. The result is clamped to 0..steps below.
    const float shift = static_cast<float>(steps) * ((hammare - 0.5f) * 6.0f) * 0.0625f;
    const int hits = ring.slag + static_cast<int>(std::lround(shift));
    if (hits < 0) return 0;
    return hits > steps ? steps : hits;
}

RingInfo info(int ring, long long step, long long cycle, const SeqPatch& patch)
{
    RingInfo result;
    const RingPatch& p = patch.rings[ring];

    const long long steps = p.steg;
    const long long hits = effectiveHits(p, patch.hammare);
    // An empty ring, or one with no hits, returns the default-constructed result.
    if (steps < 1 || hits < 1) return result;

    const long long pos = floorMod(step, steps);
    // Subtracting vrid rotates the pattern later by vrid steps.
    if (!euclidHit(floorMod(pos - p.vrid, steps), hits, steps)) return result;
    result.hit = true;

    long long count = 0;
    if (step > 0)
    {
        // Hits before this step: whole cycles times hits, plus earlier hits in this cycle. With 8
        // steps, 3 hits, vrid 0 and step 11, that is 3 + 1 = 4. Steps at or below 0 count 0.
        count = (step / steps) * hits;
        for (long long j = 0; j < pos; ++j)
            if (euclidHit(floorMod(j - p.vrid, steps), hits, steps)) ++count;
    }

    const auto counter = static_cast<uint32_t>(count);
    const auto cycleSalt = static_cast<uint32_t>(cycle);
    const auto seed = static_cast<uint32_t>(patch.seed);

    // max keeps a toner of 0 from dividing by zero.
    result.noteIndex = static_cast<int>(count % std::max(p.toner, 1));
    result.degree = degree(ring, result.noteIndex, cycle, patch);
    result.play = teamGivesTurn(ring, count, patch);

    const float k = patch.harda ? 0.0f : patch.kaos;
    const float uOctave = unitOf(patternHash(seed ^ 167u, ring, counter, cycleSalt));

    // The first hit of the rotated pattern is the anchor that KAOS never drops.
    if (pos != floorMod(p.vrid, steps))
    {
        const float uDrop = unitOf(patternHash(seed ^ 81u, ring, counter, cycleSalt));
        // Every hit but the rotated first one is dropped when 0.28·k exceeds its draw.
        if (0.28f * k > uDrop) result.play = false;
    }
    result.octaveUp = 0.18f * k > uOctave;

    // No cycle in the velocity hash: the n-th hit of every cycle keeps its accent.
    const float uVelocity = unitOf(patternHash(seed, ring, counter, 99u));
    // The base is 1.0 on step 0 of the ring and 0.82 elsewhere. The spread around it is 0.3k +
    // 0.12 across a draw from 0 to 1: 0.18 at k = 0.2.
    const float v = (k * 0.3f + 0.12f) * (uVelocity - 0.5f) + (pos == 0 ? 1.0f : 0.82f);
    result.velocity = v < 0.45f ? 0.45f : std::min(v, 1.0f);
    return result;
}

int degree(int ring, int noteIndex, long long cycle, const SeqPatch& patch)
{
    const auto seed = static_cast<uint32_t>(patch.seed);
    const auto index = static_cast<uint32_t>(noteIndex);
    const auto cycleLow = static_cast<uint32_t>(cycle);

    // Salt 1 gives the position a degree that holds across cycles.
    float u = unitOf(patternHash(seed, ring, index, 1u));
    if (!patch.harda)
    {
        const float keep = unitOf(patternHash(seed, ring, index, 31u * cycleLow + 7u));
        // If dejavu does not exceed this cycle's keep draw, the position redraws with a
        // cycle-dependent salt. A NaN dejavu always redraws.
        if (!(patch.dejavu > keep)) u = unitOf(patternHash(seed, ring, index, 977u * cycleLow + 3u));
    }

    const int n = std::max(patch.rings[ring].omf, 1);
    // The lowest 0.28 of the draw goes to the root.
    if (0.28f > u) return 0;

    const int fifth = fifthPosition(scale(patch.skala));
    // The next 0.14 goes to the fifth, if the scale has one inside the range. Otherwise t clamps
    // to 0 below, and those draws give the root as well.
    if (0.42f > u && fifth >= 1 && fifth < n) return fifth;

    const float t = std::clamp((u - 0.42f) / 0.58f, 0.0f, 0.9999f);
    // With range 5 and u = 0.71, t = 0.5 and d = 2.
    const int d = static_cast<int>(std::floor(static_cast<float>(n) * t));
    return std::clamp(d, 0, n - 1);
}

int note(int ring, int degree, const SeqPatch& patch)
{
    const auto& intervals = scale(patch.skala);
    const auto n = static_cast<long long>(intervals.size());
    const long long within = floorMod(degree, n);
    // Degrees past the scale wrap into octaves. In a seven-note scale, degree 9 is interval 2 an
    // octave up, and -1 is the top interval an octave down.
    const long long octave = (degree - within) / n;
    return baseMidi(ring) + patch.grund + intervals[static_cast<size_t>(within)] +
           12 * static_cast<int>(octave + patch.rings[ring].okt);
}

} // namespace zk::rings
