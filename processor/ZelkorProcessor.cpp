/*
 * Builds the instrument with one stereo output bus and its parameter tree, then caches a pointer
 * to every parameter's raw value in layout order so snapshots need no ID lookups. A new instance
 * then loads factory preset 0. The remaining overrides are fixed host answers: MIDI in but no MIDI
 * out, a six-second tail, one nameless program, and mono or stereo output.
 */
#include "ZelkorProcessor.h"

ZelkorProcessor::ZelkorProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "ZELKOR", zk::createLayout())
{
    for (std::size_t i = 0; i < rawValues.size(); ++i)
    {
        // Indices below numSmiths times the per-smith count belong to a smith; the rest are
        // global. With 18 per-smith settings, i = 20 is smith 1's "slag".
        const auto ring = i / zk::ringParams.size();
        const auto id = ring < zk::numSmiths
                            ? zk::rid(static_cast<int>(ring), zk::ringParams[i % zk::ringParams.size()].key)
                            : juce::String(zk::globalParams[i - zk::numSmiths * zk::ringParams.size()].key);
        rawValues[i] = apvts.getRawParameterValue(id);
        // Checked in debug builds only, so an ID missing from the layout would go unnoticed in
        // release.
        jassert(rawValues[i] != nullptr);
    }
    // Room for 1024 events up front, so that many fit without the vector growing.
    midiEvents.reserve(1024);
    // Writes the preset as host-visible edits, so a new instance starts on it rather than on the
    // layout defaults.
    applyPreset(0);
}

const juce::String ZelkorProcessor::getName() const
{
    return "ZELKOR";
}

void ZelkorProcessor::prepareToPlay(double sampleRate, int)
{
    engine.prepare(sampleRate);
}

void ZelkorProcessor::releaseResources() {}

double ZelkorProcessor::getTailLengthSeconds() const
{
    return 6.0;
}
bool ZelkorProcessor::acceptsMidi() const
{
    return true;
}
bool ZelkorProcessor::producesMidi() const
{
    return false;
}
bool ZelkorProcessor::isMidiEffect() const
{
    return false;
}

// createEditor lives with the editor (editor/ZelkorEditor.cpp), so this layer never includes the editor.

bool ZelkorProcessor::hasEditor() const
{
    return true;
}

// The factory presets are not offered as host programs: one nameless program stands for all of them.
int ZelkorProcessor::getNumPrograms()
{
    return 1;
}
int ZelkorProcessor::getCurrentProgram()
{
    return 0;
}
void ZelkorProcessor::setCurrentProgram(int) {}
const juce::String ZelkorProcessor::getProgramName(int)
{
    return {};
}
void ZelkorProcessor::changeProgramName(int, const juce::String&) {}

bool ZelkorProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZelkorProcessor();
}
