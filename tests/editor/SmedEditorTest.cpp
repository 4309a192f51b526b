/*
 * Checks that the smith editor's dials, taken in dialKeys order, and its two combo boxes show and
 * write only the selected smith's parameters, found through zk::rid. Selecting a smith must write
 * nothing and must drop the old binding. expectBoundTo is the shared check: it flips each control
 * to a value it isn't at, then uses GestureLog to see which parameter indices changed. Other tests
 * read colours, tooltips and labels in each language, the material line and the layout. Some of
 * them paint the editor to an image and scan areas with anyPixelOf and anyPixelBut.
 */
#include "SmedEditor.h"
#include "EditorTestSupport.h"
#include "QarnColours.h"
#include "QarnLnF.h"

#include <gtest/gtest.h>

using testing_zk::GestureLog;
using testing_zk::plain;
using testing_zk::setPlain;
using testing_zk::utf8;
using zkui::SmedEditor;

namespace
{
// The dials' keys in the order the editor shows them.
constexpr const char* dialKeys[13] = {"steg", "slag",  "vrid",  "toner", "omf", "okt", "klang",
                                      "ljus", "studs", "kedja", "glid",  "pan", "niva"};

// Returns true at the first pixel in `area` that differs from `colour`, and false for an empty
// area. It tells whether anything besides the plain background was drawn there.
bool anyPixelBut(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) != colour) return true;
    return false;
}

// Returns true at the first pixel that equals `colour` exactly, so blended edge pixels don't
// count. An empty area gives false.
bool anyPixelOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) == colour) return true;
    return false;
}

// Where the title "SMED n" is drawn, left of the line.
const juce::Rectangle<int> titleArea{14, 10, 78, 24};

int indexOf(ZelkorProcessor& processor, const juce::String& id)
{
    // This is the processor-wide index, the form in which GestureLog records changes.
    return testing_zk::parameter(processor, id).getParameterIndex();
}

// Turns every dial and both boxes once and checks that each touched only its own parameter of `smith`.
void expectBoundTo(SmedEditor& editor, ZelkorProcessor& processor, int smith)
{
    for (size_t k = 0; k < 13; ++k)
    {
        SCOPED_TRACE(dialKeys[k]);
        auto& slider = editor.knobs[k].slider;
        const auto id = zk::rid(smith, dialKeys[k]);
        EXPECT_EQ(slider.getValue(), plain(processor, id)) << "shows the smith's value";
        // The target is the range end the slider is not at, so every write is a real change that
        // GestureLog must see.
        const double target =
            slider.getValue() == slider.getMinimum() ? slider.getMaximum() : slider.getMinimum();
        GestureLog log(processor);
        // The notification is synchronous so the parameter is written before the checks below.
        slider.setValue(target, juce::sendNotificationSync);
        // Exactly one index must change, this smith's own, so a write to another smith's copy of
        // the key would show up here.
        EXPECT_EQ(log.changed, std::set<int>{indexOf(processor, id)});
        EXPECT_EQ(plain(processor, id), static_cast<float>(target));
    }
    const std::pair<juce::ComboBox*, const char*> boxes[] = {{&editor.taktBox, "takt"},
                                                             {&editor.lagBox, "lag"}};
    for (const auto& [box, key] : boxes)
    {
        SCOPED_TRACE(key);
        const auto id = zk::rid(smith, key);
        // The box's 0-based item index mirrors the parameter's plain value.
        EXPECT_EQ(box->getSelectedItemIndex(), static_cast<int>(plain(processor, id)));
        // Picks 2 when the box is at 0 and 0 otherwise, again always a change.
        const int target = box->getSelectedItemIndex() == 0 ? 2 : 0;
        GestureLog log(processor);
        box->setSelectedItemIndex(target, juce::sendNotificationSync);
        EXPECT_EQ(log.changed, std::set<int>{indexOf(processor, id)});
        EXPECT_EQ(plain(processor, id), static_cast<float>(target));
    }
}
} // namespace

TEST(SmedEditor, BuiltBoundToSmithOne)
{
    ZelkorProcessor processor;
    SmedEditor editor(processor);
    // Without a select call, smith 0 is bound. knobs[4] is "omf" and knobs[12] "niva" in dialKeys
    // order, and every fill colour is sodium.
    EXPECT_EQ(editor.selectedSmith, 0);
    EXPECT_EQ(editor.taktBox.getNumItems(), 4);
    EXPECT_EQ(editor.lagBox.getItemText(2), "LAG B");
    EXPECT_EQ(editor.dice.face, 5);
    EXPECT_TRUE(editor.dice.caption.isEmpty());
    EXPECT_EQ(editor.dice.getTooltip(), utf8("Slumpa den här smeden"));
    EXPECT_EQ(editor.taktBox.getTooltip(), utf8("Hur fort smeden slår"));
    EXPECT_EQ(editor.knobs[4].slider.getTooltip(), utf8("Hur många skalsteg slingan får använda"));
    EXPECT_EQ(editor.knobs[12].slider.getTooltip(), "Smedens volym");
    EXPECT_EQ(editor.knobs[4].label, utf8("OMFÅNG"));
    for (auto& knob : editor.knobs)
        EXPECT_EQ(knob.slider.findColour(juce::Slider::rotarySliderFillColourId), QarnColours::sodium);
    expectBoundTo(editor, processor, 0);
}

TEST(SmedEditor, SelectingSmithThreeBindsAndColoursEverythingForIt)
{
    ZelkorProcessor processor;
    QarnLnF lookAndFeel;
    SmedEditor editor(processor);
    editor.setLookAndFeel(&lookAndFeel);
    editor.select(2);
    EXPECT_EQ(editor.selectedSmith, 2);
    EXPECT_EQ(zkui::smithTitle(2), "SMED 3");
    for (auto& knob : editor.knobs)
        EXPECT_EQ(knob.slider.findColour(juce::Slider::rotarySliderFillColourId), QarnColours::concrete);
    EXPECT_EQ(editor.knobs[11].valueText(), "R10") << "smith 3's pan in preset 0";
    // The editor needs a size before it is painted, and 574 × 262 gives the first dial the 91 × 79
    // bounds asserted below.
    editor.setSize(574, 262);
    const auto image = testing_zk::paintSurface(editor);
    EXPECT_TRUE(anyPixelOf(image, titleArea, QarnColours::concrete)) << "title in smith 3's colour";
    // Sodium is checked to be absent, so the title is not still drawn in smith 0's colour.
    EXPECT_FALSE(anyPixelOf(image, titleArea, QarnColours::sodium));

    // A 91 x 79 dial: arcs of radius 34.125 and stroke 6.75 round (45.5, 39.5), so (45, 5) lies on the arc at
    // twelve o'clock, which smith 3's 16 steps pass and its turn of 2 of 15 does not reach.
    ASSERT_EQ(editor.knobs[0].slider.getBounds(), juce::Rectangle<int>(0, 0, 91, 79));
    EXPECT_EQ(testing_zk::pixel(zktest::paintComponent(editor.knobs[0]), 45, 5),
              testing_zk::hex(QarnColours::concrete));
    EXPECT_EQ(testing_zk::pixel(zktest::paintComponent(editor.knobs[2]), 45, 5),
              testing_zk::hex(QarnColours::line))
        << "the track, beyond the value";
    expectBoundTo(editor, processor, 2);
}

TEST(SmedEditor, SelectingBackAndForthLeavesNoStaleBinding)
{
    ZelkorProcessor processor;
    SmedEditor editor(processor);
    // The sequence repeats a smith (3, 3) and returns to earlier ones, so a binding left over from
    // any earlier select would show.
    for (const int smith : {1, 0, 1, 3, 3, 2, 0})
    {
        SCOPED_TRACE(smith);
        {
            const auto before = testing_zk::plainValues(processor);
            GestureLog log(processor);
            editor.select(smith);
            EXPECT_TRUE(log.changed.empty()) << "selecting writes no parameter";
            EXPECT_EQ(testing_zk::plainValues(processor), before);
        }
        expectBoundTo(editor, processor, smith);
        // A smith shown before no longer moves the controls.
        const int other = (smith + 1) % 4;
        const double shown = editor.knobs[0].slider.getValue();
        const int rate = editor.taktBox.getSelectedItemIndex();
        // The new values differ from what the controls show, 9 or 10 for steg and 2 or 3 for takt,
        // so a stale binding would visibly move them.
        setPlain(processor, zk::rid(other, "steg"), shown == 9.0 ? 10.0f : 9.0f);
        setPlain(processor, zk::rid(other, "takt"), rate == 3 ? 2.0f : 3.0f);
        EXPECT_EQ(editor.knobs[0].slider.getValue(), shown);
        EXPECT_EQ(editor.taktBox.getSelectedItemIndex(), rate);
    }
}

TEST(SmedEditor, DoubleClickResetsTheNewlyBoundParameter)
{
    ZelkorProcessor processor;
    SmedEditor editor(processor);
    editor.setSize(574, 262);
    // select(3) binds "r4_okt". So the double click must reset only that parameter, to 1, and
    // leave "r1_okt" at -1.
    editor.select(3);
    setPlain(processor, "r4_okt", -2.0f);
    setPlain(processor, "r1_okt", -1.0f);
    // A click count of 2 makes the event a double click.
    editor.knobs[5].slider.mouseDoubleClick(testing_zk::mouseEvent(editor.knobs[5].slider, {}, 2));
    EXPECT_EQ(plain(processor, "r4_okt"), 1.0f) << "smith 4's own default";
    EXPECT_EQ(plain(processor, "r1_okt"), -1.0f);
}

TEST(SmedEditor, EnglishLabelsAndTitleOverASwedishLine)
{
    ZelkorProcessor processor;
    zktest::LanguageScope english(true, true);
    SmedEditor editor(processor);
    const char* labels[13] = {"STEPS",  "HITS",   "TURN",  "NOTES", "RANGE", "OCTAVE", "TONE",
                              "BRIGHT", "BOUNCE", "CHAIN", "GLIDE", "PAN",   "LEVEL"};
    // The English scope changes the dial labels and the title, but smithLine still gives the
    // Swedish material text.
    for (size_t k = 0; k < 13; ++k) EXPECT_EQ(editor.knobs[k].labelText(), labels[k]);
    EXPECT_EQ(zkui::smithTitle(0), "SMITH 1");

    zk::RingPatch ring;
    // mat 0 and ham 0 pick the first entry of each table.
    ring.mat = 0;
    ring.ham = 0;
    EXPECT_EQ(zkui::smithLine(ring), utf8("STÅL · HÅRD  —  Klar klocka. Lång klang, glittrande toppar"));
}

TEST(SmedEditor, LineNamesMaterialHammerAndHelp)
{
    const struct
    {
        int mat, ham;
        const char* line;
    } cases[] = {
        {3, 1, "RÖR · MJUK  —  Stämt rör. Ren grundton, bra till bas"},
        {5, 3, "ACKORD · BÄLG  —  Ett helt ackord i städet. Varje slag blir en dub-stab"},
        {1, 2, "GJUTJÄRN · GNISTA  —  Mörkt och tungt. Ett städ som klonkar"},
        {9, 7, " ·   —  "}, // outside the tables: empty pieces
    };
    // The line is material, a middle dot, hammer, a dash and the help text. Indexes outside the
    // tables leave each piece empty but keep the separators.
    zktest::LanguageScope swedish(false, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        zk::RingPatch ring;
        ring.mat = c.mat;
        ring.ham = c.ham;
        EXPECT_EQ(zkui::smithLine(ring), utf8(c.line));
    }
}

TEST(SmedEditor, LayoutFromTheHeaderDownThenTwoRowsOfDials)
{
    // Dial width is the area's width divided by the row's count, rounded down: 550/6 = 91.67 gives
    // 91 and 550/7 = 78.57 gives 78, while 126/6 = 21 and 126/7 = 18. In the panel, the first row
    // starts at 10 + 24 + 8 = 42 and the second one row height lower, 42 + 105 = 147. The controls
    // run leftwards from the right edge: dice at 562 − 24 = 538, lag box at 530 − 96 = 434 and
    // takt box at 428 − 82 = 346.
    const struct
    {
        const char* name;
        int w, h;
        juce::Rectangle<int> dice, lagBox, taktBox;
        int top1, width1, top2, width2, rowHeight; // dials: first row of six, second of seven, from x 12
    } cases[] = {
        // Area (12, 10, 550, 242); below the header and its gap 210 px, halved into two rows of 105.
        {"in the panel",
         574,
         262,
         {538, 10, 24, 24},
         {434, 10, 96, 24},
         {346, 10, 82, 24},
         42,
         91,
         147,
         78,
         105},
        // Area (12, 10, 126, 10): the header takes its 10 px, nothing is left for the dials.
        {"narrow and low", 150, 30, {114, 10, 24, 10}, {12, 10, 94, 10}, {12, 10, 0, 10}, 20, 21, 20, 18, 0},
    };
    ZelkorProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh editor is built for each case, so each layout starts from construction.
        SmedEditor editor(processor);
        editor.setSize(c.w, c.h);
        EXPECT_EQ(editor.dice.getBounds(), c.dice);
        EXPECT_EQ(editor.lagBox.getBounds(), c.lagBox);
        EXPECT_EQ(editor.taktBox.getBounds(), c.taktBox);
        for (int k = 0; k < 13; ++k)
        {
            const bool first = k < 6;
            const int column = first ? k : k - 6, width = first ? c.width1 : c.width2;
            EXPECT_EQ(editor.knobs[static_cast<size_t>(k)].getBounds(),
                      juce::Rectangle<int>(12 + width * column, first ? c.top1 : c.top2, width, c.rowHeight))
                << "knob " << k;
        }
    }
}

TEST(SmedEditor, NoMaterialLineAtThreeHundredFiftySixPixelsOrNarrower)
{
    // The line's place runs from x 92 to 264 px short of the right edge; nothing but the panel shows there
    // when the editor is too narrow for it.
    const struct
    {
        int width;
        bool line;
    } cases[] = {{574, true}, {420, true}, {356, false}, {300, false}};
    ZelkorProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        SmedEditor editor(processor);
        editor.setSize(c.width, 262);
        const auto image = testing_zk::paintSurface(editor);
        // The scanned band ends at width − 264 but never left of x 120, so it always has at least
        // 28 px of width to check. 574 gives 310, 420 gives 156, and both 356 and 300 give 120.
        const int right = std::max(c.width - 264, 120);
        EXPECT_EQ(anyPixelBut(image, {92, 12, right - 92, 20}, QarnColours::panel), c.line);
        EXPECT_TRUE(anyPixelBut(image, titleArea, QarnColours::panel)) << "the title is still drawn";
    }
}
