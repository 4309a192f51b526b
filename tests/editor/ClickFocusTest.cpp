// Clicks that land on something taking no keys (a ring, a dial, a row's strip, the panel itself) must not
// hand the keyboard to some other control: a box that quietly took it would change the sound on the next
// arrow key. The clicks go through the window's own mouse handling, as the user's do.
#include "EditorTestSupport.h"
#include "ZelkorContent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_zk;

namespace
{
struct Target
{
    const char* what;
    juce::Component& (*of)(ZelkorContent&);
};

juce::Component& rings(ZelkorContent& c)
{
    return c.ringView;
}
juce::Component& smithDial(ZelkorContent& c)
{
    return c.smedEditor.knobs[0].slider;
}
juce::Component& macroDial(ZelkorContent& c)
{
    return c.macroKnobs[1].slider;
}
juce::Component& hearthDial(ZelkorContent& c)
{
    return c.hammareKnob.slider;
}
juce::Component& knobBand(ZelkorContent& c)
{
    return c.glodKnob;
}
juce::Component& rowStrip(ZelkorContent& c)
{
    return *c.rows[1];
}
juce::Component& smithHeader(ZelkorContent& c)
{
    return c.smedEditor;
}
juce::Component& panelSurface(ZelkorContent& c)
{
    return c;
}

// Where a click on the target lands, in the panel's coordinates: on the target's own surface, clear of
// its children (the dial's middle, the band under a knob, a row's info strip, the smith editor's title, the
// gap between the two columns).
juce::Point<int> clickPoint(ZelkorContent& c, juce::Component& target)
{
    if (&target == &c) return {583, 300};
    if (&target == &c.smedEditor) return c.smedEditor.getPosition() + juce::Point<int>(40, 22);
    if (&target == c.rows[1].get())
        return target.getPosition() + c.rows[1]->infoArea.getCentre().roundToInt();
    if (&target == &c.glodKnob) return target.getBounds().getCentre().withY(target.getBottom() - 6);
    return c.getLocalArea(&target, target.getLocalBounds()).getCentre();
}

void click(ZelkorContent& c, juce::Point<int> p)
{
    auto* peer = c.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = p.toFloat();
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time + 50);
}

// The control that would act on the next key, or an empty text when no control would.
std::string keyTaker()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr) return {};
    if (dynamic_cast<juce::ComboBox*>(focused) != nullptr ||
        focused->findParentComponentOfClass<juce::ComboBox>() != nullptr)
        return "a combo box";
    if (dynamic_cast<juce::Button*>(focused) != nullptr) return "a button";
    if (dynamic_cast<juce::Slider*>(focused) != nullptr) return "a dial";
    return {};
}

std::vector<float> parameterValues(ZelkorProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters()) values.push_back(p->getValue());
    return values;
}

TEST(ClickFocus, AClickOnWhatTakesNoKeysLeavesTheKeysToNoControl)
{
    ASSERT_TRUE(zktest::hasDisplay()) << "needs a display: run through scripts/test, which starts Xvfb";
    const Target targets[] = {
        {"the rings", rings},
        {"a dial of the smith editor", smithDial},
        {"a macro dial", macroDial},
        {"a dial of the hearth", hearthDial},
        {"the text band under a knob", knobBand},
        {"a ring row's strip", rowStrip},
        {"the smith editor's title", smithHeader},
        {"the panel between its columns", panelSurface},
    };
    ZelkorProcessor processor;
    ZelkorContent content(processor);
    content.setBounds(0, 0, 1180, 800);
    zktest::OnScreen onScreen{content};

    for (const auto& target : targets)
    {
        auto& component = target.of(content);
        const auto p = clickPoint(content, component);
        ASSERT_EQ(content.getComponentAt(p), &component) << target.what;
        const std::pair<juce::ComboBox*, const char*> focusBefore[] = {
            {nullptr, "nothing"},
            {&content.presetBox, "the preset box"},
            {&content.smedEditor.taktBox, "the rate box"}};
        for (const auto& [before, holder] : focusBefore)
        {
            SCOPED_TRACE(std::string("click on ") + target.what + ", the keys held by " + holder);
            juce::Component::unfocusAllComponents();
            if (before != nullptr)
            {
                before->grabKeyboardFocus();
                ASSERT_TRUE(before->hasKeyboardFocus(true));
            }

            click(content, p);
            EXPECT_EQ(keyTaker(), "");

            // What the user would feel: an arrow key changes nothing after such a click.
            const auto values = parameterValues(processor);
            const int preset = processor.currentPreset.load();
            content.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
            zktest::runPendingMessages(); // a box announces a new choice on the message loop
            EXPECT_EQ(parameterValues(processor), values);
            EXPECT_EQ(processor.currentPreset.load(), preset);
        }
    }
}
} // namespace
