#pragma once

#include <type_traits>

namespace zk
{

// One smith's part of a snapshot: counts and choice indices first, then the continuous values.
struct RingPatch
{
    bool on = true;
    int steg = 16;
    int slag = 4;
    int vrid = 0;
    int takt = 1;
    int mat = 0;
    int ham = 0;
    int toner = 4;
    int omf = 5;
    int okt = 0;
    int lag = 0;
    float klang = 0.5f;
    float ljus = 0.5f;
    float studs = 0.0f;
    float kedja = 0.0f;
    float glid = 0.0f;
    float pan = 0.0f;
    float niva = 0.75f;
};

// The plain per-call snapshot of every parameter, as the engine, the ring view and the export read it:
// counts rounded and clamped, choices as indices, "the one" as bars and the volume as a linear gain.
struct SeqPatch
{
    RingPatch rings[4];
    int skala = 0;
    int grund = 5;
    int ackord = 0;
    int ettanBars = 4;
    int keys = 0;
    int spel = 1;
    int seed = 2026;
    float dejavu = 0.8f;
    float kaos = 0.2f;
    bool harda = false;
    float sympati = 0.25f;
    float gnistor = 0.2f;
    float hardning = 0.0f;
    float rost = 0.0f;
    float sub = 0.0f;
    float hammare = 0.5f;
    float glod = 0.5f;
    float eko = 0.2f;
    float rum = 0.2f;
    int ekotid = 1;
    float volymGain = 0.7f;
};

static_assert(std::is_trivially_copyable_v<RingPatch>);
static_assert(std::is_trivially_copyable_v<SeqPatch>);

} // namespace zk
