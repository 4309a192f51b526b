#pragma once

#include "RingView.h"

namespace zkui
{

// The ring view's part of the main panel's 25 ms tick; the panel's timerCallback calls it first, as
//     zkui::tickRingView(*ringView, processor.engine, juce::Random::getSystemRandom());
// and then repaints its rows and smith editor and updates its preset box itself.
//
// Every smith whose hit counter moved since the last tick flashes its ring and throws a burst of sparks from
// the step the view's last paint showed (a counter that went down counts as one hit, more than four as
// four); then the flashes fade, the sparks fly one tick on, the spent ones go, and the view is repainted.
// Each spark takes three floats from `random`, also when the view already holds its maximum of sparks.
void tickRingView(RingView& view, const zk::Engine& engine, juce::Random& random);

} // namespace zkui
