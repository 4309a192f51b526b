#pragma once

#include "Patch.h"
#include "Voice.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

// Marks the audio path as nonblocking where the compiler checks it (clang's RealtimeSanitizer), so an
// allocation or lock reached from it fails at run time; other compilers see nothing.
#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define ZK_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef ZK_NONBLOCKING
#define ZK_NONBLOCKING
#endif

namespace zk
{

// One MIDI event for the engine: sample offset within the block, note, velocity 0 to 1, press or release.
struct MidiEv
{
    int sampleOffset = 0;
    int note = 0;
    float velocity = 0.0f;
    bool noteOn = false;
};

// A delayed hit: a hammer bounce or a chained hit on the next smith.
struct ScheduledHit
{
    long long when = 0; // sample counter at which it is due
    int ring = 0;
    float note = 0.0f;
    float velocity = 0.0f;
    float stepSamples = 0.0f;
};

// One smith's four sympathetic resonators, stepped together.
struct SympathyBank
{
    float coefRe[4] = {};
    float coefIm[4] = {};
    float re[4] = {};
    float im[4] = {};
    float gain[4] = {};
};

// One GNISTOR spark: a short, fading sine with a little noise.
struct Spark
{
    int delay = 0;
    int length = 0;
    int pos = 0;
    float pan = 0.0f;
    float phaseInc = 0.0f;
    float gain = 0.0f;
    bool active = false;
    // Its fade, exp(-5 pos / length), and its sine kept as running products from the first sounding
    // sample on, so that a sounding spark needs no exponential or sine per sample.
    float fade = 1.0f;
    float fadeStep = 1.0f;
    float sine = 0.0f;
    float cosine = 1.0f;
    float turnCos = 1.0f;
    float turnSin = 0.0f;
};

// The real-time sound engine. The published atomics come first: the editor reads them from the
// message thread while the audio thread writes them. Everything else belongs to the audio thread.
class Engine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int queueSize = 128;
    static constexpr int numSparks = 64;
    // Six voices for each smith, then the MIDI keyboard's eight.
    static constexpr int voicesPerSmith = 6;
    static constexpr int firstKeyVoice = numSmiths * voicesPerSmith;
    static constexpr int numKeyVoices = numVoices - firstKeyVoice;
    // The performance keys act while held, on the MIDI notes below the keyboard.
    static constexpr int keySlack = 24;
    static constexpr int keyStorm = 25;
    static constexpr int keyAssjan = 26;
    static constexpr int keyHardning = 27;
    // Notes from here up are the keyboard's: transposition, held chords or played notes.
    static constexpr int lowestKeyboardKey = 36;

    void prepare(double sampleRate);
    // Overwrites all numSamples samples of left and right (with silence when it cannot render).
    void process(const SeqPatch& patch, double bpm, double beatPosition, bool playing, float* left,
                 float* right, int numSamples, const MidiEv* events, int numEvents) ZK_NONBLOCKING;
    void hitRing(int ring, float note, float velocity, int noteIndex, const SeqPatch& patch,
                 float stepSamples, bool fromSequencer);

    // What one MIDI event does: performance keys, keyboard play and transposition.
    void applyMidi(const MidiEv& event, const SeqPatch& patch);
    // The effect chain exactly as process() runs it, over n samples of the voices' sum given in left and
    // right, in place, as one block without voices, clock or MIDI: glow, volume and the SUB, RUM and EKO
    // amounts follow the patch from where they stand, the DC blocker runs, and an output that is not finite
    // is silenced and the sound's state cleared.
    void renderEffects(float* left, float* right, int n, const SeqPatch& patch, double bpm);

    // SYMPATI and SUB sound above this amount, EKO and RUM from it on.
    static constexpr float stageThreshold = 0.001f;

    // Voices and effects are rendered in runs of samples, caught up to the sample at which something
    // changes them; a run never spans more than this many samples.
    static constexpr int maxRun = 256;

    // Delay lines exist only after a prepare; until then the engine renders silence.
    bool isPrepared() const { return !echoL.empty(); }

    std::atomic<int> hitCounter[numSmiths] = {0, 0, 0, 0};
    std::atomic<int> lastNote[numSmiths] = {0, 0, 0, 0};
    std::atomic<int> lastNoteIndex[numSmiths] = {0, 0, 0, 0};
    std::atomic<double> beatPosition{0.0};
    std::atomic<double> tempoBpm{120.0};
    std::atomic<bool> isPlaying{false};
    std::atomic<int> keyTranspose{0};
    std::atomic<int> controlKey{-1};
    std::atomic<bool> doubleSpeed{false};

    double sampleRate = 48000.0;
    Voice voices[numVoices];
    int lastVoice[numSmiths] = {-1, -1, -1, -1};
    long long lastStep[numSmiths] = {};
    long long lastCycle[numSmiths] = {};
    ScheduledHit scheduled[queueSize] = {};
    int scheduledCount = 0;
    long long sampleCounter = 0;
    unsigned long long strikeCounter = 0;
    int nextKeyVoice = 0;
    bool keyDown[128] = {};
    int transposition = 0;
    std::vector<int> heldIntervals;
    SympathyBank sympathy[numSmiths] = {};
    double subPhase = 0.0;
    float subEnv = 0.0f;
    float subDecay = 0.999f;
    float subFreq = 55.0f;
    float subTarget = 55.0f;
    // A hit moves the sub's envelope from where it stands (subFrom) to its velocity (subPeak) over
    // subAttackLength samples; the decay takes over once subAttackPos reaches the end.
    float subFrom = 0.0f;
    float subPeak = 0.0f;
    int subAttackPos = 0;
    int subAttackLength = 0;
    // A quarter period of 31.25 Hz: for every sub from there up, the rise is no steeper than its sine.
    static constexpr double subAttackSeconds = 0.008;
    // A voice struck afresh while it still sounds leaves what it last played behind, fading: the voices' sum
    // carries it on, left and right, and lets it die within a few milliseconds instead of stepping.
    float handOverTail[2] = {};
    float handOverFade = 0.0f;
    static constexpr double handOverSeconds = 0.0015;
    // The output's DC blocker, before the volume and the limiter: a one-pole high-pass at dcCornerHz, its
    // last input and output per side.
    float dcPole = 0.0f;
    float dcIn[2] = {};
    float dcOut[2] = {};
    static constexpr double dcCornerHz = 5.0;
    Spark sparks[numSparks] = {};
    uint32_t rng = 0x12345678u;
    std::vector<float> echoL;
    std::vector<float> echoR;
    int echoWrite = 0;
    float echoLow[2] = {};
    float echoHigh[2] = {};
    std::vector<float> room[4];
    int roomIndex[4] = {};
    float roomLow[4] = {};
    float glowSmoothed = 0.5f;
    float gainSmoothed = 0.7f;

    // What glowSmoothed and gainSmoothed move towards during the current block (latched at its start).
    float glowTarget = 0.5f;
    float gainTarget = 0.7f;

    // SUB, RUM and EKO as the chain hears them: each follows its knob as the glow does, so that a turn or
    // an automation step moves it smoothly. echoOpen fades the echo's return in and out as EKO switches it
    // on and off; the lines are erased only once it has closed. After a prepare the first block sets them.
    struct Amounts
    {
        float sub = 0.0f;
        float room = 0.0f;
        float echo = 0.0f;
        float echoOpen = 0.0f;
    };
    Amounts amounts;
    Amounts amountTargets;
    bool amountsSet = false;
    bool amountsMoving = false; // in the current block
    // A new echo time takes over by a crossfade from the old read position to the new one: echoDelayNow is
    // where the lines are read, echoDelayNext where they will be read once echoFadePos reaches
    // echoFadeLength (-1: no echo time yet).
    int echoDelayNow = -1;
    int echoDelayNext = 0;
    int echoFadePos = 0;
    int echoFadeLength = 1;
    static constexpr double echoFadeSeconds = 0.03;

    long long nextDue = std::numeric_limits<long long>::max();

    // Scratch of the current run: the voices' sums and the smoothed glow and gain of every sample.
    float runLeft[maxRun] = {};
    float runRight[maxRun] = {};
    float runGlow[maxRun] = {};
    float runGain[maxRun] = {};
    float runSub[maxRun] = {};
    float runRoom[maxRun] = {};
    float runEcho[maxRun] = {};
    float runEchoOpen[maxRun] = {};
    // Each voice's magnitude sum at every sample of the run, voices side by side, so that their energies
    // follow together.
    float runMagnitude[maxRun][numVoices] = {};

private:
    // One call of process: what its samples share, and how far the control part and the rendering have
    // come. The rendering follows the control part in runs of up to maxRun samples.
    struct Block
    {
        const SeqPatch* patch = nullptr;
        double bpm = 0.0;
        double beatPos = 0.0;
        double beatsPerSample = 0.0;
        bool playing = false;
        float smoothing = 0.0f;
        float* left = nullptr; // the block's output, indexed by sample within the block
        float* right = nullptr;
        int numSamples = 0;
        const MidiEv* events = nullptr;
        int numEvents = 0;
        int nextEvent = 0;
        int clockDue[numSmiths] = {}; // before these samples the smiths' steps and cycles stay where they are
        int nextClock = 0;            // the earliest of them
        int start = 0;                // block sample of the current run's first sample
        int rendered = 0;             // block samples before this one are finished
    };

    // What a block's samples move towards: glow, volume and amounts, latched at its start.
    void startBlock(const SeqPatch& patch);
    float smoothingPerSample() const;
    // The control part of one sample: MIDI, smoothing, step clock and queue.
    void controlSample(Block& block, int i);
    // The smoothed glow, volume and amounts of one sample.
    void followLevels(const Block& block, int i);
    // A block that came out with a sample that is not a finite number is silenced, and everything that holds
    // sound is cleared so that the next block starts clean: one bad value would otherwise circulate in the
    // echo, the room and the DC blocker for good.
    void silenceIfNotFinite(float* left, float* right, int n);
    // Every voice, line, filter and generator state that holds sound, back to silence; the clock, the queue
    // and the keys stay as they are.
    void clearSound();
    void catchUp(Block& block, int until);
    void followEnergies(const bool* sounded, int n);
    // What a voice about to be struck afresh still sounds goes on in the voices' sum, fading.
    void handOver(const Voice& voice);
    // Adds to the voices' sum of a run the fading tails of voices struck afresh.
    void addHandOverTails(float* left, float* right, int n);
    void renderEffectsRun(const Block& block, int from, int until);
    void advanceClock(int ring, double beat, double barPos, Block& block, int sample);
    // The first sample after this one at which a smith's step or cycle may change.
    int nextClockSample(int ring, int sample, const Block& block) const;
    // The earliest sample at which a queued hit falls due, so that the queue is searched only then.
    void findNextDue();
    void fireDueHits(const SeqPatch& patch);
    void schedule(const ScheduledHit& hit);
    int chooseVoice(int ring, const RingPatch& p, const Strike& strike, bool& legato) const;
    void retuneSympathy(int ring, float freq, float klang);
    void moveSub(float freq, float velocity, float klang);
    void throwSparks(const RingPatch& p, const SeqPatch& patch, float velocity);

public:
    // The note a smith plays for a scale degree, before any KAOS octave jump.
    int formNote(int ring, int degree, const SeqPatch& patch) const;
    // Strikes a voice for a smith, counted and stamped; what a fresh start cuts short fades out instead of
    // stopping between two samples.
    void strikeVoice(Voice& voice, int ring, const Strike& strike, bool legato);
    // A strike of one smith's body as the patch and the current glow shape it, seeded from the sample
    // counter.
    Strike strikeFor(int ring, const SeqPatch& patch, float note, float velocity, float hold) const;
    // One draw in [0, 1) from the generator that spark spawning and spark noise share.
    float nextRandom();

    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
};

} // namespace zk
