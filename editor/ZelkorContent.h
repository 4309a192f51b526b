#pragma once

#include "AboutOverlay.h"
#include "DiceButton.h"
#include "Knob.h"
#include "MidiDrag.h"
#include "RingRow.h"
#include "RingView.h"
#include "SmedEditor.h"
#include "ZelkorProcessor.h"

#include <array>
#include <memory>

// The editor's main panel: every control of the instrument, laid out in fixed pixels, with the rings on the
// left and the smith, forge and hearth panels on the right.
class ZelkorContent : public juce::Component, public juce::Timer
{
public:
    explicit ZelkorContent(ZelkorProcessor& processor);
    ~ZelkorContent() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Makes smith i (0 to 3) the one being edited, in the ring view, the rows and the smith editor at once.
    void selectSmith(int i);

    // Where paint draws the title row's two texts, for a panel of the given bounds.
    struct TitleBoxes
    {
        juce::Rectangle<int> title;
        juce::Rectangle<int> subtitle;
    };
    static TitleBoxes titleBoxes(juce::Rectangle<int> bounds);

    // The MIDI legend's heading and line boxes inside its area, and the lines in the active language.
    struct LegendBoxes
    {
        juce::Rectangle<float> inner;
        juce::Rectangle<float> heading;
        std::array<juce::Rectangle<float>, 5> lines;
    };
    static LegendBoxes legendBoxes(juce::Rectangle<int> area);
    static std::array<juce::String, 5> legendLines();

    ZelkorProcessor& processor;
    zkui::RingView ringView;
    std::array<std::unique_ptr<zkui::RingRow>, 4> rows;
    zkui::SmedEditor smedEditor;
    juce::ComboBox presetBox;
    juce::ComboBox skalaBox, grundBox, ackordBox, ettanBox, keysBox, spelBox, ekotidBox;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<ComboAttachment> skalaAttachment, grundAttachment, ackordAttachment, ettanAttachment,
        keysAttachment, spelAttachment, ekotidAttachment;
    juce::TextButton hardaButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hardaAttachment;
    zkui::DiceButton diceAll;
    zkui::DiceButton diceLoop;
    zkui::MidiDrag midiDrag;
    Knob volymKnob, hammareKnob, glodKnob, ekoKnob, rumKnob;
    std::array<Knob, 7> macroKnobs;
    std::unique_ptr<AboutOverlay> about;
    juce::TooltipWindow tooltipWindow;
    juce::Rectangle<int> ringPanelArea, forgePanelArea, hearthPanelArea, aboutHotSpot, legendArea;
    int selectedSmith = 0;
    int frameCounter = 0;

private:
    void fillPresetBox();

    // Whether a row or the smith editor, checked every fourth tick, may show something new: its hit count
    // moved on, or the values its texts show differ from the last check. A change of values earns one more
    // repaint at the check after, as the paint that follows a repaint can read values newer than the
    // check saw and those may have gone back since.
    struct ShownTexts
    {
        juce::String values;
        int hits = 0;
        bool confirm = false;

        bool due(juce::String now, int hitCount);
    };
    std::array<ShownTexts, 4> rowTexts;
    ShownTexts smithTexts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelkorContent)
};
