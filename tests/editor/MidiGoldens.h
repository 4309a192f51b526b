#pragma once

// Exported MIDI files worked out by hand from the standard MIDI file layout, and random snapshots, shared
// by the export tests and the program that hands the same files to an independent reader.
//
// The notes and velocities come from the pattern generator's worked values for smith 1 with the default
// snapshot (seed 2026): note-loop positions 0-3 of cycle 0 play degrees 0, 4, 4, 0 of "Moll" (root F, so
// 41 and 48 on smith 1's base 36), and the velocity hash of a smith's n-th hit gives u = 0.6686, 0.1312,
// 0.1079, 0.2664 for n = 0-3, so v = (0.3 k + 0.12)(u - 0.5) + (1 on the ring's step 0, else 0.82),
// capped at 1, and the MIDI velocity is v x 127 rounded. For smith 3 the same hash was worked out with the
// published mixer for n = 0-19; the calculation reproduces the stated hash values (0x28840506, 0xD54ED9CC).
//
// Layout: "MThd", 6, format 1, track count, 960 (03 C0); per track "MTrk", length, then events with
// variable-length deltas: the name FF 03 06 "SMED n", note-on 9c / note-off 8c (each with its status,
// since they alternate), end of track 00 FF 2F 00.

#include "EngineHarness.h"
#include "Patch.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace zkui::test
{
using Bytes = std::vector<std::uint8_t>;

// Byte by byte: GCC 12 mistakes vector range inserts of small arrays for overflows.
inline void append(Bytes& to, const Bytes& from)
{
    for (const auto b : from) to.push_back(b);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) append(all, part);
    return all;
}

inline Bytes header(std::uint8_t tracks)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, tracks, 0x03, 0xC0};
}

// A track chunk around its events; the name event and the end of track are added here.
inline Bytes track(int smith, const Bytes& notes)
{
    Bytes events = {0x00, 0xFF, 0x03, 0x06, 'S', 'M', 'E', 'D', ' ', static_cast<std::uint8_t>('0' + smith)};
    append(events, notes);
    append(events, {0x00, 0xFF, 0x2F, 0x00});
    const auto n = static_cast<std::uint32_t>(events.size());
    Bytes chunk = {'M',
                   'T',
                   'r',
                   'k',
                   static_cast<std::uint8_t>(n >> 24),
                   static_cast<std::uint8_t>(n >> 16),
                   static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n)};
    append(chunk, events);
    return chunk;
}

inline zk::SeqPatch only(int smith)
{
    zk::SeqPatch patch;
    for (int r = 0; r < 4; ++r) patch.rings[r].on = r == smith - 1;
    return patch;
}

// Smith 1, 16 steps, 1 hit turned to step 3, at 1/16 (240 ticks a step, notes 216 long): hits on steps
// 3, 19, 35, 51, that is ticks 720, 4560, 8400, 12240; never a KAOS drop (the rotated first hit).
inline zk::SeqPatch rotatedSixteenths()
{
    auto patch = only(1);
    patch.rings[0].slag = 1;
    patch.rings[0].vrid = 3;
    return patch;
}

// clang-format off
inline Bytes rotatedSixteenthsTrack()
{
    return track(1, {
        0x85, 0x50, 0x90, 0x29, 0x6C, // +720: F2, v 0.8503 -> 108
        0x81, 0x58, 0x80, 0x29, 0x00, // +216
        0x9C, 0x28, 0x90, 0x30, 0x60, // +3624 (tick 4560): C3, v 0.7536 -> 96
        0x81, 0x58, 0x80, 0x30, 0x00,
        0x9C, 0x28, 0x90, 0x30, 0x5F, // tick 8400: C3, v 0.7494 -> 95
        0x81, 0x58, 0x80, 0x30, 0x00,
        0x9C, 0x28, 0x90, 0x29, 0x63, // tick 12240: F2, v 0.7779 -> 99
        0x81, 0x58, 0x80, 0x29, 0x00,
    });
}
// clang-format on

// Smith 3 at 1/16T on a 5-step ring with 1 hit: 96 steps of 160 ticks, a hit on every fifth (ticks 0, 800,
// ..., 15200), each 144 long, on channel 3. One loop note and range 1 keep the note at 48 + 5 = 53; no
// KAOS, so only the velocities move: every hit is on the ring's step 0, v = 0.12 (u - 0.5) + 1 capped at 1.
inline zk::SeqPatch smith3Triplets()
{
    auto patch = only(3);
    auto& ring = patch.rings[2];
    ring.steg = 5;
    ring.slag = 1;
    ring.takt = 2;
    ring.toner = 1;
    ring.omf = 1;
    patch.kaos = 0.0f;
    return patch;
}

inline Bytes smith3TripletsTrack()
{
    static constexpr std::uint8_t velocities[20] = {127, 124, 127, 127, 120, 127, 127, 127, 121, 123,
                                                    121, 127, 120, 121, 127, 127, 127, 123, 127, 120};
    Bytes notes;
    for (int n = 0; n < 20; ++n)
    {
        if (n == 0)
            append(notes, {0x00}); // first note at tick 0
        else
            append(notes, {0x85, 0x10}); // 800 - 144 = 656 after the previous note-off
        append(notes, {0x92, 0x35, velocities[n], 0x81, 0x10, 0x82, 0x35, 0x00});
    }
    return track(3, notes);
}

// Smith 1 at 1/8 (480 ticks a step, notes 432 long), 16 steps with 1 hit, one loop degree, no KAOS. With
// "the one" off the steps run on across the bars: hits at steps 0 and 16 (ticks 0 and 7680), the smith's
// hits 0 and 1. With a cycle of one bar the 8 steps of each bar restart at 0: a hit at every bar's start
// (0, 3840, 7680, 11520), each the cycle's first hit, with its full accent.
inline zk::SeqPatch eighthsOneHit(int ettanBars, int okt)
{
    auto patch = only(1);
    auto& ring = patch.rings[0];
    ring.slag = 1;
    ring.takt = 0;
    ring.omf = 1;
    ring.okt = okt;
    patch.kaos = 0.0f;
    patch.ettanBars = ettanBars;
    return patch;
}

inline Bytes eighthsRunningOnTrack(std::uint8_t note)
{
    return track(1, {
                        0x00, 0x90, note, 0x7F,       // tick 0: v 1.02 capped -> 127
                        0x83, 0x30, 0x80, note, 0x00, // +432
                        0xB8, 0x50, 0x90, note, 0x79, // +7248 (tick 7680): v 0.9557 -> 121
                        0x83, 0x30, 0x80, note, 0x00,
                    });
}

inline Bytes eighthsEveryBarTrack()
{
    Bytes notes = {0x00, 0x90, 0x29, 0x7F, 0x83, 0x30, 0x80, 0x29, 0x00};
    for (int bar = 1; bar < 4; ++bar)
        append(notes, {0x9A, 0x50, 0x90, 0x29, 0x7F, 0x83, 0x30, 0x80, 0x29, 0x00}); // +3408
    return track(1, notes);
}

struct GoldenMidi
{
    const char* name;
    zk::SeqPatch patch;
    Bytes bytes;
};

// GoogleTest names a case by this rather than by the snapshot's raw bytes.
inline void PrintTo(const GoldenMidi& golden, std::ostream* out)
{
    *out << golden.name;
}

inline std::vector<GoldenMidi> goldenMidiFiles()
{
    // Both without KAOS, and within four bars "the one" every 4 bars and off give smith 3 the same cycle.
    auto both = eighthsOneHit(0, 0);
    both.rings[2] = smith3Triplets().rings[2];
    auto bothBytes = concat({header(2), eighthsRunningOnTrack(0x29), smith3TripletsTrack()});

    zk::SeqPatch none;
    for (auto& ring : none.rings) ring.on = false;

    return {
        {"smith1_sixteenths_rotated", rotatedSixteenths(), concat({header(1), rotatedSixteenthsTrack()})},
        {"smith3_triplets", smith3Triplets(), concat({header(1), smith3TripletsTrack()})},
        {"smiths1and3", both, bothBytes},
        {"no_smith", none, header(0)},
        {"ettan_off_runs_on", eighthsOneHit(0, 0), concat({header(1), eighthsRunningOnTrack(0x29)})},
        {"ettan_every_bar_restarts", eighthsOneHit(1, 0), concat({header(1), eighthsEveryBarTrack()})},
        {"note_clamped_at_0", eighthsOneHit(0, -4), concat({header(1), eighthsRunningOnTrack(0)})}, // 41 - 48
        {"note_clamped_at_127", eighthsOneHit(0, 8),
         concat({header(1), eighthsRunningOnTrack(127)})}, // 41 + 96
    };
}

// A random snapshot without what the export leaves out: no hammer bounces, no chained hits.
inline zk::SeqPatch randomPatch(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    zk::SeqPatch patch = zk::test::randomPatch(rng);
    for (auto& ring : patch.rings) ring.studs = ring.kedja = 0.0f;
    return patch;
}
} // namespace zkui::test
