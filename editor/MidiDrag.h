#pragma once

#include "RingMidiFile.h"
#include "ZelkorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zkui
{
// "DRA MIDI ↓": dragging it out of the window hands the rings' first four bars to another program as a
// MIDI file, written once per press.
class MidiDrag : public juce::Component, public juce::SettableTooltipClient
{
public:
    // exportRoot is the temporary folder the export's private folder lives in.
    explicit MidiDrag(ZelkorProcessor& processor, juce::File exportRoot = RingMidiFile::temporaryRoot());

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // The button as it looks with the mouse over it or not.
    void paintFace(juce::Graphics& g, bool hovered) const;
    static juce::Colour faceColour(bool hovered);
    static juce::Colour edgeColour(bool hovered);
    static juce::String caption();

    // An export has been made for the current press.
    bool isDragStarted() const { return dragStarted; }

protected:
    // Offers the written file to other programs by an external drag; `finished` runs when the drag ends.
    virtual void handOver(const juce::File& file, std::function<void()> finished);

private:
    ZelkorProcessor& processor;
    bool dragStarted = false;
    const juce::File exportRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiDrag)
};
} // namespace zkui
