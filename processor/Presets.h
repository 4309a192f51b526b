#pragma once

#include "Choices.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zk
{

// One smith's values in a factory preset, in parameter order.
struct PresetRing
{
    bool on;
    int steg, slag, vrid, takt, mat, ham, toner, omf, okt;
    float klang, ljus, studs, kedja;
    int lag;
    float glid, pan, niva;
};

// One factory preset. It holds no keyboard mode, played smith, HÄRDA or volume: those stay as the user left
// them. "ettan" is the choice index, not bars.
struct Preset
{
    const char* category; // UTF-8
    const char* name;     // UTF-8
    PresetRing rings[numSmiths];
    int skala, grund, ackord, ettan;
    int seed;
    float dejavu, kaos;
    float sympati, gnistor, hardning, rost, sub, hammare, glod, eko;
    int ekotid;
    float rum;
};

const std::vector<Preset>& presets();
const juce::StringArray& presetCats();

} // namespace zk
