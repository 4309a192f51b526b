/*
 * Tests for the knob component: how it splits its height between the dial and a bottom band, how
 * its slider is set up, and the text it shows for a value and a label. The later tests cover what
 * it does when it is bound to a processor parameter. Most tests attach a knob to a fresh processor
 * and write values through the parameter. They then read the slider, the parameter values or a
 * gesture log, so the binding is checked in both directions.
 */
#include "Knob.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using testing_zk::GestureLog;
using testing_zk::plain;
using testing_zk::setPlain;

// The dial takes the height above a 26-pixel band and never goes below zero. For example, 122 high
// leaves 96 and 27 leaves 1, while 26, 10 and 0 all leave an empty dial at the top.
TEST(Knob, DialAboveATwentySixPixelBandThatTakesAllOfASmallKnob)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> slider;
    } cases[] = {
        {78, 122, {0, 0, 78, 96}}, {91, 105, {0, 0, 91, 79}}, {40, 27, {0, 0, 40, 1}},
        {40, 26, {0, 0, 40, 0}},   {40, 10, {0, 0, 40, 0}},   {0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Knob knob;
        knob.setSize(c.w, c.h);
        EXPECT_EQ(knob.slider.getBounds(), c.slider);
        EXPECT_EQ(knob.slider.getParentComponent(), &knob);
        EXPECT_TRUE(knob.slider.isVisible());
    }
}

TEST(Knob, ARotaryDialWithoutTextBoxOverTheBottomGap)
{
    Knob knob;
    EXPECT_EQ(knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob.slider.getRotaryParameters();
    // In the slider's clockwise-from-top angles, 1.25π to 2.75π sweeps three quarters of a turn
    // and leaves the quarter around the bottom open.
    EXPECT_FLOAT_EQ(rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ(rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE(rotary.stopAtEnd);
    // The slider's own double-click return is off. The reset in the test further down only happens
    // for an attached knob; an unattached one ignores the double-click.
    EXPECT_FALSE(knob.slider.isDoubleClickReturnEnabled());
    EXPECT_TRUE(knob.label.isEmpty());
    // A new knob has no binding until attach is called.
    EXPECT_EQ(knob.attachment, nullptr);
}

// Each value is written after attaching. valueText must therefore come from the parameter's
// current state: 0.375 rounds to 38%, -0.04 dB keeps its sign, and a centred pan reads C.
TEST(Knob, ShowsTheParametersOwnTextForItsValue)
{
    ZelkorProcessor processor;
    const struct
    {
        const char* id;
        float value;
        const char* text; // UTF-8
    } cases[] = {
        {"r1_klang", 0.375f, "38%"}, {"r2_pan", -0.3f, "L30"},  {"r3_pan", 0.0f, "C"},
        {"hammare", 0.5f, "±0"},     {"hammare", 1.0f, "+100"}, {"volym", -0.04f, "-0.0 dB"},
        {"volym", 6.0f, "6.0 dB"},   {"r1_okt", -2.0f, "-2"},   {"r4_steg", 7.0f, "7"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        Knob knob;
        knob.attach(processor.apvts, c.id, "X");
        setPlain(processor, c.id, c.value);
        EXPECT_EQ(knob.valueText(), juce::String::fromUTF8(c.text)) << "follows a change made elsewhere";
    }
}

// The stored label stays as passed. Only labelText, used when painting, follows the language in
// force.
TEST(Knob, LabelIsTranslatedWhenPaintedNotWhenStored)
{
    ZelkorProcessor processor;
    Knob knob;
    knob.attach(processor.apvts, "r1_steg", "STEG");
    {
        zktest::LanguageScope english(true, true);
        EXPECT_EQ(knob.label, "STEG");
        EXPECT_EQ(knob.labelText(), "STEPS");
    }
    zktest::LanguageScope swedish(false, true);
    EXPECT_EQ(knob.labelText(), "STEG");
}

TEST(Knob, ReattachingLeavesOnlyTheNewBinding)
{
    ZelkorProcessor processor;
    Knob knob;
    // The two steps are given different values so that taking the new binding's value can be told
    // apart from keeping the old one.
    setPlain(processor, "r1_steg", 16.0f);
    setPlain(processor, "r2_steg", 9.0f);
    knob.attach(processor.apvts, "r1_steg", "STEG");
    knob.attach(processor.apvts, "r2_steg", "STEG");
    EXPECT_EQ(knob.slider.getValue(), 9.0);
    EXPECT_EQ(plain(processor, "r1_steg"), 16.0f)
        << "taking the new value must not write it into the old one";

    const auto before = testing_zk::plainValues(processor);
    GestureLog log(processor);
    // A synchronous notification makes the slider write through its binding before the checks
    // below.
    knob.slider.setValue(3.0, juce::sendNotificationSync);

    const int r2 = testing_zk::parameter(processor, "r2_steg").getParameterIndex();
    EXPECT_EQ(plain(processor, "r2_steg"), 3.0f);
    EXPECT_EQ(log.changed, std::set<int>{r2});
    auto after = testing_zk::plainValues(processor);
    // Masking out r2 lets a single comparison prove that every other parameter kept its value.
    after[static_cast<size_t>(r2)] = before[static_cast<size_t>(r2)];
    EXPECT_EQ(after, before) << "no other parameter moved";

    setPlain(processor, "r1_steg", 11.0f);
    EXPECT_EQ(knob.slider.getValue(), 3.0) << "the old parameter no longer moves the dial";
}

// Rebinding to an ID the processor does not know still replaces the label. It also drops the
// earlier r1_steg binding, so driving the slider to both ends writes nothing and starts no
// gesture.
TEST(Knob, UnknownIdIsInert)
{
    ZelkorProcessor processor;
    Knob knob;
    knob.attach(processor.apvts, "r1_steg", "STEG");
    knob.attach(processor.apvts, "r9_nothing", "NOLL");
    EXPECT_EQ(knob.label, "NOLL");
    EXPECT_EQ(knob.labelText(), "NOLL");

    const auto before = testing_zk::plainValues(processor);
    GestureLog log(processor);
    knob.slider.setValue(knob.slider.getMinimum(), juce::sendNotificationSync);
    knob.slider.setValue(knob.slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_TRUE(log.changed.empty());
    EXPECT_TRUE(log.begun.empty());
    EXPECT_EQ(testing_zk::plainValues(processor), before);
}

// Each case first moves its parameter away from its layout default. It then checks that either
// gesture puts the default back as exactly one begin and end pair.
TEST(Knob, DoubleClickAndAltClickReturnToTheParametersDefault)
{
    const struct
    {
        const char* id;
        float moved;
        float fallback; // the layout's default
    } cases[] = {
        {"volym", 4.0f, -3.0f},  {"r2_pan", 0.9f, -0.3f},  {"r4_okt", -2.0f, 1.0f},
        {"hammare", 0.1f, 0.5f}, {"r1_steg", 3.0f, 16.0f},
    };
    const auto doubleClick = [](Knob& knob)
    { knob.slider.mouseDoubleClick(testing_zk::mouseEvent(knob.slider, {}, 2)); };
    const auto altClick = [](Knob& knob)
    {
        const auto e = testing_zk::mouseEvent(knob.slider, juce::ModifierKeys::altModifier);
        knob.slider.mouseDown(e);
        knob.slider.mouseUp(e);
    };
    // The unary plus turns each captureless lambda into a plain function pointer, so both pairs
    // share one type in the list.
    for (const auto& gesture : {std::pair{"double-click", +doubleClick}, std::pair{"alt-click", +altClick}})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << gesture.first << " " << c.id);
            // A fresh processor and knob for each case keep one case's moves out of the next
            // case's starting values.
            ZelkorProcessor processor;
            Knob knob;
            // The knob is given a size so the slider has a centre to aim the synthetic mouse event
            // at.
            knob.setSize(80, 120);
            knob.attach(processor.apvts, c.id, "X");
            setPlain(processor, c.id, c.moved);
            // The log starts after the move, so it counts only the reset's gesture.
            GestureLog log(processor);
            gesture.second(knob);
            EXPECT_FLOAT_EQ(plain(processor, c.id), c.fallback);
            const int index = testing_zk::parameter(processor, c.id).getParameterIndex();
            EXPECT_EQ(log.begun[index], 1);
            EXPECT_EQ(log.ended[index], 1);
        }
}

// With no binding there is no default to return to, so the value set by hand stays.
TEST(Knob, NeverAttachedDoubleClickChangesNothing)
{
    Knob knob;
    knob.setSize(80, 120);
    knob.slider.setValue(5.0);
    knob.slider.mouseDoubleClick(testing_zk::mouseEvent(knob.slider, {}, 2));
    EXPECT_EQ(knob.slider.getValue(), 5.0);
}
