/*
 * Tests QarnLnF by attaching it to real JUCE widgets, painting them through the zktest helpers and
 * reading single pixels back. The tests cover the colour defaults the look installs, its font
 * heights, the combo-box label layout, how a button's fill and outline follow toggle, hover and
 * press, how a combo box's outline follows keyboard focus, and the rotary knob's track, value arc,
 * body and pointer. Each test sets the look on its components and clears it with
 * setLookAndFeel(nullptr) before it ends. The knob tests share a fixture that sets the look on a
 * parent, so the slider gets it by inheritance.
 */
#include "QarnLnF.h"
#include "GuiTestBench.h"
#include "QarnColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zktest::argbAt;
constexpr float pi = juce::MathConstants<float>::pi;

// Colour a painted over b at the given alpha, as an opaque colour.
juce::Colour over(juce::Colour b, juce::Colour a, float alpha)
{
    // Each channel moves from q toward p by alpha and is rounded: p 255, q 0 at alpha 0.5 gives
    // 127.5, which lround makes 128. The three-channel Colour constructor gives an opaque result,
    // so a's own alpha plays no part.
    const auto mix = [alpha](int p, int q)
    { return static_cast<juce::uint8>(std::lround(q + (p - q) * alpha)); };
    return juce::Colour(mix(a.getRed(), b.getRed()), mix(a.getGreen(), b.getGreen()),
                        mix(a.getBlue(), b.getBlue()));
}

TEST(QarnLnF, SetsTheTwentyThreeColourDefaults)
{
    const struct
    {
        int id;
        const char* name;
        juce::uint32 argb;
    } table[] = {
        {juce::ResizableWindow::backgroundColourId, "window background", 0xff120f0f},
        {juce::TextButton::buttonColourId, "button", 0xff26201e},
        {juce::TextButton::buttonOnColourId, "button on", 0xffe5482d},
        {juce::TextButton::textColourOffId, "button text off", 0xffe2d9d2},
        {juce::TextButton::textColourOnId, "button text on", 0xff120f0f},
        {juce::ComboBox::backgroundColourId, "box background", 0xff26201e},
        {juce::ComboBox::textColourId, "box text", 0xffe2d9d2},
        {juce::ComboBox::outlineColourId, "box outline", 0xff3b312d},
        {juce::ComboBox::arrowColourId, "box arrow", 0xffe5482d},
        {juce::PopupMenu::backgroundColourId, "menu background", 0xff1b1716},
        {juce::PopupMenu::textColourId, "menu text", 0xffe2d9d2},
        {juce::PopupMenu::highlightedBackgroundColourId, "menu highlight", 0xffe5482d},
        {juce::PopupMenu::highlightedTextColourId, "menu highlighted text", 0xff120f0f},
        {juce::PopupMenu::headerTextColourId, "menu heading", 0xff978b84},
        {juce::Slider::rotarySliderFillColourId, "knob fill", 0xffe5482d},
        {juce::Slider::textBoxTextColourId, "slider text", 0xffe2d9d2},
        {juce::Slider::textBoxBackgroundColourId, "slider text box", 0xff26201e},
        {juce::Slider::textBoxOutlineColourId, "slider text box outline", 0xff3b312d},
        {juce::Label::textColourId, "label text", 0xffe2d9d2},
        {juce::ListBox::backgroundColourId, "list background", 0xff1b1716},
        {juce::ScrollBar::thumbColourId, "scroll bar thumb", 0xff3b312d},
        {juce::ToggleButton::textColourId, "toggle text", 0xffe2d9d2},
        {juce::ToggleButton::tickColourId, "toggle tick", 0xffe5482d},
    };
    // Each id is checked twice: on the look itself and through a component that has no colour of
    // its own, so the lookup falls back to the look's default.
    QarnLnF lnf;
    juce::Component widget; // a widget that uses the look takes these as its defaults
    widget.setLookAndFeel(&lnf);
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lnf.findColour(row.id).getARGB(), row.argb);
        EXPECT_EQ(widget.findColour(row.id).getARGB(), row.argb);
    }
    // Clears the look from the widget before the test returns.
    widget.setLookAndFeel(nullptr);
}

TEST(QarnLnF, FontsAreTheDefaultTypefaceAtFixedHeights)
{
    QarnLnF lnf;
    juce::TextButton button;
    // The button font is half the button's height, capped at 13: 10 gives 5, 26 gives 13, 27 would
    // give 13.5 and is capped, 60 gives 13. Every size is bold.
    const struct
    {
        int buttonHeight;
        float fontHeight;
    } buttons[] = {{10, 5.0f}, {20, 10.0f}, {26, 13.0f}, {27, 13.0f}, {60, 13.0f}};
    for (const auto& c : buttons)
    {
        SCOPED_TRACE(c.buttonHeight);
        const auto font = lnf.getTextButtonFont(button, c.buttonHeight);
        EXPECT_FLOAT_EQ(font.getHeight(), c.fontHeight);
        EXPECT_TRUE(font.isBold());
    }
    // The popup menu font is a fixed 14 and plain, unlike the bold button and combo-box fonts.
    EXPECT_FLOAT_EQ(lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE(lnf.getPopupMenuFont().isBold());
    juce::ComboBox box;
    EXPECT_FLOAT_EQ(lnf.getComboBoxFont(box).getHeight(), 13.0f);
    EXPECT_TRUE(lnf.getComboBoxFont(box).isBold());
    EXPECT_EQ(lnf.getComboBoxFont(box).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST(QarnLnF, ComboBoxTextSitsLeftOfTheArrow)
{
    QarnLnF lnf;
    juce::ComboBox box;
    box.setLookAndFeel(&lnf);
    for (const auto& [w, h] : {std::pair{120, 24}, std::pair{200, 30}})
    {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        box.setSize(w, h);
        // The box's text is shown by its first child, a Label, which this look positions and gives
        // a font.
        const auto* label = dynamic_cast<juce::Label*>(box.getChildComponent(0));
        ASSERT_NE(label, nullptr);
        // The label is inset 6 on the left and 1 top and bottom, and ends 18 short of the right
        // edge to leave room for the arrow: 120 x 24 gives (6, 1, 96, 22).
        EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(6, 1, w - 24, h - 2));
        EXPECT_FLOAT_EQ(label->getFont().getHeight(), 13.0f);
        EXPECT_TRUE(label->getFont().isBold());
    }
    box.setLookAndFeel(nullptr);
}

// A text button without text, 60 x 24, painted over the panel colour. The body's middle shows the fill; the
// top row is covered by the outline, over a fill that covers only its lower half.
struct ButtonCase
{
    const char* what;
    bool toggled;
    juce::Button::ButtonState state;
    juce::uint32 fill;
    juce::uint32 outline; // opaque outline colour
    // Alpha at which the outline is laid over the fill; cases that leave it out get an opaque
    // outline.
    float outlineAlpha = 1.0f;
};

// Opaque ARGB values the look uses for a button's body, its toggled-on fill and its resting
// outline.
const juce::uint32 raised = 0xff26201e, sodium = 0xffe5482d, line2 = 0xff3b312d;
// Brighter by a: each channel c becomes 255 - (255 - c) / (1 + a), truncated.
const juce::uint32 raisedBrighter15 = 0xff423d3b, raisedBrighter06 = 0xff322c2a;
const juce::uint32 sodiumBrighter15 = 0xffe85f48, sodiumBrighter06 = 0xffe65238;

// Untoggled buttons keep their body colour brightened and outline it at 0.6 alpha when hovered or
// pressed; toggled buttons draw outline and fill in the same brightened colour. Pressed brightens
// by 0.15 where hover brightens by 0.06.
const ButtonCase buttonCases[] = {
    {"at rest", false, juce::Button::buttonNormal, raised, line2},
    {"hovered", false, juce::Button::buttonOver, raisedBrighter06, sodium, 0.6f},
    {"pressed: down wins, and a pressed button counts as hovered", false, juce::Button::buttonDown,
     raisedBrighter15, sodium, 0.6f},
    {"toggled on", true, juce::Button::buttonNormal, sodium, sodium},
    {"toggled on and hovered", true, juce::Button::buttonOver, sodiumBrighter06, sodiumBrighter06},
    {"toggled on and pressed", true, juce::Button::buttonDown, sodiumBrighter15, sodiumBrighter15},
};

TEST(QarnLnF, ButtonFillAndOutlineFollowToggleHoverAndPress)
{
    QarnLnF lnf;
    const auto background = QarnColours::panel;
    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE(c.what);
        juce::TextButton button;
        button.setLookAndFeel(&lnf);
        button.setSize(60, 24);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        // Setting the state directly stands in for real mouse input, so no display is needed.
        button.setState(c.state);
        const auto image = zktest::paintComponent(button, background);

        // Row 12 is the vertical middle; column 3 lies inside the body past the outline, so both
        // must show the plain fill.
        EXPECT_EQ(argbAt(image, 30, 12), c.fill);
        EXPECT_EQ(argbAt(image, 3, 12), c.fill);
        // The edge row is half covered by the fill, so the fill is first blended half over the
        // background, and the outline then goes over that at its own alpha; closeTo allows 2 per
        // channel for rounding.
        const auto underOutline = over(background, juce::Colour(c.fill), 0.5f);
        const auto expectedOutline = over(underOutline, juce::Colour(c.outline), c.outlineAlpha);
        EXPECT_TRUE(zktest::closeTo(image.getPixelAt(30, 0), expectedOutline, 2))
            << std::hex << argbAt(image, 30, 0) << " != " << expectedOutline.getARGB();
        // The bottom row must match the top row, so the outline is drawn on all sides alike.
        EXPECT_TRUE(zktest::closeTo(image.getPixelAt(30, 23), expectedOutline, 2));
        button.setLookAndFeel(nullptr);
    }
}

// Colours set on the button itself take priority over the look's defaults for both fill states.
TEST(QarnLnF, ButtonUsesItsOwnColours)
{
    QarnLnF lnf;
    juce::TextButton button;
    button.setLookAndFeel(&lnf);
    button.setSize(60, 24);
    button.setColour(juce::TextButton::buttonColourId, QarnColours::panel);
    button.setColour(juce::TextButton::buttonOnColourId, QarnColours::cold);
    // paintComponent is called here without a background, so the fill is read unblended.
    EXPECT_EQ(argbAt(zktest::paintComponent(button), 30, 12), QarnColours::panel.getARGB());
    button.setToggleState(true, juce::dontSendNotification);
    auto image = zktest::paintComponent(button);
    EXPECT_EQ(argbAt(image, 30, 12), QarnColours::cold.getARGB());
    EXPECT_EQ(argbAt(image, 30, 0), QarnColours::cold.getARGB())
        << "a toggled button is outlined in its fill";
    button.setLookAndFeel(nullptr);
}

// A combo box of 120 x 24 with nothing to show: raised body, outline on the top row, and an arrow whose
// corners are (102, 10), (110, 10) and (106, 15).
void expectComboBox(juce::ComboBox& box, juce::uint32 outline)
{
    // Checks the outline on the top row, the bottom row and the left column, and the body colour
    // at (90, 12), between the label area and the arrow.
    const auto image = zktest::paintComponent(box);
    EXPECT_EQ(argbAt(image, 60, 0), outline);
    EXPECT_EQ(argbAt(image, 60, 23), outline);
    EXPECT_EQ(argbAt(image, 0, 12), outline);
    EXPECT_EQ(argbAt(image, 90, 12), raised);

    // Row 11 of the arrow spans 102.8..109.2 narrowing to 103.6..108.4, so 104..107 are fully covered; the
    // corners at x 102 and 110 leave 101 and 110 untouched.
    for (int x : {104, 105, 106, 107}) EXPECT_EQ(argbAt(image, x, 11), sodium) << x;
    // Pixels just outside the arrow's two top corners stay body-coloured on the top two rows.
    for (int y : {10, 11})
        for (int x : {101, 110}) EXPECT_EQ(argbAt(image, x, y), raised) << x << ", " << y;
    EXPECT_EQ(argbAt(image, 106, 9), raised) << "the arrow's top edge is row 10";
    EXPECT_EQ(argbAt(image, 106, 15), raised) << "the arrow's tip is at y 15";
}

// Without focus the outline is the resting line colour.
TEST(QarnLnF, ComboBoxWithoutFocus)
{
    QarnLnF lnf;
    juce::ComboBox box;
    box.setLookAndFeel(&lnf);
    box.setSize(120, 24);
    expectComboBox(box, line2);
    box.setLookAndFeel(nullptr);
}

TEST(QarnLnF, ComboBoxWithFocusOnItselfOrAChild)
{
    // Keyboard focus can only go to a component that is showing, so this test needs a real display
    // and stops at once without one.
    ASSERT_TRUE(zktest::hasDisplay()) << "needs a display: run through scripts/test, which starts Xvfb";
    QarnLnF lnf;
    juce::Component window;
    window.setSize(300, 100);
    juce::ComboBox box, other;
    window.addAndMakeVisible(box);
    window.addAndMakeVisible(other);
    box.setLookAndFeel(&lnf);
    box.setBounds(0, 0, 120, 24);
    other.setBounds(150, 0, 120, 24);
    // The window stays on screen for the rest of the test through this scope object.
    zktest::OnScreen onScreen{window};

    box.grabKeyboardFocus();
    // hasKeyboardFocus(false) is true only for the box itself, not for its children.
    ASSERT_TRUE(box.hasKeyboardFocus(false));
    {
        SCOPED_TRACE("the box itself");
        expectComboBox(box, sodium);
    }

    // showEditor needs the box's text to be editable, so it is made editable first.
    box.setEditableText(true);
    box.showEditor(); // typing into the box: its text editor, a grandchild, takes the focus
    ASSERT_FALSE(box.hasKeyboardFocus(false));
    // With true, focus held by any descendant counts, and the look outlines the box for that case
    // as well.
    ASSERT_TRUE(box.hasKeyboardFocus(true));
    const auto image = zktest::paintComponent(box);
    EXPECT_EQ(argbAt(image, 60, 0), sodium) << "a child holds the focus";

    // Moving focus to the sibling box must turn the first box's outline back to the resting
    // colour.
    other.grabKeyboardFocus();
    ASSERT_FALSE(box.hasKeyboardFocus(true));
    {
        SCOPED_TRACE("focus elsewhere");
        expectComboBox(box, line2);
    }
    box.setLookAndFeel(nullptr);
}

// Rotary knobs use the framework's default angles, 1.2 pi to 2.8 pi, 0 being twelve o'clock and clockwise.
constexpr float startAngle = 1.2f * pi, endAngle = 2.8f * pi;

// The pixel holding the point at angle a and radius r from the centre c.
juce::Point<int> polar(juce::Point<float> c, float a, float r)
{
    // Angle 0 points up and angles grow clockwise, so x adds r sin a and y subtracts r cos a. With
    // centre (32, 32), a = 2 pi and r = 27.3 this gives (32, 4.7), the pixel (32, 4); a = pi gives
    // (32, 59).
    return {static_cast<int>(std::floor(c.x + r * std::sin(a))),
            static_cast<int>(std::floor(c.y - r * std::cos(a)))};
}

juce::uint32 sampleAt(const juce::Image& image, juce::Point<int> p)
{
    return argbAt(image, p.x, p.y);
}

struct KnobCase
{
    const char* what;
    double minimum, maximum, value;
    std::vector<float> filled;    // angles (in pi) where the value arc lies
    std::vector<float> trackOnly; // angles (in pi) where only the track lies
};

// A range that spans zero draws the arc from the middle angle, 2 pi, toward the value rather than
// from the start. For -30..+6 at 0 the value's angle is 1.2 pi + 1.6 pi x 30 / 36, about 2.53 pi,
// so 2.1 and 2.4 lie on the arc and 2.6 and 2.7 on the bare track. A unipolar range at its minimum
// draws no arc at all.
const KnobCase knobCases[] = {
    {"unipolar, middle", 0.0, 1.0, 0.5, {1.3f, 1.6f, 1.9f}, {2.1f, 2.5f, 2.7f}},
    {"unipolar, at the start: no arc", 0.0, 1.0, 0.0, {}, {1.3f, 1.6f, 2.0f, 2.7f}},
    {"unipolar, at the end", 0.0, 1.0, 1.0, {1.3f, 2.0f, 2.7f}, {}},
    {"-1..+1 above zero: from the middle", -1.0, 1.0, 0.5, {2.1f, 2.3f}, {1.3f, 1.9f, 2.5f, 2.7f}},
    {"-1..+1 at the minimum: from the middle down", -1.0, 1.0, -1.0, {1.3f, 1.6f, 1.9f}, {2.1f, 2.5f}},
    {"-30..+6 at zero: from the middle, not from zero's angle",
     -30.0,
     6.0,
     0.0,
     {2.1f, 2.4f},
     {1.3f, 1.9f, 2.6f, 2.7f}},
    {"-30..+6 at the minimum", -30.0, 6.0, -30.0, {1.3f, 1.9f}, {2.1f, 2.7f}},
};

// A 64 x 64 knob: bounds (2, 2, 60, 60), d = 60, centre (32, 32); stroke s = 5.4 around radius r = 27.3, so
// the arcs cover radii 24.6 to 30; body radius b / 2 = 20.82 (k = 9.18); pointer from radius 4.5 to 17.82, 3
// wide.
class Knob : public testing::Test
{
protected:
    QarnLnF lnf;
    juce::Component parent;
    juce::Slider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    const juce::Point<float> centre{32.0f, 32.0f};
    // The middle of the stroke, halfway between the arc radii 24.6 and 30.
    static constexpr float arcRadius = 27.3f;

    void SetUp() override
    {
        // The look is set on the parent only; the slider picks it up as a child.
        parent.setLookAndFeel(&lnf);
        parent.setSize(64, 64);
        parent.addAndMakeVisible(slider);
        slider.setBounds(0, 0, 64, 64);
    }
    void TearDown() override { parent.setLookAndFeel(nullptr); }

    // Maps a value linearly onto the start to end angles: 0.5 in 0..1 gives 1.2 pi + 0.5 x 1.6 pi
    // = 2 pi, twelve o'clock.
    float angleOf(double value) const
    {
        const double proportion = (value - slider.getMinimum()) / (slider.getMaximum() - slider.getMinimum());
        return startAngle + static_cast<float>(proportion) * (endAngle - startAngle);
    }
};

TEST_F(Knob, TrackValueArcBodyAndPointer)
{
    for (const auto& c : knobCases)
    {
        SCOPED_TRACE(c.what);
        slider.setRange(c.minimum, c.maximum);
        // dontSendNotification sets the value without calling any listeners.
        slider.setValue(c.value, juce::dontSendNotification);
        const auto image = zktest::paintComponent(slider);
        for (float a : c.filled)
            EXPECT_EQ(sampleAt(image, polar(centre, a * pi, arcRadius)), sodium)
                << "value arc at " << a << " pi";
        for (float a : c.trackOnly)
            EXPECT_EQ(sampleAt(image, polar(centre, a * pi, arcRadius)), QarnColours::line.getARGB())
                << "track at " << a << " pi";
        // The angle pi lies outside the 1.2 pi to 2.8 pi sweep, so nothing is drawn there and the
        // pixel stays fully transparent.
        EXPECT_EQ(sampleAt(image, polar(centre, pi, arcRadius)), 0u) << "the gap at six o'clock is empty";

        const float v = angleOf(c.value);
        // All three radii lie between 4.5 and 17.82, inside the pointer, along the value's angle.
        for (float r : {7.0f, 11.0f, 15.5f})
            EXPECT_EQ(sampleAt(image, polar(centre, v, r)), 0xfff2efe8u) << "pointer at radius " << r;
        // Radius 19 is past the pointer's tip at 17.82 but still inside the body's radius of
        // 20.82.
        EXPECT_EQ(sampleAt(image, polar(centre, v, 19.0f)), raised) << "body beyond the pointer's tip";
        EXPECT_EQ(sampleAt(image, polar(centre, v + 0.5f * pi, 12.0f)), raised) << "body beside the pointer";
        // Radius 22.96 falls between the body's edge at 20.82 and the arcs' inner edge at 24.6.
        EXPECT_EQ(sampleAt(image, polar(centre, v + 0.5f * pi, 22.96f)), 0u) << "gap between body and arcs";
    }
}

TEST_F(Knob, ValueArcUsesTheKnobsOwnFillColourAndMutesWhenDisabled)
{
    slider.setRange(0.0, 1.0);
    slider.setValue(1.0, juce::dontSendNotification);
    // Repaints the slider on every call, so each check sees the colours and enabled state set just
    // before it.
    const auto arcAt = [this](float a)
    { return sampleAt(zktest::paintComponent(slider), polar(centre, a, arcRadius)); };

    // The look is inherited from the parent, but this fill colour set on the parent must not reach
    // the slider.
    parent.setColour(juce::Slider::rotarySliderFillColourId, QarnColours::steel);
    EXPECT_EQ(arcAt(1.5f * pi), sodium) << "a parent's colour is not inherited";
    slider.setColour(juce::Slider::rotarySliderFillColourId, QarnColours::cold);
    EXPECT_EQ(arcAt(1.5f * pi), QarnColours::cold.getARGB());

    // A component counts as disabled when any parent is disabled, so disabling the parent alone
    // must mute the arc.
    parent.setEnabled(false);
    EXPECT_EQ(arcAt(1.5f * pi), QarnColours::muted.getARGB()) << "parent disabled";
    parent.setEnabled(true);
    slider.setEnabled(false);
    EXPECT_EQ(arcAt(2.5f * pi), QarnColours::muted.getARGB()) << "knob disabled";
    slider.setEnabled(true);
    EXPECT_EQ(arcAt(2.5f * pi), QarnColours::cold.getARGB());
}

// Both sizes fit s = 0.09 d and r = (d - s) / 2: 60 gives 5.4 and 27.3, 46 gives 4.14 and 20.93.
// The 46-wide square is centred in the 76-wide area, spanning x 17 to 63, so columns 12 and 68
// stay empty.
TEST_F(Knob, WideAreaCentresASquareKnob)
{
    // 80 x 50: bounds (2, 2, 76, 46), d = 46, centre (40, 25), s = 4.14, r = 20.93.
    slider.setRange(0.0, 1.0);
    // At the minimum of a unipolar range there is no value arc, so every sampled point on the ring
    // shows the bare track.
    slider.setValue(0.0, juce::dontSendNotification);
    slider.setBounds(0, 0, 80, 50);
    const auto image = zktest::paintComponent(slider);
    const juce::Point<float> c{40.0f, 25.0f};
    EXPECT_EQ(sampleAt(image, polar(c, 2.0f * pi, 20.93f)), QarnColours::line.getARGB());
    EXPECT_EQ(sampleAt(image, polar(c, 1.5f * pi, 20.93f)), QarnColours::line.getARGB());
    EXPECT_EQ(sampleAt(image, polar(c, 2.5f * pi, 20.93f)), QarnColours::line.getARGB());
    EXPECT_EQ(argbAt(image, 12, 25), 0u) << "left of the knob square";
    EXPECT_EQ(argbAt(image, 68, 25), 0u) << "right of the knob square";
    EXPECT_EQ(sampleAt(image, polar(c, startAngle, 10.0f)), 0xfff2efe8u) << "pointer at the start angle";
}

TEST_F(Knob, AreaOfFourPixelsOrLessDrawsNothingVisible)
{
    slider.setRange(-1.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    // The 2-pixel inset on each side leaves a 4-pixel area with zero width, and smaller ones with
    // less, so not one pixel may be drawn.
    for (const int size : {4, 3, 1})
    {
        SCOPED_TRACE(size);
        slider.setBounds(0, 0, size, size);
        const auto image = zktest::paintComponent(slider);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) EXPECT_EQ(argbAt(image, x, y), 0u) << x << ", " << y;
    }
}
} // namespace
