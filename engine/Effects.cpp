#include "Engine.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk
{
namespace
{

// The stages below are written per sample and inlined into the run loops, one loop per stage.

// Amounts at or below this leave a stage switched off.
constexpr float offThreshold = 0.001f;

[[gnu::always_inline]] inline void renderSympathy(Engine& e, float& left, float& right, float amount)
{
    if (!(amount > offThreshold)) return;
    const float in = (left + right) * 0.5f * amount * 0.6f;
    float sum = 0.0f;
    for (auto& bank : e.sympathy)
    {
        for (int k = 0; k < 4; ++k)
        {
            const float re = bank.coefRe[k] * bank.re[k] - bank.coefIm[k] * bank.im[k] + bank.gain[k] * in;
            const float im = bank.coefIm[k] * bank.re[k] + bank.coefRe[k] * bank.im[k];
            bank.re[k] = re;
            bank.im[k] = im;
        }
        for (int k = 0; k < 4; ++k) sum += bank.im[k];
    }
    left += 0.8f * sum;
    right += 0.8f * sum;
}

[[gnu::always_inline]] inline void renderSub(Engine& e, float& left, float& right, float amount)
{
    // A switched-off sub keeps its envelope, so raising the amount resumes a note struck meanwhile.
    if (!(amount > offThreshold && e.subEnv > 0.00001f)) return;
    e.subFreq += (e.subTarget - e.subFreq) * 0.002f;
    e.subPhase += e.subFreq / e.sampleRate;
    if (e.subPhase >= 1.0) e.subPhase -= 1.0;
    const auto sine = static_cast<float>(std::sin(2.0 * std::numbers::pi * e.subPhase));
    const float v = amount * sine * e.subEnv * 0.5f;
    e.subEnv *= e.subDecay;
    left += v;
    right += v;
}

void renderSpark(Engine& e, Spark& spark, float& left, float& right)
{
    if (spark.delay > 0)
    {
        --spark.delay;
        return;
    }
    if (spark.pos == 0)
    {
        spark.fade = 1.0f;
        spark.fadeStep = std::exp(-5.0f / static_cast<float>(spark.length));
        spark.sine = 0.0f;
        spark.cosine = 1.0f;
        spark.turnCos = std::cos(spark.phaseInc);
        spark.turnSin = std::sin(spark.phaseInc);
    }
    const float noise = 2.0f * e.nextRandom() - 1.0f;
    const float v = (0.7f * spark.sine + 0.3f * noise) * spark.fade * spark.gain;
    spark.fade *= spark.fadeStep;
    const float sine = spark.sine * spark.turnCos + spark.cosine * spark.turnSin;
    spark.cosine = spark.cosine * spark.turnCos - spark.sine * spark.turnSin;
    spark.sine = sine;
    left += 0.6f * v * (1.0f - spark.pan);
    right += 0.6f * v * (1.0f + spark.pan);
    if (++spark.pos >= spark.length) spark.active = false;
}

void renderSparks(Engine& e, float& left, float& right)
{
    for (auto& spark : e.sparks)
        if (spark.active) renderSpark(e, spark, left, right);
}

[[gnu::always_inline]] inline void renderGlow(Engine& e, float& left, float& right, float glow)
{
    const float drive = glow * glow * 5.0f + 1.0f;
    // The glow settles and then stays put for whole blocks: its normalising tanh is worked out only when
    // it moves.
    if (glow != e.glowNormOf)
    {
        e.glowNormOf = glow;
        e.glowNorm = std::tanh(0.5f * drive);
    }
    const float norm = e.glowNorm;
    const float mix = std::clamp((glow - 0.25f) * 1.3f, 0.0f, 1.0f);
    for (float* v : {&left, &right})
    {
        const float shaped = 0.5f * std::tanh(0.5f * drive * *v) / norm;
        *v += (shaped - *v) * mix;
    }
}

// Echo delay in samples for the block's tempo, kept inside what the lines can hold.
int echoDelay(double beats, double bpm, double sampleRate, int size)
{
    // Clamped in double first, so a tempo far outside the usual range cannot overflow the cast.
    const double wanted = std::min(beats * 60.0 / bpm * sampleRate, static_cast<double>(size));
    const int delay = static_cast<int>(wanted);
    return delay < 16 ? 16 : std::min(delay, size - 2);
}

[[gnu::always_inline]] inline void renderEcho(Engine& e, float& left, float& right, float amount, int delay)
{
    const int size = static_cast<int>(e.echoL.size());
    const int w = e.echoWrite;
    e.echoWrite = w + 1 == size ? 0 : w + 1;

    // Off, the lines are overwritten with silence as the head passes, so old echoes die out in one lap.
    if (amount < offThreshold)
    {
        e.echoL[w] = 0.0f;
        e.echoR[w] = 0.0f;
        return;
    }

    const int rd = w - delay < 0 ? w - delay + size : w - delay;
    const float delayed[2] = {e.echoL[rd], e.echoR[rd]};

    float band[2];
    for (int side = 0; side < 2; ++side)
    {
        e.echoLow[side] += (delayed[side] - e.echoLow[side]) * 0.28f;
        e.echoHigh[side] += (e.echoLow[side] - e.echoHigh[side]) * 0.024f;
        band[side] = e.echoLow[side] - e.echoHigh[side];
    }

    // Each line feeds the other, so the repeats bounce from side to side.
    const float feedback = amount * 0.45f + 0.3f;
    e.echoL[w] = right * amount * 0.6f + std::tanh(1.2f * band[1]) * feedback;
    e.echoR[w] = left * amount * 0.6f + std::tanh(1.2f * band[0]) * feedback;
    left += 0.8f * delayed[0];
    right += 0.8f * delayed[1];
}

int echoDelayOf(const Engine& e, const SeqPatch& patch, double bpm)
{
    return echoDelay(ekoBeats(patch.ekotid), bpm, e.sampleRate, static_cast<int>(e.echoL.size()));
}

[[gnu::always_inline]] inline void renderRoom(Engine& e, float& left, float& right, float amount)
{
    if (amount < offThreshold) return;
    const float mono = (left + right) * 0.5f;
    const float feedback = amount * 0.2f + 0.72f;

    float x[4];
    for (int k = 0; k < 4; ++k) x[k] = e.room[k][static_cast<size_t>(e.roomIndex[k])];

    // A Hadamard mix scaled by one half keeps the network lossless; the low-passes do the damping.
    const float h[4] = {(x[0] + x[1] + x[2] + x[3]) * 0.5f, (x[0] - x[1] + x[2] - x[3]) * 0.5f,
                        (x[0] + x[1] - x[2] - x[3]) * 0.5f, (x[0] - x[1] - x[2] + x[3]) * 0.5f};
    for (int k = 0; k < 4; ++k)
    {
        auto& line = e.room[k];
        e.roomLow[k] += (h[k] - e.roomLow[k]) * 0.45f;
        line[static_cast<size_t>(e.roomIndex[k])] = e.roomLow[k] * feedback + mono;
        if (++e.roomIndex[k] >= static_cast<int>(line.size())) e.roomIndex[k] = 0;
    }
    left += (x[0] + x[2]) * amount * 0.45f;
    right += (x[1] + x[3]) * amount * 0.45f;
}

// Transparent up to 0.9, then bends smoothly towards 1.0.
[[gnu::always_inline]] inline float softLimit(float y)
{
    const float magnitude = std::abs(y);
    if (!(magnitude > 0.9f)) return y;
    return std::copysign(0.9f + 0.1f * std::tanh((magnitude - 0.9f) * 4.0f), y);
}

} // namespace

void Engine::renderEffects(float& left, float& right, const SeqPatch& patch, double bpm)
{
    renderSympathy(*this, left, right, patch.sympati);
    renderSub(*this, left, right, patch.sub);
    renderSparks(*this, left, right);
    renderGlow(*this, left, right, glowSmoothed);
    renderEcho(*this, left, right, patch.eko, echoDelayOf(*this, patch, bpm));
    renderRoom(*this, left, right, patch.rum);
    left = softLimit(left * gainSmoothed);
    right = softLimit(right * gainSmoothed);
}

void Engine::renderEffectsRun(const Block& block, int from, int until)
{
    // Each stage reads only its own state and the stage before it, so the chain runs stage by stage over
    // the whole run: the same numbers as sample by sample, from tighter loops. Sparks are thrown only
    // between runs, so the run knows beforehand which slots sound.
    const int offset = from - block.start;
    const int n = until - from;
    float* left = runLeft + offset;
    float* right = runRight + offset;
    const SeqPatch& patch = *block.patch;

    for (int j = 0; j < n; ++j) renderSympathy(*this, left[j], right[j], patch.sympati);
    for (int j = 0; j < n; ++j) renderSub(*this, left[j], right[j], patch.sub);

    // A waiting spark only counts its delay down, so the run takes the whole wait at once and starts it
    // at the sample where it would begin to sound.
    struct Sounding
    {
        Spark* spark;
        int from;
    };
    Sounding sounding[numSparks];
    int soundingCount = 0;
    for (auto& spark : sparks)
    {
        if (!spark.active) continue;
        const int wait = std::min(spark.delay, n);
        spark.delay -= wait;
        if (wait < n) sounding[soundingCount++] = {&spark, wait};
    }
    for (int j = 0; j < n && soundingCount > 0; ++j)
        for (int k = 0; k < soundingCount; ++k)
            if (j >= sounding[k].from && sounding[k].spark->active)
                renderSpark(*this, *sounding[k].spark, left[j], right[j]);

    for (int j = 0; j < n; ++j) renderGlow(*this, left[j], right[j], runGlow[offset + j]);
    const int delay = echoDelayOf(*this, patch, block.bpm);
    for (int j = 0; j < n; ++j) renderEcho(*this, left[j], right[j], patch.eko, delay);
    for (int j = 0; j < n; ++j) renderRoom(*this, left[j], right[j], patch.rum);
    for (int j = 0; j < n; ++j)
    {
        block.left[from + j] = softLimit(left[j] * runGain[offset + j]);
        block.right[from + j] = softLimit(right[j] * runGain[offset + j]);
    }
}

} // namespace zk
