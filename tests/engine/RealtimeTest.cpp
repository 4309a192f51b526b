#include "AllocationCounter.h"
#include "Engine.h"
#include "EngineHarness.h"
#include "FlushDenormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int maxBlock = 4096;
constexpr int firstKeyboardKey = 36;

// A host session driven by chance: patches with every field anywhere in its range, tempos, transport
// jumps, block sizes and MIDI (performance keys, keyboard notes, notes that mean nothing, notes outside
// 0-127). Every buffer is sized up front, so a session allocates nothing of its own between blocks.
class RandomSession
{
public:
    explicit RandomSession(unsigned seed, double sampleRate = 48000.0) : rng(seed)
    {
        engine->prepare(sampleRate);
        left.resize(maxBlock);
        right.resize(maxBlock);
        events.reserve(16);
        patch = randomPatch();
    }

    // Prepares the next block: maybe a new patch, tempo or position, always fresh MIDI.
    void nextBlock(int largestBlock)
    {
        if (chance(0.05)) patch = randomPatch();
        if (chance(0.03)) bpm = uniform(20.0, 400.0);
        if (chance(0.01)) beat = uniform(-8.0, 1000.0);
        if (chance(0.01)) playing = !playing;
        size = std::uniform_int_distribution<int>(1, largestBlock)(rng);

        events.clear();
        const int count = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int k = 0; k < count; ++k) addEvent();
        std::sort(events.begin(), events.end(),
                  [](const zk::MidiEv& a, const zk::MidiEv& b) { return a.sampleOffset < b.sampleOffset; });
    }

    // Releases every key still held, in TRANSPONERA, in the next block.
    void releaseEverything()
    {
        patch.keys = 0;
        events.clear();
        for (int n = 0; n < 128; ++n)
            if (held[n]) events.push_back({0, n, 0.0f, false});
        std::fill(std::begin(held), std::end(held), false);
    }

    void render()
    {
        engine->process(patch, bpm, beat, playing, left.data(), right.data(), size, events.data(),
                        static_cast<int>(events.size()));
        if (playing) beat += size * bpm / 60.0 / engine->sampleRate;
    }

    std::unique_ptr<zk::Engine> engine = std::make_unique<zk::Engine>();
    zk::SeqPatch patch;
    std::vector<float> left, right;
    std::vector<zk::MidiEv> events;
    int size = 0;
    double bpm = 128.0;
    double beat = 0.0;
    bool playing = true;
    bool held[128] = {};

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    float unit() { return static_cast<float>(uniform(0.0, 1.0)); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    zk::SeqPatch randomPatch() { return zk::test::randomPatch(rng); }

    void addEvent()
    {
        const int offset = pick(0, size - 1);
        const int kind = pick(0, 9);
        int note = 0;
        if (kind < 3)
            note = pick(24, 27);
        else if (kind < 8)
            note = pick(firstKeyboardKey, 127);
        else if (kind < 9)
            note = pick(0, 35);
        else
        {
            // Out of range: the engine must ignore these entirely.
            static constexpr int outside[4] = {-1, -128, 128, 200};
            events.push_back({offset, outside[pick(0, 3)], unit(), chance(0.5)});
            return;
        }
        const bool on = !held[note];
        held[note] = on;
        events.push_back({offset, note, unit(), on});
    }

    std::mt19937 rng;
};

TEST(RealtimeSafety, ProcessAllocatesNothingWhateverThePatchTempoEventsAndBlockSize)
{
    if (!zk::test::AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator here; it checks the audio path itself";
    const zk::FlushDenormals flush;
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        RandomSession session(static_cast<unsigned>(rate), rate);
        long long allocations = 0;
        for (int block = 0; block < 1500; ++block)
        {
            session.nextBlock(1024);
            const zk::test::AllocationCounter counter;
            session.render();
            allocations += counter.count();
        }
        EXPECT_EQ(allocations, 0);
    }
}

TEST(RealtimeSafety, TheCounterSeesAnAllocation)
{
    if (!zk::test::AllocationCounter::available()) GTEST_SKIP();
    for (const bool viaMalloc : {false, true})
    {
        SCOPED_TRACE(viaMalloc);
        const zk::test::AllocationCounter counter;
        // Through a volatile pointer, so the optimiser cannot drop the pair.
        if (viaMalloc)
        {
            void* volatile p = std::malloc(24);
            std::free(p);
        }
        else
        {
            std::vector<int>* volatile p = new std::vector<int>(3);
            delete p;
        }
        EXPECT_GE(counter.count(), 1);
        // Each allocation once: the vector and its three ints are two.
        EXPECT_LE(counter.count(), viaMalloc ? 1 : 2);
    }
}

// Minutes of audio by chance, in blocks of 1 to 4096 samples at 20 to 400 BPM: every sample is finite
// and inside the limiter's bound, and once everything is let go no key is left held.
TEST(RealtimeSafety, FuzzedSessionsStayFiniteBoundedAndReleaseEveryKey)
{
    const zk::FlushDenormals flush;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE(seed);
        RandomSession session(seed);
        long long bad = 0;
        for (int block = 0; block < 400; ++block)
        {
            session.nextBlock(maxBlock);
            session.render();
            for (int i = 0; i < session.size; ++i)
                for (const float x :
                     {session.left[static_cast<size_t>(i)], session.right[static_cast<size_t>(i)]})
                    if (!std::isfinite(x) || std::fabs(x) > 1.0f) ++bad;
        }
        EXPECT_EQ(bad, 0);

        session.releaseEverything();
        session.size = 64;
        session.render();
        EXPECT_EQ(session.engine->controlKey.load(), -1);
        EXPECT_EQ(session.engine->keyTranspose.load(), 0);
        EXPECT_EQ(std::count(std::begin(session.engine->keyDown), std::end(session.engine->keyDown), true),
                  0);
    }
}

// The engine renders voices and effects in runs between the samples where a hit or a MIDI event changes
// them. A session rendered in whole blocks must match, bit for bit, the same session fed one sample per
// call, where no run spans more than one sample. ÄSSJAN stays untouched: it takes effect only at the next
// block, so there the two ways differ by design.
TEST(RealtimeSafety, WholeBlocksSoundExactlyLikeOneSampleAtATime)
{
    const zk::FlushDenormals flush;
    for (unsigned seed = 11; seed <= 14; ++seed)
    {
        SCOPED_TRACE(seed);
        RandomSession blocks(seed, seed % 2 == 0 ? 44100.0 : 48000.0);
        RandomSession samples(seed, seed % 2 == 0 ? 44100.0 : 48000.0);
        long long differing = 0;
        for (int block = 0; block < 120; ++block)
        {
            blocks.nextBlock(maxBlock);
            samples.nextBlock(maxBlock);
            for (auto* session : {&blocks, &samples})
                std::erase_if(session->events, [](const zk::MidiEv& ev) { return ev.note == 26; });
            blocks.render();

            auto& engine = *samples.engine;
            const double beatsPerSample = samples.bpm / 60.0 / engine.sampleRate;
            auto next = samples.events.begin();
            for (int i = 0; i < samples.size; ++i)
            {
                std::vector<zk::MidiEv> now;
                for (; next != samples.events.end() && next->sampleOffset <= i; ++next)
                    now.push_back({0, next->note, next->velocity, next->noteOn});
                float left = 0.0f;
                float right = 0.0f;
                engine.process(samples.patch, samples.bpm, samples.beat + i * beatsPerSample, samples.playing,
                               &left, &right, 1, now.data(), static_cast<int>(now.size()));
                const auto at = static_cast<size_t>(i);
                if (std::memcmp(&left, &blocks.left[at], sizeof left) != 0 ||
                    std::memcmp(&right, &blocks.right[at], sizeof right) != 0)
                    ++differing;
            }
            if (samples.playing) samples.beat += samples.size * samples.bpm / 60.0 / engine.sampleRate;
        }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
