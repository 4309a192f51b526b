#include "Engine.h"

#include <algorithm>
#include <limits>

namespace zk
{

void Engine::prepare(double rate)
{
    sampleRate = rate;
    heldIntervals.reserve(8);

    const auto echoSize = static_cast<size_t>(static_cast<int>(2.0 * rate) + 8);
    echoL.assign(echoSize, 0.0f);
    echoR.assign(echoSize, 0.0f);

    static constexpr double roomLengths[4] = {1031.0, 1327.0, 1523.0, 1871.0};
    for (int k = 0; k < 4; ++k)
        room[k].assign(static_cast<size_t>(rate * roomLengths[k] / 48000.0) + 1, 0.0f);

    for (auto& voice : voices)
    {
        voice = Voice{};
        voice.sampleRate = static_cast<float>(rate);
    }

    echoWrite = 0;
    std::fill(std::begin(echoLow), std::end(echoLow), 0.0f);
    std::fill(std::begin(echoHigh), std::end(echoHigh), 0.0f);
    std::fill(std::begin(roomIndex), std::end(roomIndex), 0);
    std::fill(std::begin(roomLow), std::end(roomLow), 0.0f);

    // The lowest value never matches a real step, so the first sample is a new step on every smith.
    std::fill(std::begin(lastStep), std::end(lastStep), std::numeric_limits<long long>::min());
    std::fill(std::begin(lastCycle), std::end(lastCycle), std::numeric_limits<long long>::min());

    scheduledCount = 0;
    for (auto& spark : sparks)
        spark = Spark{};
    sampleCounter = 0;
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    subPhase = 0.0;
    subEnv = 0.0f;
    subFreq = 55.0f;
    subTarget = 55.0f;
    for (auto& bank : sympathy)
        bank = SympathyBank{};
    glowSmoothed = 0.5f;
    gainSmoothed = 0.7f;
    strikeCounter = 0;
}

// Placeholder until the clock and dispatch land: the engine renders silence.

void Engine::process(const SeqPatch&, double, double, bool, float* left, float* right, int numSamples,
                     const MidiEv*, int)
{
    if (numSamples < 1)
        return;
    std::fill(left, left + numSamples, 0.0f);
    std::fill(right, right + numSamples, 0.0f);
}

void Engine::hitRing(int, float, float, int, const SeqPatch&, float, bool) {}

} // namespace zk
