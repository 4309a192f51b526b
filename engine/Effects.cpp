#include "Engine.h"
#include "FastTanh.h"
#include "Lanes.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk
{
namespace
{

// Each stage works on a whole run of up to Engine::maxRun samples and is inlined into the chain.

constexpr float offThreshold = Engine::stageThreshold;

// The sixteen resonators of the four banks side by side, so one sample steps them all at once: banks 0
// and 1 in one eight-wide vector, 2 and 3 in another. Eight wide, so every instruction set the chain is
// built for has registers that hold them.

// The sum of the sixteen resonators as a halving tree, lane l with lane l + 8, then l + 4, l + 2 and
// l + 1, rather than a chain of sixteen adds. This takes it from the first level, the two halves added.
[[gnu::always_inline]] inline float halvingSum(const Lanes8& eight)
{
    const Lanes4 four = lowHalf(eight) + highHalf(eight);
    return (four[0] + four[2]) + (four[1] + four[3]);
}

// The sub's envelope k samples into an attack of n: a quarter sine that lands flat on a higher level, or
// leaves a higher one flat when it falls, so the envelope moves least where the sine's amplitude is largest.
[[gnu::always_inline]] inline float subAttackLevel(float from, float to, int k, int n)
{
    if (k >= n) return to;
    const float x = 0.5f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    return to >= from ? from + (to - from) * std::sin(x) : to + (from - to) * std::cos(x);
}

// The sub over a run. Its state is held in locals, so that the run's samples, which it writes, cannot be
// taken to alias it.
[[gnu::always_inline]] inline void renderSub(Engine& e, float* left, float* right, int n, const float* amount)
{
    // A switched-off sub keeps its envelope and its attack, so raising the amount resumes a note struck
    // meanwhile.
    if (!(amount[0] > offThreshold) && !(amount[n - 1] > offThreshold)) return;
    double phase = e.subPhase;
    float env = e.subEnv, freq = e.subFreq;
    int attackPos = e.subAttackPos;
    const float target = e.subTarget, decay = e.subDecay, from = e.subFrom, peak = e.subPeak;
    const int attackLength = e.subAttackLength;
    for (int j = 0; j < n; ++j)
    {
        if (!(amount[j] > offThreshold)) continue;
        const bool attacking = attackPos < attackLength;
        // Hits land between runs: a sub that has died away stays silent to the run's end.
        if (!(env > 0.00001f || attacking)) break;
        freq += (target - freq) * 0.002f;
        phase += freq / e.sampleRate;
        if (phase >= 1.0) phase -= 1.0;
        const auto sine = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        if (attacking) env = subAttackLevel(from, peak, ++attackPos, attackLength);
        const float v = amount[j] * sine * env * 0.5f;
        if (!attacking) env *= decay;
        left[j] += v;
        right[j] += v;
    }
    e.subPhase = phase;
    e.subEnv = env;
    e.subFreq = freq;
    e.subAttackPos = attackPos;
}

void renderSpark(Engine& e, Spark& spark, float& left, float& right)
{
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

// The glow's shaping of one sample by the glow's drive, mix and the normalised half that scales its tanh.
[[gnu::always_inline]] inline float glowSample(float v, float drive, float scale, float mix)
{
    const float shaped = fastTanh(0.5f * drive * v) * scale;
    return v + (shaped - v) * mix;
}

[[gnu::always_inline]] inline void renderGlow(float* left, float* right, const float* glow, int n)
{
    // The glow settles and then stays put for whole runs: its drive, normaliser and mix are worked out
    // once for such a run.
    const auto shape = [&](float g, int from, int to) __attribute__((always_inline))
    {
        const float drive = g * g * 5.0f + 1.0f;
        const float scale = 0.5f / fastTanh(0.5f * drive);
        const float mix = std::clamp((g - 0.25f) * 1.3f, 0.0f, 1.0f);
        for (int j = from; j < to; ++j)
        {
            left[j] = glowSample(left[j], drive, scale, mix);
            right[j] = glowSample(right[j], drive, scale, mix);
        }
    };
    const float first = glow[0];
    int moving = 0;
    for (int j = 1; j < n; ++j) moving += glow[j] != first ? 1 : 0;
    if (moving == 0)
        shape(first, 0, n);
    else
        for (int j = 0; j < n; ++j) shape(glow[j], j, j + 1);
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

// The echo and room lines wrap at their ends: n samples from position at on are copied out of a line,
// written into it or silenced.
[[gnu::always_inline]] inline void readLine(const float* line, int size, int at, float* to, int n)
{
    const int first = std::min(n, size - at);
    std::copy(line + at, line + at + first, to);
    std::copy(line, line + (n - first), to + first);
}

[[gnu::always_inline]] inline void writeLine(float* line, int size, int at, const float* from, int n)
{
    const int first = std::min(n, size - at);
    std::copy(from, from + first, line + at);
    std::copy(from + first, from + n, line);
}

// n is at most size.
[[gnu::always_inline]] inline void clearLine(float* line, int size, int at, int n)
{
    const int first = std::min(n, size - at);
    std::fill(line + at, line + at + first, 0.0f);
    std::fill(line, line + (n - first), 0.0f);
}

[[gnu::always_inline]] inline int advanceLineHead(int at, int by, int size)
{
    return at + by >= size ? at + by - size : at + by;
}

int echoDelayOf(const Engine& e, const SeqPatch& patch, double bpm)
{
    return echoDelay(ekoBeats(patch.ekotid), bpm, e.sampleRate, static_cast<int>(e.echoL.size()));
}

// halvingSum of each of n vectors. Eight at a time, the halves of pairs of vectors are added side by
// side, so each level's adds serve two, four and then eight samples at once: the same tree, the same
// sums, a fraction of the instructions.
[[gnu::always_inline]] inline void halvingSums(const Lanes8* x, float* sums, int n)
{
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        const Lanes8* v = x + j;
        Lanes8 two[4], four[2];
        for (int i = 0; i < 4; ++i)
            two[i] = __builtin_shufflevector(v[2 * i], v[2 * i + 1], 0, 1, 2, 3, 8, 9, 10, 11) +
                     __builtin_shufflevector(v[2 * i], v[2 * i + 1], 4, 5, 6, 7, 12, 13, 14, 15);
        for (int i = 0; i < 2; ++i)
            four[i] = __builtin_shufflevector(two[2 * i], two[2 * i + 1], 0, 1, 4, 5, 8, 9, 12, 13) +
                      __builtin_shufflevector(two[2 * i], two[2 * i + 1], 2, 3, 6, 7, 10, 11, 14, 15);
        const Lanes8 all = __builtin_shufflevector(four[0], four[1], 0, 2, 4, 6, 8, 10, 12, 14) +
                           __builtin_shufflevector(four[0], four[1], 1, 3, 5, 7, 9, 11, 13, 15);
        for (int i = 0; i < 8; ++i) sums[j + i] = all[i];
    }
    for (; j < n; ++j) sums[j] = halvingSum(x[j]);
}

// What the serial filters of a stretch leave for the passes that follow them sample by sample.
struct Filtered
{
    float sympathyIn[Engine::maxRun];      // what the resonators hear
    Lanes8 sympathyHalves[Engine::maxRun]; // the resonators' outputs, the two halves added
    float sympathy[Engine::maxRun];        // their sum
    float delayed[2][Engine::maxRun];      // what the echo lines hold for each sample, left and right
    float band[2][Engine::maxRun];         // the echo feedback's band, left and right line
    float roomIn[4][Engine::maxRun];       // what each room line holds for each sample
    float roomMix[4][Engine::maxRun];      // the lines' Hadamard mix
    float roomLow[4][Engine::maxRun];      // each room line's low-passed mix
};

// The three recursive filters of the chain in one loop: the resonators, the echo's feedback filters and the
// room's damping. None waits on another or on the stages between them, so their serial chains overlap
// instead of following each other. Only the stages switched on are stepped; the others stay frozen.
template <bool sympathyOn, bool echoOn, bool roomOn>
[[gnu::always_inline]] inline void stepFilters(Engine& e, const float* left, const float* right, int n,
                                               float sympathyAmount, Filtered& f)
{
    Lanes8 coefRe[2]{}, coefIm[2]{}, re[2]{}, im[2]{}, gain[2]{};
    if constexpr (sympathyOn)
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 4; ++k)
            {
                const SympathyBank& bank = e.sympathy[b];
                const int h = b / 2, l = 4 * (b % 2) + k;
                coefRe[h][l] = bank.coefRe[k];
                coefIm[h][l] = bank.coefIm[k];
                re[h][l] = bank.re[k];
                im[h][l] = bank.im[k];
                gain[h][l] = bank.gain[k];
            }
    float echoLow[2] = {e.echoLow[0], e.echoLow[1]};
    float echoHigh[2] = {e.echoHigh[0], e.echoHigh[1]};
    float roomLow[4] = {e.roomLow[0], e.roomLow[1], e.roomLow[2], e.roomLow[3]};

    // What feeds the filters is worked out beforehand, many samples per instruction.
    if constexpr (sympathyOn)
        for (int j = 0; j < n; ++j) f.sympathyIn[j] = (left[j] + right[j]) * 0.5f * sympathyAmount * 0.6f;
    if constexpr (roomOn)
        for (int j = 0; j < n; ++j)
        {
            const float x[4] = {f.roomIn[0][j], f.roomIn[1][j], f.roomIn[2][j], f.roomIn[3][j]};
            // A Hadamard mix scaled by one half keeps the network lossless; the low-passes do the damping.
            f.roomMix[0][j] = (x[0] + x[1] + x[2] + x[3]) * 0.5f;
            f.roomMix[1][j] = (x[0] - x[1] + x[2] - x[3]) * 0.5f;
            f.roomMix[2][j] = (x[0] + x[1] - x[2] - x[3]) * 0.5f;
            f.roomMix[3][j] = (x[0] - x[1] - x[2] + x[3]) * 0.5f;
        }

    for (int j = 0; j < n; ++j)
    {
        if constexpr (sympathyOn)
        {
            // The input term joins the imaginary one first: each state then reaches the next sample's
            // states in a multiply and an add or two, not a multiply and two adds in a row.
            for (int h = 0; h < 2; ++h)
            {
                const Lanes8 nextRe = coefRe[h] * re[h] + (gain[h] * f.sympathyIn[j] - coefIm[h] * im[h]);
                im[h] = coefIm[h] * re[h] + coefRe[h] * im[h];
                re[h] = nextRe;
            }
            f.sympathyHalves[j] = im[0] + im[1];
        }
        if constexpr (echoOn)
            for (int side = 0; side < 2; ++side)
            {
                echoLow[side] = echoLow[side] * (1.0f - 0.28f) + f.delayed[side][j] * 0.28f;
                echoHigh[side] = echoHigh[side] * (1.0f - 0.024f) + echoLow[side] * 0.024f;
                f.band[side][j] = echoLow[side] - echoHigh[side];
            }
        if constexpr (roomOn)
            for (int k = 0; k < 4; ++k)
            {
                roomLow[k] = roomLow[k] * (1.0f - 0.45f) + f.roomMix[k][j] * 0.45f;
                f.roomLow[k][j] = roomLow[k];
            }
    }

    if constexpr (sympathyOn) halvingSums(f.sympathyHalves, f.sympathy, n);
    if constexpr (sympathyOn)
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 4; ++k)
            {
                e.sympathy[b].re[k] = re[b / 2][4 * (b % 2) + k];
                e.sympathy[b].im[k] = im[b / 2][4 * (b % 2) + k];
            }
    if constexpr (echoOn)
        for (int side = 0; side < 2; ++side)
        {
            e.echoLow[side] = echoLow[side];
            e.echoHigh[side] = echoHigh[side];
        }
    if constexpr (roomOn) std::copy(roomLow, roomLow + 4, e.roomLow);
}

// Each sample's smoothed glow, gain and amounts over a run.
struct Levels
{
    const float* glow;
    const float* gain;
    const float* sub;
    const float* room;
    const float* echo;
    const float* echoOpen;

    Levels from(int at) const
    {
        return {glow + at, gain + at, sub + at, room + at, echo + at, echoOpen + at};
    }
};

// What the chain's switches are for one run, and the levels of its samples.
struct Switches
{
    float sympathy;
    bool echo, room;
    Levels levels;
    bool sympathyOn() const { return sympathy > offThreshold; }
    bool echoOn() const { return echo; }
    bool roomOn() const { return room; }
};

// Picks the filter loop built for the stages that are on, one switch at a time.
template <bool... known>
[[gnu::always_inline]] inline void stepFilters(Engine& e, const float* left, const float* right, int n,
                                               const Switches& on, Filtered& f)
{
    constexpr auto decided = sizeof...(known);
    if constexpr (decided == 3)
        stepFilters<known...>(e, left, right, n, on.sympathy, f);
    else if (decided == 0 ? on.sympathyOn() : decided == 1 ? on.echoOn() : on.roomOn())
        stepFilters<known..., true>(e, left, right, n, on, f);
    else
        stepFilters<known..., false>(e, left, right, n, on, f);
}

// The echo after its filters: the saturated feedback and the dry signal written side by side, the
// delayed samples added.
[[gnu::always_inline]] inline void renderEcho(Engine& e, float* left, float* right, int n, const Switches& on,
                                              const Filtered& f)
{
    const int size = static_cast<int>(e.echoL.size());
    const int w = e.echoWrite;
    // Off, the lines are overwritten with silence as the head passes, so old echoes die out in one lap.
    if (!on.echoOn())
    {
        for (int done = 0; done < n;)
        {
            const int c = std::min(n - done, size);
            clearLine(e.echoL.data(), size, e.echoWrite, c);
            clearLine(e.echoR.data(), size, e.echoWrite, c);
            e.echoWrite = advanceLineHead(e.echoWrite, c, size);
            done += c;
        }
        return;
    }

    // Each line feeds the other, so the repeats bounce from side to side.
    float written[2][Engine::maxRun];
    for (int j = 0; j < n; ++j)
    {
        const float amount = on.levels.echo[j];
        const float feedback = amount * 0.45f + 0.3f;
        written[0][j] = right[j] * amount * 0.6f + fastTanh(1.2f * f.band[1][j]) * feedback;
        written[1][j] = left[j] * amount * 0.6f + fastTanh(1.2f * f.band[0][j]) * feedback;
        left[j] += 0.8f * f.delayed[0][j] * on.levels.echoOpen[j];
        right[j] += 0.8f * f.delayed[1][j] * on.levels.echoOpen[j];
    }
    writeLine(e.echoL.data(), size, w, written[0], n);
    writeLine(e.echoR.data(), size, w, written[1], n);
    e.echoWrite = advanceLineHead(w, n, size);
}

// The room after its filters: each line gets its damped mix back with the dry signal, lines 0 and 2 feed
// the left, 1 and 3 the right.
[[gnu::always_inline]] inline void renderRoom(Engine& e, float* left, float* right, int n, const Switches& on,
                                              const Filtered& f)
{
    if (!on.roomOn()) return;
    float written[4][Engine::maxRun];
    for (int j = 0; j < n; ++j)
    {
        const float amount = on.levels.room[j];
        const float feedback = amount * 0.2f + 0.72f;
        const float mono = (left[j] + right[j]) * 0.5f;
        for (int k = 0; k < 4; ++k) written[k][j] = f.roomLow[k][j] * feedback + mono;
        left[j] += (f.roomIn[0][j] + f.roomIn[2][j]) * amount * 0.45f;
        right[j] += (f.roomIn[1][j] + f.roomIn[3][j]) * amount * 0.45f;
    }
    for (int k = 0; k < 4; ++k)
    {
        const int size = static_cast<int>(e.room[k].size());
        writeLine(e.room[k].data(), size, e.roomIndex[k], written[k], n);
        e.roomIndex[k] = advanceLineHead(e.roomIndex[k], n, size);
    }
}

// The hammers' one-signed pulses through low partials and the sparks' sine bursts, which all start upwards,
// leave a slow offset that nothing else removes: a one-pole high-pass far below the lowest partial takes it
// out before the volume and the limiter.
[[gnu::always_inline]] inline void renderDcBlock(Engine& e, float* left, float* right, int n)
{
    // Both sides in one loop, so that their recursions overlap.
    float inLeft = e.dcIn[0], inRight = e.dcIn[1];
    float outLeft = e.dcOut[0], outRight = e.dcOut[1];
    const float pole = e.dcPole;
    for (int j = 0; j < n; ++j)
    {
        outLeft = left[j] - inLeft + pole * outLeft;
        outRight = right[j] - inRight + pole * outRight;
        inLeft = left[j];
        inRight = right[j];
        left[j] = outLeft;
        right[j] = outRight;
    }
    e.dcIn[0] = inLeft;
    e.dcIn[1] = inRight;
    e.dcOut[0] = outLeft;
    e.dcOut[1] = outRight;
}

// Transparent up to 0.9, then bends smoothly towards 1.0.
[[gnu::always_inline]] inline float softLimit(float y)
{
    const float magnitude = std::fabs(y);
    const float bent = std::copysign(0.9f + 0.1f * fastTanh((magnitude - 0.9f) * 4.0f), y);
    return select(bitsOf(magnitude) > bitsOf(0.9f), bent, y);
}

[[gnu::always_inline]] inline void renderLimiter(const float* left, const float* right, const float* gain,
                                                 float* outLeft, float* outRight, int n)
{
    // Most runs never come near the bend; those pass without working out its tanh.
    int bending = 0;
    for (int j = 0; j < n; ++j)
        bending +=
            (std::fabs(left[j] * gain[j]) > 0.9f ? 1 : 0) + (std::fabs(right[j] * gain[j]) > 0.9f ? 1 : 0);
    if (bending == 0)
    {
        for (int j = 0; j < n; ++j)
        {
            outLeft[j] = left[j] * gain[j];
            outRight[j] = right[j] * gain[j];
        }
        return;
    }
    for (int j = 0; j < n; ++j)
    {
        outLeft[j] = softLimit(left[j] * gain[j]);
        outRight[j] = softLimit(right[j] * gain[j]);
    }
}

// The echo lines as the stretch reads them: at the current delay, crossfading to the next one while a new
// echo time takes over, so the read position never jumps.
[[gnu::always_inline]] inline void readEcho(Engine& e, int n, Filtered& f)
{
    const int size = static_cast<int>(e.echoL.size());
    const int w = e.echoWrite;
    const auto readAt = [&](int delay, float* left, float* right)
    {
        const int rd = w - delay < 0 ? w - delay + size : w - delay;
        readLine(e.echoL.data(), size, rd, left, n);
        readLine(e.echoR.data(), size, rd, right, n);
    };
    readAt(e.echoDelayNow, f.delayed[0], f.delayed[1]);
    if (e.echoFadePos >= e.echoFadeLength) return;
    float next[2][Engine::maxRun];
    readAt(e.echoDelayNext, next[0], next[1]);
    const float step = 1.0f / static_cast<float>(e.echoFadeLength);
    for (int j = 0; j < n; ++j)
    {
        // Past the fade's end only the new position is heard, exactly as once the fade is over.
        const bool over = e.echoFadePos + j + 1 >= e.echoFadeLength;
        const float x = static_cast<float>(e.echoFadePos + j + 1) * step;
        for (int side = 0; side < 2; ++side)
            f.delayed[side][j] =
                over ? next[side][j] : f.delayed[side][j] + (next[side][j] - f.delayed[side][j]) * x;
    }
    e.echoFadePos += n;
    if (e.echoFadePos >= e.echoFadeLength) e.echoDelayNow = e.echoDelayNext;
}

// A stretch of a run in which no sample reads what another one of it writes into the echo or room lines:
// every line is read first, the recursive filters run, and the lines are written last.
[[gnu::always_inline]] inline void renderStretch(Engine& e, float* left, float* right, float* outLeft,
                                                 float* outRight, int n, const Switches& on)
{
    Filtered f;
    if (on.echoOn()) readEcho(e, n, f);
    if (on.roomOn())
        for (int k = 0; k < 4; ++k)
            readLine(e.room[k].data(), static_cast<int>(e.room[k].size()), e.roomIndex[k], f.roomIn[k], n);
    stepFilters(e, left, right, n, on, f);

    if (on.sympathyOn())
        for (int j = 0; j < n; ++j)
        {
            left[j] += 0.8f * f.sympathy[j];
            right[j] += 0.8f * f.sympathy[j];
        }
    renderSub(e, left, right, n, on.levels.sub);
    renderSparks(e, left, right, n);
    renderGlow(left, right, on.levels.glow, n);
    renderEcho(e, left, right, n, on, f);
    renderRoom(e, left, right, n, on, f);
    renderDcBlock(e, left, right, n);
    renderLimiter(left, right, on.levels.gain, outLeft, outRight, n);
}

// The chain over n <= Engine::maxRun samples: left and right hold the voices' sum and are worked on in
// place, levels give each sample's smoothed values, the result goes to outLeft and outRight (which may be
// left and right themselves). Each stage reads only its own state and the stage before it, so the chain
// runs stage by stage: the same numbers as sample by sample.
ZK_SIMD_CLONES void renderChain(Engine& e, float* left, float* right, const Levels& levels, float* outLeft,
                                float* outRight, int n, const SeqPatch& patch, double bpm)
{
    const int wanted = echoDelayOf(e, patch, bpm);
    // The echo sounds while its return is open; closed, its lines are erased as the head passes. The room is
    // stepped while it is on. Both switch on the sample where their amount crosses, however the block is
    // cut into runs.
    const auto echoOnAt = [&](int j) { return levels.echoOpen[j] > 0.0f; };
    const auto roomOnAt = [&](int j) { return !(levels.room[j] < offThreshold); };
    for (int done = 0; done < n;)
    {
        const bool echoOn = echoOnAt(done);
        const bool roomOn = roomOnAt(done);
        if (e.echoDelayNow < 0 || !echoOn)
        {
            e.echoDelayNow = e.echoDelayNext = wanted;
            e.echoFadePos = e.echoFadeLength;
        }
        else if (e.echoFadePos >= e.echoFadeLength && wanted != e.echoDelayNow)
        {
            e.echoDelayNext = wanted;
            e.echoFadePos = 0;
        }
        // A stretch is as long as the echo delays and the shortest room line allow, and ends where a
        // stage switches.
        int c = n - done;
        if (echoOn) c = std::min({c, e.echoDelayNow, e.echoDelayNext});
        if (roomOn)
            for (const auto& line : e.room) c = std::min(c, static_cast<int>(line.size()));
        // Within a block the amounts only move towards their targets, so a stage that is on or off at both
        // ends of the stretch is so all along it.
        const int last = done + c - 1;
        if (echoOnAt(last) != echoOn || roomOnAt(last) != roomOn)
            for (int j = done + 1; j <= last; ++j)
                if (echoOnAt(j) != echoOn || roomOnAt(j) != roomOn)
                {
                    c = j - done;
                    break;
                }
        const Switches on = {patch.sympati, echoOn, roomOn, levels.from(done)};
        renderStretch(e, left + done, right + done, outLeft + done, outRight + done, c, on);
        done += c;
    }
}

} // namespace

void Engine::renderEffectsRun(const Block& block, int from, int until)
{
    const int offset = from - block.start;
    const Levels levels = {runGlow, runGain, runSub, runRoom, runEcho, runEchoOpen};
    renderChain(*this, runLeft + offset, runRight + offset, levels.from(offset), block.left + from,
                block.right + from, until - from, *block.patch, block.bpm);
}

} // namespace zk
