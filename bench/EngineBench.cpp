#include "Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// One second of the whole engine at 48 kHz in 512-sample blocks: four busy smiths at 1/16 and 1/32
// with bounces, chains and sparks, every effect on. What a host's audio thread pays per second.
static void BM_EngineSecond(benchmark::State& state)
{
    constexpr int rate = 48000;
    constexpr int block = 512;
    zk::SeqPatch patch;
    patch.gnistor = 0.6f;
    patch.sub = 0.5f;
    patch.sympati = 0.5f;
    patch.eko = 0.4f;
    patch.rum = 0.4f;
    for (int r = 0; r < 4; ++r)
    {
        auto& ring = patch.rings[r];
        ring.slag = 7 + r;
        ring.takt = r % 2 == 0 ? 1 : 3;
        ring.studs = 0.4f;
        ring.kedja = 0.3f;
        ring.mat = r;
    }
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(rate);
    std::vector<float> left(block), right(block);
    double beat = 0.0;
    for (auto _ : state)
    {
        for (int done = 0; done < rate; done += block)
        {
            engine->process(patch, 128.0, beat, true, left.data(), right.data(), block, nullptr, 0);
            beat += block * 128.0 / 60.0 / rate;
            benchmark::DoNotOptimize(left.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * rate);
}
BENCHMARK(BM_EngineSecond)->Unit(benchmark::kMillisecond);
