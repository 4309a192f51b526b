#include "Engine.h"
#include "FlushDenormals.h"
#include "Realtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// One second of the effect chain at 48 kHz with every stage running and a dozen sparks in flight,
// fed with a decaying tone so that the saturators and filters see real signal.
static void BM_EffectChain(benchmark::State& state)
{
    constexpr int samples = 48000;
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(48000.0);
    zk::SeqPatch patch;
    patch.sympati = 0.6f;
    patch.sub = 0.5f;
    patch.eko = 0.5f;
    patch.rum = 0.5f;
    engine->glowSmoothed = 0.8f;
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
    zk::bench::runRealtime(state, 1.0,
                           [&]
                           {
                               engine->subEnv = 1.0f;
                               for (int i = 0; i < 12; ++i)
                                   engine->sparks[i] = {i * 100, 200, 0, 0.0f, 0.5f, 0.1f, true};
                               for (int i = 0; i < samples; ++i)
                               {
                                   float left = input[static_cast<size_t>(i)];
                                   float right = left;
                                   engine->renderEffects(left, right, patch, 120.0);
                                   benchmark::DoNotOptimize(left);
                                   benchmark::DoNotOptimize(right);
                               }
                           });
}
BENCHMARK(BM_EffectChain)->Unit(benchmark::kMillisecond);
