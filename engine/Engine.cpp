#include "Engine.h"

#include "Materials.h"
#include "Pattern.h"
#include "Tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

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
    for (int i = 0; i < numScales; ++i) static_cast<void>(scale(i));
    for (int i = 0; i < numChords; ++i) static_cast<void>(chord(i));
    for (int m = 0; m < numMaterials; ++m) static_cast<void>(materialModes(m));

    const auto echoSize = static_cast<size_t>(static_cast<int>(2.0 * rate) + 8);
    echoL.assign(echoSize, 0.0f);
    echoR.assign(echoSize, 0.0f);

    static constexpr double roomLengths[4] = {1031.0, 1327.0, 1523.0, 1871.0};
    for (int k = 0; k < 4; ++k)
        room[k].assign(static_cast<size_t>(rate * roomLengths[k] / 48000.0) + 1, 0.0f);

    // The lowest value never matches a real step, so the first sample is a new step on every smith.
    std::fill(std::begin(lastStep), std::end(lastStep), std::numeric_limits<long long>::min());
    std::fill(std::begin(lastCycle), std::end(lastCycle), std::numeric_limits<long long>::min());

    scheduledCount = 0;
    sampleCounter = 0;
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    echoWrite = 0;
    std::fill(std::begin(roomIndex), std::end(roomIndex), 0);
    glowSmoothed = 0.5f;
    gainSmoothed = 0.7f;
    strikeCounter = 0;
    echoFadeLength = std::max(1, static_cast<int>(echoFadeSeconds * rate));
    handOverFade = static_cast<float>(std::exp(-1.0 / (handOverSeconds * rate)));
    dcPole = static_cast<float>(std::exp(-2.0 * std::numbers::pi * dcCornerHz / rate));
    clearSound();
}

void Engine::clearSound()
{
    for (auto& voice : voices)
    {
        voice = Voice{};
        voice.sampleRate = static_cast<float>(sampleRate);
    }
    for (auto* line : {&echoL, &echoR, &room[0], &room[1], &room[2], &room[3]})
        std::fill(line->begin(), line->end(), 0.0f);
    std::fill(std::begin(echoLow), std::end(echoLow), 0.0f);
    std::fill(std::begin(echoHigh), std::end(echoHigh), 0.0f);
    std::fill(std::begin(roomLow), std::end(roomLow), 0.0f);
    for (auto& bank : sympathy) bank = SympathyBank{};
    for (auto& spark : sparks) spark = Spark{};
    subPhase = 0.0;
    subEnv = 0.0f;
    subFreq = 55.0f;
    subTarget = 55.0f;
    subFrom = subPeak = 0.0f;
    subAttackPos = subAttackLength = 0;
    // The smoothed amounts start again from their targets, and the echo from its own time.
    amountsSet = false;
    echoDelayNow = -1;
    echoFadePos = 0;
    handOverTail[0] = handOverTail[1] = 0.0f;
    std::fill(std::begin(dcIn), std::end(dcIn), 0.0f);
    std::fill(std::begin(dcOut), std::end(dcOut), 0.0f);
    if (!std::isfinite(glowSmoothed)) glowSmoothed = 0.5f;
    if (!std::isfinite(gainSmoothed)) gainSmoothed = 0.7f;
}

void Engine::silenceIfNotFinite(float* left, float* right, int n)
{
    // Without its sign, NaN or an infinity is the largest of all bit patterns: one pass that vectorises.
    uint32_t largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max({largest, std::bit_cast<uint32_t>(left[i]) & 0x7fffffffu,
                            std::bit_cast<uint32_t>(right[i]) & 0x7fffffffu});
    if (largest < 0x7f800000u) return;
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    clearSound();
}

void Engine::handOver(const Voice& voice)
{
    if (!voice.active) return;
    float left = 0.0f;
    float right = 0.0f;
    voice.lastSample(left, right);
    handOverTail[0] += left;
    handOverTail[1] += right;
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

    beatPosition = beatPos;
    tempoBpm = bpm;
    isPlaying = playing;
    doubleSpeed = keyDown[keyStorm];

    startBlock(patch);
    findNextDue();

    Block block;
    block.patch = &patch;
    block.bpm = bpm;
    block.beatPos = beatPos;
    block.beatsPerSample = bpm / 60.0 / sampleRate;
    block.playing = playing;
    block.smoothing = smoothingPerSample();
    block.left = left;
    block.right = right;
    block.numSamples = numSamples;
    block.events = events;
    block.numEvents = numEvents;

    // The control part runs sample by sample; voices and effects follow in runs, caught up before each
    // hit, MIDI event or queue entry that could change them, so every sample sees the same state as if
    // the whole frame ran per sample.
    for (block.start = 0; block.start < numSamples; block.start += maxRun)
    {
        block.rendered = block.start;
        const int end = std::min(numSamples, block.start + maxRun);
        for (int i = block.start; i < end; ++i) controlSample(block, i);
        catchUp(block, end);
    }

    silenceIfNotFinite(left, right, numSamples);

    keyTranspose = transposition;
    int held = -1;
    for (int key = keyHardning; key >= keySlack && held < 0; --key)
        if (keyDown[key]) held = key;
    controlKey = held;
}

void Engine::startBlock(const SeqPatch& patch)
{
    glowTarget = keyDown[keyAssjan] ? 1.0f : patch.glod;
    gainTarget = patch.volymGain;
    // A value that is not a number would stay in a smoothed amount for good; it counts as off.
    const auto amount = [](float a) { return std::isfinite(a) ? a : 0.0f; };
    amountTargets = {amount(patch.sub), amount(patch.rum), amount(patch.eko),
                     amount(patch.eko) >= stageThreshold ? 1.0f : 0.0f};
    if (!amountsSet) amounts = amountTargets;
    amountsSet = true;
    // Amounts that stand on their targets stay there for the whole block: their samples are set once.
    amountsMoving = amounts.sub != amountTargets.sub || amounts.room != amountTargets.room ||
                    amounts.echo != amountTargets.echo || amounts.echoOpen != amountTargets.echoOpen;
    if (!amountsMoving)
    {
        std::fill(std::begin(runSub), std::end(runSub), amounts.sub);
        std::fill(std::begin(runRoom), std::end(runRoom), amounts.room);
        std::fill(std::begin(runEcho), std::end(runEcho), amounts.echo);
        std::fill(std::begin(runEchoOpen), std::end(runEchoOpen), amounts.echoOpen);
    }
}

float Engine::smoothingPerSample() const
{
    // A 30 ms time constant.
    return 1.0f - std::exp(-1.0f / (static_cast<float>(sampleRate) * 0.03f));
}

void Engine::followLevels(const Block& block, int i)
{
    glowSmoothed += (glowTarget - glowSmoothed) * block.smoothing;
    gainSmoothed += (gainTarget - gainSmoothed) * block.smoothing;
    runGlow[i - block.start] = glowSmoothed;
    runGain[i - block.start] = gainSmoothed;
    if (!amountsMoving) return;
    // Close enough, an amount lands on its target, so a setting left alone is heard exactly as it is.
    const auto follow = [&](float& value, float target)
    {
        value += (target - value) * block.smoothing;
        if (std::fabs(target - value) < 1.0e-6f) value = target;
        return value;
    };
    runSub[i - block.start] = follow(amounts.sub, amountTargets.sub);
    runRoom[i - block.start] = follow(amounts.room, amountTargets.room);
    runEcho[i - block.start] = follow(amounts.echo, amountTargets.echo);
    runEchoOpen[i - block.start] = follow(amounts.echoOpen, amountTargets.echoOpen);
}

void Engine::renderEffects(float* left, float* right, int n, const SeqPatch& patch, double bpm)
{
    if (n < 1 || !isPrepared()) return;
    startBlock(patch);
    Block block;
    block.patch = &patch;
    block.bpm = bpm;
    block.smoothing = smoothingPerSample();
    block.left = left;
    block.right = right;
    block.numSamples = n;
    for (block.start = 0; block.start < n; block.start += maxRun)
    {
        const int end = std::min(n, block.start + maxRun);
        for (int i = block.start; i < end; ++i) followLevels(block, i);
        std::copy(left + block.start, left + end, runLeft);
        std::copy(right + block.start, right + end, runRight);
        renderEffectsRun(block, block.start, end);
    }
    silenceIfNotFinite(left, right, n);
}

void Engine::controlSample(Block& block, int i)
{
    const SeqPatch& patch = *block.patch;
    while (block.nextEvent < block.numEvents && block.events[block.nextEvent].sampleOffset <= i)
    {
        catchUp(block, i);
        applyMidi(block.events[block.nextEvent++], patch);
        // STORM may have changed every step length.
        std::fill(std::begin(block.clockDue), std::end(block.clockDue), i);
        block.nextClock = i;
    }

    followLevels(block, i);

    if (block.playing && i >= block.nextClock)
    {
        const double beat = block.beatPos + i * block.beatsPerSample;
        // The bar line gets the same tolerance as the cycle, so a downbeat reached a hair early keeps its
        // place under SLÄCK.
        const double barPos = beat - 4.0 * std::floor(beat / 4.0 + 1e-9);
        for (int r = 0; r < numSmiths; ++r)
        {
            if (i < block.clockDue[r]) continue;
            advanceClock(r, beat, barPos, block, i);
            block.clockDue[r] = nextClockSample(r, i, block);
        }
        block.nextClock = *std::min_element(std::begin(block.clockDue), std::end(block.clockDue));
    }

    if (nextDue <= sampleCounter)
    {
        catchUp(block, i);
        fireDueHits(patch);
        findNextDue();
    }
    ++sampleCounter;
}

void Engine::catchUp(Block& block, int until)
{
    const int from = block.rendered;
    if (until <= from) return;
    const int offset = from - block.start;
    const int n = until - from;
    std::fill(runLeft + offset, runLeft + offset + n, 0.0f);
    std::fill(runRight + offset, runRight + offset + n, 0.0f);
    // Voice by voice in index order: each sample's sum still adds the voices in that order.
    bool sounded[numVoices];
    for (int v = 0; v < numVoices; ++v)
    {
        sounded[v] = voices[v].active;
        if (sounded[v])
            voices[v].render(runLeft + offset, runRight + offset, &runMagnitude[0][v], numVoices, n);
    }
    followEnergies(sounded, n);
    addHandOverTails(runLeft + offset, runRight + offset, n);
    renderEffectsRun(block, from, until);
    block.rendered = until;
}

void Engine::addHandOverTails(float* left, float* right, int n)
{
    for (int j = 0; j < n && (handOverTail[0] != 0.0f || handOverTail[1] != 0.0f); ++j)
    {
        handOverTail[0] *= handOverFade;
        handOverTail[1] *= handOverFade;
        left[j] += handOverTail[0];
        right[j] += handOverTail[1];
        // Far below anything audible it stops, sample by sample however the block is cut into runs.
        if (std::fabs(handOverTail[0]) + std::fabs(handOverTail[1]) < 1.0e-9f)
            handOverTail[0] = handOverTail[1] = 0.0f;
    }
}

int Engine::nextClockSample(int ring, int sample, const Block& block) const
{
    const SeqPatch& patch = *block.patch;
    const double beatsPerSample = block.beatsPerSample;
    // Step and cycle never fall as the beat rises, so when a sample shortly before the next boundary
    // still shows the smith's current step and cycle, so does every sample up to it.
    const double stepLen = rings::stepLength(patch.rings[ring].takt, keyDown[keyStorm]);
    const int bars = patch.ettanBars;
    const double cycleLen = rings::cycleLength(bars);
    const double boundary =
        std::min(rings::cycleStart(lastCycle[ring], bars) + static_cast<double>(lastStep[ring] + 1) * stepLen,
                 static_cast<double>(lastCycle[ring] + 1) * cycleLen);
    // Two samples of margin cover the boundaries' tolerances and the rounding of the estimate.
    const double ahead =
        std::min((boundary - block.beatPos) / beatsPerSample - 2.0, static_cast<double>(block.numSamples));
    if (!(ahead >= sample + 2.0)) return sample + 1;
    const int quietTo = static_cast<int>(ahead);
    const auto there = rings::clockAt(block.beatPos + quietTo * beatsPerSample, stepLen, bars);
    if (there.step != lastStep[ring] || there.cycle != lastCycle[ring]) return sample + 1;
    return quietTo + 1;
}

void Engine::followEnergies(const bool* sounded, int n)
{
    // Each energy is a chain of dependent steps; side by side, the voices' chains run at once. A voice
    // that ended in the run steps on through the samples it no longer has and is set to 0 afterwards.
    float energy[numVoices];
    for (int v = 0; v < numVoices; ++v) energy[v] = voices[v].energy;
    for (int j = 0; j < n; ++j)
        for (int v = 0; v < numVoices; ++v) energy[v] = Voice::followEnergy(energy[v], runMagnitude[j][v]);
    for (int v = 0; v < numVoices; ++v)
        if (sounded[v]) voices[v].energy = voices[v].active ? energy[v] : 0.0f;
}

void Engine::advanceClock(int ring, double beat, double barPos, Block& block, int sample)
{
    const SeqPatch& patch = *block.patch;
    const RingPatch& p = patch.rings[ring];
    const double stepLen = rings::stepLength(p.takt, keyDown[keyStorm]);
    const auto [cycle, step, stepPos] = rings::clockAt(beat, stepLen, patch.ettanBars);

    if (step == lastStep[ring] && cycle == lastCycle[ring]) return;
    lastStep[ring] = step;
    lastCycle[ring] = cycle;

    if (!p.on) return;
    // A step entered well after its start (a jump, a rate change, a STORM press) stays silent.
    if (stepPos - static_cast<double>(step) > 0.3) return;

    const RingInfo info = rings::info(ring, step, cycle, patch);
    if (!info.hit || !info.play) return;
    if (keyDown[keySlack] && barPos > 0.5 * stepLen) return;

    const int note = formNote(ring, info.degree, patch) + (info.octaveUp ? 12 : 0);
    catchUp(block, sample);
    hitRing(ring, static_cast<float>(note), info.velocity, info.noteIndex, patch,
            static_cast<float>(stepLen / block.beatsPerSample), true);
}

int Engine::formNote(int ring, int degree, const SeqPatch& patch) const
{
    return transposition + rings::note(ring, degree, patch);
}

void Engine::findNextDue()
{
    nextDue = std::numeric_limits<long long>::max();
    for (int k = 0; k < scheduledCount; ++k) nextDue = std::min(nextDue, scheduled[k].when);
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
    if (scheduledCount >= queueSize) return;
    scheduled[scheduledCount++] = hit;
    nextDue = std::min(nextDue, hit.when);
}

} // namespace zk
