#include "Engine.h"
#include "FlushDenormals.h"
#include "Realtime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int sampleRate = 48000;
constexpr int blockSize = 512;

// Keys that hold for the whole run: pressed in the first block of every second, released in its last.
struct Held
{
    std::vector<zk::MidiEv> press;
    std::vector<zk::MidiEv> release;

    void add(int note)
    {
        press.push_back({0, note, 1.0f, true});
        release.push_back({blockSize - 1, note, 0.0f, false});
    }
};

// One second of the whole engine per iteration, in 512-sample blocks at 48 kHz, as a host's audio
// thread would call it.
void runEngine(benchmark::State& state, const zk::SeqPatch& patch, double bpm, const Held& held)
{
    const zk::FlushDenormals flush;
    auto engine = std::make_unique<zk::Engine>();
    engine->prepare(sampleRate);
    std::vector<float> left(blockSize), right(blockSize);
    const int blocks = sampleRate / blockSize;
    const std::vector<zk::MidiEv> none;
    double beat = 0.0;
    zk::bench::runRealtime(
        state, static_cast<double>(blocks * blockSize) / sampleRate,
        [&]
        {
            for (int b = 0; b < blocks; ++b)
            {
                const auto& ev = b == 0 ? held.press : b == blocks - 1 ? held.release : none;
                engine->process(patch, bpm, beat, true, left.data(), right.data(), blockSize, ev.data(),
                                static_cast<int>(ev.size()));
                beat += blockSize * bpm / 60.0 / sampleRate;
                benchmark::DoNotOptimize(left.data());
                benchmark::DoNotOptimize(right.data());
            }
        });
}

// The patch a new instance starts with.
void BM_EngineDefault(benchmark::State& state)
{
    runEngine(state, zk::SeqPatch{}, 128.0, Held{});
}
BENCHMARK(BM_EngineDefault)->Unit(benchmark::kMillisecond);

// The heaviest load the controls allow: every smith striking every 1/32 step at 400 BPM with STORM
// doubling it, bounces and chains at full, five-note chords ringing at full length under ÄSSJAN,
// GNISTA hammers with every spark, eight keyboard voices and every effect at full.
void BM_EngineDensest(benchmark::State& state)
{
    zk::SeqPatch patch;
    for (auto& ring : patch.rings)
    {
        ring.on = true;
        ring.steg = 16;
        ring.slag = 16;
        ring.takt = 3;
        ring.studs = 1.0f;
        ring.kedja = 1.0f;
        ring.mat = zk::material::ackord;
        ring.ham = zk::hammer::gnista;
        ring.klang = 1.0f;
        ring.ljus = 1.0f;
    }
    patch.ackord = 1;
    patch.keys = zk::keysMode::spela;
    patch.gnistor = 1.0f;
    patch.hammare = 1.0f;
    patch.sympati = 1.0f;
    patch.sub = 1.0f;
    patch.eko = 1.0f;
    patch.rum = 1.0f;
    patch.glod = 1.0f;
    patch.rost = 1.0f;
    patch.hardning = 0.0f;

    Held held;
    held.add(zk::Engine::keyStorm);
    held.add(zk::Engine::keyAssjan);
    for (int k = 0; k < 8; ++k) held.add(60 + 2 * k);
    runEngine(state, patch, 400.0, held);
}
BENCHMARK(BM_EngineDensest)->Unit(benchmark::kMillisecond);

} // namespace
