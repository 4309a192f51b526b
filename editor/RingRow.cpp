/*
 * Builds one smith's row: a toggle and material and hammer boxes, each tied to that smith's own
 * parameters through attachments, and an info strip painted from a fresh patch snapshot on every
 * paint. Selection is reported through onSelect with the row's index, from a click on the strip or
 * on the toggle; the public selected flag picks the fill and border colours. infoArea is only set
 * in resized, so the strip's text has a place only after the row has been laid out.
 */
#include "RingRow.h"

#include "Pattern.h"
#include "QarnColours.h"
#include "Sprak.h"
#include "ZelkorProcessor.h"

namespace zkui
{

RingRow::RingRow(ZelkorProcessor& p, int smith) : processor(p), index(smith)
{
    onButton.setButtonText("SMED " + juce::String(index + 1));
    onButton.setClickingTogglesState(true);
    onButton.setColour(juce::TextButton::buttonOnColourId, QarnColours::lane(index));
    // A click on the toggle does two things: the attachment flips the "on" parameter, and this
    // lambda makes the smith the selected one.
    onButton.onClick = [this] { select(); };
    onAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processor.apvts, zk::rid(index, "on"), onButton);
    addAndMakeVisible(onButton);

    // Item ids start at 1 because a ComboBox treats id 0 as nothing selected; the attachment maps
    // choice n to id n + 1.
    materialBox.addItemList(zk::materialNames(), 1);
    hammerBox.addItemList(zk::hammerNames(), 1);
    materialAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        processor.apvts, zk::rid(index, "mat"), materialBox);
    hammerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        processor.apvts, zk::rid(index, "ham"), hammerBox);
    // Installed after the attachments' first selection: a box gets its help once its choice changes.
    materialBox.onChange = [this]
    { materialBox.setTooltip(zk::materialHelp()[materialBox.getSelectedItemIndex()]); };
    hammerBox.onChange = [this] { hammerBox.setTooltip(zk::hammerHelp()[hammerBox.getSelectedItemIndex()]); };
    addAndMakeVisible(materialBox);
    addAndMakeVisible(hammerBox);
    // A click on the strip keeps the keyboard here rather than in the toggle, which a space would flip.
    setWantsKeyboardFocus(true);
}

RingRow::~RingRow() = default;

void RingRow::select()
{
    if (onSelect) onSelect(index);
}

void RingRow::mouseDown(const juce::MouseEvent&)
{
    select();
}

void RingRow::resized()
{
    auto area = getLocalBounds().reduced(6, 5);
    onButton.setBounds(area.removeFromLeft(78));
    area.removeFromLeft(6);
    materialBox.setBounds(area.removeFromLeft(112));
    area.removeFromLeft(6);
    hammerBox.setBounds(area.removeFromLeft(92));
    area.removeFromLeft(10);
    // The strip is whatever width is left right of the boxes and their gaps, so on a narrow row it
    // can be empty.
    infoArea = area.toFloat();
}

void RingRow::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(selected ? QarnColours::raised : QarnColours::panel);
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(selected ? QarnColours::lane(index) : QarnColours::line);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);

    const auto patch = processor.readPatch();
    const auto& ring = patch.rings[index];

    // The count gives way before the note does when the row is narrow.
    g.setColour(QarnColours::muted);
    g.setFont(juce::FontOptions(11.0f, juce::Font::bold));
    // 44 pixels on the right are kept for the note; the final true lets the text be cut with an
    // ellipsis when it does not fit.
    g.drawText(sprak::tr(ringInfoText(ring, patch.hammare)), infoArea.withTrimmedRight(44.0f),
               juce::Justification::centredLeft, true);

    g.setColour(ring.on ? QarnColours::text : QarnColours::muted);
    g.setFont(juce::FontOptions(13.0f, juce::Font::bold));
    // The note comes from the engine's atomic rather than the patch, read relaxed since only the
    // latest value matters here.
    g.drawText(noteText(processor.engine.lastNote[index].load(std::memory_order_relaxed)), infoArea,
               juce::Justification::centredRight, true);
}

juce::String ringInfoText(const zk::RingPatch& ring, float hammare)
{
    // The count uses effectiveHits rather than the raw hit parameter, so it shows what the HAMMARE
    // macro makes of it.
    return juce::String(zk::rings::effectiveHits(ring, hammare)) + "/" + juce::String(ring.steg) + "  " +
           zk::rateNames()[ring.takt];
}

juce::String noteText(int note)
{
    if (note <= 0) return "-";
    // Name from the pitch class and octave from note / 12 - 2: 61 gives index 1 and octave 3, and
    // 11 gives octave -2.
    return zk::noteNames()[note % 12] + juce::String(note / 12 - 2);
}

} // namespace zkui
