// What the editor's tests share: parameters set by plain value, mouse and wheel events made by hand, and a
// log of the change gestures a host would see.
#pragma once

#include "ZelkorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <stdexcept>

namespace zkedtest
{

inline juce::RangedAudioParameter& parameter(ZelkorProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter(id);
    if (p == nullptr) throw std::runtime_error(("no parameter " + id).toStdString());
    return *p;
}

inline void setPlain(ZelkorProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter(processor, id);
    p.setValueNotifyingHost(p.convertTo0to1(value));
}

inline float plain(ZelkorProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue(id)->load();
}

// A mouse event at p in the component's own coordinates, as if the press had happened there too.
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            p,
            {},
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            p,
            now,
            1,
            false};
}

// One wheel step: dy > 0 is up (away from the user); a notched wheel unless smooth.
inline juce::MouseWheelDetails wheelStep(float dy, bool smooth = false, bool reversed = false)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.0f;
    wheel.deltaY = dy;
    wheel.isReversed = reversed;
    wheel.isSmooth = smooth;
    wheel.isInertial = false;
    return wheel;
}

// Counts, per parameter index, the gestures begun and ended, as a host listening to the processor sees them.
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog(ZelkorProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    int begun(const juce::String& id) const { return countOf(begins, id); }
    int ended(const juce::String& id) const { return countOf(ends, id); }
    int begunInAll() const { return total(begins); }
    int endedInAll() const { return total(ends); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins[index];
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { ++ends[index]; }

private:
    int countOf(const std::map<int, int>& counts, const juce::String& id) const
    {
        const int index = parameter(processor, id).getParameterIndex();
        const auto it = counts.find(index);
        return it == counts.end() ? 0 : it->second;
    }
    static int total(const std::map<int, int>& counts)
    {
        int n = 0;
        for (const auto& [index, count] : counts) n += count;
        return n;
    }

    ZelkorProcessor& processor;
    std::map<int, int> begins, ends;
};

} // namespace zkedtest
