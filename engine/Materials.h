#pragma once

#include "Choices.h"

#include <vector>

namespace zk
{

// One resonant mode of a material's body.
struct Mode
{
    float ratio = 1.0f; // frequency as a multiple of the struck note's fundamental
    float gain = 1.0f;  // relative excitation gain
    float decay = 1.0f; // relative ring time: multiplies the strike's base T60
};

// Mode list of a material, lowest mode first: 0 STÅL, 1 GJUTJÄRN, 2 PLÅT, 3 RÖR, and KEDJA for
// every other index (ACKORD without a chord sounds as KEDJA). The lists live for the whole program.
const std::vector<Mode>& materialModes(int material);

// Fundamental ring time in seconds, geometric between the material's shortest (klang 0) and
// longest (klang 1) ring.
float baseT60(int material, float klang);

// Loudness trim per material and hammer, linear in the note between one point per octave
// from note 33 to note 81 and flat beyond.
float levelTrim(int material, int hammer, float note);

} // namespace zk
