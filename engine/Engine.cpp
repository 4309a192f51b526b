#include "Engine.h"

#include <algorithm>

namespace zk
{

// Placeholder until the clock and dispatch land: the engine renders silence.
void Engine::prepare(double rate)
{
    sampleRate = rate;
}

void Engine::process(const SeqPatch&, double, double, bool, float* left, float* right, int numSamples,
                     const MidiEv*, int)
{
    if (numSamples < 1)
        return;
    std::fill(left, left + numSamples, 0.0f);
    std::fill(right, right + numSamples, 0.0f);
}

void Engine::hitRing(int, float, float, int, const SeqPatch&, float, bool) {}

void Engine::applyMidi(const MidiEv&, const SeqPatch&) {}

void Engine::renderEffects(float&, float&, const SeqPatch&, double) {}

} // namespace zk
