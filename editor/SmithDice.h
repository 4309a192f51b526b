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

// A new smith that plays and blends in: every per-smith setting but its on/off switch and its team, in
// parameter order. Its hits are kept to at least one per pass under the global HAMMARE `hammare`.
std::array<SmithSetting, 16> rollSmithSettings(juce::Random& random, float hammare);

// Rolls smith `ring` (0 to 3), writes each setting as its own host-visible edit, and leaves the factory
// preset.
void rollSmith(ZelkorProcessor& processor, int ring, juce::Random& random);

// A rolled sound is no longer the factory preset it started from: the preset menu shows "Eget läge".
void leavePreset(ZelkorProcessor& processor);

} // namespace zkui
