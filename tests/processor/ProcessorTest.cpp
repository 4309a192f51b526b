/*
 * Checks what ZelkorProcessor reports to a host: the output layouts it accepts, its single output
 * bus and lack of input buses, its name, tail and MIDI flags, its editor, its single program, and
 * the state a fresh instance starts in. Each test builds its own processor, so no test depends on
 * another having run first.
 */
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

// The plugin entry point a host calls, declared here so one test can create the processor the way
// a host does.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A layout with no input bus and one output bus, matching the processor's own bus shape, so only
// the output channel set varies between cases.
juce::AudioProcessor::BusesLayout outputOnly(const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(set);
    return layout;
}
} // namespace

TEST(Processor, AcceptsMonoAndStereoOutputOnly)
{
    ZelkorProcessor processor;
    const struct
    {
        const char* name;
        juce::AudioChannelSet set;
        bool accepted;
    } cases[] = {{"mono", juce::AudioChannelSet::mono(), true},
                 {"stereo", juce::AudioChannelSet::stereo(), true},
                 {"disabled", juce::AudioChannelSet::disabled(), false},
                 {"5.1", juce::AudioChannelSet::create5point1(), false},
                 {"quad", juce::AudioChannelSet::quadraphonic(), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // checkBusesLayoutSupported also requires the layout's bus counts to match the
        // processor's, which is why outputOnly adds no input bus; both checks must agree for every
        // case.
        EXPECT_EQ(processor.isBusesLayoutSupported(outputOnly(c.set)), c.accepted);
        EXPECT_EQ(processor.checkBusesLayoutSupported(outputOnly(c.set)), c.accepted);
    }
}

TEST(Processor, OneStereoOutputBusNamedOutputAndNoInput)
{
    ZelkorProcessor processor;
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabled());
}

TEST(Processor, ReportsItselfToTheHost)
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    ASSERT_NE(dynamic_cast<ZelkorProcessor*>(processor.get()), nullptr);
    EXPECT_EQ(processor->getName(), "ZELKOR");
    EXPECT_EQ(processor->getTailLengthSeconds(), 6.0);
    // Taking MIDI in while producing none and not being a MIDI effect is the shape of an
    // instrument.
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_TRUE(processor->hasEditor());
}

TEST(Processor, OneNamelessProgramWhateverThePreset)
{
    ZelkorProcessor processor;
    // Switching presets, selecting program 3 and renaming program 0 must all leave the single
    // nameless program unchanged, so presets are never exposed to the host as programs.
    for (int preset : {0, 15, 30})
    {
        processor.applyPreset(preset);
        processor.setCurrentProgram(3);
        processor.changeProgramName(0, "x");
        EXPECT_EQ(processor.getNumPrograms(), 1);
        EXPECT_EQ(processor.getCurrentProgram(), 0);
        EXPECT_EQ(processor.getProgramName(0), "");
    }
}

TEST(Processor, StartsInPresetZeroWithTheLayoutsKeysSpelAndVolym)
{
    ZelkorProcessor processor;
    EXPECT_EQ(processor.currentPreset.load(), 0);
    EXPECT_EQ(processor.freeBeatPosition, 0.0);
    // Capacity, not size, is checked: the event list has room reserved up front but starts empty.
    EXPECT_GE(processor.midiEvents.capacity(), 1024u);
    EXPECT_TRUE(processor.midiEvents.empty());
    EXPECT_EQ(testing_zk::plain(processor, "volym"), -3.0f);
    EXPECT_EQ(testing_zk::plain(processor, "keys"), 0.0f);
    EXPECT_EQ(testing_zk::plain(processor, "spel"), 1.0f);
    // Preset 0 differs from the layout here: smith 2 off, the Dubstab chord, seed 101.
    EXPECT_EQ(testing_zk::plain(processor, "r2_on"), 0.0f);
    EXPECT_EQ(testing_zk::plain(processor, "ackord"), 2.0f);
    EXPECT_EQ(testing_zk::plain(processor, "seed"), 101.0f);
    // The state tree's type is the root tag that saved states carry.
    EXPECT_EQ(processor.apvts.state.getType().toString(), "ZELKOR");
}
