// Every factory preset through the real processor, free running at 48 kHz in blocks of 512, one second of
// stereo per iteration: realtime_x says how many times faster than real time each preset renders.
#include "OfflineRender.h"
#include "Realtime.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

void renderPreset(benchmark::State& state, int preset)
{
    zk::render::OfflineRenderer renderer(preset, rate, 512, false);
    juce::AudioBuffer<float> audio(renderer.numChannels(), static_cast<int>(rate));
    renderer.render(audio); // past the first strikes and the tables' first use
    zk::bench::runRealtime(state, 1.0, [&] { renderer.render(audio); });
    const auto& info = zk::presets()[static_cast<std::size_t>(preset)];
    state.SetLabel(juce::String::fromUTF8(info.category).toStdString() + " / " + info.name);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int numPresets = static_cast<int>(zk::presets().size());
    for (int preset = 0; preset < numPresets; ++preset)
        benchmark::RegisterBenchmark(("Preset/" + std::to_string(preset)).c_str(),
                                     [preset](benchmark::State& state) { renderPreset(state, preset); })
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
