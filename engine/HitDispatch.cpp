#include "Engine.h"
#include "Pattern.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk
{

namespace
{

constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

float sparkFactor(int hammer)
{
    switch (hammer)
    {
        case hammer::hard:
            return 1.0f;
        case hammer::mjuk:
            return 0.25f;
        case hammer::gnista:
            return 1.2f;
        default:
            return 0.1f; // BÄLG
    }
}

} // namespace

void Engine::hitRing(int ring, float note, float velocity, int noteIndex, const SeqPatch& patch,
                     float stepSamples, bool fromSequencer)
{
    const RingPatch& p = patch.rings[ring];
    const auto stepSeconds = static_cast<float>(static_cast<double>(stepSamples) / sampleRate);
    // The body lives at least about a step, longer for a long ring; GLÖD does not stretch it.
    const Strike strike = strikeFor(ring, patch, note, velocity, (p.klang * 1.4f + 0.6f) * stepSeconds);

    bool legato = false;
    const int v = chooseVoice(ring, p, strike, legato);
    strikeVoice(voices[v], ring, strike, legato);
    lastVoice[ring] = v;

    hitCounter[ring].fetch_add(1, std::memory_order_relaxed);
    lastNote[ring].store(static_cast<int>(std::lround(note)), std::memory_order_relaxed);
    if (noteIndex >= 0) lastNoteIndex[ring].store(noteIndex, std::memory_order_relaxed);

    const float freq = midiToHz(note);
    retuneSympathy(ring, freq, p.klang);
    if (ring == 0) moveSub(freq, velocity, p.klang);
    throwSparks(p, patch, velocity);

    if (!fromSequencer) return;

    const long bounces = std::lround(p.studs * 5.0f);
    float t = 0.0f;
    float dt = 0.5f * stepSamples;
    float bounceVelocity = velocity;
    for (long k = 0; k < bounces; ++k)
    {
        t += dt;
        bounceVelocity *= 0.62f;
        schedule({sampleCounter + static_cast<long long>(t), ring, note, bounceVelocity, stepSamples});
        dt *= 0.62f;
    }

    const int next = (ring + 1) % numSmiths;
    if (p.kedja <= 0.001f || !patch.rings[next].on) return;
    const float u = unitOf(
        patternHash(static_cast<uint32_t>(patch.seed), ring, static_cast<uint32_t>(sampleCounter >> 8), 5));
    if (!(u < p.kedja)) return;
    // The next smith answers with its own latest loop position, in its own register, never lifted by KAOS.
    const int degree = rings::degree(next, lastNoteIndex[next].load(std::memory_order_relaxed), 0, patch);
    schedule({sampleCounter + static_cast<long long>(stepSamples), next,
              static_cast<float>(formNote(next, degree, patch)), (p.kedja * 0.4f + 0.5f) * velocity,
              stepSamples});
}

void Engine::strikeVoice(Voice& voice, int ring, const Strike& strike, bool legato)
{
    // Whatever a fresh start cuts short fades out: the glide's reuse, bounces, chains and keys included.
    if (!voice.glides(strike, legato)) handOver(voice);
    voice.ring = ring;
    voice.stamp = ++strikeCounter;
    voice.strike(strike, legato);
}

Strike Engine::strikeFor(int ring, const SeqPatch& patch, float note, float velocity, float hold) const
{
    const RingPatch& p = patch.rings[ring];
    const float g = glowSmoothed;
    Strike strike;
    strike.material = p.mat;
    strike.hammer = p.ham;
    strike.note = note;
    strike.velocity = velocity;
    strike.klang = std::clamp(p.klang + 0.45f * (g - 0.5f), 0.0f, 1.0f);
    strike.ljus = std::clamp(p.ljus + 0.5f * (g - 0.5f), 0.0f, 1.0f);
    strike.hammare = patch.hammare;
    strike.rost = patch.rost;
    strike.hardning = patch.hardning;
    strike.pan = p.pan;
    strike.level = p.niva * p.niva * 1.6f;
    strike.glide = p.glid * p.glid * 0.4f;
    strike.hold = hold;
    strike.chord = heldIntervals.size() >= 2 ? &heldIntervals : &chord(patch.ackord);
    strike.seed = (static_cast<uint32_t>(sampleCounter) * 0x9E3779B1u) ^
                  static_cast<uint32_t>(static_cast<int>(note * 13.0f) + ring * 977);
    return strike;
}

int Engine::chooseVoice(int ring, const RingPatch& p, const Strike& strike, bool& legato) const
{
    const int first = voicesPerSmith * ring;
    // A glide carries on the smith's last voice, silent or not. A strike whose glide is too short to be one
    // would only start a sounding voice afresh: it takes a voice as any other strike does, so that no voice
    // is cut short for it that need not be.
    const int previous = lastVoice[ring];
    if (p.glid > 0.001f && previous != -1 &&
        (!voices[previous].active || voices[previous].glides(strike, true)))
    {
        legato = true;
        return previous;
    }
    legato = false;
    for (int v = first; v < first + voicesPerSmith; ++v)
        if (!voices[v].active) return v;

    // Steal the quietest; the age term prefers the more recent of two equally quiet voices.
    int best = first;
    float bestMetric = 0.0f;
    for (int v = first; v < first + voicesPerSmith; ++v)
    {
        const float metric = static_cast<float>(strikeCounter - voices[v].stamp) * 1e-7f + voices[v].energy;
        if (v == first || metric < bestMetric)
        {
            best = v;
            bestMetric = metric;
        }
    }
    return best;
}

void Engine::retuneSympathy(int ring, float freq, float klang)
{
    static constexpr float multiples[4] = {1.0f, 2.0f, 3.0f, 6.0f};
    static constexpr float shortening[4] = {1.0f, 1.4f, 1.8f, 2.2f};
    const float ringTime = klang * 3.5f + 1.5f;
    const auto nyquistGuard = static_cast<float>(0.45 * sampleRate);
    SympathyBank& bank = sympathy[ring];
    // Only the coefficients move: a ringing bank keeps its energy and slides to the new pitch.
    for (int k = 0; k < 4; ++k)
    {
        const float f = std::min(nyquistGuard, multiples[k] * freq);
        const double radius =
            std::exp(-6.9078 / (static_cast<double>(ringTime / shortening[k]) * sampleRate));
        const double w = static_cast<double>(twoPi) * f / sampleRate;
        bank.coefRe[k] = static_cast<float>(radius * std::cos(w));
        bank.coefIm[k] = static_cast<float>(radius * std::sin(w));
        bank.gain[k] = static_cast<float>(14.0 * (1.0 - radius) / (k + 1));
    }
}

void Engine::moveSub(float freq, float velocity, float klang)
{
    float target = freq;
    while (target > 70.0f && std::isfinite(target)) target *= 0.5f;
    // A sub that has died away starts on its new note; a sounding one glides there.
    if (subEnv < 0.01f) subFreq = target;
    subTarget = target;
    // Setting the envelope in one sample would step the output by up to half the velocity: a click.
    subFrom = subEnv;
    subPeak = velocity;
    subAttackPos = 0;
    subAttackLength = std::max(1, static_cast<int>(std::lround(subAttackSeconds * sampleRate)));
    subDecay = static_cast<float>(std::exp(-1.0 / ((klang * 0.7f + 0.12f) * sampleRate)));
}

void Engine::throwSparks(const RingPatch& p, const SeqPatch& patch, float velocity)
{
    const float amount = sparkFactor(p.ham) * patch.gnistor * (patch.hammare * 1.2f + 0.4f) * velocity;
    if (amount < 0.02f) return;
    const long n = std::lround(amount * 10.0f);
    if (n <= 0) return;
    const long count = std::min(n, 12L);
    const float spread = amount * 0.12f + 0.04f;
    const float a1 = std::min(amount, 1.0f);
    const auto sr = static_cast<float>(sampleRate);

    for (long s = 0; s < count; ++s)
    {
        Spark* slot =
            std::find_if(std::begin(sparks), std::end(sparks), [](const Spark& k) { return !k.active; });
        if (slot == std::end(sparks)) continue;
        const float uD = nextRandom();
        const float uL = nextRandom();
        const float uP = nextRandom();
        const float uF = nextRandom();
        const float uG = nextRandom();
        // Later sparks come later and quieter; squaring the draw crowds them towards the hit.
        slot->delay = static_cast<int>(spread * uD * uD * sr);
        slot->length = static_cast<int>((uL * 0.004f + 0.001f) * sr);
        slot->pos = 0;
        slot->pan = std::clamp(p.pan + (2.0f * uP - 1.0f) * 0.9f, -1.0f, 1.0f);
        slot->phaseInc = (uF * 6000.0f + 2800.0f) * twoPi / sr;
        slot->gain = (1.0f - 0.6f * uD) * a1 * (0.06f + 0.12f * uG);
        slot->active = true;
    }
}

float Engine::nextRandom()
{
    return xorshiftUnit(rng);
}

} // namespace zk
