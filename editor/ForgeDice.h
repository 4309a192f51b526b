#pragma once

#include "ZelkorProcessor.h"

namespace zkui
{
// "ALLT": a whole new forge. Every smith and every global that shapes the sound or the patterns is rolled;
// the volume, the keyboard mode and the played smith stay as the player set them, and HÄRDA is released.
void rollForge(ZelkorProcessor& processor, juce::Random& random);

// "NY SLINGA": new note loops over the same rhythms and sounds, which is a new loop seed and nothing else.
void rollLoops(ZelkorProcessor& processor, juce::Random& random);
} // namespace zkui
