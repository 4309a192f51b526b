#include "Engine.h"

#include "Materials.h"
#include "Pattern.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk
{

void Engine::prepare(double rate)
{
    // Sizing the lines from a rate that is not a finite positive number would be undefined; keep what we
    // have.
    if (!std::isfinite(rate) || rate <= 0.0) return;
    sampleRate = rate;
    heldIntervals.reserve(8);

    // The tables are built on first use; that first use (an allocation behind a guard) belongs here,
    // never on the audio thread.
    for (int i = 0; i < 9; ++i) static_cast<void>(scale(i));
    for (int i = 0; i < 8; ++i) static_cast<void>(chord(i));
    for (int m = 0; m < 6; ++m) static_cast<void>(materialModes(m));

    const auto echoSize = static_cast<size_t>(static_cast<int>(2.0 * rate) + 8);
    echoL.assign(echoSize, 0.0f);
    echoR.assign(echoSize, 0.0f);

    static constexpr double roomLengths[4] = {1031.0, 1327.0, 1523.0, 1871.0};
    for (int k = 0; k < 4; ++k)
        room[k].assign(static_cast<size_t>(rate * roomLengths[k] / 48000.0) + 1, 0.0f);

    for (auto& voice : voices)
    {
        voice = Voice{};
        voice.sampleRate = static_cast<float>(rate);
    }

    echoWrite = 0;
    std::fill(std::begin(echoLow), std::end(echoLow), 0.0f);
    std::fill(std::begin(echoHigh), std::end(echoHigh), 0.0f);
    std::fill(std::begin(roomIndex), std::end(roomIndex), 0);
    std::fill(std::begin(roomLow), std::end(roomLow), 0.0f);

    // The lowest value never matches a real step, so the first sample is a new step on every smith.
    std::fill(std::begin(lastStep), std::end(lastStep), std::numeric_limits<long long>::min());
    std::fill(std::begin(lastCycle), std::end(lastCycle), std::numeric_limits<long long>::min());

    scheduledCount = 0;
    for (auto& spark : sparks) spark = Spark{};
    sampleCounter = 0;
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    subPhase = 0.0;
    subEnv = 0.0f;
    subFreq = 55.0f;
    subTarget = 55.0f;
    for (auto& bank : sympathy) bank = SympathyBank{};
    glowSmoothed = 0.5f;
    gainSmoothed = 0.7f;
    strikeCounter = 0;
}

namespace
{

// A clock built on a tempo, rate or position that is not a finite positive number would feed
// infinite or NaN step lengths into the integer step arithmetic.
bool clockIsUsable(double bpm, double rate, double beatPosition, int numSamples)
{
    if (!(std::isfinite(bpm) && bpm > 0.0 && std::isfinite(rate) && rate > 0.0 &&
          std::isfinite(beatPosition)))
        return false;
    // Far beyond any real session, yet small enough that step indices and step lengths in samples stay
    // well inside the integers they are converted to.
    constexpr double maxBeats = 1.0e12;
    constexpr double maxSamplesPerBeat = 1.0e9;
    const double beatsPerSample = bpm / 60.0 / rate;
    return beatsPerSample * maxSamplesPerBeat > 1.0 &&
           std::abs(beatPosition) + beatsPerSample * numSamples < maxBeats;
}

long long floorDiv(long long a, long long n)
{
    const long long q = a / n;
    return (a % n != 0 && (a < 0) != (n < 0)) ? q - 1 : q;
}

} // namespace

void Engine::process(const SeqPatch& patch, double bpm, double beatPos, bool playing, float* left,
                     float* right, int numSamples, const MidiEv* events, int numEvents) ZK_NONBLOCKING
{
    if (numSamples < 1) return;
    if (!isPrepared() || !clockIsUsable(bpm, sampleRate, beatPos, numSamples))
    {
        std::fill(left, left + numSamples, 0.0f);
        std::fill(right, right + numSamples, 0.0f);
        return;
    }
    if (events == nullptr) numEvents = 0;

    const double beatsPerSample = bpm / 60.0 / sampleRate;
    beatPosition = beatPos;
    tempoBpm = bpm;
    isPlaying = playing;
    doubleSpeed = keyDown[25];

    const float smoothing = 1.0f - std::exp(-1.0f / (static_cast<float>(sampleRate) * 0.03f));
    glowTarget = keyDown[26] ? 1.0f : patch.glod;
    gainTarget = patch.volymGain;

    int nextEvent = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        while (nextEvent < numEvents && events[nextEvent].sampleOffset <= i)
            applyMidi(events[nextEvent++], patch);

        glowSmoothed += (glowTarget - glowSmoothed) * smoothing;
        gainSmoothed += (gainTarget - gainSmoothed) * smoothing;

        if (playing)
        {
            const double beat = beatPos + i * beatsPerSample;
            // The bar line gets the same tolerance as the cycle, so a downbeat reached a hair early keeps
            // its place under SLÄCK.
            const double barPos = beat - 4.0 * std::floor(beat / 4.0 + 1e-9);
            for (int r = 0; r < 4; ++r) advanceClock(r, beat, barPos, beatsPerSample, patch);
        }

        fireDueHits(patch);

        float l = 0.0f;
        float r = 0.0f;
        // A silent voice costs one test here rather than a call.
        for (auto& voice : voices)
            if (voice.active) voice.process(l, r);

        renderEffects(l, r, patch, bpm);
        left[i] = l;
        right[i] = r;
        ++sampleCounter;
    }

    keyTranspose = transposition;
    int held = -1;
    for (int key = 27; key >= 24 && held < 0; --key)
        if (keyDown[key]) held = key;
    controlKey = held;
}

void Engine::advanceClock(int ring, double beat, double barPos, double beatsPerSample, const SeqPatch& patch)
{
    const RingPatch& p = patch.rings[ring];
    const double stepLen = rateBeats(std::clamp(p.takt, 0, 3)) * (keyDown[25] ? 0.5 : 1.0);
    const int bars = patch.ettanBars;
    const double cycleLen = bars >= 1 ? 4.0 * bars : 16.0;
    const auto cycle = static_cast<long long>(std::floor(beat / cycleLen + 1e-9));
    const double base = bars >= 1 ? cycleLen * static_cast<double>(cycle) : 0.0;
    const double stepPos = (beat - base) / stepLen;
    const auto step = static_cast<long long>(std::floor(stepPos + 1e-6));

    if (step == lastStep[ring] && cycle == lastCycle[ring]) return;
    lastStep[ring] = step;
    lastCycle[ring] = cycle;

    if (!p.on) return;
    // A step entered well after its start (a jump, a rate change, a STORM press) stays silent.
    if (stepPos - static_cast<double>(step) > 0.3) return;

    const RingInfo info = rings::info(ring, step, cycle, patch);
    if (!info.hit || !info.play) return;
    if (keyDown[24] && barPos > 0.5 * stepLen) return;

    const int note = formNote(ring, info.degree, patch) + (info.octaveUp ? 12 : 0);
    hitRing(ring, static_cast<float>(note), info.velocity, info.noteIndex, patch,
            static_cast<float>(stepLen / beatsPerSample), true);
}

int Engine::formNote(int ring, int degree, const SeqPatch& patch) const
{
    const auto& intervals = scale(patch.skala);
    const auto n = static_cast<long long>(intervals.size());
    const long long octave = floorDiv(degree, n);
    const auto j = static_cast<size_t>(degree - octave * n);
    return transposition + rings::baseMidi(ring) + patch.grund + intervals[j] +
           12 * static_cast<int>(octave + patch.rings[ring].okt);
}

void Engine::fireDueHits(const SeqPatch& patch)
{
    int k = 0;
    while (k < scheduledCount)
    {
        if (scheduled[k].when > sampleCounter)
        {
            ++k;
            continue;
        }
        const ScheduledHit due = scheduled[k];
        scheduled[k] = scheduled[--scheduledCount];
        // A smith switched off meanwhile loses its pending bounces and chained hits for good.
        if (patch.rings[due.ring].on)
            hitRing(due.ring, due.note, due.velocity, -1, patch, due.stepSamples, false);
    }
}

void Engine::schedule(const ScheduledHit& hit)
{
    if (scheduledCount < queueSize) scheduled[scheduledCount++] = hit;
}

} // namespace zk
