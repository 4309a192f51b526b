#include "Engine.h"
#include "FastTanh.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk
{
namespace
{

// The chain is built plain, for AVX2 and for AVX-512, and the loader picks what the machine has. Its
// arithmetic is never contracted into FMA (see the build), so every build rounds alike.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define ZK_CHAIN_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ZK_CHAIN_CLONES
#endif

// Each stage works on a whole run of up to Engine::maxRun samples and is inlined into the chain.

// Amounts at or below this leave a stage switched off.
constexpr float offThreshold = 0.001f;

// The sixteen resonators of the four banks side by side, so one sample steps them all at once.
using Lanes16 = float __attribute__((vector_size(64)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes4 = float __attribute__((vector_size(16)));

// The sum of the sixteen lanes as a halving tree rather than a chain of sixteen adds: it follows the
// vector halves, a few instructions instead of a serial chain.
[[gnu::always_inline]] inline float halvingSum(const Lanes16& x)
{
    const Lanes8 eight = __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7) +
                         __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15);
    const Lanes4 four =
        __builtin_shufflevector(eight, eight, 0, 1, 2, 3) + __builtin_shufflevector(eight, eight, 4, 5, 6, 7);
    return (four[0] + four[2]) + (four[1] + four[3]);
}

[[gnu::always_inline]] inline void renderSympathy(Engine& e, float* left, float* right, int n, float amount)
{
    if (!(amount > offThreshold)) return;
    Lanes16 coefRe, coefIm, re, im, gain;
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 4; ++k)
        {
            const SympathyBank& bank = e.sympathy[b];
            const int l = 4 * b + k;
            coefRe[l] = bank.coefRe[k];
            coefIm[l] = bank.coefIm[k];
            re[l] = bank.re[k];
            im[l] = bank.im[k];
            gain[l] = bank.gain[k];
        }

    for (int j = 0; j < n; ++j)
    {
        const float in = (left[j] + right[j]) * 0.5f * amount * 0.6f;
        const Lanes16 nextRe = coefRe * re - coefIm * im + gain * in;
        im = coefIm * re + coefRe * im;
        re = nextRe;
        const float s = halvingSum(im);
        left[j] += 0.8f * s;
        right[j] += 0.8f * s;
    }

    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 4; ++k)
        {
            e.sympathy[b].re[k] = re[4 * b + k];
            e.sympathy[b].im[k] = im[4 * b + k];
        }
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
    const float envelope = std::exp(-5.0f * static_cast<float>(spark.pos) / static_cast<float>(spark.length));
    const float sine = std::sin(static_cast<float>(spark.pos) * spark.phaseInc);
    const float noise = 2.0f * e.nextRandom() - 1.0f;
    const float v = (0.7f * sine + 0.3f * noise) * envelope * spark.gain;
    left += 0.6f * v * (1.0f - spark.pan);
    right += 0.6f * v * (1.0f + spark.pan);
    if (++spark.pos >= spark.length) spark.active = false;
}

// Sparks are thrown only between runs, so the run knows beforehand which slots sound. A waiting spark
// only counts its delay down, so the run takes the whole wait at once and starts it at the sample where
// it would begin to sound.
void renderSparks(Engine& e, float* left, float* right, int n)
{
    struct Sounding
    {
        Spark* spark;
        int from;
    };
    Sounding sounding[Engine::numSparks];
    int soundingCount = 0;
    for (auto& spark : e.sparks)
    {
        if (!spark.active) continue;
        const int wait = std::min(spark.delay, n);
        spark.delay -= wait;
        if (wait < n) sounding[soundingCount++] = {&spark, wait};
    }
    for (int j = 0; j < n && soundingCount > 0; ++j)
        for (int k = 0; k < soundingCount; ++k)
            if (j >= sounding[k].from && sounding[k].spark->active)
                renderSpark(e, *sounding[k].spark, left[j], right[j]);
}

[[gnu::always_inline]] inline void renderGlow(float* left, float* right, const float* glow, int n)
{
    for (int j = 0; j < n; ++j)
    {
        const float g = glow[j];
        const float drive = g * g * 5.0f + 1.0f;
        const float norm = fastTanh(0.5f * drive);
        const float mix = std::clamp((g - 0.25f) * 1.3f, 0.0f, 1.0f);
        const float shapedLeft = 0.5f * fastTanh(0.5f * drive * left[j]) / norm;
        const float shapedRight = 0.5f * fastTanh(0.5f * drive * right[j]) / norm;
        left[j] += (shapedLeft - left[j]) * mix;
        right[j] += (shapedRight - right[j]) * mix;
    }
}

// Echo delay in samples for the block's tempo, kept inside what the lines can hold.
int echoDelay(double beats, double bpm, double sampleRate, int size)
{
    // Clamped in double first, so a tempo far outside the usual range cannot overflow the cast.
    const double wanted = std::min(beats * 60.0 / bpm * sampleRate, static_cast<double>(size));
    const int delay = static_cast<int>(wanted);
    // Lines shorter than the shortest delay (sample rates of a few hertz) still read inside themselves.
    return std::min(std::max(delay, 16), size - 2);
}

// Copies n samples of a ring buffer from position at on, wrapping at its end, and back.
[[gnu::always_inline]] inline void readRing(const float* ring, int size, int at, float* to, int n)
{
    const int first = std::min(n, size - at);
    std::copy(ring + at, ring + at + first, to);
    std::copy(ring, ring + (n - first), to + first);
}

[[gnu::always_inline]] inline void writeRing(float* ring, int size, int at, const float* from, int n)
{
    const int first = std::min(n, size - at);
    std::copy(from, from + first, ring + at);
    std::copy(from + first, from + n, ring);
}

[[gnu::always_inline]] inline int advanceRing(int at, int by, int size)
{
    return at + by >= size ? at + by - size : at + by;
}

[[gnu::always_inline]] inline void renderEcho(Engine& e, float* left, float* right, int n, float amount,
                                              int delay)
{
    const int size = static_cast<int>(e.echoL.size());
    float* lineL = e.echoL.data();
    float* lineR = e.echoR.data();

    // Off, the lines are overwritten with silence as the head passes, so old echoes die out in one lap.
    if (amount < offThreshold)
    {
        const float silence[Engine::maxRun] = {};
        for (int done = 0; done < n;)
        {
            const int c = std::min(n - done, size);
            writeRing(lineL, size, e.echoWrite, silence, c);
            writeRing(lineR, size, e.echoWrite, silence, c);
            e.echoWrite = advanceRing(e.echoWrite, c, size);
            done += c;
        }
        return;
    }

    // Each line feeds the other, so the repeats bounce from side to side.
    const float feedback = amount * 0.45f + 0.3f;
    // Within a stretch no longer than the delay, no sample reads what another one of it writes: all the
    // reads and the serial filters come first, then the saturators side by side, then the writes.
    for (int done = 0; done < n;)
    {
        const int c = std::min(n - done, delay);
        float* l = left + done;
        float* r = right + done;
        const int w = e.echoWrite;
        const int rd = w - delay < 0 ? w - delay + size : w - delay;
        float delayed[2][Engine::maxRun];
        readRing(lineL, size, rd, delayed[0], c);
        readRing(lineR, size, rd, delayed[1], c);

        float band[2][Engine::maxRun];
        float low[2] = {e.echoLow[0], e.echoLow[1]};
        float high[2] = {e.echoHigh[0], e.echoHigh[1]};
        for (int j = 0; j < c; ++j)
            for (int side = 0; side < 2; ++side)
            {
                low[side] += (delayed[side][j] - low[side]) * 0.28f;
                high[side] += (low[side] - high[side]) * 0.024f;
                band[side][j] = low[side] - high[side];
            }
        for (int side = 0; side < 2; ++side)
        {
            e.echoLow[side] = low[side];
            e.echoHigh[side] = high[side];
        }

        float written[2][Engine::maxRun];
        for (int j = 0; j < c; ++j)
        {
            written[0][j] = r[j] * amount * 0.6f + fastTanh(1.2f * band[1][j]) * feedback;
            written[1][j] = l[j] * amount * 0.6f + fastTanh(1.2f * band[0][j]) * feedback;
            l[j] += 0.8f * delayed[0][j];
            r[j] += 0.8f * delayed[1][j];
        }
        writeRing(lineL, size, w, written[0], c);
        writeRing(lineR, size, w, written[1], c);
        e.echoWrite = advanceRing(w, c, size);
        done += c;
    }
}

int echoDelayOf(const Engine& e, const SeqPatch& patch, double bpm)
{
    return echoDelay(ekoBeats(patch.ekotid), bpm, e.sampleRate, static_cast<int>(e.echoL.size()));
}

[[gnu::always_inline]] inline void renderRoom(Engine& e, float* left, float* right, int n, float amount)
{
    if (amount < offThreshold) return;
    const float feedback = amount * 0.2f + 0.72f;
    int shortest = n;
    for (const auto& line : e.room) shortest = std::min(shortest, static_cast<int>(line.size()));

    // Every sample reads and then writes the same place of each line, and within a stretch no longer than
    // the shortest line no two samples meet there: read the stretch, run the filters, write it back.
    for (int done = 0; done < n;)
    {
        const int c = std::min(n - done, shortest);
        float* l = left + done;
        float* r = right + done;
        float x[4][Engine::maxRun];
        for (int k = 0; k < 4; ++k)
            readRing(e.room[k].data(), static_cast<int>(e.room[k].size()), e.roomIndex[k], x[k], c);

        float written[4][Engine::maxRun];
        float low[4] = {e.roomLow[0], e.roomLow[1], e.roomLow[2], e.roomLow[3]};
        for (int j = 0; j < c; ++j)
        {
            // A Hadamard mix scaled by one half keeps the network lossless; the low-passes do the damping.
            const float h[4] = {(x[0][j] + x[1][j] + x[2][j] + x[3][j]) * 0.5f,
                                (x[0][j] - x[1][j] + x[2][j] - x[3][j]) * 0.5f,
                                (x[0][j] + x[1][j] - x[2][j] - x[3][j]) * 0.5f,
                                (x[0][j] - x[1][j] - x[2][j] + x[3][j]) * 0.5f};
            const float mono = (l[j] + r[j]) * 0.5f;
            for (int k = 0; k < 4; ++k)
            {
                low[k] += (h[k] - low[k]) * 0.45f;
                written[k][j] = low[k] * feedback + mono;
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            e.roomLow[k] = low[k];
            const int size = static_cast<int>(e.room[k].size());
            writeRing(e.room[k].data(), size, e.roomIndex[k], written[k], c);
            e.roomIndex[k] = advanceRing(e.roomIndex[k], c, size);
        }
        for (int j = 0; j < c; ++j)
        {
            l[j] += (x[0][j] + x[2][j]) * amount * 0.45f;
            r[j] += (x[1][j] + x[3][j]) * amount * 0.45f;
        }
        done += c;
    }
}

// Transparent up to 0.9, then bends smoothly towards 1.0.
[[gnu::always_inline]] inline float softLimit(float y)
{
    const float magnitude = std::fabs(y);
    const float bent = std::copysign(0.9f + 0.1f * fastTanh((magnitude - 0.9f) * 4.0f), y);
    return magnitude > 0.9f ? bent : y;
}

// The chain over n <= Engine::maxRun samples: left and right hold the voices' sum and are worked on in
// place, glow and gain give each sample's smoothed values, the result goes to outLeft and outRight
// (which may be left and right themselves). Each stage reads only its own state and the stage before
// it, so the chain runs stage by stage over the whole run: the same numbers as sample by sample.
ZK_CHAIN_CLONES void renderChain(Engine& e, float* left, float* right, const float* glow, const float* gain,
                                 float* outLeft, float* outRight, int n, const SeqPatch& patch, double bpm)
{
    renderSympathy(e, left, right, n, patch.sympati);
    for (int j = 0; j < n; ++j) renderSub(e, left[j], right[j], patch.sub);
    renderSparks(e, left, right, n);
    renderGlow(left, right, glow, n);
    renderEcho(e, left, right, n, patch.eko, echoDelayOf(e, patch, bpm));
    renderRoom(e, left, right, n, patch.rum);
    for (int j = 0; j < n; ++j)
    {
        outLeft[j] = softLimit(left[j] * gain[j]);
        outRight[j] = softLimit(right[j] * gain[j]);
    }
}

} // namespace

void Engine::renderEffects(float& left, float& right, const SeqPatch& patch, double bpm)
{
    renderEffects(&left, &right, 1, patch, bpm);
}

void Engine::renderEffects(float* left, float* right, int n, const SeqPatch& patch, double bpm)
{
    float glow[maxRun], gain[maxRun];
    std::fill(glow, glow + maxRun, glowSmoothed);
    std::fill(gain, gain + maxRun, gainSmoothed);
    for (int done = 0; done < n; done += maxRun)
    {
        const int run = std::min(maxRun, n - done);
        renderChain(*this, left + done, right + done, glow, gain, left + done, right + done, run, patch, bpm);
    }
}

void Engine::renderEffectsRun(const Block& block, int from, int until)
{
    const int offset = from - block.start;
    renderChain(*this, runLeft + offset, runRight + offset, runGlow + offset, runGain + offset,
                block.left + from, block.right + from, until - from, *block.patch, block.bpm);
}

} // namespace zk
