#pragma once

#include "DiceButton.h"
#include "Knob.h"
#include "Patch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ZelkorProcessor;

namespace zkui
{

// Edits the selected smith: a header with its title, a line naming its material and hammer, its rate and team
// boxes and its die, over two rows of dials for its other settings. Selecting another smith rebinds and
// recolours every control.
class SmedEditor : public juce::Component
{
public:
    explicit SmedEditor(ZelkorProcessor& processor);
    ~SmedEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Binds every control to smith `smith` (0 to 3) and colours the dials in its colour.
    void select(int smith);

    ZelkorProcessor& processor;
    int selectedSmith = 0;
    juce::ComboBox taktBox;
    juce::ComboBox lagBox;
    std::array<Knob, 13> knobs;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> taktAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> lagAttachment;
    DiceButton dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmedEditor)
};

// The header's title for smith `smith` (0 to 3), in the current language: "SMED 1".
juce::String smithTitle(int smith);

// The header's line: material and hammer as stored (Swedish in both languages) and the material's help text.
juce::String smithLine(const zk::RingPatch& ring);

} // namespace zkui
