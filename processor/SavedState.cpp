#include "ZelkorProcessor.h"

#include "Presets.h"

#include <charconv>
#include <cmath>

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

// Drops every parameter entry whose value is not a finite number, so that parameter keeps what it holds
// instead of taking NaN or its default.
void dropUnreadableValues(juce::XmlElement& root)
{
    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        const auto value = parseNumber<double>(child->getStringAttribute("value"));
        if (child->hasTagName("PARAM") && !(value && std::isfinite(*value)))
            root.removeChildElement(child, true);
        child = next;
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
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(apvts.state.getType().toString())) return;

    dropUnreadableValues(*xml);
    const int preset = presetIndexFrom(*xml);
    // The index lives in the saved bytes only; the next save writes it again from currentPreset.
    xml->removeAttribute(presetProperty);
    apvts.replaceState(juce::ValueTree::fromXml(*xml));
    currentPreset.store(preset);
}
