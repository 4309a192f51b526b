#pragma once

#include "Engine.h"
#include "Pattern.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace zk::test
{

// A patch in which only the given smith plays, without KAOS, on the root of its range: every hit of
// that smith sounds and plays the same note, so timing alone decides what the tests see.
inline SeqPatch soloPatch(int ring)
{
    SeqPatch patch;
    for (int r = 0; r < 4; ++r) patch.rings[r].on = r == ring;
    patch.rings[ring].omf = 1;
    patch.kaos = 0.0f;
    patch.gnistor = 0.0f;
    return patch;
}

// A snapshot with every field anywhere in its range. A continuous field sits exactly on its minimum or its
// maximum one time in six each: drawn evenly, a level of 0 or a full glide would never come up.
inline SeqPatch randomPatch(std::mt19937& rng)
{
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto between = [&](double lo, double hi)
    {
        const int end = pick(0, 5);
        return static_cast<float>(end == 0   ? lo
                                  : end == 1 ? hi
                                             : std::uniform_real_distribution<double>(lo, hi)(rng));
    };
    const auto unit = [&] { return between(0.0, 1.0); };
    static constexpr int ettan[5] = {0, 1, 2, 4, 8};
    SeqPatch p;
    for (auto& r : p.rings)
    {
        r.on = chance(0.8);
        r.steg = pick(1, 16);
        r.slag = pick(0, r.steg);
        r.vrid = pick(0, 15);
        r.takt = pick(0, 3);
        r.mat = pick(0, 5);
        r.ham = pick(0, 3);
        r.toner = pick(1, 16);
        r.omf = pick(1, 14);
        r.okt = pick(-2, 2);
        r.lag = pick(0, 2);
        r.klang = unit();
        r.ljus = unit();
        r.studs = unit();
        r.kedja = unit();
        r.glid = unit();
        r.pan = between(-1.0, 1.0);
        r.niva = unit();
    }
    p.skala = pick(0, 8);
    p.grund = pick(0, 11);
    p.ackord = pick(0, 7);
    p.ettanBars = ettan[pick(0, 4)];
    p.keys = pick(0, 2);
    p.spel = pick(0, 3);
    p.seed = pick(0, 9999);
    p.dejavu = unit();
    p.kaos = unit();
    p.harda = chance(0.2);
    p.sympati = unit();
    p.gnistor = unit();
    p.hardning = unit();
    p.rost = unit();
    p.sub = unit();
    p.hammare = unit();
    p.glod = unit();
    p.eko = unit();
    p.rum = unit();
    p.ekotid = pick(0, 4);
    p.volymGain = between(0.0316, 1.995);
    return p;
}

inline std::unique_ptr<Engine> preparedEngine(double sampleRate = 48000.0)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare(sampleRate);
    return engine;
}

struct LoggedHit
{
    long long sample;
    int ring;
    int note;
    bool operator==(const LoggedHit&) const = default;
};

// Drives an engine one sample per call, at the same beat positions a single block would compute,
// and logs each hit at the sample where a smith's counter rises. `before` may change keys, patch
// or transport ahead of any sample.
struct SampleRunner
{
    Engine& engine;
    SeqPatch patch;
    double bpm = 120.0;
    double startBeat = 0.0;
    bool playing = true;
    std::function<void(long long sample, SampleRunner&)> before = {};

    std::vector<LoggedHit> run(long long samples)
    {
        std::vector<LoggedHit> hits;
        const double beatsPerSample = bpm / 60.0 / engine.sampleRate;
        for (long long s = 0; s < samples; ++s)
        {
            if (before) before(s, *this);
            int counts[4];
            for (int r = 0; r < 4; ++r) counts[r] = engine.hitCounter[r].load();
            float left = 0.0f;
            float right = 0.0f;
            engine.process(patch, bpm, startBeat + static_cast<double>(s) * beatsPerSample, playing, &left,
                           &right, 1, nullptr, 0);
            for (int r = 0; r < 4; ++r)
                for (int c = counts[r]; c < engine.hitCounter[r].load(); ++c)
                    hits.push_back({s, r, engine.lastNote[r].load()});
        }
        return hits;
    }

    std::vector<long long> hitSamples(long long samples)
    {
        std::vector<long long> at;
        for (const auto& hit : run(samples)) at.push_back(hit.sample);
        return at;
    }
};

} // namespace zk::test
