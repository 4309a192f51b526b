#pragma once

#include "Choices.h"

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
    int material = material::stal;
    int hammer = hammer::hard;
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
    // No partial sounds below this, nor above 0.45 times the rate.
    static constexpr float lowestHz = 20.0f;

    void strike(const Strike& s, bool legato);
    // Whether strike(s, legato) moves the ringing body to the new note rather than starting it afresh.
    bool glides(const Strike& s, bool legato) const;
    // Samples the hammer of strike s excites the voice for.
    int excitationLength(const Strike& s) const;
    // The energy the hammer leaves in a partial of gain 1 at velocity 1, on average over its noise, right
    // after its last sample: a resonator turning w radians per sample with the given per-sample radius,
    // struck by this hammer over excLen samples (BÄLG blowing for hold seconds).
    static double hammerEnergy(int hammer, int excLen, float hold, float sampleRate, double w, double radius);
    // The HÄRDNING choke: hardens the voice at least to 0.85 and starts the quench on the next sample.
    void quench()
    {
        last.hardning = std::max(0.85f, last.hardning);
        dampCountdown = 0;
    }
    void process(float& left, float& right);
    // The sample the partials sounded last, hiss aside, as process() added it.
    void lastSample(float& left, float& right) const;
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

    int ring = -1;      // smith whose sound this is, set by the engine before each strike
    uint64_t stamp = 0; // the engine's strike count at this voice's last strike
    float sampleRate = 48000.0f;
    Strike last;                                // the strike sounding now
    uint32_t rng = 0x12345678u;                 // xorshift32 state of the voice's noise
    bool active = false;                        // sounding; an inactive voice renders nothing
    int count = 0;                              // partials in use; the arrays are zero past it
    alignas(64) float ratio[maxPartials] = {};  // frequency over the current fundamental
    alignas(64) float decay[maxPartials] = {};  // per-sample radius
    alignas(64) float coefRe[maxPartials] = {}; // decay x cos and decay x sin of the per-sample turn
    alignas(64) float coefIm[maxPartials] = {};
    alignas(64) float gain[maxPartials] = {}; // how hard the hammer drives the partial
    alignas(64) float re[maxPartials] = {};   // resonator state; im is what sounds
    alignas(64) float im[maxPartials] = {};
    alignas(64) float panL[maxPartials] = {}; // left and right gains
    alignas(64) float panR[maxPartials] = {};
    float amp = 1.0f;          // output scale of the whole voice
    float energy = 0.0f;       // slow average of the partials' magnitudes, for voice stealing
    float freq = 100.0f;       // fundamental in Hz now
    float freqTarget = 100.0f; // fundamental a glide moves to
    float glideCoef = 0.0f;    // per-sample glide step; 0 when not gliding
    int glideTick = 0;         // sample phase of the glide's 32-sample updates
    int excPos = 0;            // hammer samples rendered
    int excLen = 1;            // hammer samples in all
    int holdLeft = 0;          // samples the voice lives at least
    int quietCount = 0;        // quiet samples in a row; the voice ends after 256
    int dampCountdown = -1;    // samples until the quench starts; -1 none
    float balgLp = 0.0f;       // low-pass state of the BÄLG noise
    float gnistaLp = 0.0f;     // low-pass state of the GNISTA noise
    float damp = 1.0f;         // per-sample shrink of every partial once quenched
    float hiss = 0.0f;         // level of the quench hiss
    float hissLp = 0.0f;       // low-pass state the hiss is high-passed with

private:
    // The GNISTA burst's fade, exp(-5 x) over the excitation, kept as a running product so that the
    // hammer needs no exponential per sample.
    float gnistaFade = 1.0f;
    float gnistaFadeStep = 1.0f;
    // How far a slide's level has lifted what the hammer puts in, moving by the step per sample.
    float hammerLift = 1.0f;
    float hammerLiftStep = 1.0f;

    // The level of a slide, as followGlideLevel explains it. ampFrom is amp since the legato strike and
    // freshThere a fresh strike's amp on the note reached. rest[i] is what rang before in partial i,
    // weight[i] what a fresh strike's hammer on the note reached would hold there by now (its pulse
    // pulseHeld[i] and its noise's mean square noiseHeld[i] for a gain of 1, driven by pulsePut[i] and
    // noisePut[i]), noiseIn[i] what the hammer has put into it on average where it sounded, and lifted[i] how
    // far the level has lifted it, as a log.
    bool following = false; // the level still moves, every 32 samples
    bool levelHeld = false; // the level holds while the slide carries the partials on
    int age = 0;            // samples from the strike to the last step
    int sinceStep = 32;     // samples the next level step has to account for
    float ampFrom = 1.0f;
    float freshThere = 1.0f;
    float level = 1.0f;        // the level the body, as the hammer and the ring left it, sounds at
    float pulsePitch = 100.0f; // where the partials sounded halfway through the pulse
    float pitchFrom = 100.0f;  // the fundamental at the legato strike
    float liftedAll = 0.0f;    // the lift of every partial the raise lifts fully, as a log
    alignas(64) float bodyGain[maxPartials] = {}; // gain as struck; 0 in gain where a slide takes it out
    alignas(64) float rest[maxPartials] = {};
    alignas(64) float weight[maxPartials] = {};
    alignas(64) float noiseHeld[maxPartials] = {};
    alignas(64) float pulseHeld[maxPartials] = {};
    alignas(64) float pulsePut[maxPartials] = {};
    alignas(64) float noisePut[maxPartials] = {};
    alignas(64) float noiseIn[maxPartials] = {};
    alignas(64) float lifted[maxPartials] = {};
    alignas(64) float applied[maxPartials] = {}; // the factor on each partial's radius over its decay now
    // What a pulse would hold by the last step struck where this one struck, on the note left and on the note
    // reached, for a gain of 1.
    alignas(64) float pulseHere[maxPartials] = {};
    alignas(64) float pulseFrom[maxPartials] = {};
    alignas(64) float pulseThere[maxPartials] = {};

    float nextUnit();
    float nextBipolar() { return 2.0f * nextUnit() - 1.0f; }
    void buildPartials(float fundamental);
    // amp of a fresh strike of the current settings with this body's partials at the given fundamental.
    float freshAmp(float fundamental) const;
    bool inBand(int i, float fundamental) const
    {
        const float f = ratio[i] * fundamental;
        return f >= lowestHz && f <= 0.45f * sampleRate;
    }
    // Whether partial i sounds where a slide is and where it goes.
    bool stays(int i) const { return inBand(i, freq) && inBand(i, freqTarget); }
    void startGlideLevel();
    void followGlideLevel();
    // Moves the partials to the level as the slide carries them, or, once it is over, ends following.
    void holdLevel();
    // Moves each partial, over the next 32 samples, to where the level puts it.
    void liftPartials(float to);
    // The coefficients of partial i at the given fundamental; a slide's steps leave those outside the band
    // be.
    void setCoefficients(int i, float fundamental);
    void updateCoefficients(float fundamental);
    void startExcitation();
    float excitation();
    void stepGlide();
    // Whether the 32-sample steps of a glide and its level run.
    bool stepping() const { return glideCoef > 0.0f || following; }
    // How many of the next samples (up to limit) change nothing but the partials and the hammer.
    int steadySamples(int limit) const;
    int renderSteady(float* left, float* right, float* magnitudes, int stride, int n);
    // One sample as process() renders it, less the energy; returns the partials' magnitude sum.
    float renderSample(float& left, float& right);
    int samplesOf(float seconds) const;
};

} // namespace zk
