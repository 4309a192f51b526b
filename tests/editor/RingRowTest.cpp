/*
 * Tests the editor row for one smith: a toggle button and two choice boxes bound to that smith's
 * parameters, with an info strip painted to their right. Each test builds a ZelkorProcessor and a
 * RingRow for a zero-based smith index, then reads back the child widgets, the parameter values
 * through plain and setPlain, or pixels from a painted row. Parameter IDs count smiths from one,
 * so index 2 reads "r3_mat", while onSelect reports the zero-based index. The free text helpers
 * ringInfoText and noteText are checked against tables of inputs and expected strings.
 */
#include "RingRow.h"
#include "EditorTestSupport.h"
#include "QarnColours.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using testing_zk::GestureLog;
using testing_zk::plain;
using testing_zk::setPlain;
using testing_zk::utf8;
using zkui::RingRow;

namespace
{
// The brightest channel value in a region of an image.
int brightest(const juce::Image& image, juce::Rectangle<int> area)
{
    // Starting at 0 means an empty area reports 0, not a garbage maximum.
    int most = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Alpha is ignored, and the casts give the initializer-list max one common type, int.
            most = std::max({most, static_cast<int>(c.getRed()), static_cast<int>(c.getGreen()),
                             static_cast<int>(c.getBlue())});
        }
    return most;
}
} // namespace

TEST(RingRow, ToggleNamesItsSmithInTheSmithsColour)
{
    ZelkorProcessor processor;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        RingRow row(processor, i);
        // Labels count from one, so index 0 reads "SMED 1".
        EXPECT_EQ(row.onButton.getButtonText(), "SMED " + juce::String(i + 1));
        EXPECT_TRUE(row.onButton.getClickingTogglesState());
        EXPECT_EQ(row.onButton.findColour(juce::TextButton::buttonOnColourId), QarnColours::lane(i));
        // The button shows the parameter as on once its plain value is above 0.5.
        EXPECT_EQ(row.onButton.getToggleState(), plain(processor, zk::rid(i, "on")) > 0.5f);
        EXPECT_FALSE(row.selected);
        // Child order is fixed: button, then material box, then hammer box.
        EXPECT_EQ(row.getIndexOfChildComponent(&row.onButton), 0);
        EXPECT_EQ(row.getIndexOfChildComponent(&row.materialBox), 1);
        EXPECT_EQ(row.getIndexOfChildComponent(&row.hammerBox), 2);
    }
}

TEST(RingRow, BoxesShowTheSmithsMaterialAndHammer)
{
    ZelkorProcessor processor;
    setPlain(processor, "r3_mat", 4.0f);
    setPlain(processor, "r3_ham", 3.0f);
    RingRow row(processor, 2);
    // Item IDs start at 1, so plain material 4.0 selects ID 5 and plain hammer 3.0 selects ID 4.
    ASSERT_EQ(row.materialBox.getNumItems(), 6);
    ASSERT_EQ(row.hammerBox.getNumItems(), 4);
    EXPECT_EQ(row.materialBox.getItemText(1), utf8("GJUTJÄRN"));
    EXPECT_EQ(row.materialBox.getItemId(0), 1);
    EXPECT_EQ(row.hammerBox.getItemText(3), utf8("BÄLG"));
    EXPECT_EQ(row.materialBox.getSelectedId(), 5);
    EXPECT_EQ(row.hammerBox.getSelectedId(), 4);

    GestureLog log(processor);
    // Choosing item index 1 writes plain value 1.0, and the gesture log records that one parameter
    // and no other.
    row.materialBox.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(plain(processor, "r3_mat"), 1.0f);
    EXPECT_EQ(log.changed, std::set<int>{testing_zk::parameter(processor, "r3_mat").getParameterIndex()});
}

TEST(RingRow, BoxesGetTheirHelpOnlyOnceTheirChoiceChanges)
{
    ZelkorProcessor processor;
    zktest::LanguageScope english(true, true);
    RingRow row(processor, 0);
    // The row's own first selection leaves both tooltips empty; only later changes fill them.
    EXPECT_TRUE(row.materialBox.getTooltip().isEmpty()) << "not from the first selection";
    EXPECT_TRUE(row.hammerBox.getTooltip().isEmpty());

    // From elsewhere (a preset, the host) as well as from the box; Swedish also when English is active.
    setPlain(processor, "r1_mat", 0.0f);
    // Writing 0 first makes the 3 a real change whatever the starting value was, so the row sees a
    // change coming from outside the box.
    setPlain(processor, "r1_mat", 3.0f);
    EXPECT_EQ(row.materialBox.getTooltip(), utf8("Stämt rör. Ren grundton, bra till bas"));
    row.hammerBox.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(row.hammerBox.getTooltip(), utf8("Gnistburst: brusigt och krispigt, väcker allt"));
    // A change to the hammer box leaves the material box's help as it was.
    EXPECT_EQ(row.materialBox.getTooltip(), utf8("Stämt rör. Ren grundton, bra till bas"));
}

TEST(RingRow, ToggleWritesOnAndSelectsItsSmith)
{
    ZelkorProcessor processor;
    // The test's expected values assume smith 2 starts off.
    ASSERT_EQ(plain(processor, "r2_on"), 0.0f) << "smith 2 starts off";
    RingRow row(processor, 1);
    std::vector<int> selections;
    row.onSelect = [&](int i) { selections.push_back(i); };

    // A click on a toggling button flips its state with a notification.
    row.onButton.setToggleState(!row.onButton.getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ(plain(processor, "r2_on"), 1.0f);
    row.onButton.setToggleState(!row.onButton.getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ(plain(processor, "r2_on"), 0.0f);
    // Each flip reports index 1 once, so two flips give {1, 1}.
    EXPECT_EQ(selections, (std::vector<int>{1, 1}));

    RingRow unowned(processor, 3);
    unowned.onButton.setToggleState(!unowned.onButton.getToggleState(), juce::sendNotificationSync);
    // Smith 4 starts on, so a single flip writes 0, even with onSelect never set.
    EXPECT_EQ(plain(processor, "r4_on"), 0.0f) << "a row without a selection callback still switches";
}

TEST(RingRow, ClickOnTheRowSelectsItsSmith)
{
    ZelkorProcessor processor;
    RingRow row(processor, 2);
    row.setSize(560, 37);
    // This first click comes before onSelect is set and must do nothing harmful; only the second
    // click reports index 2.
    row.mouseDown(testing_zk::mouseEvent(row, {}));
    std::optional<int> selected;
    row.onSelect = [&](int i) { selected = i; };
    row.mouseDown(testing_zk::mouseEvent(row, {}));
    EXPECT_EQ(selected, 2);
}

TEST(RingRow, PresetChangingSeveralSmithsSelectsTheLastOneChanged)
{
    // From preset 0 (smiths 1, 3 and 4 on), preset k sets the smiths' switches as listed.
    const struct
    {
        int preset;
        std::optional<int> selected;
    } cases[] = {
        {6, 3},            // 1 1 0 0: smiths 2, 3 and 4 change
        {3, 3},            // 1 1 1 0: smiths 2 and 4
        {24, 2},           // 1 1 0 1: smiths 2 and 3
        {16, 1},           // 1 1 1 1: smith 2 alone
        {1, std::nullopt}, // 1 0 1 1: nothing changes
    };
    // Each case gets a fresh processor, so every preset is applied starting from preset 0's
    // switches.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        ZelkorProcessor processor;
        std::array<std::unique_ptr<RingRow>, 4> rows;
        std::optional<int> selected;
        for (int i = 0; i < 4; ++i)
        {
            rows[static_cast<size_t>(i)] = std::make_unique<RingRow>(processor, i);
            // All four rows write the same optional, so the last row to report wins and nothing is
            // set when no switch changes. For example, preset 6 changes smiths 2, 3 and 4 and
            // leaves index 3.
            rows[static_cast<size_t>(i)]->onSelect = [&](int smith) { selected = smith; };
        }
        processor.applyPreset(c.preset);
        EXPECT_EQ(selected, c.selected);
        // After the preset, every button follows its parameter without being clicked.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rows[static_cast<size_t>(i)]->onButton.getToggleState(),
                      plain(processor, zk::rid(i, "on")) > 0.5f);
    }
}

TEST(RingRow, InfoStripCountsHitsAfterHammareOfStepsAtRate)
{
    const struct
    {
        int steg, slag, takt;
        float hammare;
        const char* text;
    } cases[] = {
        {16, 5, 1, 0.5f, "5/16  1/16"},   {16, 4, 1, 0.5f, "4/16  1/16"},
        {16, 4, 1, 1.0f, "7/16  1/16"},   // 16 x 3 / 16 = 3 more
        {16, 16, 1, 1.0f, "16/16  1/16"}, // never more than the steps
        {16, 4, 1, 0.0f, "1/16  1/16"},   // 3 fewer
        {8, 3, 0, 1.0f, "5/8  1/8"},      // 1.5 rounds away from zero, to 2
        {8, 1, 3, 0.0f, "0/8  1/32"},     // -1.5 to -2, and never below none
        {12, 2, 2, 0.75f, "3/12  1/16T"}, // 12 x 1.5 / 16 = 1.125
        {5, 0, 1, 0.0f, "0/5  1/16"},     {1, 1, 1, 0.5f, "1/1  1/16"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        zk::RingPatch ring;
        ring.steg = c.steg;
        ring.slag = c.slag;
        ring.takt = c.takt;
        // The count moves by steps x 6 x (hammare - 0.5) / 16, rounded away from zero and clamped
        // to 0..steps. For example, 8 steps at hammare 0 gives -1.5, rounded to -2, so 1 hit
        // becomes 0. Takt 0, 1, 2 and 3 read 1/8, 1/16, 1/16T and 1/32, and two spaces separate
        // the count from the rate.
        EXPECT_EQ(zkui::ringInfoText(ring, c.hammare), c.text);
    }
}

TEST(RingRow, NoteNamesWithTheirOctave)
{
    const struct
    {
        int note;
        const char* text;
    } cases[] = {{60, "C3"}, {61, "C#3"}, {23, "B-1"}, {127, "G8"}, {0, "-"},
                 {-4, "-"},  {1, "C#-2"}, {12, "C-1"}, {69, "A3"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        // The octave is note / 12 - 2, so 60 gives C3 and 1 gives C#-2; zero and negative notes
        // print "-".
        EXPECT_EQ(zkui::noteText(c.note), c.text);
    }
}

TEST(RingRow, LayoutFromTheLeftWithTheStripTakingTheRest)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> onButton, materialBox, hammerBox;
        juce::Rectangle<float> info;
    } cases[] = {
        {560, 37, {6, 5, 78, 27}, {90, 5, 112, 27}, {208, 5, 92, 27}, {310.0f, 5.0f, 244.0f, 27.0f}},
        {350, 37, {6, 5, 78, 27}, {90, 5, 112, 27}, {208, 5, 92, 27}, {310.0f, 5.0f, 34.0f, 27.0f}},
        {250, 37, {6, 5, 78, 27}, {90, 5, 112, 27}, {208, 5, 36, 27}, {244.0f, 5.0f, 0.0f, 27.0f}},
        {150, 8, {6, 5, 78, 0}, {90, 5, 54, 0}, {144, 5, 0, 0}, {144.0f, 5.0f, 0.0f, 0.0f}},
    };
    ZelkorProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        RingRow row(processor, 0);
        // The widgets sit from the left with 6 px gaps and a 5 px inset top and bottom. The strip
        // takes what is left before a 6 px right margin: 560 - 6 - 310 = 244. A narrow row trims
        // the last widget first, so at 250 px the hammer box is 36 wide and the strip 0. A height
        // of 8 leaves 0 height.
        row.setSize(c.w, c.h);
        EXPECT_EQ(row.onButton.getBounds(), c.onButton);
        EXPECT_EQ(row.materialBox.getBounds(), c.materialBox);
        EXPECT_EQ(row.hammerBox.getBounds(), c.hammerBox);
        EXPECT_EQ(row.infoArea, c.info);
    }
}

TEST(RingRow, BodyAndOutlineShowTheSelection)
{
    ZelkorProcessor processor;
    for (const bool selected : {false, true})
    {
        SCOPED_TRACE(selected);
        RingRow row(processor, 3);
        row.setSize(560, 37);
        row.selected = selected;
        const auto image = testing_zk::paintSurface(row);
        // Row y = 2 samples the body, while y = 0 is the one-pixel outline: the smith's colour
        // when selected, the line colour otherwise.
        EXPECT_EQ(testing_zk::pixel(image, 305, 2),
                  testing_zk::hex(selected ? QarnColours::raised : QarnColours::panel));
        EXPECT_EQ(testing_zk::pixel(image, 305, 0),
                  testing_zk::hex(selected ? QarnColours::lane(3) : QarnColours::line))
            << "a one-pixel outline along the edge";
    }
}

TEST(RingRow, LastNoteBrightWhileTheSmithIsOnMutedWhenOff)
{
    // The note sits at the right end of the strip, in the 44 px the count leaves to it; the count and the
    // body are never brighter than muted there.
    const int muted =
        std::max({QarnColours::muted.getRed(), QarnColours::muted.getGreen(), QarnColours::muted.getBlue()});
    const struct
    {
        const char* name;
        int width;
        bool on;
    } cases[] = {{"on", 560, true}, {"off", 560, false}, {"on, narrow row", 350, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZelkorProcessor processor;
        setPlain(processor, "r1_on", c.on ? 1.0f : 0.0f);
        // Note 61 should read "C#3" in the strip.
        processor.engine.lastNote[0].store(61);
        RingRow row(processor, 0);
        row.setSize(c.width, 37);
        const auto image = testing_zk::paintSurface(row);
        const auto info = row.infoArea.toNearestInt();
        // The note gets the strip's last 44 px. On the 350 px row the strip is only 34 wide, so
        // std::max keeps the whole strip.
        const auto noteArea = info.withLeft(std::max(info.getX(), info.getRight() - 44));
        if (c.on)
            EXPECT_GT(brightest(image, noteArea), muted) << "drawn in the main text colour";
        else
            EXPECT_LE(brightest(image, noteArea), muted);
        // Even a muted note must outshine the line2 colour, which shows that something was drawn.
        EXPECT_GT(brightest(image, noteArea), QarnColours::line2.getRed()) << "a note is drawn at all";
    }
}
