#pragma once

#include "Choices.h"

#include <type_traits>

namespace zk
{

// One smith's part of a snapshot: counts and choice indices first, then the continuous values.
struct RingPatch
{
    bool on = true;           // the smith plays
    int steg = 16;            // steps in the ring, 1 to 16
    int slag = 4;             // hits spread over the ring, 0 to steg
    int vrid = 0;             // rotation in steps
    int takt = 1;             // rate: 1/8, 1/16, 1/16T, 1/32
    int mat = material::stal; // material
    int ham = hammer::hard;   // hammer
    int toner = 4;            // notes in the note loop
    int omf = 5;              // range: how many scale degrees the loop draws from
    int okt = 0;              // octave offset, -2 to 2
    int lag = 0;              // team: alone, A or B; a team's members take the hits in turn
    float klang = 0.5f;       // ring time, 0 to 1
    float ljus = 0.5f;        // brightness, 0 to 1
    float studs = 0.0f;       // hammer bounces after each hit, 0 to 1
    float kedja = 0.0f;       // odds that a hit chains on to the next smith
    float glid = 0.0f;        // glide between notes, 0 to 1
    float pan = 0.0f;         // -1 left to 1 right
    float niva = 0.75f;       // level, 0 to 1
};

// The plain per-call snapshot of every parameter, as the engine and the pattern functions read it:
// counts rounded and clamped, choices as indices, "the one" as bars and the volume as a linear gain.
struct SeqPatch
{
    RingPatch rings[numSmiths];
    int skala = 0;                    // scale
    int grund = 5;                    // root, semitones above C
    int ackord = 0;                   // chord that ACKORD sounds
    int ettanBars = 4;                // bars of four beats before every ring and loop restarts; 0 never
    int keys = keysMode::transponera; // what keyboard notes from 36 up do
    int spel = 1;                     // smith the keyboard plays, 0 to 3
    int seed = 2026;                  // loop seed of every pattern choice
    float dejavu = 0.8f;              // odds that a loop position keeps its degree from cycle to cycle
    float kaos = 0.2f;                // drops hits and lifts them an octave
    bool harda = false;               // freezes the melody and stops KAOS
    float sympati = 0.25f;            // sympathetic strings
    float gnistor = 0.2f;             // sparks thrown by each hit
    float hardning = 0.0f;            // quench of every ring after a delay, with a hiss
    float rost = 0.0f;                // rust: shorter, detuned rings
    float sub = 0.0f;                 // sub bass under smith 1
    float hammare = 0.5f;             // hammer hardness and hit count; 0.5 neutral
    float glod = 0.5f;                // drive, and brighter, longer strikes
    float eko = 0.2f;                 // dub echo
    float rum = 0.2f;                 // room
    int ekotid = 1;                   // echo time
    float volymGain = 0.7f;           // output gain, linear
};

static_assert(std::is_trivially_copyable_v<RingPatch>);
static_assert(std::is_trivially_copyable_v<SeqPatch>);

} // namespace zk
