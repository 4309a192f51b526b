#include "Voice.h"

#include "Lanes.h"
#include "Materials.h"
#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <complex>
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
// How long after a pulse's end its part of a slide's level takes to settle where a fresh strike's would.
constexpr double pulseSettleSeconds = 0.005;
// How much louder than a fresh strike the hammer's part of a slide may be made.
constexpr double maxBoost = 8.0;
// How far above what noise puts in on average a slide's level may lift a quiet moment, while it blows and
// after: a bellows still blowing when the next stroke comes has put in more than its average says.
constexpr double noiseLiftBlowing = 2.0;
constexpr double noiseLift = std::numbers::sqrt2;
// Where the band's top third begins, as a share of its top: a slide raises nothing above it, and a partial on
// its way out of the band fades from there.
constexpr double topThird = 2.0 / 3.0;

// Below this a body is silent however it is excited.
constexpr float silentAmp = 1.0e-12f;

using Complex = std::complex<double>;

double square(double x)
{
    return x * x;
}

// r^n for a whole n of 0 or more, by squaring.
double power(double r, int n)
{
    double result = 1.0;
    for (; n > 0; n >>= 1, r *= r)
        if ((n & 1) != 0) result *= r;
    return result;
}

// The hammers as the excitation plays them, for what they leave in a partial. A pulse is a sum of complex
// exponentials a e^(i phi k) over its samples k; what m of its samples leave in a resonator turning by
// c = radius e^(iw) per sample, the sum of p_k c^(m-1-k), is then a geometric series per term.
struct PulseTerm
{
    Complex a;
    double phi;
};

Complex pulseTermsSoFar(const PulseTerm* terms, int count, int m, double w, double radius)
{
    const Complex c = std::polar(radius, w);
    const Complex cToM = std::polar(power(radius, m), w * m);
    Complex sum = 0.0;
    for (int t = 0; t < count; ++t)
    {
        const Complex x = std::polar(1.0, terms[t].phi);
        const Complex apart = c - x;
        sum += terms[t].a * (cToM - std::polar(1.0, terms[t].phi * m)) * std::conj(apart) / std::norm(apart);
    }
    return sum;
}

// What the first m of the hammer's n pulse samples leave in the resonator, right after the m-th: HÅRD is a
// raised-cosine pulse of area 40, MJUK a half-sine pulse of area about 40, GNISTA opens with six samples of
// 0.8; BÄLG has no pulse.
Complex pulseSoFar(int hammer, int n, int m, double w, double radius)
{
    if (m <= 0) return 0.0;
    const auto length = static_cast<double>(n);
    switch (hammer)
    {
        case hammer::hard:
        {
            // 80/n (1/2 - cos(2 pi k / n) / 2).
            const double theta = 2.0 * std::numbers::pi / length;
            const PulseTerm terms[] = {
                {40.0 / length, 0.0}, {-20.0 / length, theta}, {-20.0 / length, -theta}};
            return pulseTermsSoFar(terms, 3, m, w, radius);
        }
        case hammer::mjuk:
        {
            // 62.832/n sin(pi k / n).
            const double phi = std::numbers::pi / length;
            const Complex a = 40.0 * 1.5708 / length / Complex(0.0, 2.0);
            const PulseTerm terms[] = {{a, phi}, {-a, -phi}};
            return pulseTermsSoFar(terms, 2, m, w, radius);
        }
        case hammer::gnista:
        {
            const int click = std::min(m, 6);
            const PulseTerm terms[] = {{0.8, 0.0}};
            return pulseTermsSoFar(terms, 1, click, w, radius) *
                   std::polar(power(radius, m - click), w * (m - click));
        }
        default:
            return 0.0;
    }
}

// How many of the hammer's first samples its pulse takes.
int pulseSamples(int hammer, int n)
{
    switch (hammer)
    {
        case hammer::hard:
        case hammer::mjuk:
            return n;
        case hammer::gnista:
            return std::min(n, 6);
        default:
            return 0;
    }
}

// The amplitude of each hammer's noise, before its shape, at sample k of n: HÅRD's edge fades as (1 - x)
// 0.25, GNISTA's noise as 0.9 exp(-5 x), BÄLG's swells in 40 ms, blows for the hold time and dies away over
// 50 ms; MJUK has none.
double noiseAmplitude(int hammer, int n, float hold, float sampleRate, double k)
{
    const double x = k / n;
    switch (hammer)
    {
        case hammer::hard:
            return (1.0 - x) * 0.25;
        case hammer::mjuk:
            return 0.0;
        case hammer::gnista:
            return 0.9 * std::exp(-5.0 * x);
        default:
        {
            const double t = k / sampleRate;
            const double swell = std::min(t / 0.04, 1.0);
            return t > hold ? swell * std::exp(-(t - hold) / 0.05) : swell;
        }
    }
}

// The spectral shape of each hammer's noise: HÅRD's edge is white, GNISTA's noise less its one-pole low-pass
// (0.15), 0.85 (1 - z^-1) / (1 - 0.85 z^-1), BÄLG's noise through a one-pole low-pass (0.2), 0.2 / (1 - 0.8
// z^-1), at 0.06; c is the cosine of the angle per sample.
double noiseShapeAt(int hammer, double c)
{
    switch (hammer)
    {
        case hammer::hard:
            return 1.0;
        case hammer::mjuk:
            return 0.0;
        case hammer::gnista:
            return 0.7225 * (2.0 - 2.0 * c) / (1.0 - 1.7 * c + 0.7225);
        default:
            return 0.0036 * 0.04 / (1.0 - 1.6 * c + 0.64);
    }
}

// The same at w radians per sample.
double noiseShape(int hammer, double w)
{
    return noiseShapeAt(hammer, std::cos(w));
}

// The mean square of the hammer's noise over its samples from..to, before its shape; a bipolar noise value
// has a mean square of 1/3.
double noiseMeanSquare(int hammer, int n, float hold, float sampleRate, int from, int to)
{
    if (hammer == zk::hammer::mjuk || to <= from) return 0.0;
    double sum = 0.0;
    for (int k = from; k < to; ++k) sum += square(noiseAmplitude(hammer, n, hold, sampleRate, k));
    return sum / (3.0 * (to - from));
}

// What samples of noise of this mean square leave in a partial whose energy falls by r per sample, right
// after the last of them, keep being r^samples: the sum of r^j over j below samples.
double noiseLeft(double meanSquare, double r, double keep, int samples)
{
    return meanSquare * (r < 1.0 ? (1.0 - keep) / (1.0 - r) : static_cast<double>(samples));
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

    if (glides(s, legato))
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

double Voice::hammerEnergy(int hammer, int excLen, float hold, float sampleRate, double w, double radius)
{
    // The noise piece by piece, as a slide's level follows it, each piece falling through those after it.
    const double r = radius * radius;
    double noise = 0.0;
    for (int from = 0; from < excLen; from += 32)
    {
        const int to = std::min(excLen, from + 32);
        const double keep = power(r, to - from);
        noise = noise * keep +
                noiseLeft(noiseMeanSquare(hammer, excLen, hold, sampleRate, from, to), r, keep, to - from);
    }
    return std::norm(pulseSoFar(hammer, excLen, excLen, w, radius)) + noise * noiseShape(hammer, w);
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
        if (f < lowestHz || f > fmax) return;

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

    // Every partial, even one that rust's detuning has put a rounding away from the band's edge.
    for (int i = 0; i < count; ++i) setCoefficients(i, f0);
    float gainSum = 0.0f;
    for (int i = 0; i < count; ++i) gainSum += gain[i];
    std::copy(gain, gain + maxPartials, bodyGain);
    amp = levelTrim(s.material, s.hammer, s.note) * s.level * 0.35f / std::max(std::sqrt(gainSum), 0.6f);
    following = false;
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

void Voice::startGlideLevel()
{
    freshThere = freshAmp(freqTarget);
    const float freshHere = freshAmp(freq);
    if (!(amp > silentAmp))
    {
        // What a silent body holds was never heard; the new strike starts it afresh at its own level.
        std::fill(re, re + maxPartials, 0.0f);
        std::fill(im, im + maxPartials, 0.0f);
        amp = freshHere;
    }
    else if (freshHere > silentAmp)
    {
        // The body is rescaled to the amp of a fresh strike where it sounds, keeping what it sounds: the new
        // hammer strikes it as hard as such a strike would, and amp stays where a strike would put it however
        // long a legato line runs, and so does the quench's hiss, which amp scales too.
        const float scale = amp / freshHere;
        for (int i = 0; i < count; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
        amp = freshHere;
    }
    // A strike too quiet to hear adds nothing to what still rings.
    if (!(freshThere > silentAmp)) excPos = excLen;
    ampFrom = level = amp;
    levelHeld = false;
    pitchFrom = freq;
    following = true;
    // Whatever an earlier strike's level was doing to the partials stays in them as they ring now.
    std::fill(lifted, lifted + maxPartials, 0.0f);
    liftedAll = 0.0f;
    updateCoefficients(freq);
    age = 0;
    // The first level step comes when the glide's sample phase next turns over.
    sinceStep = 31 - glideTick;
    for (int i = 0; i < count; ++i)
    {
        rest[i] = re[i] * re[i] + im[i] * im[i];
        noiseHeld[i] = pulseHeld[i] = weight[i] = noiseIn[i] = 0.0f;
        gain[i] = stays(i) ? bodyGain[i] : 0.0f;
        // How hard a fresh strike on the note reached drives each partial, pulse and noise.
        const float put = inBand(i, freqTarget) ? square(last.velocity * bodyGain[i]) : 0.0f;
        pulsePut[i] = put;
        noisePut[i] = put * static_cast<float>(noiseShape(last.hammer, 2.0 * std::numbers::pi * ratio[i] *
                                                                           freqTarget / sampleRate));
    }
}

// The level of a slide. A legato strike rescales the ringing body to amp = ampFrom, a fresh strike's amp on
// the pitch it sounds at, and amp then holds: the level lives in the partials themselves, each one scaled by
// its own coefficients' radius over the 32 samples to the next step, and what the hammer puts in is scaled
// with them. So the quench's hiss, which amp scales, stays where a fresh strike puts it. Every 32 samples:
// - The level makes the body sound as what rang before, at ampFrom, together with a fresh strike's hammer on
//   the note reached, at freshThere, at the same time since the strike. A pulse's body is known, so the level
//   follows the body itself; noise swings the body from moment to moment, so the level holds it there too,
//   but lifts a quiet moment no more than noiseLiftBlowing (noiseLift once it stops) above what the noise
//   puts in on average.
// - While a pulse strikes and for a few milliseconds after, it is heard as a fresh pulse where the partials
//   sounded halfway through it, no louder than one on either note, and the level follows what such a pulse
//   puts in rather than how it meets the ring.
// - The hammer's part is raised at most maxBoost above ampFrom or freshThere: one level carries both parts.
//   A pulse that cancels the ring is still heard, as a fresh strike on the note reached alone would be.
// - A raise lifts the partials fully up to an octave below the band's top third, less above, and not at all
//   in the top third: a fall lifts what has come down, not what still rings high. A cut lowers them all.
// - A partial the slide will carry out of the band is left alone by the hammer, rings on as the slide carries
//   it, and in the band's top third fades, halved every 32 samples, out of the band where it left it.
// - Once the hammer has had its say, 5 ms after its last sample, the level holds, and the partials only
// follow
//   it as the slide carries them, until the slide is over.
void Voice::followGlideLevel()
{
    const int samples = sinceStep;
    sinceStep = 32;
    if (levelHeld)
    {
        holdLevel();
        return;
    }
    // The hammer samples played by now, and by the last step.
    const int struckBefore = std::min(age, excLen);
    age += samples;
    const int struck = std::min(age, excLen);
    const double toAngle = 2.0 * std::numbers::pi / sampleRate;
    const double noise = noiseMeanSquare(last.hammer, excLen, last.hold, sampleRate, struckBefore, struck);
    // A fresh strike's pulse is reckoned once, when it is over.
    const int pulseLength = pulseSamples(last.hammer, excLen);
    const bool pulseEnds = struckBefore < pulseLength && struck >= pulseLength;

    // Most partials are lifted alike, and are unlifted alike.
    const double unliftAll = std::exp(-2.0 * static_cast<double>(liftedAll));
    double residue = 0.0;    // what rang before the strike
    double body = 0.0;       // what the body holds, before the level lifts it
    double fresh = 0.0;      // what a fresh strike's hammer on the note the slide goes to would hold by now
    double noiseAdded = 0.0; // what a noise hammer has put in by now, on average
    double struckHere = 0.0; // what a pulse where it struck would hold by now
    double struckFrom = 0.0; // and one on the note the slide left, and on the note it goes to
    double struckThere = 0.0;
    // HÅRD and MJUK strike with a pulse; the others, as their excitation does, with noise.
    const bool pulse = last.hammer == hammer::hard || last.hammer == hammer::mjuk;
    const bool noisy = !pulse;
    const double pulseEnd = excLen + pulseSettleSeconds * sampleRate;
    // A pulse strikes the partials about where they sound halfway through it.
    if (2 * struckBefore <= pulseLength) pulsePitch = freq;
    for (int i = 0; i < count; ++i)
    {
        // Energy falls by the decay and any quench squared per sample.
        const double perSample = square(static_cast<double>(decay[i]) * damp);
        const double fall = power(perSample, samples);
        // A partial outside the band has no say in the level.
        const bool band = inBand(i, freq);
        rest[i] = band ? static_cast<float>(rest[i] * fall) : 0.0f;
        residue += rest[i];
        if (band)
            body += (static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i]) *
                    (lifted[i] == liftedAll ? unliftAll : std::exp(-2.0 * static_cast<double>(lifted[i])));
        if (pulse && age < pulseEnd)
        {
            if (struckBefore < pulseLength)
            {
                // What such a pulse would hold by now, struck on the given fundamental; once it is over,
                // that falls.
                const auto held = [&](float at)
                {
                    return inBand(i, at) ? square(last.velocity * bodyGain[i]) *
                                               std::norm(pulseSoFar(last.hammer, excLen, struck,
                                                                    ratio[i] * at * toAngle, decay[i])) *
                                               power(perSample, age - struck)
                                         : 0.0;
                };
                pulseHere[i] = static_cast<float>(held(pulsePitch));
                pulseFrom[i] = static_cast<float>(held(pitchFrom));
                pulseThere[i] = static_cast<float>(held(freqTarget));
            }
            else
            {
                pulseHere[i] = static_cast<float>(pulseHere[i] * fall);
                pulseFrom[i] = static_cast<float>(pulseFrom[i] * fall);
                pulseThere[i] = static_cast<float>(pulseThere[i] * fall);
            }
            if (band) struckHere += pulseHere[i];
            struckFrom += pulseFrom[i];
            struckThere += pulseThere[i];
        }

        if (struckBefore >= excLen)
        {
            // The hammers are done: what they left falls.
            fresh += weight[i] = static_cast<float>(weight[i] * fall);
            noiseIn[i] = band ? static_cast<float>(noiseIn[i] * fall) : 0.0f;
            noiseAdded += noiseIn[i];
            continue;
        }
        const double keep = power(perSample, struck - struckBefore);
        const double since = power(perSample, age - struck);
        // What this step's noise leaves in a partial of gain 1, before its shape.
        const double noiseNow = noiseLeft(noise, perSample, keep, struck - struckBefore);
        if (noisy)
        {
            // What the noise puts in on average where the partial sounds now, and the click where it
            // sounded.
            double held = noiseIn[i] * keep;
            if (band)
            {
                // The partial's coefficients hold the cosine of its turn per sample.
                const double in = square(last.velocity * bodyGain[i]);
                held += in * noiseShapeAt(last.hammer, coefRe[i] / (decay[i] * applied[i])) * noiseNow;
                if (pulseEnds)
                {
                    const double w = ratio[i] * freq * toAngle;
                    held += in * std::norm(pulseSoFar(last.hammer, excLen, struck, w, decay[i]));
                }
            }
            noiseIn[i] = static_cast<float>(held * since);
            noiseAdded += noiseIn[i];
        }

        // The fresh strike's hammer: its noise piece by piece and its pulse once it is over, then all of it
        // falling from its last sample on.
        noiseHeld[i] = static_cast<float>(noiseHeld[i] * keep + noiseNow);
        pulseHeld[i] =
            static_cast<float>(pulseEnds ? std::norm(pulseSoFar(last.hammer, excLen, struck,
                                                                ratio[i] * freqTarget * toAngle, decay[i]))
                                         : pulseHeld[i] * keep);
        fresh += weight[i] =
            static_cast<float>((pulsePut[i] * pulseHeld[i] + noisePut[i] * noiseHeld[i]) * since);
    }
    if (!(body > 1.0e-30))
    {
        liftPartials(level);
        return;
    }

    // What rang before keeps the level it had, as far as the hammer left any of it; what the hammer added
    // sounds as a fresh strike on the note reached would, however the partials moved under it.
    const double rang = std::min(residue, body);
    const double added = body - rang;
    const double over = pulse ? std::clamp(1.0 - (pulseEnd - age) / (pulseEnd - excLen), 0.0, 1.0) : 1.0;
    const double freshPart = square(freshThere) * fresh;
    double hammerPart = freshPart;
    // Until a few milliseconds after its end, a pulse is heard as a fresh one where it struck, but no louder
    // than a fresh one on either note.
    const double struckPart =
        over < 1.0 ? std::min(square(freshAmp(pulsePitch)) * struckHere,
                              std::max(square(ampFrom) * struckFrom, square(freshThere) * struckThere))
                   : 0.0;
    if (over < 1.0) hammerPart = freshPart * over + struckPart * (1.0 - over);
    // Where the slide left far less in the body than a fresh strike would, its part is raised only so far:
    // one level carries both parts, and what rang before must not swell with it.
    const double ceiling = square(maxBoost * std::max(ampFrom, freshThere));
    double levelSquared = 0.0;
    if (pulse)
    {
        levelSquared = (square(ampFrom) * rang + std::min(hammerPart, ceiling * added)) / body;
        if (over < 1.0)
        {
            // While it strikes, the body swings with how the pulse meets the ring: the level follows what
            // such a pulse puts in.
            const double striking = (square(ampFrom) * residue + std::min(struckPart, ceiling * struckHere)) /
                                    (residue + struckHere);
            levelSquared = levelSquared * over + striking * (1.0 - over);
        }
        // A pulse that meets the ringing body out of step, or a partial that slides away under it, can leave
        // the body with less than it rang with: the strike is still heard, as loud as a fresh one on the note
        // reached would be by itself, as far as the same bound allows.
        levelSquared = std::max(levelSquared, std::min(over * freshPart / body, ceiling));
    }
    else
    {
        // Noise strikes harder or softer from moment to moment, and the body swings with it: the level holds
        // it where a fresh strike would sound, but lifts a quiet moment only so far above what the noise puts
        // in on average.
        const double average = residue + noiseAdded;
        levelSquared = (square(ampFrom) * residue + std::min(hammerPart, ceiling * noiseAdded)) /
                       std::max(body, average / square(age < excLen ? noiseLiftBlowing : noiseLift));
    }
    const auto next = static_cast<float>(std::sqrt(levelSquared));
    if (!(next > 0.0f) || !std::isfinite(next))
    {
        liftPartials(level);
        return;
    }
    level = next;
    // Once the hammer has had its say the level holds; the partials follow it as the slide carries them.
    levelHeld = age >= pulseEnd;
    if (levelHeld)
        holdLevel();
    else
        liftPartials(level);
}

void Voice::holdLevel()
{
    if (glideCoef > 0.0f)
    {
        liftPartials(level);
        return;
    }
    // The slide is over: every partial rings at its own rate again.
    following = false;
    updateCoefficients(freq);
}

void Voice::liftPartials(float to)
{
    // A body struck silent is never lifted.
    const double raise =
        to > silentAmp && ampFrom > silentAmp ? std::log(static_cast<double>(to) / ampFrom) : 0.0;
    // The partials the raise lifts fully move to it over the next 32 samples, and so do the hammer's strokes,
    // which rise with the body they go into.
    const double stepAll = std::exp((raise - liftedAll) / 32.0);
    hammerLiftStep = static_cast<float>(stepAll);
    const double top = 0.45 * sampleRate;
    const double givesWayFrom = 0.5 * topThird * top;
    constexpr double halving = 0.97857206208770013; // 2^(-1/32)
    for (int i = 0; i < count; ++i)
    {
        const double at = ratio[i] * freq;
        // The hammer leaves alone a partial that is or will be out of the band.
        gain[i] = stays(i) ? bodyGain[i] : 0.0f;
        double step = halving;
        if (inBand(i, freq) && (inBand(i, freqTarget) || at <= topThird * top))
        {
            double wantedLift = raise;
            if (raise > 0.0 && at > givesWayFrom)
            {
                // The raise gives way over the octave below the band's top third, where nothing is raised.
                wantedLift = raise * (1.0 - std::min(std::log2(at / givesWayFrom), 1.0));
                gain[i] = static_cast<float>(gain[i] * std::exp(wantedLift - raise));
            }
            step = lifted[i] == liftedAll && wantedLift == raise ? stepAll
                                                                 : std::exp((wantedLift - lifted[i]) / 32.0);
            lifted[i] = static_cast<float>(wantedLift);
        }
        // Out of the band, or in its top third on its way out, a partial fades, halved every 32 samples.
        if (step == applied[i]) continue;
        const double scale = step / applied[i];
        coefRe[i] = static_cast<float>(coefRe[i] * scale);
        coefIm[i] = static_cast<float>(coefIm[i] * scale);
        applied[i] = static_cast<float>(step);
    }
    liftedAll = static_cast<float>(raise);
}

[[gnu::always_inline]] inline void Voice::setCoefficients(int i, float fundamental)
{
    const float w = std::min(ratio[i] * fundamental, 0.45f * sampleRate) * 2.0f * pi / sampleRate;
    coefRe[i] = decay[i] * std::cos(w);
    coefIm[i] = decay[i] * std::sin(w);
    applied[i] = 1.0f;
}

void Voice::updateCoefficients(float fundamental)
{
    for (int i = 0; i < count; ++i)
        // A partial a slide carries out of the band stays where it left it, fading (liftPartials).
        if (inBand(i, fundamental)) setCoefficients(i, fundamental);
}

int Voice::excitationLength(const Strike& s) const
{
    switch (s.hammer)
    {
        case hammer::hard:
            return std::max(8, samplesOf((1.0f - s.hammare) * 0.0006f + 0.0004f));
        case hammer::mjuk:
            return std::max(16, samplesOf((1.0f - s.hammare) * 0.004f + 0.004f));
        case hammer::gnista:
            return samplesOf(s.hammare * 0.03f + 0.02f);
        default:
            return samplesOf(s.hold) + samplesOf(0.15f);
    }
}

bool Voice::glides(const Strike& s, bool legato) const
{
    if (!(legato && active && s.glide > 0.001f)) return false;
    // A body with no partial that sounds on the new note, struck above the band, say, has nothing to carry
    // there: it would slide on in silence.
    const float to = midiToHz(s.note);
    bool carries = false;
    for (int i = 0; i < count; ++i) carries = carries || inBand(i, to);
    if (!carries) return false;
    // A slide much shorter than the hammer's attack is over before the strike is heard: a pulse's length,
    // the time GNISTA's burst takes to fall to a third, the 40 ms BÄLG takes to swell.
    const int length = excitationLength(s);
    const float attack = s.hammer == hammer::hard || s.hammer == hammer::mjuk ? static_cast<float>(length)
                         : s.hammer == hammer::gnista ? 0.2f * static_cast<float>(length)
                                                      : 0.04f * sampleRate;
    return 2.0f * s.glide * sampleRate >= attack;
}

void Voice::startExcitation()
{
    const Strike& s = last;
    excPos = 0;
    excLen = excitationLength(s);
    balgLp = 0.0f;
    gnistaLp = 0.0f;
    gnistaFade = 1.0f;
    gnistaFadeStep = std::exp(-5.0f / static_cast<float>(excLen));
    hammerLift = hammerLiftStep = 1.0f;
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
    hammerLift *= hammerLiftStep;
    return e * last.velocity * hammerLift;
}

void Voice::stepGlide()
{
    // Sines and cosines only once every 32 samples; only the phase within those 32 matters.
    glideTick = (glideTick + 1) & 31;
    if (glideTick != 0) return;
    if (glideCoef > 0.0f)
    {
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
    }
    if (following) followGlideLevel();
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
    if (stepping()) n = std::min(n, 31 - glideTick);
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
    if (stepping()) glideTick += done;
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
    if (stepping()) stepGlide();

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
