#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace zk::bench
{

// CPU time of the calling thread: the audio thread's budget is CPU time, not wall time.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

// Runs body once per benchmark iteration, each call rendering audioSecondsPerIteration of sound, and
// reports realtime_x: seconds of audio per CPU second, as a plain value that is not divided again.
template <typename Body>
void runRealtime(benchmark::State& state, double audioSecondsPerIteration, Body body)
{
    const double start = threadCpuSeconds();
    for (auto _ : state) body();
    const double cpu = threadCpuSeconds() - start;
    const double audio = audioSecondsPerIteration * static_cast<double>(state.iterations());
    state.counters["realtime_x"] = benchmark::Counter(cpu > 0.0 ? audio / cpu : 0.0);
}

} // namespace zk::bench
