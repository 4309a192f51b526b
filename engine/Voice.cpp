#include "Voice.h"

#include "Lanes.h"
#include "Materials.h"
#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace zk
{

namespace
{

constexpr float pi = std::numbers::pi_v<float>;
constexpr int quietSamples = 256;
constexpr float quietLevel = 0.00002f;
constexpr float hissFloor = 0.0001f;

// Below this a body is silent however it is excited.
constexpr float silentAmp = 1.0e-12f;

// A partial outside these bounds is left out of a fresh strike.
constexpr float lowestPartialHz = 20.0f;

// The expected energy a hammer of excLen samples puts into a partial turning w radians per sample, for a
// partial gain of 1: HÅRD is a raised-cosine pulse of area 40 with a noise edge, MJUK a half-sine pulse of
// area 40, GNISTA a six-sample click with high-passed noise fading over its length, BÄLG low-passed noise
// blowing for its hold time.
float hammerEnergy(int hammer, int excLen, float sampleRate, float w)
{
    const auto n = static_cast<float>(excLen);
    switch (hammer)
    {
        case hammer::hard:
        {
            // sin(pi x) / (pi x (1 - x^2)); at x = 1 both vanish and it is one half.
            const float x = w * n / (2.0f * pi);
            float pulse = 0.5f;
            if (x <= 0.0f)
                pulse = 1.0f;
            else if (std::fabs(1.0f - x * x) > 1.0e-3f)
                pulse = std::sin(pi * x) / (pi * x * (1.0f - x * x));
            // The edge's noise: (1 - x) 0.25 of a bipolar value whose mean square is 1/3.
            return 1600.0f * pulse * pulse + 0.0625f / 9.0f * n;
        }
        case hammer::mjuk:
        {
            // cos(pi y) / (1 - 4 y^2); at y = 1/2 both vanish and it is pi / 4.
            const float y = w * n / (2.0f * pi);
            const float edge = 1.0f - 4.0f * y * y;
            const float pulse = std::fabs(edge) > 1.0e-3f ? std::cos(pi * y) / edge : pi / 4.0f;
            return 1600.0f * pulse * pulse;
        }
        case hammer::gnista:
        {
            // Six samples of 0.8: 0.8 sin(3 w) / sin(w / 2), 4.8 at w = 0.
            const float half = std::sin(0.5f * w);
            const float click = half > 0.0f ? 0.8f * std::sin(3.0f * w) / half : 4.8f;
            // Noise less its one-pole low-pass (0.15): 0.85 (1 - z^-1) / (1 - 0.85 z^-1); its fade 0.9 exp(-5
            // x) has a mean square of 0.081 over the burst.
            const float c = std::cos(w);
            const float highPass = 0.7225f * (2.0f - 2.0f * c) / (1.0f - 1.7f * c + 0.7225f);
            return click * click + 0.081f / 3.0f * n * highPass;
        }
        default:
        {
            // Noise through the one-pole low-pass (0.2): 0.2 / (1 - 0.8 z^-1), at 0.06 for about the hold
            // time (the swell and the fade take about as much as they add).
            const float blown = std::max(n - 0.15f * sampleRate, 0.01f * sampleRate);
            return 0.0036f / 3.0f * blown * 0.04f / (1.0f - 1.6f * std::cos(w) + 0.64f);
        }
    }
}

float noteOf(float hz)
{
    return 69.0f + 12.0f * std::log2(hz / 440.0f);
}

float hammerBrightness(int hammer)
{
    switch (hammer)
    {
        case hammer::hard:
            return 0.15f;
        case hammer::mjuk:
            return -0.2f;
        default:
            return 0.0f;
    }
}

} // namespace

[[gnu::always_inline]] inline float Voice::nextUnit()
{
    return xorshiftUnit(rng);
}

int Voice::samplesOf(float seconds) const
{
    // fmax/fmin also turn a NaN into the lower bound, so the conversion is always defined.
    const float samples = std::fmin(std::fmax(std::floor(seconds * sampleRate), -1.0e9f), 1.0e9f);
    return static_cast<int>(samples);
}

void Voice::strike(const Strike& s, bool legato)
{
    last = s;
    rng = lowbias32(s.seed * 747796405u + 2891336453u) | 1u;
    const float f0 = midiToHz(s.note);

    if (legato && active && s.glide > 0.001f)
    {
        // The body rings on and slides to the new pitch.
        freqTarget = f0;
        glideCoef = 1.0f - std::exp(-1.0f / (s.glide * sampleRate));
        startExcitation();
        startGlideLevel();
        return;
    }
    buildPartials(f0);
    startExcitation();
}

void Voice::buildPartials(float f0)
{
    const Strike& s = last;
    const float strikePoint = 0.13f + 0.3f * nextUnit();
    const float bright =
        std::clamp(s.ljus + hammerBrightness(s.hammer) + (s.velocity - 0.7f) * 0.3f, 0.0f, 1.0f);
    const float tilt = -(1.0f - bright) * 1.6f;
    const float baseRing = baseT60(s.material, s.klang) * (1.0f - 0.55f * s.rost);
    const float fmax = 0.45f * sampleRate;
    count = 0;

    auto candidate = [&](float r, float modeGain, float modeDecay, float panOffset)
    {
        if (count >= maxPartials) return;
        const float r0 = r;
        float f = r * f0;
        if (s.rost > 0.0f)
        {
            const float detune = 1.0f + nextBipolar() * 0.03f * s.rost;
            f *= detune;
            r *= detune;
        }
        if (f < 20.0f || f > fmax) return;

        const int i = count++;
        ratio[i] = r;
        const float position =
            0.55f + 0.45f * std::fabs(std::sin(static_cast<float>(i + 1) * pi * strikePoint));
        gain[i] = modeGain * std::pow(std::max(0.5f, r0), tilt) * position;
        const float t60 =
            std::max(0.02f, baseRing * modeDecay * (1.0f - 0.35f * bright * std::min(r0 / 8.0f, 1.0f)));
        decay[i] = std::exp(-6.9078f / (t60 * sampleRate));
        re[i] = 0.0f;
        im[i] = 0.0f;
        const float p = std::clamp(s.pan + panOffset, -1.0f, 1.0f);
        panL[i] = std::sqrt((1.0f - p) / 2.0f);
        panR[i] = std::sqrt((1.0f + p) / 2.0f);
    };

    if (s.material == material::ackord && s.chord != nullptr)
    {
        // Each chord note is a slightly stiff string, spread alternately left and right.
        int j = 0;
        for (const int interval : *s.chord)
        {
            const float q = std::exp2(static_cast<float>(interval) / 12.0f);
            const float spread = static_cast<float>(std::min(j, 2)) * 0.35f * 0.6f;
            const float panOffset = j % 2 == 0 ? -spread : spread;
            const float loudness = j == 0 ? 1.0f : 0.8f;
            for (int n = 1; n <= 5; ++n)
            {
                const auto fn = static_cast<float>(n);
                candidate((1.0f + 0.0007f * fn * fn) * fn * q, loudness / std::pow(fn, 1.15f),
                          1.0f / (1.0f + 0.35f * (fn - 1.0f)), panOffset);
            }
            ++j;
        }
    }
    else
    {
        const auto& modes = materialModes(s.material);
        for (int k = 0; k < static_cast<int>(modes.size()); ++k)
        {
            const float spread = std::min(0.25f * static_cast<float>(k), 1.0f) * 0.22f;
            candidate(modes[k].ratio, modes[k].gain, modes[k].decay, k % 2 == 0 ? -spread : spread);
        }
    }

    // The partial loop runs in whole SIMD groups; what lies past count must add nothing.
    for (int i = count; i < maxPartials; ++i)
    {
        ratio[i] = decay[i] = coefRe[i] = coefIm[i] = gain[i] = 0.0f;
        re[i] = im[i] = panL[i] = panR[i] = 0.0f;
    }

    updateCoefficients(f0);
    float gainSum = 0.0f;
    for (int i = 0; i < count; ++i) gainSum += gain[i];
    std::copy(gain, gain + maxPartials, bodyGain);
    amp = levelTrim(s.material, s.hammer, s.note) * s.level * 0.35f / std::max(std::sqrt(gainSum), 0.6f);
    excGain = 1.0f;
    freq = freqTarget = f0;
    glideCoef = 0.0f;
}

float Voice::freshAmp(float fundamental) const
{
    float gainSum = 0.0f;
    for (int i = 0; i < count; ++i)
        if (inBand(i, fundamental)) gainSum += bodyGain[i];
    return levelTrim(last.material, last.hammer, noteOf(fundamental)) * last.level * 0.35f /
           std::max(std::sqrt(gainSum), 0.6f);
}

float Voice::excitedAt(int i, float fundamental) const
{
    if (!inBand(i, fundamental)) return 0.0f;
    return hammerEnergy(last.hammer, excLen, sampleRate, 2.0f * pi * ratio[i] * fundamental / sampleRate);
}

void Voice::startGlideLevel()
{
    freshFrom = freshAmp(freq);
    if (!(amp > silentAmp))
    {
        // What a silent body holds was never heard; the new strike starts it afresh at its own level.
        std::fill(re, re + maxPartials, 0.0f);
        std::fill(im, im + maxPartials, 0.0f);
        amp = freshFrom;
    }
    else if (freshFrom > 0.0f)
    {
        // The body is rescaled to a fresh strike's amp, keeping what it sounds: amp stays where a strike
        // here would put it, however long a legato line runs, and so does the quench's hiss, which amp
        // scales too.
        const float scale = amp / freshFrom;
        for (int i = 0; i < count; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
        amp = freshFrom;
    }
    ampFrom = amp;
    excGain = freshFrom / amp;
    excAccounted = 0;
    for (int i = 0; i < count; ++i)
    {
        rest[i] = re[i] * re[i] + im[i] * im[i];
        held[i] = weight[i] = 0.0f;
        gain[i] = inBand(i, freq) ? bodyGain[i] : 0.0f;
    }
}

bool Voice::inBand(int i, float fundamental) const
{
    const float f = ratio[i] * fundamental;
    return f >= lowestPartialHz && f <= 0.45f * sampleRate;
}

void Voice::followGlideLevel(float sounded)
{
    // The hammer samples since the last step went in at the pitch they sounded at; once the slide is over,
    // what is left of the hammer goes in at the pitch reached.
    const int struck = std::min(excPos, excLen);
    const float lengthOf = 1.0f / static_cast<float>(std::max(excLen, 1));
    const float before = static_cast<float>(struck - excAccounted) * lengthOf;
    const float after = glideCoef > 0.0f ? 0.0f : static_cast<float>(excLen - struck) * lengthOf;
    excAccounted = glideCoef > 0.0f ? struck : excLen;
    const float drive = last.velocity * excGain;

    float then = 0.0f;     // what the hammer has put into the body, as its response says
    float fresh = 0.0f;    // what it would have put into a fresh body on the pitch reached
    float residue = 0.0f;  // what rang before the strike
    float measured = 0.0f; // what the body holds, and what the rest of the hammer will add
    float heaviest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Energy falls by the decay and any quench squared per sample; 32 samples have passed since the
        // last step.
        float fall = decay[i] * damp * decay[i] * damp;
        for (int k = 0; k < 5; ++k) fall *= fall;
        rest[i] *= fall;
        held[i] *= fall;
        weight[i] *= fall;
        // A fresh strike has no partial outside the band: one that slides out of it fades within a few
        // milliseconds instead of sticking at its edge, what it held goes with it, and the hammer leaves it
        // alone until it slides back.
        const bool band = inBand(i, freq);
        gain[i] = band ? bodyGain[i] : 0.0f;
        if (!band)
        {
            re[i] *= 0.5f;
            im[i] *= 0.5f;
            rest[i] *= 0.25f;
            held[i] *= 0.25f;
            weight[i] *= 0.25f;
        }
        const float now = excitedAt(i, freq);
        const float put = drive * drive * bodyGain[i] * bodyGain[i];
        held[i] += put * (before * excitedAt(i, sounded) + after * now);
        weight[i] += put * (before + after);
        heaviest = std::max({heaviest, rest[i], held[i], weight[i]});
        residue += rest[i];
        then += held[i];
        fresh += now * weight[i];
        measured += re[i] * re[i] + im[i] * im[i] + put * after * now;
    }
    // Only ratios of the sums count: they are kept from vanishing on a long slide.
    if (heaviest > 0.0f && heaviest < 1.0e-20f)
        for (int i = 0; i < count; ++i)
        {
            rest[i] /= heaviest;
            held[i] /= heaviest;
            weight[i] /= heaviest;
        }
    // What rang before the strike keeps the level it had; what the hammer added sounds as a fresh strike
    // on the pitch reached would, at the same time since the strike. Measured against what the body really
    // holds, it may come out up to twice as loud, never more: whatever the response leaves out cannot be
    // raised with the rest.
    if (!(residue + then > 0.0f) || !(freshFrom > 0.0f)) return;
    const float toFresh = freshAmp(freq) / freshFrom;
    const float wanted = residue + toFresh * toFresh * fresh;
    const float modelled = ampFrom * std::sqrt(wanted / (residue + then));
    const float bound = 2.0f * ampFrom * std::sqrt(wanted / measured);
    if (std::isfinite(modelled)) amp = measured > 0.0f ? std::min(modelled, bound) : modelled;
}

void Voice::updateCoefficients(float fundamental)
{
    const float fmax = 0.45f * sampleRate;
    for (int i = 0; i < count; ++i)
    {
        const float w = std::min(ratio[i] * fundamental, fmax) * 2.0f * pi / sampleRate;
        coefRe[i] = decay[i] * std::cos(w);
        coefIm[i] = decay[i] * std::sin(w);
    }
}

void Voice::startExcitation()
{
    const Strike& s = last;
    excPos = 0;
    switch (s.hammer)
    {
        case hammer::hard:
            excLen = std::max(8, samplesOf((1.0f - s.hammare) * 0.0006f + 0.0004f));
            break;
        case hammer::mjuk:
            excLen = std::max(16, samplesOf((1.0f - s.hammare) * 0.004f + 0.004f));
            break;
        case hammer::gnista:
            excLen = samplesOf(s.hammare * 0.03f + 0.02f);
            break;
        default:
            excLen = samplesOf(s.hold) + samplesOf(0.15f);
            break;
    }
    balgLp = 0.0f;
    gnistaLp = 0.0f;
    gnistaFade = 1.0f;
    gnistaFadeStep = std::exp(-5.0f / static_cast<float>(excLen));
    holdLeft = samplesOf(s.hold);
    dampCountdown = s.hardning > 0.001f ? samplesOf((1.0f - s.hardning) * 0.2f + 0.06f) : -1;
    damp = 1.0f;
    hiss = 0.0f;
    active = true;
    quietCount = 0;
}

float Voice::excitation()
{
    const float x = static_cast<float>(excPos) / static_cast<float>(excLen);
    float e = 0.0f;
    switch (last.hammer)
    {
        case hammer::hard:
            // A raised-cosine pulse of area 40 with a fading noise edge.
            e = 40.0f * 2.0f * (0.5f - 0.5f * std::cos(2.0f * pi * x)) / static_cast<float>(excLen) +
                (1.0f - x) * 0.25f * nextBipolar();
            break;
        case hammer::mjuk:
            e = 40.0f * 1.5708f * std::sin(pi * x) / static_cast<float>(excLen);
            break;
        case hammer::gnista:
        {
            // A bright, fast-fading noise burst that opens with a click.
            const float n = nextBipolar();
            gnistaLp += (n - gnistaLp) * 0.15f;
            e = 0.9f * gnistaFade * (n - gnistaLp) + (excPos < 6 ? 0.8f : 0.0f);
            gnistaFade *= gnistaFadeStep;
            break;
        }
        default:
        {
            // Dull noise that swells in 40 ms, blows for the hold time and dies away after it.
            const float t = static_cast<float>(excPos) / sampleRate;
            float envelope = std::min(t / 0.04f, 1.0f);
            if (t > last.hold) envelope *= std::exp(-(t - last.hold) / 0.05f);
            const float n = nextBipolar();
            balgLp += (n - balgLp) * 0.2f;
            e = 0.06f * envelope * balgLp;
            break;
        }
    }
    ++excPos;
    return e * last.velocity * excGain;
}

void Voice::stepGlide()
{
    // Sines and cosines only once every 32 samples; only the phase within those 32 matters.
    glideTick = (glideTick + 1) & 31;
    if (glideTick != 0) return;
    const float sounded = freq;
    const float next = freq + (freqTarget - freq) * std::min(32.0f * glideCoef, 1.0f);
    // Near the target the step can fall below half an ulp of freq; land on the target then.
    if (next == freq || std::fabs(next - freqTarget) < 0.01f)
    {
        freq = freqTarget;
        glideCoef = 0.0f;
    }
    else
    {
        freq = next;
    }
    updateCoefficients(freq);
    followGlideLevel(sounded);
}

namespace
{

// The partials side by side in registers, so their sums never leave them: whole pieces of eight, then an
// odd group of four. No vector is passed across a call (outside the AVX2 build the machine may lack AVX),
// so all of it is inlined into the cloned functions that use it.

// Pairwise sums: x0 + x1, x2 + x3, y0 + y1, y2 + y3 (in each half of an eight-wide vector). Two rounds
// over four samples' lanes give each sample's (lane 0 + 1) + (lane 2 + 3), as across() adds them.
[[gnu::always_inline]] inline Lanes4 pairSums(const Lanes4& x, const Lanes4& y)
{
    return __builtin_shufflevector(x, y, 0, 2, 4, 6) + __builtin_shufflevector(x, y, 1, 3, 5, 7);
}

[[gnu::always_inline]] inline Lanes8 pairSums(const Lanes8& x, const Lanes8& y)
{
    return __builtin_shufflevector(x, y, 0, 2, 8, 10, 4, 6, 12, 14) +
           __builtin_shufflevector(x, y, 1, 3, 9, 11, 5, 7, 13, 15);
}

[[gnu::always_inline]] inline float across(const Lanes4& lane)
{
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// The sum over the pieces: ((g0 + g1) + (g2 + g3)) + ((g4 + g5) + g6) for the groups of four g0..g6, each
// piece of eight already holding its two groups added. The groups past count are zero and left out, which
// can change nothing but the sign of a zero.
template <int pieces, typename V>
[[gnu::always_inline]] inline void addPieces(const V* x, V& sum)
{
    if constexpr (pieces == 0)
        sum = V{};
    else if constexpr (pieces == 1)
        sum = x[0];
    else if constexpr (pieces == 2)
        sum = x[0] + x[1];
    else if constexpr (pieces == 3)
        sum = (x[0] + x[1]) + x[2];
    else
        sum = (x[0] + x[1]) + (x[2] + x[3]);
}

// One piece of the partial loop: eight partials, or the odd group of four at the end, held in registers.
// It loads them from the voice, steps them one sample at a time and stores their states back. Damped,
// every state shrinks by the voice's damp; struck, the hammer drives them.
template <int width, bool damped, bool struck>
class Piece
{
    using V = std::conditional_t<width == 8, Lanes8, Lanes4>;
    using Bits = std::conditional_t<width == 8, Bits8, Bits4>;

public:
    [[gnu::always_inline]] Piece(const Voice& v, int at)
    {
        load(cr, v.coefRe + at);
        load(ci, v.coefIm + at);
        load(xr, v.re + at);
        load(xi, v.im + at);
        if constexpr (struck) load(g, v.gain + at);
        if constexpr (width == 8)
        {
            load(pl, v.panL + at);
            load(pr, v.panR + at);
        }
        else
        {
            // Both gains in one vector: the group's left and right come out of one product.
            Lanes4 left, right;
            load(left, v.panL + at);
            load(right, v.panR + at);
            pan = __builtin_shufflevector(left, right, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    }

    // One sample driven by hammer value e (ignored unless struck). The sample takes the undamped outputs:
    // side gets their left and right sums per lane of a group of four, left in the lower half, and mag their
    // magnitudes.
    [[gnu::always_inline]] void step(float e, float damp, Lanes8& side, Lanes4& mag)
    {
        V nextRe = cr * xr - ci * xi;
        if constexpr (struck) nextRe = e * g + cr * xr - ci * xi;
        const V nextIm = ci * xr + cr * xi;
        // Undamped, the multiplication by one would change nothing: it is left out.
        xr = damped ? nextRe * damp : nextRe;
        xi = damped ? nextIm * damp : nextIm;
        const V m = reinterpret_cast<V>(reinterpret_cast<Bits>(nextIm) & 0x7fffffff);
        if constexpr (width == 8)
        {
            const Lanes8 l = nextIm * pl;
            const Lanes8 r = nextIm * pr;
            side = __builtin_shufflevector(l, r, 0, 1, 2, 3, 8, 9, 10, 11) +
                   __builtin_shufflevector(l, r, 4, 5, 6, 7, 12, 13, 14, 15);
            mag = lowHalf(m) + highHalf(m);
        }
        else
        {
            side = __builtin_shufflevector(nextIm, nextIm, 0, 1, 2, 3, 0, 1, 2, 3) * pan;
            mag = m;
        }
    }

    [[gnu::always_inline]] void store(Voice& v, int at) const
    {
        std::memcpy(v.re + at, &xr, sizeof(V));
        std::memcpy(v.im + at, &xi, sizeof(V));
    }

private:
    template <typename T>
    [[gnu::always_inline]] static void load(T& to, const float* from)
    {
        std::memcpy(&to, from, sizeof(T));
    }

    V cr, ci, xr, xi, g = {};
    Lanes8 pl = {}, pr = {}, pan = {};
};

// How a voice's partials fall into pieces: whole pieces of eight, then an odd group of four, quads groups
// of four in all.
template <int quads>
struct Pieces
{
    static constexpr int eights = quads / 2;
    static constexpr bool four = quads % 2 == 1;
    static constexpr int count = eights + (four ? 1 : 0);
    static constexpr int tail = 8 * eights;
};

// The partial loop over a stretch of samples: every piece in registers from the first sample to the last.
template <int quads, bool damped, bool struck>
class PartialLoop
{
    using P = Pieces<quads>;

public:
    static constexpr bool isStruck = struck;

    [[gnu::always_inline]] explicit PartialLoop(const Voice& v)
        : damp(v.damp), eights(loadEights(v, std::make_integer_sequence<int, P::eights>{})), four(v, P::tail)
    {
    }

    // One sample: each lane's sum over the groups of four, left in the lower half of sides and right in the
    // upper, and the magnitudes apart.
    [[gnu::always_inline]] void step(float e, Lanes8& sides, Lanes4& mag)
    {
        Lanes8 sideSums[4];
        Lanes4 magSums[4];
        for (int k = 0; k < P::eights; ++k) eights[k].step(e, damp, sideSums[k], magSums[k]);
        if constexpr (P::four) four.step(e, damp, sideSums[P::eights], magSums[P::eights]);
        addPieces<P::count>(sideSums, sides);
        addPieces<P::count>(magSums, mag);
    }

    [[gnu::always_inline]] void store(Voice& v) const
    {
        for (int k = 0; k < P::eights; ++k) eights[k].store(v, 8 * k);
        if constexpr (P::four) four.store(v, P::tail);
    }

private:
    using Eight = Piece<8, damped, struck>;
    using Four = Piece<4, damped, struck>;
    struct Eights
    {
        Eight piece[std::max(P::eights, 1)];
        [[gnu::always_inline]] Eight& operator[](int k) { return piece[k]; }
        [[gnu::always_inline]] const Eight& operator[](int k) const { return piece[k]; }
    };

    template <int... k>
    [[gnu::always_inline]] static Eights loadEights(const Voice& v, std::integer_sequence<int, k...>)
    {
        if constexpr (sizeof...(k) == 0)
            return {{Eight(v, 0)}};
        else
            return {{Eight(v, 8 * k)...}};
    }

    const float damp;
    Eights eights;
    Four four;
};

// One sample of the partial loop straight from the voice and back, piece by piece, for the samples that
// leave it at once (a glide step, the quench's first sample, the hiss).
template <int quads, bool damped>
[[gnu::always_inline]] inline float stepOnce(Voice& v, float e, float& left, float& right)
{
    using P = Pieces<quads>;
    Lanes8 sideSums[4];
    Lanes4 magSums[4];
    for (int k = 0; k < P::eights; ++k)
    {
        Piece<8, damped, true> piece(v, 8 * k);
        piece.step(e, v.damp, sideSums[k], magSums[k]);
        piece.store(v, 8 * k);
    }
    if constexpr (P::four)
    {
        Piece<4, damped, true> piece(v, P::tail);
        piece.step(e, v.damp, sideSums[P::eights], magSums[P::eights]);
        piece.store(v, P::tail);
    }
    Lanes8 sides;
    Lanes4 mag;
    addPieces<P::count>(sideSums, sides);
    addPieces<P::count>(magSums, mag);
    left += across(lowHalf(sides));
    right += across(highHalf(sides));
    return across(mag);
}

// Calls body with the quads that fit the voice's partial count and whether it is damped.
template <typename Body>
[[gnu::always_inline]] inline auto withQuads(const Voice& v, Body&& body)
{
    const auto pick = [&]<bool damped>() ZK_INLINE
    {
        switch ((v.count + 3) / 4)
        {
            case 0:
                return body.template operator()<0, damped>();
            case 1:
                return body.template operator()<1, damped>();
            case 2:
                return body.template operator()<2, damped>();
            case 3:
                return body.template operator()<3, damped>();
            case 4:
                return body.template operator()<4, damped>();
            case 5:
                return body.template operator()<5, damped>();
            case 6:
                return body.template operator()<6, damped>();
            default:
                return body.template operator()<7, damped>();
        }
    };
    static_assert(Voice::maxPartials == 28);
    return v.damp == 1.0f ? pick.template operator()<false>() : pick.template operator()<true>();
}

} // namespace

ZK_SIMD_CLONES float Voice::renderPartials(float e, float& left, float& right)
{
    return withQuads(*this, [&]<int quads, bool damped>() ZK_INLINE
                     { return stepOnce<quads, damped>(*this, e, left, right); });
}

namespace
{

// Samples a voice renders without leaving its partial loop.
struct Stretch
{
    float* left;
    float* right;
    int n;
    const float* excitation; // each sample's hammer value, or null once the hammer is done
    int hammerDoneAt;        // the sample from which the hammer is done, counted after the sample
    float* magnitudes;       // each sample's magnitude sum, every stride floats
    int stride;
};

// A stretch of samples in which nothing but the partials and the hammer changes: no glide step, no
// hardening about to start, no hiss. The partial states stay in registers across the stretch, and four
// samples at a time follow each other without waiting for one another's sums. The pieces and their sums
// are those of a single sample (stepOnce); once the hammer is done its zero term is left out, which can
// change nothing but the sign of a zero, and a zero of either sign adds nothing to the output.
template <typename Loop>
[[gnu::always_inline]] inline int renderStretch(Voice& v, Loop& loop, const Stretch& run)
{
    const auto hammer = [&](int j) ZK_INLINE
    {
        if constexpr (Loop::isStruck)
            return run.excitation[j];
        else
            return 0.0f;
    };

    // The output may lie anywhere, so what changes per sample is kept in locals rather than in the voice.
    const float amp = v.amp;
    int holdLeft = v.holdLeft;
    int quietCount = v.quietCount;
    bool ended = false;
    // What each sample does after its sums: the voice's hold and quiet count; the energy is the caller's.
    const auto account = [&](int j, float sumMag) ZK_INLINE
    {
        --holdLeft;
        run.magnitudes[j * run.stride] = sumMag;
        if (j >= run.hammerDoneAt && holdLeft < 1 && sumMag < quietLevel)
        {
            if (quietCount++ >= quietSamples) ended = true;
        }
        else
        {
            quietCount = 0;
        }
    };

    int j = 0;
    while (j < run.n && !ended)
    {
        // Four samples at once while none of them can end the voice: their sums are finished together.
        if (j + 4 <= run.n && quietCount <= quietSamples - 4)
        {
            Lanes8 sides[4];
            Lanes4 mags[4];
            for (int t = 0; t < 4; ++t) loop.step(hammer(j + t), sides[t], mags[t]);
            const Lanes8 sideTotals = pairSums(pairSums(sides[0], sides[1]), pairSums(sides[2], sides[3]));
            const Lanes4 magTotals = pairSums(pairSums(mags[0], mags[1]), pairSums(mags[2], mags[3]));
            Lanes4 out[2];
            std::memcpy(&out[0], run.left + j, sizeof(Lanes4));
            std::memcpy(&out[1], run.right + j, sizeof(Lanes4));
            out[0] += (0.0f + lowHalf(sideTotals)) * amp;
            out[1] += (0.0f + highHalf(sideTotals)) * amp;
            std::memcpy(run.left + j, &out[0], sizeof(Lanes4));
            std::memcpy(run.right + j, &out[1], sizeof(Lanes4));
            for (int t = 0; t < 4; ++t) account(j + t, magTotals[t]);
            j += 4;
        }
        else
        {
            Lanes8 sides;
            Lanes4 mag;
            loop.step(hammer(j), sides, mag);
            run.left[j] += (0.0f + across(lowHalf(sides))) * amp;
            run.right[j] += (0.0f + across(highHalf(sides))) * amp;
            account(j, across(mag));
            ++j;
        }
    }
    loop.store(v);
    if (ended) v.active = false;
    v.holdLeft = holdLeft;
    v.quietCount = quietCount;
    return j;
}

// Hammer values are worked out ahead of the partials in pieces of this many samples.
constexpr int hammerPiece = 64;

} // namespace

int Voice::steadySamples(int limit) const
{
    // The hardening's first sample, a glide step and the hiss go through process().
    if (!(hiss < hissFloor) || dampCountdown == 0) return 0;
    int n = limit;
    if (dampCountdown > 0) n = std::min(n, dampCountdown);
    if (glideCoef > 0.0f) n = std::min(n, 31 - glideTick);
    if (excPos < excLen) n = std::min({n, hammerPiece, excLen - excPos});
    return n;
}

ZK_SIMD_CLONES int Voice::renderSteady(float* left, float* right, float* magnitudes, int stride, int n)
{
    float hammer[hammerPiece];
    Stretch run{left, right, n, nullptr, 0, magnitudes, stride};
    if (excPos < excLen)
    {
        // The hammer depends on nothing the partials do, so its samples can come first.
        for (int j = 0; j < n; ++j) hammer[j] = excitation();
        run.excitation = hammer;
        run.hammerDoneAt = excPos >= excLen ? n - 1 : n;
    }
    const auto stretch = [&]<int quads, bool damped, bool struck>() ZK_INLINE
    {
        PartialLoop<quads, damped, struck> loop(*this);
        return renderStretch(*this, loop, run);
    };
    const int done = withQuads(*this,
                               [&]<int quads, bool damped>() ZK_INLINE
                               {
                                   return run.excitation != nullptr
                                              ? stretch.template operator()<quads, damped, true>()
                                              : stretch.template operator()<quads, damped, false>();
                               });
    if (dampCountdown > 0) dampCountdown -= done;
    if (glideCoef > 0.0f) glideTick += done;
    return done;
}

int Voice::render(float* left, float* right, float* magnitudes, int stride, int n)
{
    int j = 0;
    while (j < n && active)
    {
        if (const int steady = steadySamples(n - j); steady > 0)
        {
            j += renderSteady(left + j, right + j, magnitudes + j * stride, stride, steady);
        }
        else
        {
            magnitudes[j * stride] = renderSample(left[j], right[j]);
            ++j;
        }
    }
    return j;
}

void Voice::lastSample(float& left, float& right) const
{
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        sumL += im[i] * panL[i];
        sumR += im[i] * panR[i];
    }
    left = sumL * amp;
    right = sumR * amp;
}

void Voice::process(float& left, float& right)
{
    if (!active) return;
    advanceEnergy(renderSample(left, right));
    if (!active) energy = 0.0f;
}

float Voice::renderSample(float& left, float& right)
{
    if (glideCoef > 0.0f) stepGlide();

    const float e = excPos < excLen ? excitation() : 0.0f;
    --holdLeft;

    if (dampCountdown == 0)
    {
        damp = std::exp(-1.0f / (((1.0f - last.hardning) * 0.25f + 0.03f) * sampleRate));
        hiss = last.hardning * 0.5f * last.velocity;
        dampCountdown = -1;
    }
    else if (dampCountdown > 0)
    {
        --dampCountdown;
    }

    float sumL = 0.0f;
    float sumR = 0.0f;
    const float magnitude = renderPartials(e, sumL, sumR);

    if (hiss > hissFloor)
    {
        // High-passed noise with rare crackles three times louder, panned linearly.
        const float n = nextBipolar();
        hissLp += (n - hissLp) * 0.55f;
        const float crackle = nextUnit() < 0.004f ? 3.0f : 1.0f;
        const float v = 0.25f * hiss * (n - hissLp) * crackle;
        sumL += 0.7f * (1.0f - last.pan) * v;
        sumR += 0.7f * (1.0f + last.pan) * v;
        hiss *= 0.99985f;
    }

    left += sumL * amp;
    right += sumR * amp;

    if (excPos >= excLen && holdLeft < 1 && magnitude < quietLevel && hiss < hissFloor)
    {
        if (quietCount++ >= quietSamples) active = false;
    }
    else
    {
        quietCount = 0;
    }
    return magnitude;
}

} // namespace zk
