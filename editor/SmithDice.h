#pragma once

#include "ZelkorProcessor.h"

#include <array>

namespace zkui
{

// One rolled setting of a smith: its per-smith key and its new plain value.
struct SmithSetting
{
    const char* key;
    float value;
};

// What a smith's roll depends on in the forge around it: the global HAMMARE, which moves its hits, and the
// scale, which sets how far a range of degrees reaches.
struct ForgeContext
{
    float hammare = 0.5f;
    int skala = 0;
};

// A new smith that plays and blends in: every per-smith setting but its on/off switch and its team, in
// parameter order. It strikes at least once per pass, and its notes stay within two octaves in the forge's
// scale.
std::array<SmithSetting, 16> rollSmithSettings(juce::Random& random, const ForgeContext& forge);

// Rolls smith `ring` (0 to 3), writes each setting as its own host-visible edit, and leaves the factory
// preset.
void rollSmith(ZelkorProcessor& processor, int ring, juce::Random& random);

// A rolled sound is no longer the factory preset it started from: the preset menu shows "Eget läge".
void leavePreset(ZelkorProcessor& processor);

} // namespace zkui
