/*
 * A button-like component: once a press has dragged 4 px, it writes the rings' pattern to a MIDI
 * file in a private temporary folder and starts an external file drag with it. dragStarted limits
 * this to one export per press; mouse up or the end of the drag clears it. The painted look
 * depends only on hover, which the enter and exit handlers repaint.
 */
#include "MidiDrag.h"

#include "QarnColours.h"
#include "RingMidiFile.h"
#include "Sprak.h"

#include <algorithm>

namespace zkui
{
MidiDrag::MidiDrag(ZelkorProcessor& p, juce::File root) : processor(p), exportRoot(std::move(root))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    setTooltip(
        sprak::tr(juce::String::fromUTF8("Dra in ringarnas mönster (4 takter MIDI, ett spår per smed) i "
                                         "Bitwig och spela dem med vilken synt som helst")));
}

void MidiDrag::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void MidiDrag::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void MidiDrag::mouseDrag(const juce::MouseEvent& event)
{
    // Later drag events of the same press do nothing, and a movement under 4 px is not yet a drag.
    if (dragStarted || event.getDistanceFromDragStart() < 4) return;
    // Set before exporting, so a failed export also waits for the next press to try again.
    dragStarted = true;

    // A file that could not be written completely is not offered; the previous export stays as it was.
    const juce::File file = RingMidiFile::exportTo(exportRoot, processor.readPatch());
    if (file == juce::File()) return;
    handOver(file,
             [self = juce::Component::SafePointer<MidiDrag>(this)]
             {
                 if (self != nullptr) self->dragStarted = false;
             });
}

void MidiDrag::mouseUp(const juce::MouseEvent&)
{
    dragStarted = false;
}

void MidiDrag::handOver(const juce::File& file, std::function<void()> finished)
{
    // false: the receiving program may copy the file but not move it away.
    juce::DragAndDropContainer::performExternalDragDropOfFiles(juce::StringArray(file.getFullPathName()),
                                                               false, this, std::move(finished));
}

void MidiDrag::paint(juce::Graphics& g)
{
    paintFace(g, isMouseOver());
}

void MidiDrag::paintFace(juce::Graphics& g, bool hovered) const
{
    const auto bounds = getLocalBounds().toFloat();
    // A half-pixel inset puts the 1 px border on pixel centres; sizes are clamped at zero for tiny
    // bounds.
    const juce::Rectangle<float> r{bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                   std::max(bounds.getWidth() - 1.0f, 0.0f),
                                   std::max(bounds.getHeight() - 1.0f, 0.0f)};
    g.setColour(faceColour(hovered));
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(edgeColour(hovered));
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
    g.setColour(QarnColours::text);
    g.setFont(juce::FontOptions(12.0f, juce::Font::bold));
    g.drawText(caption(), r, juce::Justification::centred, true);
}

juce::Colour MidiDrag::faceColour(bool hovered)
{
    // Hover lifts the face slightly and turns the edge sodium.
    return hovered ? QarnColours::raised.brighter(0.08f) : QarnColours::raised;
}

juce::Colour MidiDrag::edgeColour(bool hovered)
{
    return hovered ? QarnColours::sodium : QarnColours::line2;
}

juce::String MidiDrag::caption()
{
    return sprak::tr(juce::String::fromUTF8("DRA MIDI ↓"));
}
} // namespace zkui
