#include "ZelkorProcessor.h"

#include "Presets.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace
{
const juce::Identifier presetProperty{"preset"};

// The whole text must be a number, else nothing: "12abc" or "1e999" is as unreadable as "nan".
template <typename Number>
std::optional<Number> parseNumber(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    Number value{};
    const auto* end = utf8.data() + utf8.size();
    const auto [ptr, error] = std::from_chars(utf8.data(), end, value);
    if (error != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// An entry whose value is not a finite number gets the parameter's current value, so the parameter keeps
// what it holds: a missing entry would reset it to its default, and NaN would reach the engine.
void replaceUnreadableValues(juce::XmlElement& root, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* child : root.getChildWithTagNameIterator("PARAM"))
    {
        const auto value = parseNumber<double>(child->getStringAttribute("value"));
        if (value && std::isfinite(*value)) continue;
        if (auto* current = apvts.getRawParameterValue(child->getStringAttribute("id")))
            child->setAttribute("value", current->load());
    }
}

// The framework's reader asserts on text that is not UTF-8, so a damaged state is turned away before it.
bool holdsUtf8Text(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8) return false;
    const auto length = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    const auto available = static_cast<juce::uint32>(sizeInBytes - 8);
    return juce::CharPointer_UTF8::isValidString(static_cast<const char*>(data) + 8,
                                                 static_cast<int>(juce::jmin(length, available)));
}

// A restore leaves a parameter alone when its plain value did not change, and an on/off parameter keeps
// whatever normalised value a host gave it (0.39 is off): so a host could go on reading 0.39 after restoring
// off. Every parameter is set, and the host told, where its normalised value strays from what it holds.
void tellHostRestoredValues(juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto* raw = apvts.getRawParameterValue(ranged->paramID);
        const float restored = ranged->convertTo0to1(raw->load());
        if (!juce::exactlyEqual(ranged->getValue(), restored)) ranged->setValueNotifyingHost(restored);
    }
}

int presetIndexFrom(const juce::XmlElement& root)
{
    const auto index = parseNumber<int>(root.getStringAttribute(presetProperty));
    const auto count = static_cast<int>(zk::presets().size());
    return index && *index >= 0 && *index < count ? *index : -1;
}
} // namespace

void ZelkorProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty(presetProperty, currentPreset.load(), nullptr);
    if (const auto xml = state.createXml()) copyXmlToBinary(*xml, destData);
}

void ZelkorProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (!holdsUtf8Text(data, sizeInBytes)) return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(apvts.state.getType().toString())) return;

    replaceUnreadableValues(*xml, apvts);
    const int preset = presetIndexFrom(*xml);
    // The index lives in the saved bytes only; the next save writes it again from currentPreset.
    xml->removeAttribute(presetProperty);
    apvts.replaceState(juce::ValueTree::fromXml(*xml));
    tellHostRestoredValues(apvts);
    currentPreset.store(preset);
}
