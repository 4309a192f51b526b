#include "Pattern.h"

#include <benchmark/benchmark.h>

// One full pass of every smith's ring: what the ring view asks for on each repaint.
static void BM_PatternInfo(benchmark::State& state)
{
    zk::SeqPatch patch;
    long long cycle = 0;
    for (auto _ : state)
    {
        for (int ring = 0; ring < zk::numSmiths; ++ring)
            for (long long step = 0; step < 16; ++step)
                benchmark::DoNotOptimize(zk::rings::info(ring, step, cycle, patch));
        ++cycle;
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PatternInfo);
