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

// What a smith's roll depends on in the forge around it: the global HAMMARE, which moves its hits, the
// scale, which sets how far a range of degrees reaches, and how many share the sound and the smith's hits.
struct ForgeContext
{
    float hammare = 0.5f;
    int skala = 0;
    int playing = 3;  // smiths that play, the rolled one included
    int teamSize = 1; // smiths taking turns at the rolled one's hits, itself included
};

// The context of smith `ring` in a snapshot, counting it as playing.
ForgeContext contextOf(const zk::SeqPatch& patch, int ring);

// A new smith that plays and blends in: every per-smith setting but its on/off switch and its team, in
// parameter order. It strikes at least once per pass, its notes stay within two octaves in the forge's
// scale, and its level evens out how often it strikes, how long it rings and how many others play.
std::array<SmithSetting, 16> rollSmithSettings(juce::Random& random, const ForgeContext& forge);

// Rolls smith `ring` (0 to 3) in the forge as it stands, writes each setting as its own host-visible edit,
// and leaves the factory preset.
void rollSmith(ZelkorProcessor& processor, int ring, juce::Random& random);

// A rolled sound is no longer the factory preset it started from: the preset menu shows "Eget läge".
void leavePreset(ZelkorProcessor& processor);

} // namespace zkui
