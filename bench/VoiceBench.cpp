#include "FlushDenormals.h"
#include "PartialLoopReference.h"
#include "Realtime.h"
#include "Voice.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 256;

// A voice ringing with all 28 partials, its hammer pulse already over.
zk::Voice ringingVoice()
{
    static const std::vector<int> chord = {0, 3, 7, 10, 14, 17};
    zk::Voice voice;
    voice.sampleRate = sampleRate;
    zk::Strike s;
    s.material = zk::material::ackord;
    s.chord = &chord;
    s.note = 45.0f;
    s.klang = 1.0f;
    voice.strike(s, false);
    float left = 0.0f;
    float right = 0.0f;
    while (voice.excPos < voice.excLen) voice.process(left, right);
    return voice;
}

// Time per partial and sample, all 28 partials of blockSize samples per iteration.
void countPartialSamples(benchmark::State& state)
{
    const double samples = static_cast<double>(state.iterations()) * blockSize;
    state.counters["per_partial_sample"] = benchmark::Counter(
        samples * zk::Voice::maxPartials, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Loop>
void runPartialLoop(benchmark::State& state, Loop loop)
{
    const zk::FlushDenormals flush;
    zk::Voice voice = ringingVoice();
    if (voice.count != zk::Voice::maxPartials) state.SkipWithError("the voice does not use every partial");
    float left = 0.0f;
    float right = 0.0f;
    zk::bench::runRealtime(state, blockSize / static_cast<double>(sampleRate),
                           [&]
                           {
                               for (int n = 0; n < blockSize; ++n)
                               {
                                   // A small excitation keeps the partials ringing, so no state decays
                                   // into zeros.
                                   const float e = (n & 63) == 0 ? 0.5f : 0.0f;
                                   benchmark::DoNotOptimize(loop(voice, e, left, right));
                                   // The state goes through memory between samples, as it does between
                                   // calls of process().
                                   benchmark::ClobberMemory();
                               }
                           });
    countPartialSamples(state);
    benchmark::DoNotOptimize(left + right);
}

// Out of line, like the voice's own loop, so both pay the same call per sample.
[[gnu::noinline]] ZK_NO_VECTORIZE float scalarLoop(zk::Voice& v, float e, float& left, float& right)
{
    return zk::reference::renderPartials(v, e, left, right);
}

// The voice's own partial loop, as process() runs it.
void BM_PartialLoop(benchmark::State& state)
{
    runPartialLoop(state,
                   [](zk::Voice& v, float e, float& l, float& r) { return v.renderPartials(e, l, r); });
}
BENCHMARK(BM_PartialLoop);

// The same work, one partial after another.
void BM_PartialLoopScalar(benchmark::State& state)
{
    runPartialLoop(state, scalarLoop);
}
BENCHMARK(BM_PartialLoopScalar);

// The whole voice as the engine renders it: runs of 256 samples, the partials' states kept in registers
// across the run and four samples' sums finished together. The hold is renewed every run, so the voice
// never ends however far it decays.
void BM_VoiceRun(benchmark::State& state)
{
    const zk::FlushDenormals flush;
    zk::Voice voice = ringingVoice();
    float left[blockSize] = {};
    float right[blockSize] = {};
    float magnitudes[blockSize] = {};
    zk::bench::runRealtime(state, blockSize / static_cast<double>(sampleRate),
                           [&]
                           {
                               voice.holdLeft = blockSize;
                               voice.render(left, right, magnitudes, 1, blockSize);
                               benchmark::DoNotOptimize(left);
                               benchmark::DoNotOptimize(magnitudes);
                           });
    countPartialSamples(state);
}
BENCHMARK(BM_VoiceRun);

} // namespace
