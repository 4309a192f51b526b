/*
 * Tests the main panel of the editor as the user meets it. The tests cover its layout at fixed
 * sizes, the order and visibility of its children, the two-way bindings between its controls and
 * the processor's parameters, the preset menu, smith selection from each caller, the dice, and the
 * about overlay. They also cover what each timer tick shows and repaints, and what its paint call
 * covers. Most tests build a Panel, which lays the content out at 1180 x 800 unless told
 * otherwise. Tests call timerCallback by hand rather than waiting for the 25 ms timer, so every
 * tick they count is one they made. RepaintCounter hooks a child's cached image to record which
 * repaints a tick asked for.
 */
#include "ZelkorContent.h"
#include "EditorTestSupport.h"
#include "Presets.h"
#include "QarnColours.h"
#include "QarnLnF.h"
#include "Sprak.h"

#include <gtest/gtest.h>

using namespace testing_zk;
using Rect = juce::Rectangle<int>;

namespace
{
// A processor and the content bound to it, laid out at a chosen size; the default size is the one
// the layout tables below are written for.
struct Panel
{
    explicit Panel(int w = 1180, int h = 800)
    {
        // Setting the bounds runs the first layout, which fills in the content's areas and hot
        // spot; a content that is never sized keeps them empty, as
        // AreasAreEmptyUntilTheFirstLayout shows.
        content.setBounds(0, 0, w, h);
        content.setVisible(true);
    }
    // Declared before content, so the processor is built before the content that takes it and is
    // destroyed after it.
    ZelkorProcessor processor;
    ZelkorContent content{processor};
};

// The results table at 1180 x 800.
TEST(ZelkorContentLayout, EveryChildAtTheDefaultSize)
{
    Panel p;
    auto& c = p.content;
    // Every child's exact bounds. Any change to the layout code must update this table. The about
    // overlay covers the whole panel.
    const std::pair<juce::Component*, Rect> table[] = {
        {&c.volymKnob, {1100, 2, 74, 58}},        {&c.midiDrag, {980, 13, 100, 34}},
        {&c.hardaButton, {898, 13, 74, 34}},      {&c.diceLoop, {780, 13, 110, 34}},
        {&c.diceAll, {692, 13, 82, 34}},          {&c.presetBox, {528, 13, 150, 34}},
        {&c.ringView, {20, 64, 552, 552}},        {c.rows[0].get(), {16, 628, 560, 37}},
        {c.rows[1].get(), {16, 669, 560, 37}},    {c.rows[2].get(), {16, 710, 560, 37}},
        {c.rows[3].get(), {16, 751, 560, 37}},    {&c.smedEditor, {590, 60, 574, 262}},
        {&c.skalaBox, {602, 368, 178, 26}},       {&c.grundBox, {788, 368, 178, 26}},
        {&c.ackordBox, {974, 368, 178, 26}},      {&c.ettanBox, {602, 402, 178, 26}},
        {&c.keysBox, {788, 402, 178, 26}},        {&c.spelBox, {974, 402, 178, 26}},
        {&c.macroKnobs[0], {602, 436, 78, 122}},  {&c.macroKnobs[1], {680, 436, 78, 122}},
        {&c.macroKnobs[2], {758, 436, 78, 122}},  {&c.macroKnobs[3], {836, 436, 78, 122}},
        {&c.macroKnobs[4], {914, 436, 78, 122}},  {&c.macroKnobs[5], {992, 436, 78, 122}},
        {&c.macroKnobs[6], {1070, 436, 78, 122}}, {&c.hammareKnob, {602, 610, 116, 168}},
        {&c.glodKnob, {718, 610, 116, 168}},      {&c.ekotidBox, {846, 610, 78, 26}},
        {&c.ekoKnob, {842, 636, 86, 142}},        {&c.rumKnob, {928, 636, 86, 142}},
        {c.about.get(), {0, 0, 1180, 800}},
    };
    for (const auto& [child, bounds] : table)
    {
        // Several children share a type, so the trace names both the component ID and the dynamic
        // type to tell the failing one apart.
        SCOPED_TRACE(child->getComponentID().toStdString() + " " + typeid(*child).name());
        EXPECT_EQ(child->getBounds(), bounds);
    }
    // The gap from the preset box to the first die: the box ends at 528 + 150 = 678 and ALLT
    // starts at 692, 14 pixels on.
    EXPECT_EQ(c.diceAll.getX() - c.presetBox.getRight(), 14);
}

TEST(ZelkorContentLayout, AreasAtTheDefaultSize)
{
    Panel p;
    // The ring view sits 4 pixels inside this panel on every side: 20, 64, 552 x 552.
    EXPECT_EQ(p.content.ringPanelArea, Rect(16, 60, 560, 560));
    // The forge panel starts 10 pixels below the smith editor, which ends at 60 + 262 = 322. The
    // hearth panel starts 10 below the forge, at 332 + 236 + 10 = 578.
    EXPECT_EQ(p.content.forgePanelArea, Rect(590, 332, 574, 236));
    EXPECT_EQ(p.content.hearthPanelArea, Rect(590, 578, 574, 210));
    EXPECT_EQ(p.content.aboutHotSpot, Rect(18, 8, 300, 44));
    EXPECT_EQ(p.content.legendArea, Rect(1022, 614, 130, 104));
}

TEST(ZelkorContentLayout, AreasAreEmptyUntilTheFirstLayout)
{
    // No setBounds here, so resized has never run.
    ZelkorProcessor processor;
    ZelkorContent content(processor);
    for (const auto& area : {content.ringPanelArea, content.forgePanelArea, content.hearthPanelArea,
                             content.aboutHotSpot, content.legendArea})
        EXPECT_EQ(area, Rect());
}

TEST(ZelkorContentLayout, SixHundredHighLeavesTheRowsNoHeight)
{
    Panel p(1180, 600);
    // At 600 high the ring panel shrinks to 528 and ends at 588, so the four rows below it get
    // height zero. They keep their full 560 width rather than taking a negative height.
    EXPECT_EQ(p.content.ringPanelArea, Rect(16, 60, 560, 528));
    EXPECT_EQ(p.content.ringView.getBounds(), Rect(20, 64, 552, 520));
    for (const auto& row : p.content.rows)
    {
        EXPECT_EQ(row->getHeight(), 0);
        EXPECT_EQ(row->getWidth(), 560);
    }
}

TEST(ZelkorContentLayout, NarrowPanelsGiveTheRightColumnNoWidth)
{
    // Widths from just under the default right column down to nothing. At each one the right
    // column collapses to zero width, and no child of the panel may end up with a negative size.
    for (const int w : {605, 600, 400, 0})
    {
        SCOPED_TRACE(w);
        Panel p(w, 800);
        auto& c = p.content;
        std::vector<juce::Component*> right{&c.smedEditor, &c.skalaBox,  &c.grundBox, &c.ackordBox,
                                            &c.ettanBox,   &c.keysBox,   &c.spelBox,  &c.hammareKnob,
                                            &c.glodKnob,   &c.ekotidBox, &c.ekoKnob,  &c.rumKnob};
        for (auto& knob : c.macroKnobs) right.push_back(&knob);
        for (auto* child : right) EXPECT_EQ(child->getWidth(), 0) << typeid(*child).name();
        EXPECT_EQ(c.forgePanelArea.getWidth(), 0);
        EXPECT_EQ(c.hearthPanelArea.getWidth(), 0);
        EXPECT_EQ(c.legendArea.getWidth(), 0);
        for (auto* child : c.getChildren())
        {
            EXPECT_GE(child->getWidth(), 0);
            EXPECT_GE(child->getHeight(), 0);
        }
    }
}

TEST(ZelkorContentLayout, TitleAndLegendBoxes)
{
    // A static function of the bounds alone, so tests can find where the title was painted without
    // a panel. The subtitle starts where the title ends (18 + 150 = 168) and shares its bottom
    // edge at 8 + 44 = 52.
    const auto title = ZelkorContent::titleBoxes({0, 0, 1180, 800});
    EXPECT_EQ(title.title, Rect(18, 8, 150, 44));
    EXPECT_EQ(title.subtitle, Rect(168, 30, 160, 22));

    const auto legend = ZelkorContent::legendBoxes({1022, 614, 130, 104});
    // The inner box is the legend area inset by 10 sideways and 8 vertically: 1022 + 10 = 1032 and
    // 130 - 20 = 110 wide; 614 + 8 = 622 and 104 - 16 = 88 high.
    EXPECT_EQ(legend.inner, juce::Rectangle<float>(1032, 622, 110, 88));
    EXPECT_EQ(legend.heading, juce::Rectangle<float>(1032, 622, 110, 16));
    // Below a 16-pixel heading, each line is 15 high from 638, so the first four end at 638 + 4 *
    // 15 = 698.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(legend.lines[static_cast<size_t>(i)],
                  juce::Rectangle<float>(1032, 638.0f + 15.0f * i, 110, 15));
    // The inner box ends at 622 + 88 = 710, so the fifth line gets 710 - 698 = 12 pixels instead
    // of 15.
    EXPECT_EQ(legend.lines[4], juce::Rectangle<float>(1032, 698, 110, 12))
        << "the last line gets what is left";
}

TEST(ZelkorContentTexts, LegendLinesInBothLanguages)
{
    // Non-ASCII Swedish texts are built with fromUTF8 so the comparison matches the strings the
    // panel produces. STORM reads the same in both languages.
    const juce::String swedish[] = {juce::String::fromUTF8("C0  SLÄCK"), "C#0 STORM",
                                    juce::String::fromUTF8("D0  ÄSSJAN"),
                                    juce::String::fromUTF8("D#0 HÄRDNING"), "C2+ klaviatur"};
    const juce::String english[] = {"C0  QUENCH", "C#0 STORM", "D0  HEARTH", "D#0 HARDENING", "C2+ keyboard"};
    for (const bool inEnglish : {false, true})
    {
        zktest::LanguageScope language(inEnglish, true);
        const auto lines = ZelkorContent::legendLines();
        // The comparison runs over as many lines as legendLines returns, against five expected
        // lines per language.
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], inEnglish ? english[i] : swedish[i]);
    }
}

TEST(ZelkorContentConstruction, ChildrenBackToFront)
{
    Panel p;
    auto& c = p.content;
    // The expected z-order, back to front. The ring view is at the back, the tooltip window in
    // front; the about overlay is just behind it.
    std::vector<juce::Component*> expected{&c.ringView};
    for (auto& row : c.rows) expected.push_back(row.get());
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &c.smedEditor, &c.presetBox, &c.diceAll, &c.diceLoop, &c.hardaButton, &c.midiDrag, &c.volymKnob,
             &c.skalaBox, &c.grundBox, &c.ackordBox, &c.ettanBox, &c.keysBox, &c.spelBox})
        expected.push_back(child);
    for (auto& knob : c.macroKnobs) expected.push_back(&knob);
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&c.hammareKnob, &c.glodKnob, &c.ekoKnob, &c.rumKnob,
                                                 &c.ekotidBox, c.about.get(), &c.tooltipWindow})
        expected.push_back(child);

    ASSERT_EQ(c.getNumChildComponents(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(c.getChildComponent(static_cast<int>(i)), expected[i]) << i;

    // Every child is visible except the last two. The about overlay starts hidden, and the tooltip
    // window only shows when a tip is up.
    for (size_t i = 0; i + 2 < expected.size(); ++i) EXPECT_TRUE(expected[i]->isVisible()) << i;
    EXPECT_FALSE(c.about->isVisible());
    EXPECT_FALSE(c.tooltipWindow.isVisible());
    EXPECT_TRUE(c.tooltipWindow.isAlwaysOnTop());
}

TEST(ZelkorContentConstruction, StateAfterConstruction)
{
    Panel p;
    auto& c = p.content;
    // Smith 0 is selected in all four places that track the selection: the content, the ring view,
    // the rows and the smith editor.
    EXPECT_EQ(c.selectedSmith, 0);
    EXPECT_EQ(c.ringView.selectedRing, 0);
    EXPECT_TRUE(c.rows[0]->selected);
    EXPECT_FALSE(c.rows[1]->selected);
    EXPECT_EQ(c.smedEditor.selectedSmith, 0);
    // Id 0 means no preset is shown; the tick then fills it from the processor's current preset.
    EXPECT_EQ(c.presetBox.getSelectedId(), 0);
    EXPECT_EQ(c.frameCounter, 0);
    EXPECT_TRUE(c.isTimerRunning());
    // The tick interval in milliseconds that the tick tests stand in for by calling timerCallback.
    EXPECT_EQ(c.getTimerInterval(), 25);
    EXPECT_EQ(c.diceAll.caption, "ALLT");
    EXPECT_EQ(c.diceLoop.caption, "NY SLINGA");
}

// One row per control of the global table: its parameter, a value to move it to, and its tooltip.
struct Binding
{
    // The parameter ID the control is bound to.
    const char* id;
    // A plain value to move the control to; it must differ from the value the control starts at
    // for the check to mean anything.
    float value;
    const char* tooltip; // UTF-8, nullptr for none
};

struct BoxBinding : Binding
{
    // A pointer to a member, not to an object, so the table can be written before the Panel it is
    // applied to exists.
    juce::ComboBox ZelkorContent::*box;
};

TEST(ZelkorContentBindings, EveryBoxBothWays)
{
    const BoxBinding boxes[] = {
        {{"skala", 4, "Skalan alla smeder spelar i. Tonerna kan aldrig hamna fel"}, &ZelkorContent::skalaBox},
        {{"grund", 11, "Grundton"}, &ZelkorContent::grundBox},
        {{"ackord", 6, "Ackordet i ACKORD-städet: varje slag blir en dub-stab"}, &ZelkorContent::ackordBox},
        {{"ettan", 0,
          "Var N:e takt samlas alla ringar och slingor på ettan. Hur skevt det än går landar det där"},
         &ZelkorContent::ettanBox},
        {{"keys", 1,
          "Klaviaturen: TRANSPONERA flyttar smedjan (flera tangenter = ackordet), SPELA spelar en smed "
          "direkt"},
         &ZelkorContent::keysBox},
        {{"spel", 3, "Vilken smed klaviaturen spelar i läget SPELA"}, &ZelkorContent::spelBox},
        {{"ekotid", 4, "Ekots längd, synkat till tempot"}, &ZelkorContent::ekotidBox},
    };
    // The language is fixed before the panel is built, and the expected tooltips are the Swedish
    // ones.
    zktest::LanguageScope language(false, true);
    Panel p;
    for (const auto& b : boxes)
    {
        SCOPED_TRACE(b.id);
        // Applies the member pointer to this test's content.
        auto& box = p.content.*(b.box);
        EXPECT_EQ(box.getTooltip(), juce::String::fromUTF8(b.tooltip));
        // The box offers one item per choice of the parameter.
        EXPECT_EQ(box.getNumItems(), static_cast<int>(parameter(p.processor, b.id).getNumSteps()));

        // The box moves the parameter: item k + 1 is choice k.
        box.setSelectedId(static_cast<int>(b.value) + 1, juce::sendNotificationSync);
        EXPECT_EQ(plain(p.processor, b.id), b.value);
        // And the parameter moves the box.
        setPlain(p.processor, b.id, 2.0f);
        // Choice 2 shows as item id 3, the same off-by-one mapping as above.
        EXPECT_EQ(box.getSelectedId(), 3);
    }
}

struct KnobBinding : Binding
{
    // A plain pointer into the Panel, which is why this table is built after the panel, unlike the
    // box table.
    Knob* knob;
    const char* label; // UTF-8
    juce::Colour fill; // transparent black for the knob's own default
};

TEST(ZelkorContentBindings, EveryKnobBothWaysWithItsLabelTooltipAndFill)
{
    zktest::LanguageScope language(false, true);
    Panel p;
    auto& c = p.content;
    // A default juce::Colour is transparent black. It stands for knobs whose fill colour was never
    // set, and it is checked with isColourSpecified rather than by comparing colours.
    const juce::Colour unchanged;
    const KnobBinding knobs[] = {
        {{"volym", -12.5f, nullptr}, &c.volymKnob, "VOLYM", unchanged},
        {{"dejavu", 0.3f,
          "Låser tonslingorna. 100 % = samma melodi varje period, lägre = toner byts ut här och där"},
         &c.macroKnobs[0],
         "DÉJÀ VU",
         QarnColours::cold},
        {{"kaos", 0.7f, "Slag faller bort, toner hoppar en oktav, anslagen lever"},
         &c.macroKnobs[1],
         "KAOS",
         QarnColours::cold},
        {{"sympati", 0.6f, "De andra städen ringer svagt med, som strängarna på en sitar"},
         &c.macroKnobs[2],
         "SYMPATI",
         unchanged},
        {{"gnistor", 0.9f, "Hårda slag sprutar metallgnistor i stereo"},
         &c.macroKnobs[3],
         "GNISTOR",
         unchanged},
        {{"hardning", 0.4f, "Metallen doppas i vatten efter varje slag: klangen kvävs och fräser"},
         &c.macroKnobs[4],
         "HÄRDNING",
         unchanged},
        {{"rost", 0.25f, "Rost och ärg: lite ostämt, dovare, kortare"}, &c.macroKnobs[5], "ROST", unchanged},
        {{"sub", 0.8f, "Ren sub-bas som följer smed 1"}, &c.macroKnobs[6], "SUB", unchanged},
        {{"hammare", 0.1f,
          "Tätare och hårdare: fler slag, hårdare hammare, mer gnistor. Mitten = som ringarna står"},
         &c.hammareKnob,
         "HAMMARE",
         QarnColours::steel},
        {{"glod", 0.95f, "Metallen hettas upp: längre och ljusare klang, och ässjan mättar ljudet"},
         &c.glodKnob,
         "GLÖD",
         QarnColours::sodium},
        {{"eko", 0.65f, "Dub-eko som studsar mellan höger och vänster och mörknar"},
         &c.ekoKnob,
         "EKO",
         QarnColours::cold},
        {{"rum", 0.05f, "Smedjans rum"}, &c.rumKnob, "RUM", QarnColours::cold},
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(k.knob->label, juce::String::fromUTF8(k.label));
        EXPECT_EQ(k.knob->slider.getTooltip(),
                  k.tooltip == nullptr ? juce::String() : juce::String::fromUTF8(k.tooltip));
        const auto fillId = juce::Slider::rotarySliderFillColourId;
        if (k.fill == unchanged)
            EXPECT_FALSE(k.knob->slider.isColourSpecified(fillId));
        else
            EXPECT_EQ(k.knob->slider.findColour(fillId), k.fill);

        // With a synchronous notification, the parameter must already hold the knob's value when
        // the next line reads it.
        k.knob->slider.setValue(k.value, juce::sendNotificationSync);
        EXPECT_NEAR(plain(p.processor, k.id), k.value, 1e-4);
        const auto& range = p.processor.apvts.getParameterRange(k.id);
        // The midpoint of the parameter's plain range. For volym that is a value other than the
        // -12.5 just set, so the slider must actually move.
        const float other = range.start + 0.5f * (range.end - range.start);
        setPlain(p.processor, k.id, other);
        EXPECT_NEAR(k.knob->slider.getValue(), other, 1e-4);
    }
}

TEST(ZelkorContentBindings, HardaToggleBothWays)
{
    zktest::LanguageScope language(false, true);
    Panel p;
    auto& harda = p.content.hardaButton;
    EXPECT_EQ(harda.getButtonText(), juce::String::fromUTF8("HÄRDA"));
    // The button flips its own state on click, and the binding passes each flip to the 0/1 harda
    // parameter.
    EXPECT_TRUE(harda.getClickingTogglesState());
    EXPECT_TRUE(harda.getTooltip().startsWith("Fryser tonslingorna"));
    harda.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(plain(p.processor, "harda"), 1.0f);
    setPlain(p.processor, "harda", 0.0f);
    EXPECT_FALSE(harda.getToggleState());
}

TEST(ZelkorContentBindings, SpelBoxItems)
{
    Panel p;
    // One item per smith, with ids 1 to 4 so that item id minus one is the smith's index, like the
    // other boxes.
    ASSERT_EQ(p.content.spelBox.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p.content.spelBox.getItemText(i), "Smed " + juce::String(i + 1));
        EXPECT_EQ(p.content.spelBox.getItemId(i), i + 1);
    }
}

// The preset menu as the user sees it: headings and items in order.
std::vector<std::pair<bool, juce::String>> menuOf(juce::ComboBox& box, std::vector<int>* ids = nullptr)
{
    // Walks the box's root menu in order, keeping for each entry whether it is a section heading
    // and its text. When ids is given, the item ids of the non-heading entries are appended as
    // well.
    std::vector<std::pair<bool, juce::String>> entries;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.emplace_back(item.isSectionHeader, item.text);
        if (ids != nullptr && !item.isSectionHeader) ids->push_back(item.itemID);
    }
    return entries;
}

TEST(ZelkorContentPresets, MenuUnderSwedishHeadingsInEnglish)
{
    zktest::LanguageScope language(true, true);
    Panel p;
    // Translates the already-built panel into English before the menu is read.
    sprak::oversattAllt(p.content);
    std::vector<int> ids;
    const auto entries = menuOf(p.content.presetBox, &ids);

    const auto& presets = zk::presets();
    const auto& cats = zk::presetCats();
    std::vector<std::pair<bool, juce::String>> expected;
    // The expected menu: each category heading in presetCats order, followed by the names of the
    // presets in that category, in preset order and passed through the translator.
    for (const auto& cat : cats)
    {
        expected.emplace_back(true, cat);
        for (const auto& preset : presets)
            if (juce::String::fromUTF8(preset.category) == cat)
                expected.emplace_back(false, sprak::tr(juce::String::fromUTF8(preset.name)));
    }
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(cats[1], juce::String::fromUTF8("BASGÅNGAR")) << "headings stay Swedish";
    // 36 distinct ids from 1 to 36, which is preset index + 1 for every factory preset.
    ASSERT_EQ(ids.size(), 36u);
    std::set<int> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 36u);
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 36);
    // The box shows this text while id 0 is selected.
    EXPECT_EQ(p.content.presetBox.getTextWhenNothingSelected(), "Custom");
    EXPECT_EQ(p.content.presetBox.getSelectedId(), 0);
}

TEST(ZelkorContentPresets, ChoosingItemKPlusOneAppliesPresetK)
{
    // The first, second, a middle and the last preset.
    for (const int k : {0, 1, 17, 35})
    {
        SCOPED_TRACE(k);
        Panel p;
        // Cleared first, so that currentPreset equal to k can only have come from the menu choice.
        p.processor.currentPreset = -1;
        p.content.presetBox.setSelectedId(k + 1, juce::sendNotificationSync);
        EXPECT_EQ(p.processor.currentPreset.load(), k);
        const auto& preset = zk::presets()[static_cast<size_t>(k)];
        EXPECT_EQ(plain(p.processor, "r1_steg"), static_cast<float>(preset.rings[0].steg));
        EXPECT_EQ(plain(p.processor, "seed"), static_cast<float>(preset.seed));
    }
}

TEST(ZelkorContentPresets, NoSelectionAppliesNothing)
{
    Panel p;
    // Without a notification, this only puts the box on an item. It sets up a selection to clear
    // without applying preset 4.
    p.content.presetBox.setSelectedId(5, juce::dontSendNotification);
    setPlain(p.processor, "r1_steg", 3.0f);
    p.processor.currentPreset = 9;
    GestureLog log(p.processor);
    // Id 0 with a notification is what the box sends when its selection is cleared. It must
    // neither apply a preset nor reset currentPreset.
    p.content.presetBox.setSelectedId(0, juce::sendNotificationSync);
    EXPECT_EQ(plain(p.processor, "r1_steg"), 3.0f);
    EXPECT_EQ(p.processor.currentPreset.load(), 9);
    EXPECT_TRUE(log.changed.empty());
}

TEST(ZelkorContentSelection, EverySmithFromEveryCaller)
{
    for (int i = 0; i < 4; ++i)
    {
        // The ring view's callback, a row's callback, and the panel itself.
        for (int caller = 0; caller < 3; ++caller)
        {
            SCOPED_TRACE(testing::Message() << "smith " << i << " caller " << caller);
            Panel p;
            // The three ways in: the ring view's callback, the row's own callback, and a direct
            // call. Each is expected to leave the same selection everywhere.
            if (caller == 0) p.content.ringView.onSelect(i);
            if (caller == 1) p.content.rows[static_cast<size_t>(i)]->onSelect(i);
            if (caller == 2) p.content.selectSmith(i);
            EXPECT_EQ(p.content.selectedSmith, i);
            EXPECT_EQ(p.content.ringView.selectedRing, i);
            EXPECT_EQ(p.content.smedEditor.selectedSmith, i);
            // Exactly one row is marked, the chosen one.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(p.content.rows[static_cast<size_t>(k)]->selected, k == i);
        }
    }
}

TEST(ZelkorContentSelection, PressOnTheThirdRowSelectsSmithThree)
{
    Panel p;
    auto& row = *p.content.rows[2];
    // A press about halfway down the 37-pixel row, in the row's own coordinates.
    row.mouseDown(mouseAt(row, juce::Point<float>(450, 18)));
    EXPECT_EQ(p.content.selectedSmith, 2);
    EXPECT_EQ(p.content.smedEditor.selectedSmith, 2);
}

TEST(ZelkorContentDice, EachDieShowsAFaceAndLeavesThePreset)
{
    Panel p;
    const std::pair<const char*, zkui::DiceButton*> dice[] = {{"ALLT", &p.content.diceAll},
                                                              {"NY SLINGA", &p.content.diceLoop},
                                                              {"smith", &p.content.smedEditor.dice}};
    for (const auto& [name, die] : dice)
    {
        SCOPED_TRACE(name);
        std::set<int> faces;
        for (int i = 0; i < 100; ++i)
        {
            // Reapplied each round, so every click starts from a preset. The tick after it makes
            // the box show preset 2 as id 3.
            p.processor.applyPreset(2);
            p.content.timerCallback();
            ASSERT_EQ(p.content.presetBox.getSelectedId(), 3);
            // A die changes parameters, which drops the processor out of the preset (currentPreset
            // -1); the next tick then clears the box.
            die->onClick();
            faces.insert(die->face);
            EXPECT_EQ(p.processor.currentPreset.load(), -1);
            p.content.timerCallback();
            EXPECT_EQ(p.content.presetBox.getSelectedId(), 0) << "the menu shows Eget läge";
        }
        // 100 clicks per die must turn up all six faces.
        EXPECT_EQ(faces, (std::set<int>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(ZelkorContentDice, NySlingaFromThePanelChangesOnlyTheSeed)
{
    Panel p;
    const auto before = plainValues(p.processor);
    // NY SLINGA changes exactly one parameter, the seed.
    p.content.diceLoop.onClick();
    const auto after = plainValues(p.processor);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
        {
            ++changed;
            EXPECT_EQ(idOf(p.processor.getParameters()[static_cast<int>(i)]), "seed");
        }
    EXPECT_EQ(changed, 1);
}

TEST(ZelkorContentTick, PresetBoxFollowsTheCurrentPresetWithoutApplyingIt)
{
    Panel p;
    auto& box = p.content.presetBox;
    p.processor.currentPreset = -1;
    p.content.timerCallback();
    EXPECT_EQ(box.getSelectedId(), 0);

    p.processor.applyPreset(20);
    GestureLog log(p.processor);
    p.content.timerCallback();
    // Preset 20 shows as item 21. No parameter change is logged, so the tick sets the box without
    // the notification that would apply the preset.
    EXPECT_EQ(box.getSelectedId(), 21);
    EXPECT_TRUE(log.changed.empty()) << "showing the preset does not apply it again";

    p.processor.currentPreset = -1;
    p.content.timerCallback();
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_TRUE(log.changed.empty());
}

TEST(ZelkorContentTick, CountsFramesAndLowersFlashes)
{
    Panel p;
    p.content.ringView.flash[1] = 1.0f;
    for (int i = 1; i <= 8; ++i)
    {
        p.content.timerCallback();
        EXPECT_EQ(p.content.frameCounter, i);
    }
    // The flash drops by 0.075 each tick: 1 - 8 * 0.075 = 0.4 after eight ticks.
    EXPECT_NEAR(p.content.ringView.flash[1], 1.0f - 8 * 0.075f, 1e-5);
}

TEST(ZelkorContentAbout, HotSpotPresses)
{
    struct Press
    {
        float x, y;
        bool opens;
    };
    // The hot spot is (18, 8, 300, 44), so x 18 to 317 and y 8 to 51 open the overlay. Points at x
    // 318, y 52, x 17 and y 7 lie just outside it.
    const Press presses[] = {{18, 8, true},    {317, 51, true}, {150, 30, true}, {318, 20, false},
                             {100, 52, false}, {17, 20, false}, {100, 7, false}, {400, 300, false}};
    for (const auto& press : presses)
    {
        SCOPED_TRACE(testing::Message() << press.x << ", " << press.y);
        Panel p;
        p.content.mouseDown(mouseAt(p.content, juce::Point<float>(press.x, press.y)));
        EXPECT_EQ(p.content.about->isVisible(), press.opens);
        if (press.opens)
        {
            // Opening brings the overlay to the second-to-last child.
            EXPECT_EQ(p.content.getChildComponent(p.content.getNumChildComponents() - 2),
                      p.content.about.get())
                << "in front of every control, behind only the tooltip window";
        }
    }
}

TEST(ZelkorContentAbout, NoHotSpotBeforeTheFirstLayout)
{
    ZelkorProcessor processor;
    ZelkorContent content(processor);
    // The same point that opens the overlay after layout does nothing here, because the hot spot
    // is still empty.
    content.mouseDown(mouseAt(content, juce::Point<float>(18, 8)));
    EXPECT_FALSE(content.about->isVisible());
}

TEST(ZelkorContentAbout, TheOverlayTakesEveryClickUntilItCloses)
{
    Panel p;
    auto& c = p.content;
    c.mouseDown(mouseAt(c, juce::Point<float>(20, 20)));
    ASSERT_TRUE(c.about->isVisible());
    // The overlay fills 1180 x 800, so its 680 x 520 card is centred at ((1180 - 680) / 2, (800 -
    // 520) / 2) = (250, 140).
    EXPECT_EQ(AboutOverlay::layout(c.about->getWidth(), c.about->getHeight()).card, Rect(250, 140, 680, 520));

    std::vector<juce::Component*> underneath{&c.presetBox, &c.ringView, &c.hardaButton,
                                             &c.midiDrag,  &c.rumKnob,  c.rows[3].get()};
    for (auto* child : underneath)
        EXPECT_EQ(c.getComponentAt(child->getBounds().getCentre()), c.about.get()) << typeid(*child).name();

    const auto before = plainValues(p.processor);
    // A press anywhere on the overlay, even over the preset box, closes it without touching any
    // parameter.
    c.about->mouseDown(mouseAt(*c.about, c.presetBox.getBounds().getCentre().toFloat()));
    EXPECT_FALSE(c.about->isVisible());
    EXPECT_EQ(plainValues(p.processor), before);
    auto* hit = c.getComponentAt(c.presetBox.getBounds().getCentre());
    // Hit-testing may land on a child of the combo box, such as its label, so either one counts.
    EXPECT_TRUE(hit == &c.presetBox || c.presetBox.isParentOf(hit)) << "closed, it lets clicks through again";
}

struct Painted : Panel
{
    // The look-and-feel is set before painting, so the picture uses the panel's real colours and
    // fonts.
    Painted()
    {
        content.setLookAndFeel(&lnf);
        image = zktest::paintComponent(content);
    }
    // lnf is a member of this struct, so it is destroyed before the base Panel's content. The
    // content is told to drop it first.
    ~Painted() { content.setLookAndFeel(nullptr); }
    QarnLnF lnf;
    juce::Image image;
};

// Counts the pixels in the area that match the colour exactly, with no tolerance for
// anti-aliasing.
int count(const juce::Image& image, Rect area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) n += image.getPixelAt(x, y) == colour;
    return n;
}

TEST(ZelkorContentPaint, GroundPanelsAndLegend)
{
    zktest::LanguageScope language(false, true);
    Painted p;
    const struct
    {
        int x, y;
        juce::Colour colour;
    } samples[] = {
        {8, 795, QarnColours::ground},    // below the body
        {582, 300, QarnColours::ground},  // between the columns
        {400, 56, QarnColours::ground},   // header, right of the subtitle
        {18, 300, QarnColours::panel},    // ring panel, left of the ring view
        {595, 450, QarnColours::panel},   // forge panel, left of its boxes
        {595, 700, QarnColours::panel},   // hearth panel, left of its knobs
        {1026, 616, QarnColours::raised}, // legend, inside its corner
        {1147, 714, QarnColours::raised}, // legend, bottom right
    };
    // Samples at points the layout leaves free of children, so each pixel shows the surface the
    // panel itself paints there.
    for (const auto& s : samples) EXPECT_EQ(pixel(p.image, s.x, s.y), hex(s.colour)) << s.x << ", " << s.y;
}

// A repaint of a few pixels, as the tick asks for, draws the panel those pixels lie on.
TEST(ZelkorContentPaint, APartialRepaintDrawsThePanelItTouches)
{
    zktest::LanguageScope language(false, true);
    Panel p;
    const struct
    {
        int x, y;
        juce::Colour colour;
    } samples[] = {
        {18, 300, QarnColours::panel},    // ring panel, left of the ring view
        {595, 450, QarnColours::panel},   // forge panel, left of its boxes
        {595, 700, QarnColours::panel},   // hearth panel, left of its knobs
        {1147, 714, QarnColours::raised}, // legend, bottom right
        {582, 300, QarnColours::ground},  // between the columns
    };
    for (const auto& s : samples)
    {
        // A fresh, cleared image for each sample, so no earlier sample's paint can pass this
        // check.
        juce::Image image(juce::Image::ARGB, p.content.getWidth(), p.content.getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        // Only a 4 x 4 patch around the sample may be drawn, as when a tick repaints a small
        // strip.
        g.reduceClipRegion(s.x - 2, s.y - 2, 4, 4);
        // The content's own paint is called directly, without its children.
        p.content.paint(g);
        EXPECT_EQ(pixel(image, s.x, s.y), hex(s.colour)) << s.x << ", " << s.y;
    }
}

// The panel tells the framework it is opaque, so nothing behind it is painted: its own surface must then
// cover every pixel, at any size.
TEST(ZelkorContentPaint, OpaqueSurfaceCoversEveryPixel)
{
    // The default size and one much smaller.
    for (const auto size : {juce::Point<int>(1180, 800), juce::Point<int>(600, 300)})
    {
        Panel p(size.x, size.y);
        EXPECT_TRUE(p.content.isOpaque());
        const auto image = paintSurface(p.content);
        int seeThrough = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) seeThrough += image.getPixelAt(x, y).getAlpha() != 255;
        EXPECT_EQ(seeThrough, 0) << size.toString();
    }
}

// Small text is all anti-aliased edge, so its colour shows as a limit: no pixel of the box is brighter than
// the colour, and its fullest pixels come close to it.
void expectTextIn(const juce::Image& image, Rect area, juce::Colour colour)
{
    // The brightest pixel found in the box, to show that text was drawn at all and not only that
    // nothing is too bright.
    float fullest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // Each channel may exceed the text colour by one step, for rounding in the blend.
            EXPECT_LE(p.getRed(), colour.getRed() + 1) << x << ", " << y;
            EXPECT_LE(p.getGreen(), colour.getGreen() + 1) << x << ", " << y;
            EXPECT_LE(p.getBlue(), colour.getBlue() + 1) << x << ", " << y;
            fullest = std::max(fullest, p.getBrightness());
        }
    // The fullest pixel must reach 85 % of the colour's brightness.
    EXPECT_GT(fullest, 0.85f * colour.getBrightness());
}

TEST(ZelkorContentPaint, TitleSubtitleAndLegendTexts)
{
    zktest::LanguageScope language(false, true);
    Painted p;
    const auto boxes = ZelkorContent::titleBoxes(p.content.getLocalBounds());
    // More than 150 pixels of exactly sodium in the title box.
    EXPECT_GT(count(p.image, boxes.title, QarnColours::sodium), 150) << "ZELKOR in sodium";
    expectTextIn(p.image, boxes.subtitle, QarnColours::muted);
    // The strip beside the title above the subtitle box, y 8 to 29, is pure ground: all 160 * 22 =
    // 3520 pixels.
    EXPECT_EQ(count(p.image, {168, 8, 160, 22}, QarnColours::ground), 160 * 22)
        << "nothing in the subtitle box's top half";

    const auto legend = ZelkorContent::legendBoxes(p.content.legendArea);
    expectTextIn(p.image, legend.heading.toNearestInt(), QarnColours::text);
    for (const auto& line : legend.lines) expectTextIn(p.image, line.toNearestInt(), QarnColours::muted);
}
} // namespace

// Counts the repaints a component asks for: the framework hands every repaint of it, or of a child, to the
// image it keeps for the component before passing it on.
struct RepaintCounter : juce::CachedComponentImage
{
    // Nothing is painted through this image; it only records requests.
    void paint(juce::Graphics&) override {}
    // A repaint of the whole component. It is flagged and counted; the comma expression increments
    // count and then returns true.
    bool invalidateAll() override
    {
        whole = true;
        return ++count, true;
    }
    // A repaint of part of the component. It widens the recorded area to take in r and is counted.
    bool invalidate(const juce::Rectangle<int>& r) override
    {
        area = area.getUnion(r);
        return ++count, true;
    }
    void releaseResources() override {}
    int count = 0;
    bool whole = false;
    juce::Rectangle<int> area;
};

// Every fourth tick repaints the rows and the smith editor whose texts may show something new, and no other.
TEST(ZelkorContentTick, RepaintsTheRowsAndTheSmithEditorWhoseTextsMoveOn)
{
    Panel p;
    auto& c = p.content;
    // The counters are created with new and handed to the components, which own and delete their
    // cached images.
    std::array<RepaintCounter*, 5> counters{};
    std::array<juce::Component*, 5> watched{c.rows[0].get(), c.rows[1].get(), c.rows[2].get(),
                                            c.rows[3].get(), &c.smedEditor};
    for (size_t i = 0; i < watched.size(); ++i)
    {
        counters[i] = new RepaintCounter;
        watched[i]->setCachedComponentImage(counters[i]);
    }
    const auto fourTicks = [&c]
    {
        for (int i = 0; i < 4; ++i) c.timerCallback();
    };
    const auto repainted = [&counters]
    {
        std::array<bool, 5> which{};
        for (size_t i = 0; i < counters.size(); ++i) which[i] = counters[i]->count > 0;
        return which;
    };
    const auto reset = [&counters]
    {
        for (auto* counter : counters) counter->count = 0;
    };

    // The first check repaints all five.
    fourTicks();
    EXPECT_EQ(repainted(), (std::array<bool, 5>{true, true, true, true, true}))
        << "the first check shows all";
    // The second check repaints once more after the first, as OneMoreRepaintAfterAChangeOfValues
    // shows, so its repaints are cleared unchecked.
    fourTicks();
    reset();

    // The cases run in order on one panel, so each change stays in place for the cases after it.
    // Smith 1 remains off from its case onward.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::array<bool, 5> repaints; // rows 1 to 4, the smith editor
    } cases[] = {
        {"nothing", [] {}, {false, false, false, false, false}},
        {"smith 3 strikes",
         [&p] { p.processor.engine.hitCounter[2].fetch_add(1); },
         {false, false, true, false, false}},
        {"smith 2's steps",
         [&p] { setPlain(p.processor, zk::rid(1, "steg"), 9.0f); },
         {false, true, false, false, false}},
        {"smith 4's rate",
         [&p] { setPlain(p.processor, zk::rid(3, "takt"), 3.0f); },
         {false, false, false, true, false}},
        {"smith 1, the selected one, switched off",
         [&p] { setPlain(p.processor, zk::rid(0, "on"), 0.0f); },
         {true, false, false, false, false}},
        {"the selected smith's material",
         [&p] { setPlain(p.processor, zk::rid(0, "mat"), 4.0f); },
         {false, false, false, false, true}},
        {"another smith's material",
         [&p] { setPlain(p.processor, zk::rid(2, "mat"), 1.0f); },
         {false, false, false, false, false}},
        {"smith 2 selected", [&c] { c.smedEditor.select(1); }, {false, false, false, false, true}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        k.change();
        reset(); // what the change itself repainted, such as a knob bound to the parameter, is not the tick's
        fourTicks();
        EXPECT_EQ(repainted(), k.repaints);
        reset();
        // The check after a change repaints once more, so this round is discarded. Only the round
        // after it must be quiet.
        fourTicks();
        reset();
        fourTicks();
        EXPECT_EQ(repainted(), (std::array<bool, 5>{false, false, false, false, false})) << "then it rests";
    }
}

// A value that changes and changes back between two checks may have been painted in between: the check
// after a change repaints once more, so the last value stands on screen.
TEST(ZelkorContentTick, OneMoreRepaintAfterAChangeOfValues)
{
    Panel p;
    auto& c = p.content;
    auto* counter = new RepaintCounter;
    c.rows[1]->setCachedComponentImage(counter);
    const auto fourTicks = [&c]
    {
        for (int i = 0; i < 4; ++i) c.timerCallback();
    };
    // Three rounds settle the row: the first shows all, the second repaints once more, and the
    // third rests.
    fourTicks();
    fourTicks();
    fourTicks();

    const int steps[] = {9, 16};
    // Checks 0 and 1 change the steps and repaint. Check 2 repaints once more after the last
    // change; checks 3 and 4 rest.
    const bool expected[] = {true, true, true, false, false};
    for (int check = 0; check < 5; ++check)
    {
        SCOPED_TRACE(check);
        if (check < 2) setPlain(p.processor, zk::rid(1, "steg"), static_cast<float>(steps[check]));
        counter->count = 0;
        fourTicks();
        EXPECT_EQ(counter->count > 0, expected[check]);
    }
}

// A strike repaints only the strip of its row that the texts lie in, not the row's controls.
TEST(ZelkorContentTick, AStrikeRepaintsOnlyTheRowsTextStrip)
{
    Panel p;
    auto& c = p.content;
    auto* counter = new RepaintCounter;
    auto& row = *c.rows[2];
    row.setCachedComponentImage(counter);
    // Two checks, so the first full showing and its one repeat are both past before the counter is
    // cleared.
    for (int i = 0; i < 8; ++i) c.timerCallback();
    *counter = {};

    // One more strike for smith 3, whose row is the one watched.
    p.processor.engine.hitCounter[2].fetch_add(1);
    for (int i = 0; i < 4; ++i) c.timerCallback();
    EXPECT_GT(counter->count, 0);
    EXPECT_FALSE(counter->whole);
    // The requested area is exactly the row's info strip, rounded out to whole pixels.
    EXPECT_EQ(counter->area, row.infoArea.getSmallestIntegerContainer());
    // The material box is a control of the row that a strike must not repaint.
    EXPECT_FALSE(counter->area.intersects(row.materialBox.getBounds()));
}
