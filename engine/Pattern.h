#pragma once

#include "Patch.h"
#include "Tables.h"

#include <cmath>
#include <cstdint>

namespace zk
{

// Everything musical about one smith at one step of one cycle.
struct RingInfo
{
    bool hit = false;      // the ring has a hit on this step
    bool play = false;     // the hit sounds: its team gave it the turn and KAOS kept it
    int noteIndex = 0;     // position in the smith's note loop
    int degree = 0;        // scale degree, may pass the scale's length (callers wrap it into octaves)
    bool octaveUp = false; // KAOS lifts the hit an octave
    float velocity = 1.0f; // 0.45 to 1.0
};

// The published lowbias32 integer mixer.
constexpr uint32_t lowbias32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// The one hash behind every random choice of the patterns: salt, counter, smith and seed folded in turn.
constexpr uint32_t patternHash(uint32_t seed, int ring, uint32_t counter, uint32_t salt)
{
    uint32_t h = lowbias32(salt + 0x27D4EB2Fu);
    h = lowbias32(h ^ (counter * 0xC2B2AE35u));
    h = lowbias32(h ^ (static_cast<uint32_t>(ring) * 0x85EBCA6Bu));
    return lowbias32(h ^ (seed * 0x9E3779B9u));
}

// A hash as a unit value in [0, 1) with 24-bit resolution.
constexpr float unitOf(uint32_t hash)
{
    return static_cast<float>(hash & 0xFFFFFFu) / 16777216.0f;
}

// One xorshift32 step (shifts 13, 17, 5) as a unit value: the running generator of voice noise and sparks.
inline float xorshiftUnit(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return unitOf(state);
}

namespace rings
{

// Pure: the same smith, step, cycle and patch always give the same answer, so the engine,
// the ring view and the MIDI export agree without sharing any state.
RingInfo info(int ring, long long step, long long cycle, const SeqPatch& patch);

// Scale degree of one note-loop position in one cycle (DÉJÀ VU keeps or redraws it; HÄRDA freezes it).
int degree(int ring, int noteIndex, long long cycle, const SeqPatch& patch);

// Hits per pass after the HAMMARE macro has added or removed some; the ring rows show the same count.
int effectiveHits(const RingPatch& ring, float hammare);

// The step clock, which the engine, the ring view and the MIDI export all read a smith's steps from.
// Beats per step at a rate; STORM halves it.
inline double stepLength(int takt, bool doubleSpeed)
{
    return rateBeats(takt) * (doubleSpeed ? 0.5 : 1.0);
}
// Beats per cycle, and where a cycle begins: "the one" restarts every count each ettanBars bars; without it
// (0) the count never restarts, and cycles of 16 beats only move the patterns' random choices on.
inline double cycleLength(int ettanBars)
{
    return ettanBars >= 1 ? 4.0 * ettanBars : 16.0;
}
inline double cycleStart(long long cycle, int ettanBars)
{
    return ettanBars >= 1 ? cycleLength(ettanBars) * static_cast<double>(cycle) : 0.0;
}

// Where a smith's clock stands at a beat: the cycle, the step counted from the cycle's start, and the
// step position as a fraction.
struct ClockPoint
{
    long long cycle;
    long long step;
    double stepPos;
};
inline ClockPoint clockAt(double beat, double stepLength, int ettanBars)
{
    const auto cycle = static_cast<long long>(std::floor(beat / cycleLength(ettanBars) + 1e-9));
    const double stepPos = (beat - cycleStart(cycle, ettanBars)) / stepLength;
    return {cycle, static_cast<long long>(std::floor(stepPos + 1e-6)), stepPos};
}

// The MIDI note of a scale degree for a smith: its base note, the root, the scale and its octave, before
// the keyboard's transposition and KAOS's octave jump.
int note(int ring, int degree, const SeqPatch& patch);

} // namespace rings

} // namespace zk
