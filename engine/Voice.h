#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zk
{

// Equal temperament, A4 = 440 Hz; fractional notes are allowed.
inline float midiToHz(float note)
{
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

// Everything one hit needs; the voice keeps a copy of the last one.
struct Strike
{
    int material = 0;                        // 0 STÅL, 1 GJUTJÄRN, 2 PLÅT, 3 RÖR, 4 KEDJA, 5 ACKORD
    int hammer = 0;                          // 0 HÅRD, 1 MJUK, 2 GNISTA, 3 BÄLG
    float note = 60.0f;                      // MIDI note, fractions allowed
    float velocity = 1.0f;                   // 0 to 1
    float klang = 0.5f;                      // ring time 0 to 1
    float ljus = 0.5f;                       // brightness 0 to 1
    float hammare = 0.5f;                    // hammer hardness, 0.5 neutral
    float rost = 0.0f;                       // rust: shorter ring, detuned partials
    float hardning = 0.0f;                   // hardening: the ring is quenched after a delay, with a hiss
    float pan = 0.0f;                        // -1 left to 1 right
    float level = 1.0f;                      // linear level
    float glide = 0.0f;                      // glide time in seconds
    float hold = 0.2f;                       // seconds the voice lives at least (and BÄLG blows)
    const std::vector<int>* chord = nullptr; // ACKORD intervals, or null
    uint32_t seed = 1;                       // seed of the voice's noise for this strike
};

// One struck metal body: up to 28 decaying partials, each a complex one-pole resonator.
// The partial state is kept as parallel arrays so that the per-sample loop vectorises across partials.
class Voice
{
public:
    static constexpr int maxPartials = 28;

    void strike(const Strike& s, bool legato);
    // The HÄRDNING choke: hardens the voice at least to 0.85 and starts the quench on the next sample.
    void quench()
    {
        last.hardning = std::max(0.85f, last.hardning);
        dampCountdown = 0;
    }
    void process(float& left, float& right);
    // The next n samples, each added to left[j] and right[j] exactly as n calls of process() would add
    // them, with the partials' states in registers wherever only they and the hammer change. The energy
    // is left to the caller, who can follow many voices at once: each sample's magnitude sum goes to
    // magnitudes[j * stride], for advanceEnergy, and a voice that ends has energy 0 after them. Returns
    // the samples rendered, fewer than n when the voice ends.
    int render(float* left, float* right, float* magnitudes, int stride, int n);
    void advanceEnergy(float magnitude) { energy = followEnergy(energy, magnitude); }
    // The energy after one more sample of magnitude sum m: a slow average that voice stealing compares.
    static float followEnergy(float energy, float m) { return 0.999f * energy + 0.001f * m; }

    // One sample of every partial driven by excitation e: adds the undamped outputs to left and right
    // and returns the sum of their magnitudes.
    float renderPartials(float e, float& left, float& right);

    int ring = -1;
    uint64_t stamp = 0;
    float sampleRate = 48000.0f;
    Strike last;
    uint32_t rng = 0x12345678u;
    bool active = false;
    int count = 0;
    alignas(64) float ratio[maxPartials] = {};
    alignas(64) float decay[maxPartials] = {};
    alignas(64) float coefRe[maxPartials] = {};
    alignas(64) float coefIm[maxPartials] = {};
    alignas(64) float gain[maxPartials] = {};
    alignas(64) float re[maxPartials] = {};
    alignas(64) float im[maxPartials] = {};
    alignas(64) float panL[maxPartials] = {};
    alignas(64) float panR[maxPartials] = {};
    float amp = 1.0f;
    float energy = 0.0f;
    float freq = 100.0f;
    float freqTarget = 100.0f;
    float glideCoef = 0.0f;
    int glideTick = 0;
    int excPos = 0;
    int excLen = 1;
    int holdLeft = 0;
    int quietCount = 0;
    int dampCountdown = -1;
    float balgLp = 0.0f;
    float gnistaLp = 0.0f;
    float damp = 1.0f;
    float hiss = 0.0f;
    float hissLp = 0.0f;

private:
    // The GNISTA burst's fade, exp(-5 x) over the excitation, kept as a running product so that the
    // hammer needs no exponential per sample.
    float gnistaFade = 1.0f;
    float gnistaFadeStep = 1.0f;

    float nextUnit();
    float nextBipolar() { return 2.0f * nextUnit() - 1.0f; }
    void buildPartials(float fundamental);
    void updateCoefficients(float fundamental);
    void startExcitation();
    float excitation();
    void stepGlide();
    // How many of the next samples (up to limit) change nothing but the partials and the hammer.
    int steadySamples(int limit) const;
    int ringOut(float* left, float* right, float* magnitudes, int stride, int n);
    // One sample as process() renders it, less the energy; returns the partials' magnitude sum.
    float renderSample(float& left, float& right);
    int samplesOf(float seconds) const;
};

} // namespace zk
