#include "ZelkorProcessor.h"

#include "Presets.h"
#include "XmlCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace
{
const juce::Identifier presetProperty{"preset"};

// A state is the root and one entry per parameter, under 4 KB: anything far larger or deeper is not one,
// and is refused before the framework's reader, which recurses once per level, spends time on it.
constexpr int maxStateBytes = 64 * 1024;
constexpr int maxStateDepth = 4;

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

// The text the framework's reader gets from the binary form, up to the zero byte where its string ends,
// checked first: that reader asserts on text that is not UTF-8 and overflows the stack on deep nesting.
bool holdsPlainXml(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || sizeInBytes > maxStateBytes) return false;
    const auto length = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    const auto available = static_cast<juce::uint32>(sizeInBytes - 8);
    std::string_view text(static_cast<const char*>(data) + 8, juce::jmin(length, available));
    text = text.substr(0, text.find('\0'));
    return zk::isUtf8(text) && zk::isPlainXml(text, maxStateDepth);
}

// An entry's value as the restore passes it on: a finite number in range is kept as written, so a state
// comes back byte for byte; one out of range is clamped; anything else keeps what the parameter holds, since
// a missing entry would reset it to its default and NaN would reach the engine.
juce::String checkedValue(const juce::RangedAudioParameter& parameter, float current,
                          const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();
    if (const auto value = parseNumber<double>(text); value && std::isfinite(*value))
    {
        const auto single = static_cast<float>(*value);
        if (single >= range.start && single <= range.end) return text;
        return juce::String(std::clamp(single, range.start, range.end));
    }
    if (!std::isfinite(current)) current = parameter.convertFrom0to1(parameter.getDefaultValue());
    return juce::String(std::clamp(current, range.start, range.end));
}

// What reaches the parameter tree: the root and, for each parameter the state names, one checked entry. The
// framework takes the first child whose id matches, whatever its tag, so any such child is either checked
// here or dropped; the first one wins as it would there.
std::unique_ptr<juce::XmlElement> checkedState(const juce::XmlElement& saved,
                                               juce::AudioProcessorValueTreeState& apvts)
{
    auto state = std::make_unique<juce::XmlElement>(saved.getTagName());
    for (const auto* child : saved.getChildIterator())
    {
        const auto id = child->getStringAttribute("id");
        const auto* parameter = apvts.getParameter(id);
        if (parameter == nullptr || state->getChildByAttribute("id", id) != nullptr) continue;
        auto* entry = state->createNewChildElement("PARAM");
        entry->setAttribute("id", id);
        entry->setAttribute("value", checkedValue(*parameter, apvts.getRawParameterValue(id)->load(),
                                                  child->getStringAttribute("value")));
    }
    return state;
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
    if (!holdsPlainXml(data, sizeInBytes)) return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    // The tag must match exactly: the framework's own comparison ignores case, and asserts where only case
    // differs.
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString()) return;

    // The index lives in the saved bytes only; the next save writes it again from currentPreset.
    const int preset = presetIndexFrom(*xml);
    apvts.replaceState(juce::ValueTree::fromXml(*checkedState(*xml, apvts)));
    tellHostRestoredValues(apvts);
    currentPreset.store(preset);
}
