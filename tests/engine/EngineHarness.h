#pragma once

#include "Engine.h"
#include "Pattern.h"

#include <functional>
#include <memory>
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
