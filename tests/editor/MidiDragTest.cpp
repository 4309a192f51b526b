/*
 * Tests the button that exports the rings' patterns as a MIDI file when a press is dragged out of
 * it. A subclass replaces the operating-system drag with a record of each file handed over and a
 * copy of its bytes. It also keeps the callback that ends the drag, so tests can finish it at
 * will. The fixture gives every test a scratch folder as the export root, a processor and one 100
 * × 34 button. Its helpers build drag events and set parameters. The tests check the four-pixel
 * threshold, one export per press, where and what is written, failed writes, a link at the old
 * shared path, texts, colours and painting.
 */
#include "MidiDrag.h"
#include "GuiTestBench.h"
#include "QarnColours.h"
#include "RingMidiFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using zkui::MidiDrag;
using zkui::RingMidiFile;

namespace
{
// The button with the operating system's drag replaced by a record of what it was handed.
class RecordingDrag : public MidiDrag
{
public:
    using MidiDrag::MidiDrag;

    // The bytes are read at hand-over because later presses rewrite the same file. Without the
    // copy, earlier records would show the new contents.
    struct Handed
    {
        juce::File file;
        juce::MemoryBlock bytes; // the file as it was at the hand-over
    };
    std::vector<Handed> handed;
    // Calling this stands for the end of the external drag, which must free the press the way a
    // release does.
    std::function<void()> finish;

protected:
    void handOver(const juce::File& file, std::function<void()> finished) override
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        handed.push_back({file, bytes});
        finish = std::move(finished);
    }
};

// Member order matters: root is initialised from the scratch folder and the button from the
// processor and root, so each must be declared after what it uses.
class MidiDragTest : public testing::Test
{
protected:
    zkui::test::ScratchFolder scratch{"zelkor-drag-test"};
    juce::File root = scratch.folder;
    ZelkorProcessor processor;
    RecordingDrag button{processor, root};

    void SetUp() override
    {
        // An empty file here means the scratch folder could not be made, and every export check
        // would be meaningless.
        ASSERT_NE(root, juce::File());
        button.setSize(100, 34);
    }

    // The press starts at down, the cursor is now at now, and the left button is held. The last
    // argument marks the event as dragged whenever the cursor has left the press point.
    juce::MouseEvent event(juce::Point<float> down, juce::Point<float> now)
    {
        const auto when = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                now,
                juce::ModifierKeys::leftButtonModifier,
                juce::MouseInputSource::defaultPressure,
                juce::MouseInputSource::defaultOrientation,
                juce::MouseInputSource::defaultRotation,
                juce::MouseInputSource::defaultTiltX,
                juce::MouseInputSource::defaultTiltY,
                &button,
                &button,
                when,
                down,
                when,
                1,
                down != now};
    }

    // One press: drag events through the given offsets from (50, 17), then the release.
    void press(std::initializer_list<juce::Point<float>> offsets)
    {
        const juce::Point<float> down{50.0f, 17.0f};
        for (const auto offset : offsets) button.mouseDrag(event(down, down + offset));
        // The release lands where the last drag event was, so offsets must not be empty.
        button.mouseUp(event(down, down + *(offsets.end() - 1)));
    }

    // Takes a value in the parameter's own units and converts it to the normalised range before
    // notifying the host.
    void setPlain(const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
};

// The threshold is measured from the press point, not along the path, and the distance is rounded.
// For example, (2.4, 2.4) is 3.39, which rounds to 3 and stays below 4, while (0, 4) after (3, 0)
// is exactly 4. A press exports at most once, however far it goes.
TEST_F(MidiDragTest, ExportsOnceAPressHasMovedFourPixels)
{
    const struct
    {
        const char* what;
        std::vector<juce::Point<float>> path;
        bool exports;
    } presses[] = {
        {"held still", {{0.0f, 0.0f}}, false},
        {"3 pixels", {{1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}}, false},
        {"3.4 pixels on the diagonal", {{2.4f, 2.4f}}, false}, // 3.39 rounds to 3
        {"4 pixels up", {{0.0f, -4.0f}}, true},
        {"3 then 4 pixels", {{3.0f, 0.0f}, {0.0f, 4.0f}}, true},
        {"a long drag out of the window",
         {{5.0f, 0.0f}, {40.0f, 10.0f}, {300.0f, 200.0f}, {900.0f, -50.0f}},
         true},
    };
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.what);
        // The same button is reused, so each press is counted from an empty record.
        button.handed.clear();
        const juce::Point<float> down{50.0f, 17.0f};
        for (const auto offset : p.path) button.mouseDrag(event(down, down + offset));
        EXPECT_EQ(button.handed.size(), p.exports ? 1u : 0u);
        EXPECT_EQ(button.isDragStarted(), p.exports);
        button.mouseUp(event(down, down + p.path.back()));
        // A release must always clear the started state, whether or not the press exported.
        EXPECT_FALSE(button.isDragStarted());
    }
}

TEST_F(MidiDragTest, EachPressExportsTheCurrentPatternsAgain)
{
    press({{10.0f, 0.0f}, {60.0f, 0.0f}});
    ASSERT_EQ(button.handed.size(), 1u);
    const juce::File file = button.handed[0].file;
    EXPECT_EQ(file.getFileName(), "ZELKOR-ringar.mid");
    // Exports go into a subfolder of the root named after the effective user ID, not straight into
    // the root.
    EXPECT_EQ(file.getParentDirectory(),
              root.getChildFile("ZELKOR-" + juce::String(static_cast<int>(geteuid()))));
    // The handed file must match a fresh export of the processor's current patch byte for byte.
    EXPECT_EQ(button.handed[0].bytes, RingMidiFile::bytes(processor.readPatch()));

    press({{0.0f, 8.0f}});
    ASSERT_EQ(button.handed.size(), 2u);
    EXPECT_EQ(button.handed[1].file, file);
    EXPECT_EQ(button.handed[1].bytes, button.handed[0].bytes) << "nothing changed, so the same file";

    // Flipping smith 1 adds or removes a track, so the next export's bytes must differ.
    setPlain("r1_on", processor.readPatch().rings[0].on ? 0.0f : 1.0f); // a track more or less
    press({{-30.0f, 0.0f}});
    ASSERT_EQ(button.handed.size(), 3u);
    EXPECT_NE(button.handed[2].bytes, button.handed[0].bytes);
    EXPECT_EQ(button.handed[2].bytes, RingMidiFile::bytes(processor.readPatch()));
}

// The end of the external drag frees the press for another export, as a release does.
TEST_F(MidiDragTest, EndOfTheExternalDragClearsThePress)
{
    const juce::Point<float> down{50.0f, 17.0f};
    button.mouseDrag(event(down, down + juce::Point<float>{20.0f, 0.0f}));
    ASSERT_EQ(button.handed.size(), 1u);
    ASSERT_TRUE(button.isDragStarted());
    // Finishing the external drag clears the press without a release. The next drag event in the
    // same press then exports again.
    button.finish();
    EXPECT_FALSE(button.isDragStarted());
    button.mouseDrag(event(down, down + juce::Point<float>{30.0f, 0.0f}));
    EXPECT_EQ(button.handed.size(), 2u);
}

TEST_F(MidiDragTest, NothingIsHandedOverWhenTheFileCannotBeWritten)
{
    press({{20.0f, 0.0f}});
    ASSERT_EQ(button.handed.size(), 1u);
    const juce::MemoryBlock previous = button.handed[0].bytes;

    // A root that does not exist leaves the button no place to write. It must hand nothing over
    // and must not touch the other button's file.
    RecordingDrag nowhere{processor, root.getChildFile("missing/deeper")};
    nowhere.setSize(100, 34);
    const juce::Point<float> down{50.0f, 17.0f};
    nowhere.mouseDrag(event(down, down + juce::Point<float>{20.0f, 0.0f}));
    nowhere.mouseDrag(event(down, down + juce::Point<float>{40.0f, 0.0f}));
    EXPECT_TRUE(nowhere.handed.empty());
    // A failed export still counts as the press's one attempt, so the second drag event does not
    // retry. Only the release clears it.
    EXPECT_TRUE(nowhere.isDragStarted()) << "one attempt per press";
    nowhere.mouseUp(event(down, down + juce::Point<float>{40.0f, 0.0f}));
    EXPECT_FALSE(nowhere.isDragStarted());

    juce::MemoryBlock still;
    button.handed[0].file.loadFileAsData(still);
    EXPECT_EQ(still, previous);
}

TEST_F(MidiDragTest, OldSharedPathIsNotWhatIsHandedOver)
{
    const juce::File old = root.getChildFile("ZELKOR-ringar.mid");
    const juce::File victim = root.getChildFile("victim.txt");
    ASSERT_TRUE(victim.replaceWithText("keep me"));
    // This makes the old shared file name a link to victim.txt. Writing through that path would
    // overwrite victim's text.
    ASSERT_TRUE(victim.createSymbolicLink(old, false));

    press({{20.0f, 0.0f}});
    ASSERT_EQ(button.handed.size(), 1u);
    EXPECT_NE(button.handed[0].file, old);
    EXPECT_EQ(victim.loadFileAsString(), "keep me");
}

TEST_F(MidiDragTest, DragHandCursorAndTranslatedTexts)
{
    EXPECT_EQ(button.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    const struct
    {
        bool english;
        const char* caption;
        const char* tooltip;
    } languages[] = {
        {false, "DRA MIDI ↓",
         "Dra in ringarnas mönster (4 takter MIDI, ett spår per smed) i Bitwig och spela dem med vilken synt "
         "som helst"},
        {true, "DRAG MIDI ↓",
         "Drag the rings' patterns (4 bars of MIDI, one track per smith) into your DAW and play them with "
         "any "
         "synth"},
    };
    for (const auto& language : languages)
    {
        SCOPED_TRACE(language.english ? "English" : "Swedish");
        zktest::LanguageScope scope(language.english, true);
        // The button is built inside the language scope, so its tooltip is set in that language.
        RecordingDrag fresh{processor, root};
        EXPECT_EQ(MidiDrag::caption(), juce::String::fromUTF8(language.caption));
        EXPECT_EQ(fresh.getTooltip(), juce::String::fromUTF8(language.tooltip));
    }
}

TEST(MidiDragLook, HoverBrightensTheFaceByEightPercent)
{
    // raised 26 20 1E: each channel v becomes 255 - (255 - v) / 1.08, truncated.
    EXPECT_EQ(MidiDrag::faceColour(false).getARGB(), 0xff26201eu);
    // For example, the red channel 0x26 = 38 gives 255 - 217 / 1.08 = 54.07, truncated to 54 =
    // 0x36.
    EXPECT_EQ(MidiDrag::faceColour(true).getARGB(), 0xff36302eu); // 54.07, 48.52, 46.67
    EXPECT_EQ(MidiDrag::edgeColour(false), QarnColours::line2);
    EXPECT_EQ(MidiDrag::edgeColour(true), QarnColours::sodium);
}

// Painted at its place in the header (100 x 34): face, one-pixel edge, the caption in the middle.
TEST_F(MidiDragTest, PaintsFaceEdgeAndCaption)
{
    for (const bool hovered : {false, true})
    {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        juce::Image image{juce::Image::ARGB, 100, 34, true, juce::SoftwareImageType()};
        {
            // The Graphics is scoped so that it is finished before the image's pixels are read.
            juce::Graphics g{image};
            button.paintFace(g, hovered);
        }
        const juce::Colour face = MidiDrag::faceColour(hovered);
        const juce::Colour edge = MidiDrag::edgeColour(hovered);
        // These points are a few pixels inside every side, so they sit on the face, clear of the
        // edge and the caption.
        for (const auto& [x, y] : {std::pair{5, 17}, {94, 17}, {50, 4}, {50, 29}})
            EXPECT_TRUE(zktest::closeTo(image.getPixelAt(x, y), face, 1)) << x << "," << y;
        // These points lie on the outermost pixel of each side, so they hit the one-pixel edge.
        // The wider tolerance allows for its antialiasing.
        for (const auto& [x, y] : {std::pair{0, 17}, {99, 17}, {50, 0}, {50, 33}})
            EXPECT_TRUE(zktest::closeTo(image.getPixelAt(x, y), edge, 2)) << x << "," << y;
        // A rounded corner leaves the image's corner pixel untouched, so it stays fully
        // transparent.
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";

        // The caption, centred: as much face left of its ink as right of it, and text-coloured strokes.
        const juce::Rectangle<int> ink = zktest::inkBounds(image, {3, 3, 94, 28}, face);
        ASSERT_FALSE(ink.isEmpty());
        // Centring is checked as equal margins: within one pixel across and two down.
        EXPECT_NEAR(ink.getX(), 100 - ink.getRight(), 1);
        EXPECT_NEAR(ink.getY(), 34 - ink.getBottom(), 2);
        // One pixel close to the text colour is enough to show the caption is drawn in it and not
        // merely antialiased into the face.
        bool textColoured = false;
        for (int y = ink.getY(); y < ink.getBottom(); ++y)
            for (int x = ink.getX(); x < ink.getRight(); ++x)
                textColoured = textColoured || zktest::closeTo(image.getPixelAt(x, y), QarnColours::text, 8);
        EXPECT_TRUE(textColoured);
    }
}
} // namespace
