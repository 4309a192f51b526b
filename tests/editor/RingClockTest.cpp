// The ring view's step clock: worked cases, and the steps it draws against the steps a real engine strikes.
#include "EditorTestSupport.h"
#include "GuiTestBench.h"
#include "QarnColours.h"
#include "RingView.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
long long positiveModulo(long long a, long long n)
{
    return ((a % n) + n) % n;
}

// A host's play head that reports whatever position the test sets.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};
} // namespace

TEST(DisplayStep, FollowsTheEnginesStepAndCycleRules)
{
    const struct
    {
        const char* what;
        double beat;
        int bars, takt, steps;
        bool storm;
        long long cycle, lapStart;
        int index;
    } cases[] = {
        {"start", 0.0, 4, 1, 16, false, 0, 0, 0},
        {"sixth sixteenth", 1.3, 4, 1, 16, false, 0, 0, 5},
        {"a new cycle restarts the steps", 16.0, 4, 1, 16, false, 1, 0, 0},
        {"without a cycle the steps run on", 16.0, 0, 1, 7, false, 1, 63, 1},
        {"the cycle's last lap starts before its end", 15.9, 4, 1, 7, false, 0, 63, 0},
        {"before zero: the previous cycle", -0.3, 4, 0, 16, false, -1, 16, 15},
        {"before zero without a cycle: negative steps", -0.3, 0, 0, 16, false, -1, -16, 15},
        {"STORM halves the step", 1.0, 4, 1, 16, true, 0, 0, 8},
        {"a triplet boundary lands on its step", 1.0, 4, 2, 16, false, 0, 0, 6},
        {"a hair before a boundary shows the next step", 0.125 - 1.5e-7, 4, 3, 16, false, 0, 0, 1},
        {"further before it, the step before", 0.125 - 3e-7, 4, 3, 16, false, 0, 0, 0},
        {"a rate past the list is the fastest", 1.0, 4, 7, 16, false, 0, 0, 8},
        {"eight-bar cycles", 40.0, 8, 1, 16, false, 1, 32, 0},
        {"one step", 3.7, 4, 0, 1, false, 0, 7, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto step = zkui::displayStep(c.beat, c.bars, c.takt, c.steps, c.storm);
        EXPECT_EQ(step.cycle, c.cycle);
        EXPECT_EQ(step.lapStart, c.lapStart);
        EXPECT_EQ(step.index, c.index);
    }
}

// For random patches, tempos and positions: the view's current step is the step the engine's clock stands on,
// and every step the view draws as sounding is one the engine strikes, and no other. The engine is asked
// about each step of the drawn lap from a fresh start a tenth of a step into it; steps of the lap that fall
// into another cycle are not played in this one, so they are left out.
TEST(RingClock, DrawsTheStepsTheEngineStrikes)
{
    constexpr double rate = 48000.0;
    juce::Random random{20260314};
    int compared = 0, drawnLapSteps = 0, sounding = 0;

    for (int trial = 0; trial < 40; ++trial)
    {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        ZelkorProcessor processor;
        processor.setRateAndBufferSizeDetails(rate, 512);
        processor.prepareToPlay(rate, 512);
        for (int r = 0; r < 4; ++r)
        {
            const auto set = [&](const char* key, int value)
            { testing_zk::setPlain(processor, zk::rid(r, key), static_cast<float>(value)); };
            set("on", random.nextInt(5) != 0 ? 1 : 0);
            set("steg", 1 + random.nextInt(16));
            set("slag", random.nextInt(17));
            set("vrid", random.nextInt(16));
            set("takt", random.nextInt(4));
            set("lag", random.nextInt(3));
            set("toner", 1 + random.nextInt(16));
            set("studs", 0);
            set("kedja", 0);
        }
        testing_zk::setPlain(processor, "ettan", static_cast<float>(random.nextInt(5)));
        testing_zk::setPlain(processor, "kaos", random.nextFloat());
        testing_zk::setPlain(processor, "harda", random.nextBool() ? 1.0f : 0.0f);
        testing_zk::setPlain(processor, "hammare", random.nextFloat());
        testing_zk::setPlain(processor, "dejavu", random.nextFloat());
        testing_zk::setPlain(processor, "seed", static_cast<float>(random.nextInt(10000)));
        const double bpm = 60.0 + 180.0 * random.nextDouble();
        const double beat = -8.0 + 208.0 * random.nextDouble();
        const bool storm = trial % 3 == 0;

        // The engine publishes the block's clock; STORM held in an earlier block shows as double speed.
        FixedPlayHead head;
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(beat);
        info.setIsPlaying(true);
        head.position = info;
        processor.setPlayHead(&head);
        juce::AudioBuffer<float> audio(2, 1);
        juce::MidiBuffer midi;
        if (storm)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, zk::Engine::keyStorm, 1.0f), 0);
            processor.processBlock(audio, midi);
            midi.clear();
        }
        processor.processBlock(audio, midi);
        processor.setPlayHead(nullptr);
        ASSERT_EQ(processor.engine.doubleSpeed.load(), storm);

        zkui::RingView view{processor};
        view.setSize(552, 552);
        const auto image = zktest::paintComponent(view, QarnColours::panel);
        const auto patch = processor.readPatch();

        auto probe = std::make_unique<zk::Engine>();
        const zk::MidiEv stormKey{0, zk::Engine::keyStorm, 1.0f, true};
        float left = 0.0f, right = 0.0f;

        for (int r = 0; r < 4; ++r)
        {
            SCOPED_TRACE(testing::Message() << "ring " << r);
            const auto& ring = patch.rings[r];
            const long long engineStep = processor.engine.lastStep[r];
            const long long engineCycle = processor.engine.lastCycle[r];
            ASSERT_EQ(view.currentStep[r], positiveModulo(engineStep, ring.steg));

            const long long lapStart = engineStep - view.currentStep[r];
            const double cycleLength = patch.ettanBars > 0 ? 4.0 * patch.ettanBars : 16.0;
            const double origin = patch.ettanBars > 0 ? static_cast<double>(engineCycle) * cycleLength : 0.0;
            const double stepLength = zk::rateBeats(ring.takt) * (storm ? 0.5 : 1.0);
            for (int k = 0; k < ring.steg; ++k)
            {
                SCOPED_TRACE(testing::Message() << "step " << k);
                ++drawnLapSteps;
                const long long step = lapStart + k;
                probe->prepare(rate);
                const int before = probe->hitCounter[r].load();
                probe->process(patch, bpm, origin + (static_cast<double>(step) + 0.1) * stepLength, true,
                               &left, &right, 1, &stormKey, storm ? 1 : 0);
                if (probe->lastStep[r] != step || probe->lastCycle[r] != engineCycle) continue;
                ++compared;
                const bool struck = probe->hitCounter[r].load() != before;
                sounding += struck;

                const auto p = view.stepPoint(r, k);
                const auto pixel =
                    image.getPixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
                const auto soundingColour =
                    k == view.currentStep[r] ? zkui::heatColour(0.75f) : QarnColours::lane(r);
                EXPECT_EQ(pixel == soundingColour, struck) << pixel.toString();
            }
        }
    }
    // Enough of the drawn laps lie within their cycle, and enough of them sound, for the comparison to say
    // something.
    EXPECT_GT(compared, drawnLapSteps * 8 / 10);
    EXPECT_GT(sounding, 100);
}
