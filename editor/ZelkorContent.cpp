/*
 * Assembles the whole plugin panel. The constructor creates the ring view, four ring rows, the
 * smith editor, the preset box, both dice, HÄRDA, the MIDI drag source and every combo and knob,
 * binding each to its parameter. selectSmith keeps the view, the rows and the editor on the same
 * smith, whichever of them asked for the change. resized stores the ring, forge, hearth and legend
 * rectangles that paint later draws. A 25 ms timer advances the ring animation, repaints rows and
 * the smith editor only when their texts have moved on, and mirrors the processor's current preset
 * into the preset box.
 */
#include "ZelkorContent.h"

#include "AnimationTick.h"
#include "ForgeDice.h"
#include "PanelPainter.h"
#include "Presets.h"
#include "QarnColours.h"
#include "Sprak.h"

#include <algorithm>

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Sizes that come out of a subtraction or a division are never negative: a short or narrow panel gives its
// children size 0 instead.
int atLeastZero(int n)
{
    return juce::jmax(n, 0);
}

juce::Font font(float height, bool bold)
{
    return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
}
} // namespace

// The tooltip window shows a tip after the mouse has rested 600 ms over a control inside this
// panel.
ZelkorContent::ZelkorContent(ZelkorProcessor& p)
    : processor(p), ringView(p), smedEditor(p), diceAll(sprak::tr(utf8("Slumpa en helt ny smedja")), "ALLT"),
      diceLoop(sprak::tr(utf8("Nya tonslingor, samma rytmer och ljud")), "NY SLINGA"), midiDrag(p),
      tooltipWindow(this, 600)
{
    // gIds, gNames and gTips are read in parallel by index for the seven macro dials; the names
    // are shown untranslated.
    static const char* const gIds[7] = {"dejavu", "kaos", "sympati", "gnistor", "hardning", "rost", "sub"};
    static const char* const gNames[7] = {"DÉJÀ VU", "KAOS", "SYMPATI", "GNISTOR", "HÄRDNING", "ROST", "SUB"};
    static const char* const gTips[7] = {
        "Låser tonslingorna. 100 % = samma melodi varje period, lägre = toner byts ut här och där",
        "Slag faller bort, toner hoppar en oktav, anslagen lever",
        "De andra städen ringer svagt med, som strängarna på en sitar",
        "Hårda slag sprutar metallgnistor i stereo",
        "Metallen doppas i vatten efter varje slag: klangen kvävs och fräser",
        "Rost och ärg: lite ostämt, dovare, kortare",
        "Ren sub-bas som följer smed 1",
    };

    auto& tree = processor.apvts;
    // Each box gets item IDs from 1, an attachment to its parameter, a translated tooltip, and is
    // made visible; the attachment is owned by the member the caller passes in.
    const auto addCombo = [this, &tree](juce::ComboBox& box, const juce::StringArray& items,
                                        const char* parameterId, std::unique_ptr<ComboAttachment>& attachment,
                                        const char* tooltip)
    {
        box.addItemList(items, 1);
        attachment = std::make_unique<ComboAttachment>(tree, parameterId, box);
        box.setTooltip(sprak::tr(utf8(tooltip)));
        addAndMakeVisible(box);
    };

    addAndMakeVisible(ringView);
    // The view lies wholly inside the ring panel's fill, so it can lay that colour down itself.
    ringView.setBackdrop(QarnColours::panel);
    // The ring view and the rows both report through selectSmith, so a press in either updates all
    // three views.
    ringView.onSelect = [this](int i) { selectSmith(i); };

    for (int i = 0; i < 4; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        row = std::make_unique<zkui::RingRow>(processor, i);
        row->onSelect = [this](int k) { selectSmith(k); };
        addAndMakeVisible(*row);
    }

    addAndMakeVisible(smedEditor);

    fillPresetBox();
    presetBox.onChange = [this]
    {
        const int id = presetBox.getSelectedId();
        // ID k + 1 stands for preset k. ID 0, shown as "Eget läge", and the section headings apply
        // nothing.
        if (id >= 1) processor.applyPreset(id - 1);
    };
    presetBox.setTextWhenNothingSelected(sprak::tr(utf8("Eget läge")));
    addAndMakeVisible(presetBox);

    diceAll.onClick = [this]
    {
        zkui::rollFace(diceAll);
        zkui::rollForge(processor, juce::Random::getSystemRandom());
    };
    addAndMakeVisible(diceAll);
    diceLoop.onClick = [this]
    {
        zkui::rollFace(diceLoop);
        zkui::rollLoops(processor, juce::Random::getSystemRandom());
    };
    addAndMakeVisible(diceLoop);

    hardaButton.setButtonText(sprak::tr(utf8("HÄRDA")));
    hardaButton.setClickingTogglesState(true);
    hardaButton.setTooltip(sprak::tr(utf8("Fryser tonslingorna som de låter nu: inget DÉJÀ VU-byte och inget "
                                          "kaos. Skruva på GLÖD utan att melodierna ändras")));
    // The toggle's state follows the "harda" parameter both ways, so the host and a preset can
    // switch it too.
    hardaAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, "harda", hardaButton);
    addAndMakeVisible(hardaButton);

    addAndMakeVisible(midiDrag);

    volymKnob.attach(tree, "volym", "VOLYM");
    addAndMakeVisible(volymKnob);

    addCombo(skalaBox, zk::scaleNames(), "skala", skalaAttachment,
             "Skalan alla smeder spelar i. Tonerna kan aldrig hamna fel");
    addCombo(grundBox, zk::noteNames(), "grund", grundAttachment, "Grundton");
    addCombo(ackordBox, zk::chordNames(), "ackord", ackordAttachment,
             "Ackordet i ACKORD-städet: varje slag blir en dub-stab");
    addCombo(ettanBox, zk::ettanNames(), "ettan", ettanAttachment,
             "Var N:e takt samlas alla ringar och slingor på ettan. Hur skevt det än går landar det där");
    addCombo(
        keysBox, zk::keysNames(), "keys", keysAttachment,
        "Klaviaturen: TRANSPONERA flyttar smedjan (flera tangenter = ackordet), SPELA spelar en smed direkt");
    addCombo(spelBox, juce::StringArray(zk::spelNames.data(), static_cast<int>(zk::spelNames.size())), "spel",
             spelAttachment, "Vilken smed klaviaturen spelar i läget SPELA");

    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        macroKnobs[i].attach(tree, gIds[i], utf8(gNames[i]));
        macroKnobs[i].slider.setTooltip(sprak::tr(utf8(gTips[i])));
        addAndMakeVisible(macroKnobs[i]);
    }
    // DÉJÀ VU and KAOS steer the patterns, not the metal: the cold colour sets them apart.
    macroKnobs[0].slider.setColour(juce::Slider::rotarySliderFillColourId, QarnColours::cold);
    macroKnobs[1].slider.setColour(juce::Slider::rotarySliderFillColourId, QarnColours::cold);

    // Each entry holds a reference to a member knob; the table only lives for this loop.
    struct HearthKnob
    {
        Knob& knob;
        const char* id;
        const char* label;
        juce::Colour fill;
        const char* tooltip;
    };
    const HearthKnob hearth[] = {
        {hammareKnob, "hammare", "HAMMARE", QarnColours::steel,
         "Tätare och hårdare: fler slag, hårdare hammare, mer gnistor. Mitten = som ringarna står"},
        {glodKnob, "glod", "GLÖD", QarnColours::sodium,
         "Metallen hettas upp: längre och ljusare klang, och ässjan mättar ljudet"},
        {ekoKnob, "eko", "EKO", QarnColours::cold,
         "Dub-eko som studsar mellan höger och vänster och mörknar"},
        {rumKnob, "rum", "RUM", QarnColours::cold, "Smedjans rum"},
    };
    for (const auto& k : hearth)
    {
        k.knob.attach(tree, k.id, utf8(k.label));
        k.knob.slider.setColour(juce::Slider::rotarySliderFillColourId, k.fill);
        k.knob.slider.setTooltip(sprak::tr(utf8(k.tooltip)));
        addAndMakeVisible(k.knob);
    }

    addCombo(ekotidBox, zk::ekoNames(), "ekotid", ekotidAttachment, "Ekots längd, synkat till tempot");

    // Added hidden; mouseDown on the title's hot spot shows it, and resized stretches it over the
    // whole panel.
    about = std::make_unique<AboutOverlay>("ZELKOR", sprak::tr("euklidisk smedja"));
    addChildComponent(*about);

    // Must come after the rows exist, since selectSmith writes through every row pointer.
    selectSmith(0);
    // 25 ms is about 40 ticks a second; the text checks, made every fourth tick, run every 100 ms.
    startTimer(25);

    // A click on what takes no keys (a ring, a dial, the panel itself) lands the keyboard here; the framework
    // would otherwise hand it to the first box, whose next arrow key would change the sound.
    setWantsKeyboardFocus(true);

    // paint covers every pixel with the ground first, so nothing behind the panel needs painting.
    setOpaque(true);
}

ZelkorContent::~ZelkorContent() = default;

// Each category gets a heading followed by its presets, keeping their index + 1 as ID so that
// onChange and the timer can map an ID back to a preset. A preset whose category is not in
// presetCats gets no entry.
void ZelkorContent::fillPresetBox()
{
    presetBox.clear(juce::dontSendNotification);
    const auto& presets = zk::presets();
    for (const auto& category : zk::presetCats())
    {
        // Headings stay as stored, in Swedish, whatever the language.
        presetBox.addSectionHeading(category);
        for (size_t k = 0; k < presets.size(); ++k)
            if (utf8(presets[k].category) == category)
                presetBox.addItem(sprak::tr(utf8(presets[k].name)), static_cast<int>(k) + 1);
    }
}

// Each row is repainted whole because its selected highlight may have changed.
void ZelkorContent::selectSmith(int i)
{
    selectedSmith = i;
    ringView.selectedRing = i;
    for (size_t k = 0; k < rows.size(); ++k)
    {
        rows[k]->selected = static_cast<int>(k) == i;
        rows[k]->repaint();
    }
    smedEditor.select(i);
}

void ZelkorContent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // The hot spot covers the title and subtitle, from x 18 to 318 and y 8 to 52.
    aboutHotSpot = {18, 8, 300, 44};

    // The header strip is the top 60 px, or less on a shorter panel; its first 320 px are left to
    // the title.
    auto header = getLocalBounds().removeFromTop(juce::jmin(H, 60)).reduced(18, 13);
    header.removeFromLeft(320);

    // The volume knob sits in the top-right corner on its own; the 82 px taken off the header's
    // right just below keep the other controls clear of it.
    volymKnob.setBounds(getLocalBounds().removeFromTop(62).removeFromRight(86).reduced(6, 2));

    header.removeFromRight(82);
    midiDrag.setBounds(header.removeFromRight(100));
    header.removeFromRight(8);
    hardaButton.setBounds(header.removeFromRight(74));
    header.removeFromRight(8);
    diceLoop.setBounds(header.removeFromRight(110));
    header.removeFromRight(6);
    diceAll.setBounds(header.removeFromRight(82));
    header.removeFromRight(14);
    presetBox.setBounds(header.removeFromRight(150));

    // The body lies below the header, inset 16 px at the sides and 12 at the bottom.
    auto body = getLocalBounds().withTrimmedTop(juce::jmin(H, 60)).reduced(16, 0).withTrimmedBottom(12);
    auto left = body.removeFromLeft(560);
    body.removeFromLeft(14);
    auto right = body;

    ringPanelArea = left.removeFromTop(560);
    // The 4 px inset keeps the view inside the ring panel's fill, which its backdrop relies on.
    ringView.setBounds(ringPanelArea.reduced(4));
    left.removeFromTop(8);
    // Three 4 px gaps separate the four rows. For example, 200 px left over gives (200 - 12) / 4 =
    // 47 px per row.
    const int rowHeight = atLeastZero((left.getHeight() - 12) / 4);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (i > 0) left.removeFromTop(4);
        rows[i]->setBounds(left.removeFromTop(rowHeight));
    }

    smedEditor.setBounds(right.removeFromTop(262));
    right.removeFromTop(10);
    forgePanelArea = right.removeFromTop(236);
    right.removeFromTop(10);
    hearthPanelArea = right;

    // 36 px at the top leave room for the panel heading. Two 8 px gaps split three columns: a 400
    // px line gives 128 px each, and the third box takes what remains.
    auto forge = forgePanelArea.reduced(12, 0).withTrimmedTop(36).withTrimmedBottom(10);
    const int column = atLeastZero((forge.getWidth() - 16) / 3);
    const auto boxLine =
        [column](juce::Rectangle<int> line, juce::ComboBox& a, juce::ComboBox& b, juce::ComboBox& c)
    {
        a.setBounds(line.removeFromLeft(column));
        line.removeFromLeft(8);
        b.setBounds(line.removeFromLeft(column));
        line.removeFromLeft(8);
        c.setBounds(line);
    };
    boxLine(forge.removeFromTop(26), skalaBox, grundBox, ackordBox);
    forge.removeFromTop(8);
    boxLine(forge.removeFromTop(26), ettanBox, keysBox, spelBox);
    forge.removeFromTop(8);
    // One seventh of the width for each of the seven macro dials.
    const int macroWidth = forge.getWidth() / 7;
    for (auto& knob : macroKnobs) knob.setBounds(forge.removeFromLeft(macroWidth));

    auto hearth = hearthPanelArea.reduced(12, 0).withTrimmedTop(32).withTrimmedBottom(10);
    const int innerTop = hearth.getY();
    const int innerHeight = hearth.getHeight();
    hammareKnob.setBounds(hearth.removeFromLeft(116));
    glodKnob.setBounds(hearth.removeFromLeft(116));
    hearth.removeFromLeft(8);
    auto echo = hearth.removeFromLeft(86);
    ekotidBox.setBounds(echo.removeFromTop(26).reduced(4, 0));
    ekoKnob.setBounds(echo);
    // The room knob lines up with the echo knob; the box's row above it stays empty.
    const auto room = hearth.removeFromLeft(86);
    // Its top is the panel top plus the 32 px heading trim plus the echo box's 26 px row, the same
    // y as the echo knob. The height of panel - 68 adds the 10 px bottom trim to those 58.
    rumKnob.setBounds(room.getX(), hearthPanelArea.getY() + 58, room.getWidth(),
                      atLeastZero(hearthPanelArea.getHeight() - 68));
    hearth.removeFromLeft(8);
    // The legend takes the width left after the knobs, starting 4 px below the inner top, and is
    // at most 104 px tall.
    legendArea = {hearth.getX(), innerTop + 4, hearth.getWidth(), juce::jmin(innerHeight, 104)};

    about->setBounds(0, 0, W, H);
}

// The title takes 150 px and the subtitle the next 160 px, of which only the lower half is used;
// paint and the hot spot rely on this layout.
ZelkorContent::TitleBoxes ZelkorContent::titleBoxes(juce::Rectangle<int> bounds)
{
    auto row = bounds.removeFromTop(juce::jmin(bounds.getHeight(), 60)).reduced(18, 8);
    TitleBoxes boxes;
    boxes.title = row.removeFromLeft(150);
    boxes.subtitle = row.removeFromLeft(160);
    boxes.subtitle.removeFromTop(boxes.subtitle.getHeight() / 2);
    return boxes;
}

ZelkorContent::LegendBoxes ZelkorContent::legendBoxes(juce::Rectangle<int> area)
{
    const auto a = area.toFloat();
    LegendBoxes boxes;
    // Inset 10 px at the sides and 8 at the top and bottom, clamped so a tiny legend gives an
    // empty box instead of a negative one.
    boxes.inner = {a.getX() + 10.0f, a.getY() + 8.0f, juce::jmax(a.getWidth() - 20.0f, 0.0f),
                   juce::jmax(a.getHeight() - 16.0f, 0.0f)};
    auto rest = boxes.inner;
    // A 16 px heading, then one 15 px line per entry, in order, filled by the loop in paint.
    boxes.heading = rest.removeFromTop(16.0f);
    for (auto& line : boxes.lines) line = rest.removeFromTop(15.0f);
    return boxes;
}

std::array<juce::String, 5> ZelkorContent::legendLines()
{
    return {sprak::tr(utf8("C0  SLÄCK")), sprak::tr("C#0 STORM"), sprak::tr(utf8("D0  ÄSSJAN")),
            sprak::tr(utf8("D#0 HÄRDNING")), sprak::tr("C2+ klaviatur")};
}

void ZelkorContent::paint(juce::Graphics& g)
{
    // Every pixel gets the ground colour first; setOpaque in the constructor depends on this.
    g.fillAll(QarnColours::ground);

    const auto boxes = titleBoxes(getLocalBounds());
    g.setColour(QarnColours::sodium);
    g.setFont(juce::Font(juce::FontOptions(40.0f, juce::Font::bold).withHorizontalScale(0.82f)));
    g.drawText(sprak::tr("ZELKOR"), boxes.title, juce::Justification::centredLeft, true);
    g.setColour(QarnColours::muted);
    g.setFont(font(10.0f, false));
    g.drawText(sprak::tr("euklidisk smedja"), boxes.subtitle, juce::Justification::topLeft, true);

    // Every fourth tick repaints the rows and the smith editor, which lie on none of these: a panel wholly
    // outside the area being painted would only build its shapes to have them clipped away.
    if (g.clipRegionIntersects(ringPanelArea)) drawPanel(g, ringPanelArea, {}, {});
    if (g.clipRegionIntersects(forgePanelArea))
        drawPanel(g, forgePanelArea, "SMEDJAN", "skala, minne och metall");
    if (g.clipRegionIntersects(hearthPanelArea))
        drawPanel(g, hearthPanelArea, utf8("ÄSSJAN"), "makron och rum");

    // A legend squeezed to zero width or height by resized is skipped entirely.
    if (legendArea.getWidth() > 0 && legendArea.getHeight() > 0 && g.clipRegionIntersects(legendArea))
    {
        g.setColour(QarnColours::raised);
        g.fillRoundedRectangle(legendArea.toFloat(), 5.0f);
        const auto legend = legendBoxes(legendArea);
        g.setColour(QarnColours::text);
        g.setFont(font(11.0f, true));
        g.drawText(sprak::tr("MIDI-GESTER"), legend.heading, juce::Justification::centredLeft, true);
        g.setFont(font(10.5f, false));
        g.setColour(QarnColours::muted);
        const auto lines = legendLines();
        for (size_t i = 0; i < lines.size(); ++i)
            g.drawText(lines[i], legend.lines[i], juce::Justification::centredLeft, true);
    }
}

void ZelkorContent::mouseDown(const juce::MouseEvent& event)
{
    if (aboutHotSpot.contains(event.getPosition()))
    {
        about->setVisible(true);
        // Brought to the front without taking keyboard focus.
        about->toFront(false);
    }
}

// Returns true on a change of text and once more on the next check after it, so each change is
// drawn twice. It also returns true whenever the hit count differs from the last call. Trace:
// values "a", then "b" gives true and arms confirm; "b" again gives true and disarms it; "b" with
// the same hits gives false.
bool ZelkorContent::ShownTexts::due(juce::String now, int hitCount)
{
    // The hit count only grows, so unlike the values it cannot come back to what was last seen.
    const bool hit = hitCount != hits;
    hits = hitCount;
    if (now != values)
    {
        values = std::move(now);
        confirm = true;
        return true;
    }
    const bool again = confirm;
    confirm = false;
    return hit || again;
}

void ZelkorContent::timerCallback()
{
    // The animation advances on every tick, independent of the text checks below.
    zkui::tickRingView(ringView, processor.engine, juce::Random::getSystemRandom());

    // A repaint of a row or of the smith editor redraws its controls too, so only those whose texts may
    // have moved on are repainted, and of a row only the strip its texts lie in.
    if (++frameCounter % 4 == 0)
    {
        // One snapshot serves all four rows and the smith editor for this check.
        const auto patch = processor.readPatch();
        for (size_t k = 0; k < rows.size(); ++k)
        {
            const auto& ring = patch.rings[k];
            // The on/off suffix makes switching a smith count as a change even when its info text
            // stays the same.
            const auto values = zkui::ringInfoText(ring, patch.hammare) + (ring.on ? "|on" : "|off");
            if (rowTexts[k].due(values, processor.engine.hitCounter[k].load(std::memory_order_relaxed)))
                rows[k]->repaint(rows[k]->infoArea.getSmallestIntegerContainer());
        }
        // The clamp keeps the index into rings within the four smiths. The hit count passed is 0,
        // so only a text change, and its confirming repeat, repaint the editor.
        const int smith = std::clamp(smedEditor.selectedSmith, 0, 3);
        if (smithTexts.due(zkui::smithTitle(smith) + "|" + zkui::smithLine(patch.rings[smith]), 0))
            smedEditor.repaint();
    }

    const int current = processor.currentPreset.load(std::memory_order_relaxed);
    // A currentPreset of -1 maps to ID 0, so the box shows "Eget läge"; preset k maps to ID k + 1.
    // No notification is sent, so onChange does not apply the preset again.
    const int wanted = current < 0 ? 0 : current + 1;
    if (presetBox.getSelectedId() != wanted) presetBox.setSelectedId(wanted, juce::dontSendNotification);
}
