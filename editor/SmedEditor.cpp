/*
 * Builds the editor for one smith. The constructor fills the rate and team boxes, sets the
 * tooltips and wires the die to roll whichever smith is selected when it is clicked. It then calls
 * select(0), which binds all thirteen dials and both boxes to that smith's parameters through
 * zk::rid and tints the dials in its lane colour. resized lays the header out from the right and
 * splits what is left into two rows of dials. paint draws the panel, the title and the material
 * line from a fresh patch snapshot. smithTitle and smithLine are also what the content's timer
 * compares to decide when this editor needs a repaint.
 */
#include "SmedEditor.h"

#include "PanelPainter.h"
#include "QarnColours.h"
#include "SmithDice.h"
#include "Sprak.h"
#include "ZelkorProcessor.h"

#include <algorithm>

namespace zkui
{

namespace
{
// Tooltips of the dials, in the order of the dials.
constexpr const char* knobTips[13] = {
    "Hur många steg ringen har (1-16)",
    "Hur många av stegen som slås. Sprids jämnt: euklidiskt",
    "Vrider mönstret ett steg i taget",
    "Hur lång tonslingan är. Annan längd än slagen: tonerna glider isär och möts på ettan",
    "Hur många skalsteg slingan får använda",
    "Oktav upp eller ner",
    "Hur länge metallen ringer",
    "Mörk eller ljus klang",
    "Hammaren studsar på städet: allt tätare, allt svagare",
    "Slaget studsar vidare till nästa smed",
    "Tonerna glider in i varandra",
    "Vänster eller höger",
    "Smedens volym",
};

// The literals carry Swedish letters such as Å and Ä, so they are decoded as UTF-8 before they
// reach the translator or a label.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}
} // namespace

SmedEditor::SmedEditor(ZelkorProcessor& p) : processor(p), dice(sprak::tr(utf8("Slumpa den här smeden")), {})
{
    // Items are numbered from 1 because a ComboBox reserves ID 0 for "nothing selected"; the
    // attachment maps a choice index n to ID n + 1.
    taktBox.addItemList(zk::rateNames(), 1);
    lagBox.addItemList(zk::lagNames(), 1);
    taktBox.setTooltip(sprak::tr(utf8("Hur fort smeden slår")));
    lagBox.setTooltip(sprak::tr(utf8("Smeder i samma lag turas om att slå, som två smeder vid samma städ")));
    addAndMakeVisible(taktBox);
    addAndMakeVisible(lagBox);
    for (auto& knob : knobs) addAndMakeVisible(knob);

    // selectedSmith is read at click time, so the die always rolls the smith that select last
    // bound.
    dice.onClick = [this]
    {
        rollFace(dice);
        rollSmith(processor, selectedSmith, juce::Random::getSystemRandom());
    };
    addAndMakeVisible(dice);

    // knobTips runs in the same order as the ids in select, so tip k describes the parameter that
    // dial k is bound to.
    for (size_t k = 0; k < knobs.size(); ++k) knobs[k].slider.setTooltip(sprak::tr(utf8(knobTips[k])));

    // Binding happens here so the controls show smith 1 before the first paint.
    select(0);
    // A click on a dial or the header keeps the keyboard here rather than in the rate box.
    setWantsKeyboardFocus(true);
}

SmedEditor::~SmedEditor() = default;

void SmedEditor::select(int smith)
{
    // Dial k binds to rid(smith, ids[k]) and shows names[k]; both arrays and knobTips must stay in
    // the same order.
    static const char* const ids[13] = {"steg", "slag",  "vrid",  "toner", "omf", "okt", "klang",
                                        "ljus", "studs", "kedja", "glid",  "pan", "niva"};
    static const juce::String names[13] = {"STEG",  "SLAG",  "VRID",      "TONER", utf8("OMFÅNG"),
                                           "OKTAV", "KLANG", "LJUS",      "STUDS", "KEDJA",
                                           "GLID",  "PAN",   utf8("NIVÅ")};

    selectedSmith = smith;
    const auto colour = QarnColours::lane(smith);
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        knobs[k].attach(processor.apvts, zk::rid(smith, ids[k]), sprak::tr(names[k]));
        knobs[k].slider.setColour(juce::Slider::rotarySliderFillColourId, colour);
    }

    // The old attachments are destroyed first. Assigning a new unique_ptr straight away would
    // build the new attachment while the old one still drives the same box.
    taktAttachment.reset();
    lagAttachment.reset();
    taktAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        processor.apvts, zk::rid(smith, "takt"), taktBox);
    lagAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        processor.apvts, zk::rid(smith, "lag"), lagBox);
    repaint();
}

void SmedEditor::resized()
{
    // Example: a 500 px wide editor leaves an inner width of 476.
    auto area = getLocalBounds().reduced(12, 10);
    const int width = area.getWidth();

    // From the right edge the header holds the die (24), a gap of 8, the team box (96), a gap of 6
    // and the rate box (82), 216 px in all; the rest is left to the painted title.
    auto header = area.removeFromTop(24);
    area.removeFromTop(8);
    dice.setBounds(header.removeFromRight(24));
    header.removeFromRight(8);
    lagBox.setBounds(header.removeFromRight(96));
    header.removeFromRight(6);
    taktBox.setBounds(header.removeFromRight(82));

    // Both rows use the full inner width: six dials of width / 6 on top and seven of width / 7
    // below. With 476 that gives 79 px and 68 px, and the remainder of the integer division stays
    // empty at the right.
    auto top = area.removeFromTop(area.getHeight() / 2);
    for (size_t k = 0; k < 6; ++k) knobs[k].setBounds(top.removeFromLeft(width / 6));
    for (size_t k = 6; k < knobs.size(); ++k) knobs[k].setBounds(area.removeFromLeft(width / 7));
}

void SmedEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();
    // The text height is 24, shrunk for an editor shorter than 44 px and never below 0.
    const int headerHeight = std::min(24, std::max(getHeight() - 20, 0));

    drawPanel(g, getLocalBounds(), {}, {});

    g.setColour(QarnColours::lane(selectedSmith));
    g.setFont(juce::FontOptions(17.0f, juce::Font::bold));
    g.drawText(smithTitle(selectedSmith), juce::Rectangle<int>(14, 10, std::max(w - 28, 0), headerHeight),
               juce::Justification::centredLeft, true);

    // Between the title (78 px) and the boxes and die (250 px).
    g.setColour(QarnColours::muted);
    g.setFont(juce::FontOptions(11.0f));
    // The line runs from x = 92 to w - 264, so it vanishes, with a width of 0, once the editor is
    // narrower than 356 px.
    g.drawText(smithLine(processor.readPatch().rings[selectedSmith]),
               juce::Rectangle<int>(92, 10, std::max(w - 356, 0), headerHeight),
               juce::Justification::centredLeft, true);
}

juce::String smithTitle(int smith)
{
    // Smith 0 becomes "SMED 1"; only the prefix is translated.
    return sprak::tr("SMED ") + juce::String(smith + 1);
}

juce::String smithLine(const zk::RingPatch& ring)
{
    // Only the separators go through the translator; material and hammer names come from the
    // stored tables unchanged.
    return zk::materialNames()[ring.mat] + sprak::tr(utf8(" · ")) + zk::hammerNames()[ring.ham] +
           sprak::tr(utf8("  —  ")) + zk::materialHelp()[ring.mat];
}

} // namespace zkui
