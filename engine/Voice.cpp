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
// How fast the level of a slide struck with noise may move.
constexpr float noiseSlewDbPerMs = 0.5f;
// How far above what its noise puts in on average a slide's level may lift a quiet moment, while the noise
// blows and once it is over.
constexpr double noiseLiftBlowing = 2.4;
constexpr double noiseLift = 1.41;

// Below this a body is silent however it is excited.
constexpr float silentAmp = 1.0e-12f;

// A partial outside these bounds is left out of a fresh strike.
constexpr float lowestPartialHz = 20.0f;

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
    ampTarget = amp;
    rampLeft = 0;
    following = false;
    hissScale = 1.0f;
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

bool Voice::inBand(int i, float fundamental) const
{
    const float f = ratio[i] * fundamental;
    return f >= lowestPartialHz && f <= 0.45f * sampleRate;
}

bool Voice::stays(int i) const
{
    return inBand(i, freq) && inBand(i, freqTarget);
}

void Voice::startGlideLevel()
{
    freshThere = freshAmp(freqTarget);
    const float freshHere = freshAmp(freq);
    freshFrom = freshHere;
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
    ampFrom = ampTarget = amp;
    rampLeft = 0;
    hissScale = 1.0f;
    following = true;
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

void Voice::followGlideLevel()
{
    const int samples = sinceStep;
    sinceStep = 32;
    // The hammer samples played by now, and by the last step.
    const int struckBefore = std::min(age, excLen);
    age += samples;
    const int struck = std::min(age, excLen);
    const double toAngle = 2.0 * std::numbers::pi / sampleRate;
    const double noise = noiseMeanSquare(last.hammer, excLen, last.hold, sampleRate, struckBefore, struck);
    // A fresh strike's pulse is reckoned once, when it is over; while it lasts, the level follows what the
    // pulse puts into the body itself.
    const int pulseLength = pulseSamples(last.hammer, excLen);
    const bool pulseEnds = struckBefore < pulseLength && struck >= pulseLength;

    double residue = 0.0;    // what rang before the strike
    double body = 0.0;       // what the body holds
    double fresh = 0.0;      // what a fresh strike's hammer on the note the slide goes to would hold by now
    double noiseAdded = 0.0; // what a noise hammer has put in by now, on average
    // HÅRD and MJUK strike with a pulse; the others, as their excitation does, with noise.
    const bool pulse = last.hammer == hammer::hard || last.hammer == hammer::mjuk;
    const bool noisy = !pulse;
    for (int i = 0; i < count; ++i)
    {
        // Energy falls by the decay and any quench squared per sample.
        const double perSample = square(static_cast<double>(decay[i]) * damp);
        const double fall = power(perSample, samples);
        // A fresh strike on the note reached has no partial outside the band: one that the slide takes out of
        // it fades from the strike on (fadeLeaving), the hammer leaves it alone, and neither what it held nor
        // what it still holds has a say in the level of what stays.
        const bool band = stays(i);
        gain[i] = band ? bodyGain[i] : 0.0f;
        rest[i] = band ? static_cast<float>(rest[i] * fall) : 0.0f;
        residue += rest[i];
        if (band) body += static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i];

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
            // What the noise puts in on average where the partial sounds now (its coefficients hold the turn
            // per sample there), and the click where it sounded.
            double held = noiseIn[i] * keep;
            if (band)
            {
                const double in = square(last.velocity * bodyGain[i]);
                held += in * noiseShapeAt(last.hammer, coefRe[i] / decay[i]) * noiseNow;
                if (pulseEnds)
                {
                    const double w = std::min(ratio[i] * freq, 0.45f * sampleRate) * toAngle;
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
        fadeLeaving(1.0f);
        return;
    }

    // What rang before keeps the level it had, as far as the hammer left any of it; what the hammer added
    // sounds as a fresh strike on the note reached would, however the partials moved under it.
    const double rang = std::min(residue, body);
    const double added = body - rang;
    // A pulse drives the partials far from where they ring while it lasts: until a few milliseconds after its
    // end, what it has put in sounds as a fresh strike's on the pitch it sounds at. A slide that climbs on
    // doesn't lift it: the level that makes up for a soft pulse on a high note is no measure of what the
    // pulse put in lower down, where it struck harder.
    const double over =
        pulse ? std::clamp((age - excLen) / (pulseSettleSeconds * sampleRate), 0.0, 1.0) : 1.0;
    const double freshPart = square(freshThere) * fresh;
    double hammerPart = freshPart;
    if (over < 1.0)
    {
        const double struckAt = std::min(freshAmp(freq), freshFrom);
        hammerPart = freshPart * over + square(struckAt) * added * (1.0 - over);
    }
    // Where the slide left far less in the body than a fresh strike would, its part is raised only so far:
    // one amp carries both parts, and what rang before must not swell with it. Nor is it raised before the
    // slide gets there: the partials still ring where it started, and a fall from high up would lift them
    // in the band's top, where a fresh strike on the note reached has nothing.
    const double boost = std::pow(maxBoost, slideDone());
    const double ceiling = square(boost * std::max(ampFrom, freshThere));
    hammerPart = std::min(hammerPart, ceiling * added);
    double levelSquared = (square(ampFrom) * rang + hammerPart) / body;
    // A pulse that meets the ringing body out of step, or a partial that slides away under it, can leave the
    // body with less than it rang with: the strike is still heard, as loud as a fresh one on the note
    // reached would be by itself, as far as the same bound allows.
    if (pulse) levelSquared = std::max(levelSquared, std::min(over * freshPart / body, ceiling));
    const auto level = static_cast<float>(std::sqrt(levelSquared));
    if (!std::isfinite(level))
    {
        fadeLeaving(1.0f);
        return;
    }
    float next = level;
    if (noisy)
    {
        // Noise strikes harder or softer than on average from moment to moment; the level only follows
        // where it leads, slowly enough to leave the noise its own life, and never above what the noise
        // puts in on average calls for: one that lifted every quiet moment would still stand high when the
        // next loud one comes.
        const float most = std::pow(10.0f, noiseSlewDbPerMs * 32.0f / sampleRate * 1000.0f / 20.0f);
        const double lift = age < excLen ? noiseLiftBlowing : noiseLift;
        const double average =
            (square(ampFrom) * residue + std::min(freshPart, ceiling * noiseAdded)) / (residue + noiseAdded);
        next = std::clamp(std::min(level, static_cast<float>(lift * std::sqrt(average))), amp / most,
                          amp * most);
    }
    fadeLeaving(amp > 0.0f ? next / amp : 1.0f);
    // The quench's hiss is heard as on a fresh strike, however far the level lifts the body.
    hissScale = next > 0.0f ? std::min(1.0f, std::max(ampFrom, freshThere) / next) : 1.0f;
    ampTarget = next;
    ampStep = (ampTarget - amp) / 32.0f;
    rampLeft = 32;
    if (age >= excLen + pulseSettleSeconds * sampleRate && !(glideCoef > 0.0f) && next == level)
        following = false;
}

double Voice::slideDone() const
{
    // Within an octave of the note reached the partials ring about where a fresh strike puts them; two
    // octaves or more away, nowhere near.
    const double octavesLeft = std::fabs(std::log2(static_cast<double>(freqTarget) / freq));
    return std::clamp(2.0 - octavesLeft, 0.0, 1.0);
}

void Voice::fadeLeaving(float rise)
{
    // Halved every 32 samples, sample by sample rather than at once, and more where amp rises by the factor
    // rise over those samples: with 1 + x below e^x, the partial's output never grows on its way out. It
    // stays where it left the band rather than gathering with the others at its edge.
    const float fade = std::exp((-std::numbers::ln2_v<float> - std::max(rise - 1.0f, 0.0f)) / 32.0f);
    for (int i = 0; i < count; ++i)
    {
        // gain is 0 just where a partial doesn't stay; one that has faded to nothing needs no more.
        if (gain[i] > 0.0f || (re[i] == 0.0f && im[i] == 0.0f)) continue;
        const float radius = std::hypot(coefRe[i], coefIm[i]);
        if (!(radius > 0.0f)) continue;
        const float scale = decay[i] * fade / radius;
        coefRe[i] *= scale;
        coefIm[i] *= scale;
    }
}

void Voice::updateCoefficients(float fundamental)
{
    const float fmax = 0.45f * sampleRate;
    for (int i = 0; i < count; ++i)
    {
        // A partial a slide carries out of the band stays where it left it (fadeLeaving).
        if (!inBand(i, fundamental)) continue;
        const float w = std::min(ratio[i] * fundamental, fmax) * 2.0f * pi / sampleRate;
        coefRe[i] = decay[i] * std::cos(w);
        coefIm[i] = decay[i] * std::sin(w);
    }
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
    return e * last.velocity;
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
    // amp either holds for the whole stretch or ramps all along it.
    float amp = v.amp;
    int rampLeft = v.rampLeft;
    const bool ramping = rampLeft > 0;
    const auto nextAmp = [&]() ZK_INLINE
    { return ramping ? Voice::rampOn(amp, rampLeft, v.ampStep, v.ampTarget) : amp; };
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
            Lanes4 amps = {amp, amp, amp, amp};
            if (ramping)
                for (int t = 0; t < 4; ++t) amps[t] = nextAmp();
            out[0] += (0.0f + lowHalf(sideTotals)) * amps;
            out[1] += (0.0f + highHalf(sideTotals)) * amps;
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
            const float scale = nextAmp();
            run.left[j] += (0.0f + across(lowHalf(sides))) * scale;
            run.right[j] += (0.0f + across(highHalf(sides))) * scale;
            account(j, across(mag));
            ++j;
        }
    }
    loop.store(v);
    v.amp = amp;
    v.rampLeft = rampLeft;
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
    // A stretch ramps amp all along or not at all.
    if (rampLeft > 0) n = std::min(n, rampLeft);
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
        const float v = 0.25f * hiss * (n - hissLp) * crackle * hissScale;
        sumL += 0.7f * (1.0f - last.pan) * v;
        sumR += 0.7f * (1.0f + last.pan) * v;
        hiss *= 0.99985f;
    }

    const float scale = rampedAmp();
    left += sumL * scale;
    right += sumR * scale;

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
