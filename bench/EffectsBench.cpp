#include "Engine.h"
#include "FlushDenormals.h"
#include "Realtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// One second of the effect chain at 48 kHz in host-sized blocks with a dozen sparks in flight, fed with a
// decaying tone so that the saturators and filters see real signal. Glow and volume start on the patch's
// values, so they hold still as a settled instance's do.
void runChain(benchmark::State& state, const zk::SeqPatch& patch)
{
    constexpr int samples = 48000;
    constexpr int blockSize = 512;
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(48000.0);
    engine->glowSmoothed = patch.glod;
    engine->gainSmoothed = patch.volymGain;
    for (auto& bank : engine->sympathy)
        for (int k = 0; k < 4; ++k)
        {
            bank.coefRe[k] = 0.9995f * std::cos(0.02f * static_cast<float>(k + 1));
            bank.coefIm[k] = 0.9995f * std::sin(0.02f * static_cast<float>(k + 1));
            bank.gain[k] = 0.01f;
        }

    std::vector<float> input(samples);
    for (int i = 0; i < samples; ++i)
        input[static_cast<size_t>(i)] =
            0.3f * std::sin(0.05f * static_cast<float>(i)) * std::exp(-0.0001f * static_cast<float>(i));

    const zk::FlushDenormals flush;
    std::vector<float> left(blockSize), right(blockSize);
    zk::bench::runRealtime(
        state, 1.0,
        [&]
        {
            engine->subEnv = 1.0f;
            for (int i = 0; i < 12; ++i)
                engine->sparks[i] = {
                    .delay = i * 100, .length = 200, .phaseInc = 0.5f, .gain = 0.1f, .active = true};
            for (int start = 0; start < samples; start += blockSize)
            {
                const int n = std::min(blockSize, samples - start);
                std::copy_n(input.begin() + start, n, left.begin());
                std::copy_n(input.begin() + start, n, right.begin());
                engine->renderEffects(left.data(), right.data(), n, patch, 120.0);
                benchmark::DoNotOptimize(left.data());
                benchmark::DoNotOptimize(right.data());
            }
        });
}

// Every stage running, the sub included.
void BM_EffectChain(benchmark::State& state)
{
    zk::SeqPatch patch;
    patch.sympati = 0.6f;
    patch.sub = 0.5f;
    patch.eko = 0.5f;
    patch.rum = 0.5f;
    patch.glod = 0.8f;
    runChain(state, patch);
}
BENCHMARK(BM_EffectChain)->Unit(benchmark::kMillisecond);

// The amounts a new instance starts with: the sub off, the rest low.
void BM_EffectChainDefault(benchmark::State& state)
{
    runChain(state, zk::SeqPatch{});
}
BENCHMARK(BM_EffectChainDefault)->Unit(benchmark::kMillisecond);

} // namespace
