/*
 * Drives a prepared ZelkorProcessor through processBlock with chosen buffers, MIDI and host
 * positions, then checks the engine's tempo, transport, beat position, key state, event list and
 * output. The helpers build a processor prepared at 48 kHz, turn sample counts into beats, measure
 * peaks and switch the four smiths off. Several tests compare one render against another: stereo
 * against single channel, or a whole block against the engine driven by hand in chunks. The last
 * test counts heap allocations made while blocks are processed.
 */
#include "AllocationCounter.h"
#include "OfflineRender.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace
{
// Used both to prepare every processor and in beats(), so the expected beat positions hold only
// for processors prepared at this rate.
constexpr double rate = 48000.0;

// A host's play head that returns whatever position the test gives it, or none.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    // An empty Optional stands for a host that has a play head but reports no position.
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Prepares with 512-sample blocks, yet the tests then feed blocks from 0 up to 5000 samples to the
// same processor.
std::unique_ptr<ZelkorProcessor> preparedProcessor()
{
    auto processor = std::make_unique<ZelkorProcessor>();
    processor->setRateAndBufferSizeDetails(rate, 512);
    processor->prepareToPlay(rate, 512);
    return processor;
}

// Beats covered by a run of samples: samples × bpm / 60 / rate. For example, 480 samples at 128
// bpm give 61440 / 60 / 48000 ≈ 0.02133 beats.
double beats(int samples, double bpm)
{
    return samples * bpm / 60.0 / rate;
}

// Largest absolute sample over all channels; 0 for a buffer with no channels or no samples.
float peakOf(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max(peak, audio.getMagnitude(c, 0, audio.getNumSamples()));
    return peak;
}

// Sets the "on" parameter of rids 0 to 3 to 0.
void switchAllSmithsOff(ZelkorProcessor& processor)
{
    for (int r = 0; r < 4; ++r) testing_zk::setPlain(processor, zk::rid(r, "on"), 0.0f);
}
} // namespace

// What the block's clock becomes for each kind of host position; the own beat position starts at 10 so that
// it shows where it is used.
TEST(BlockProcessing, PlayHeadDecidesTempoTransportAndPosition)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    // Time in samples and seconds is always set, so a position built with neither tempo nor
    // quarter notes is still present: the "bare clock" rows.
    const auto info = [](std::optional<double> bpm, std::optional<double> quarters, bool playing)
    {
        Info i;
        i.setTimeInSamples(123456);
        i.setTimeInSeconds(2.572);
        if (bpm) i.setBpm(*bpm);
        if (quarters) i.setPpqPosition(*quarters);
        i.setIsPlaying(playing);
        return i;
    };
    // Values a host may report in place of a real tempo or quarter-note position.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A starting beat unlike the host's 37.5 and 4.0, so each expected position shows whether the
    // host's value or the processor's own was taken.
    constexpr double own = 10.0;

    // Expected results per host position: the tempo is kept within 20 to 400 and is 128 when
    // absent or NaN. Without a usable quarter-note position the engine gets the processor's own
    // position and plays; a stopped host with a position stops the engine.
    const struct
    {
        const char* name;
        bool hasPlayHead;
        juce::Optional<Info> position;
        double bpm;
        bool playing;
        double enginePosition;
    } cases[] = {
        {"no play head", false, {}, 128, true, own},
        {"play head without position", true, {}, 128, true, own},
        {"bare clock: time only, not playing", true, info({}, {}, false), 128, true, own},
        {"stopped with a quarter-note position", true, info(90, 37.5, false), 90, false, own},
        {"playing at 37.5", true, info(120, 37.5, true), 120, true, 37.5},
        {"playing without quarter notes", true, info(100, {}, true), 100, true, own},
        {"tempo 10 is 20", true, info(10, 4.0, true), 20, true, 4.0},
        {"tempo 1000 is 400", true, info(1000, 4.0, true), 400, true, 4.0},
        {"tempo absent is 128", true, info({}, 4.0, true), 128, true, 4.0},
        {"NaN tempo is absent", true, info(nan, 4.0, true), 128, true, 4.0},
        {"NaN tempo and no beats is a bare clock", true, info(nan, {}, false), 128, true, own},
        {"infinite quarter notes are absent", true, info(100, inf, true), 100, true, own},
    };

    // At 128 bpm this block is 480 × 128 / 60 / 48000 ≈ 0.02133 beats long.
    constexpr int n = 480;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto processor = preparedProcessor();
        FixedPlayHead playHead;
        playHead.position = c.position;
        if (c.hasPlayHead) processor->setPlayHead(&playHead);
        // After the block the free position must equal the position the engine got plus the
        // block's length, so it follows the host's position whenever that was used.
        processor->freeBeatPosition = own;

        juce::AudioBuffer<float> audio(2, n);
        juce::MidiBuffer midi;
        processor->processBlock(audio, midi);

        EXPECT_EQ(processor->engine.tempoBpm.load(), c.bpm);
        EXPECT_EQ(processor->engine.isPlaying.load(), c.playing);
        EXPECT_EQ(processor->engine.beatPosition.load(), c.enginePosition);
        EXPECT_DOUBLE_EQ(processor->freeBeatPosition, c.enginePosition + beats(n, c.bpm));
        // The play head is a local that dies at the end of the iteration, so the processor must
        // stop pointing at it first.
        processor->setPlayHead(nullptr);
    }
}

TEST(BlockProcessing, FreeRunningPositionGrowsByEachBlock)
{
    auto processor = preparedProcessor();
    juce::MidiBuffer midi;
    // The engine's position is the block's start and the free position its end: after the first
    // 512-sample block they are 0 and about 0.02276.
    double expected = 0.0;
    for (int n : {512, 1, 2048, 300})
    {
        juce::AudioBuffer<float> audio(2, n);
        processor->processBlock(audio, midi);
        EXPECT_EQ(processor->engine.beatPosition.load(), expected);
        expected += beats(n, 128);
        EXPECT_DOUBLE_EQ(processor->freeBeatPosition, expected);
    }
}

TEST(BlockProcessing, EmptyBlockChangesNothing)
{
    auto processor = preparedProcessor();
    processor->freeBeatPosition = 3.25;
    juce::MidiBuffer midi;
    // A press at sample 0 of an empty block must not reach the engine.
    midi.addEvent(juce::MidiMessage::noteOn(1, zk::Engine::keyStorm, 1.0f), 0);
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        // Zero samples with one or two channels: tempo 120, not playing and a sample counter of 0
        // show that such a block leaves the engine untouched, even when it is processed twice.
        juce::AudioBuffer<float> audio(channels, 0);
        processor->processBlock(audio, midi);
        EXPECT_EQ(processor->freeBeatPosition, 3.25);
        EXPECT_EQ(processor->engine.sampleCounter, 0);
        EXPECT_EQ(processor->engine.tempoBpm.load(), 120.0);
        EXPECT_FALSE(processor->engine.isPlaying.load());
        EXPECT_FALSE(processor->engine.keyDown[zk::Engine::keyStorm]);
        EXPECT_TRUE(processor->midiEvents.empty());
    }
}

// The tail the processor reports is how long a host keeps rendering after the input stops: preset 0,
// played for four seconds and then with every smith off, falls 60 dB below its peak within it.
TEST(BlockProcessing, PresetZeroRingsOutWithinTheReportedTail)
{
    auto processor = preparedProcessor();
    // Four seconds, 192000 samples, in 512-sample blocks.
    juce::AudioBuffer<float> playing(2, static_cast<int>(4.0 * rate));
    zk::render::renderInBlocks(*processor, playing, 512);
    const float peak = peakOf(playing);
    ASSERT_GT(peak, 0.01f);

    switchAllSmithsOff(*processor);
    // Tail in seconds times 48000, truncated to whole samples.
    const auto tail = static_cast<int>(processor->getTailLengthSeconds() * rate);
    juce::AudioBuffer<float> ringing(2, tail);
    zk::render::renderInBlocks(*processor, ringing, 512);
    // The last quarter second, 12000 samples; `end` refers to those samples of `ringing` without
    // copying them.
    const int last = static_cast<int>(0.25 * rate);
    juce::AudioBuffer<float> end(ringing.getArrayOfWritePointers(), 2, tail - last, last);
    // A factor of 0.001 in amplitude is 60 dB.
    EXPECT_LT(peakOf(end), 0.001f * peak);
}

// For blocks up to one chunk, a single channel is exactly the average of what a stereo output gets, and a
// stereo buffer whose two channels are one array counts as a single channel.
TEST(BlockProcessing, SingleChannelIsTheAverageOfStereo)
{
    // Every block size here is at most 2048, the one-chunk case named above.
    constexpr int total = 12000;
    for (int block : {1, 500, 2048})
    {
        SCOPED_TRACE(block);
        auto stereo = preparedProcessor();
        auto mono = preparedProcessor();
        auto aliased = preparedProcessor();
        juce::AudioBuffer<float> both(2, total), one(1, total), shared(1, total);
        zk::render::renderInBlocks(*stereo, both, block);
        zk::render::renderInBlocks(*mono, one, block);
        // Both channel pointers name the same array, so the single buffer `shared` receives
        // whatever the processor writes for both channels.
        float* sameTwice[] = {shared.getWritePointer(0), shared.getWritePointer(0)};
        juce::AudioBuffer<float> aliasedView(sameTwice, 2, total);
        zk::render::renderInBlocks(*aliased, aliasedView, block);

        ASSERT_GT(peakOf(both), 0.01f);
        int mismatches = 0;
        for (int i = 0; i < total; ++i)
        {
            const float average = (both.getSample(0, i) + both.getSample(1, i)) * 0.5f;
            // Exact float equality, counted rather than asserted sample by sample so a failure
            // reports one number.
            mismatches += one.getSample(0, i) != average;
            mismatches += shared.getSample(0, i) != one.getSample(0, i);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A long single-channel block is rendered as 2048, 2048 and 904 samples, each from its own start position:
// the same engine driven by hand in those chunks gives the same samples.
TEST(BlockProcessing, LongSingleChannelBlockRendersInChunks)
{
    // 5000 samples split as 2048 + 2048 + 904.
    constexpr int n = 5000;
    constexpr double start = 1.3;
    auto processor = preparedProcessor();
    processor->freeBeatPosition = start;
    juce::AudioBuffer<float> audio(1, n);
    juce::MidiBuffer midi;
    processor->processBlock(audio, midi);

    auto reference = std::make_unique<zk::Engine>();
    reference->prepare(rate);
    const auto patch = processor->readPatch();
    // `left` collects the whole single-channel result; `right` is reused for each chunk and needs
    // only the largest chunk's 2048 samples.
    std::vector<float> left(n), right(2048);
    int chunkStart = 0;
    for (int length : {2048, 2048, 904})
    {
        // Each chunk starts at its own beat position: the third at 1.3 + beats(4096, 128).
        reference->process(patch, 128.0, start + beats(chunkStart, 128.0), true, left.data() + chunkStart,
                           right.data(), length, nullptr, 0);
        // The single channel is the average of left and right, written back into `left` in place.
        for (int i = 0; i < length; ++i) left[chunkStart + i] = (left[chunkStart + i] + right[i]) * 0.5f;
        chunkStart += length;
    }

    EXPECT_EQ(processor->engine.sampleCounter, n);
    // The engine keeps the start of the last chunk, not of the block, while its sample counter
    // reaches all 5000 samples.
    EXPECT_EQ(processor->engine.beatPosition.load(), start + beats(4096, 128.0));
    EXPECT_DOUBLE_EQ(processor->freeBeatPosition, start + beats(n, 128.0));
    ASSERT_GT(audio.getMagnitude(0, 0, n), 0.01f);
    int mismatches = 0;
    for (int i = 0; i < n; ++i) mismatches += audio.getSample(0, i) != left[static_cast<std::size_t>(i)];
    EXPECT_EQ(mismatches, 0);
}

// Every event reaches the engine at its own sample, also past the first chunk of a single channel.
TEST(BlockProcessing, EventsLandOnTheirSampleInEveryChunk)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        {
            // The release at 3000 lies past the first 2048-sample chunk of a single channel.
            SCOPED_TRACE("a key pressed at 100 and released at 3000 is released");
            auto processor = preparedProcessor();
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 100);
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3000);
            juce::AudioBuffer<float> audio(channels, 4096);
            processor->processBlock(audio, midi);
            EXPECT_FALSE(processor->engine.keyDown[60]);
        }
        {
            SCOPED_TRACE("a keyboard note at 3000 sounds from there");
            auto processor = preparedProcessor();
            switchAllSmithsOff(*processor);
            testing_zk::setPlain(*processor, "keys", 1.0f); // SPELA: a key strikes the played smith's body
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 67, 1.0f), 3000);
            juce::AudioBuffer<float> audio(channels, 4096);
            processor->processBlock(audio, midi);
            EXPECT_TRUE(processor->engine.keyDown[67]);
            // Samples 0 to 3000, sample 3000 included, are silent; sound appears within the eight
            // samples from 3000 on.
            EXPECT_EQ(audio.getMagnitude(0, 0, 3001), 0.0f);
            EXPECT_GT(audio.getMagnitude(0, 3000, 8), 0.0f);
        }
    }
}

TEST(BlockProcessing, MidiBecomesEngineEvents)
{
    auto processor = preparedProcessor();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
    // The controller message gives no event, so four messages give three events.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 4);
    midi.addEvent(juce::MidiMessage::noteOn(1, 62, static_cast<juce::uint8>(0)), 5);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60, 0.25f), 9);
    juce::AudioBuffer<float> audio(2, 64);
    processor->processBlock(audio, midi);

    ASSERT_EQ(processor->midiEvents.size(), 3u);
    const auto& e = processor->midiEvents;
    EXPECT_EQ(e[0].sampleOffset, 3);
    EXPECT_EQ(e[0].note, 60);
    // MIDI velocity has 127 steps, so 0.5 comes back only to within one step.
    EXPECT_NEAR(e[0].velocity, 0.5f, 1.0f / 127.0f);
    EXPECT_TRUE(e[0].noteOn);
    // A press with velocity 0 is a release.
    EXPECT_EQ(e[1].sampleOffset, 5);
    EXPECT_EQ(e[1].note, 62);
    EXPECT_FALSE(e[1].noteOn);
    EXPECT_EQ(e[2].sampleOffset, 9);
    EXPECT_FALSE(e[2].noteOn);
}

// More events than the list holds: every release is kept, the latest presses go, and the list never grows.
TEST(BlockProcessing, OverfullMidiKeepsReleases)
{
    auto processor = preparedProcessor();
    // Read before the block, so the check below shows the list has not grown.
    const auto capacity = processor->midiEvents.capacity();
    juce::MidiBuffer midi;
    // Fifty presses more than the list holds, spread over samples 0 to 3999, with the ten releases
    // at 4000 after all of them.
    const int presses = static_cast<int>(capacity) + 50;
    for (int i = 0; i < presses; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + i % 90, 1.0f), i % 4000);
    for (int note = 36; note < 46; ++note) midi.addEvent(juce::MidiMessage::noteOff(1, note), 4000);
    juce::AudioBuffer<float> audio(2, 4096);
    processor->processBlock(audio, midi);

    ASSERT_EQ(processor->midiEvents.size(), capacity);
    EXPECT_EQ(processor->midiEvents.capacity(), capacity);
    int releases = 0;
    for (const auto& e : processor->midiEvents) releases += !e.noteOn;
    EXPECT_EQ(releases, 10);
    // The releases come last in time and are still at the end of the list, and each of keys 36 to
    // 45 ends up released.
    EXPECT_FALSE(processor->midiEvents.back().noteOn);
    for (int note = 36; note < 46; ++note) EXPECT_FALSE(processor->engine.keyDown[note]) << note;
}

// After prepareToPlay the block callback takes nothing from the heap: stereo, single channel and a long
// single channel, with MIDI.
TEST(BlockProcessing, AllocatesNothingAfterPrepare)
{
    // Without a working counter a count of 0 would prove nothing.
    if (!zk::test::AllocationCounter::available()) GTEST_SKIP() << "the allocator cannot be counted here";
    {
        zk::test::AllocationCounter probe;
        // Called by name, so the compiler may not fold the pair away.
        ::operator delete(::operator new(24));
        ASSERT_GT(probe.count(), 0) << "the counter does not see operator new";
    }

    for (int channels : {2, 1})
        for (int n : {512, 5000})
        {
            SCOPED_TRACE(juce::String(channels) + " channels, " + juce::String(n) + " samples");
            auto processor = preparedProcessor();
            testing_zk::setPlain(*processor, "keys", 1.0f);
            juce::AudioBuffer<float> audio(channels, n);
            juce::MidiBuffer midi;
            // Forty presses and forty releases at scattered offsets, (i × 97) and (i × 131) modulo
            // the block length.
            for (int i = 0; i < 40; ++i)
                midi.addEvent(juce::MidiMessage::noteOn(1, 24 + i % 60, 0.8f), (i * 97) % n);
            for (int i = 0; i < 40; ++i)
                midi.addEvent(juce::MidiMessage::noteOff(1, 24 + i % 60), (i * 131) % n);

            // Made after the processor, buffer and MIDI exist, so only the eight processBlock
            // calls are counted.
            zk::test::AllocationCounter counter;
            for (int block = 0; block < 8; ++block) processor->processBlock(audio, midi);
            EXPECT_EQ(counter.count(), 0);
        }
}
