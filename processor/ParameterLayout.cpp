/*
 * Turns the ParamSpec tables into the processor's parameter layout. Each spec becomes a bool, int,
 * choice or float parameter by its kind. Per-smith specs are repeated for every smith with an
 * r<n>_ ID and a "Smed n " name prefix, and the globals follow under their own keys. The
 * value-to-text functions that continuous specs point at live here too.
 */
#include "ParameterLayout.h"

#include <charconv>

namespace zk
{

namespace
{
// The framework's float-to-int conversion: exact halves go to the even neighbour.
int rounded(float value)
{
    return juce::roundToInt(value);
}

juce::String signedText(int n, const char* positive, const char* negative)
{
    // Zero takes the negative prefix, so callers show zero themselves; n = -30 with "R" and "L"
    // gives L30.
    return juce::String(n > 0 ? positive : negative) + juce::String(std::abs(n));
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParamSpec& spec, const juce::String& id,
                                                          const juce::String& name, float defaultValue)
{
    // Every parameter carries version hint 1.
    const juce::ParameterID parameterId{id, 1};
    switch (spec.kind)
    {
        case ParamKind::toggle:
            // Anything above 0.5 counts as on, so defaults 1 and 0 give true and false.
            return std::make_unique<juce::AudioParameterBool>(parameterId, name, defaultValue > 0.5f);
        case ParamKind::whole:
            // Bounds and default are rounded from the float spec, so okt becomes an int from -2 to
            // 2.
            return std::make_unique<juce::AudioParameterInt>(parameterId, name, juce::roundToInt(spec.start),
                                                             juce::roundToInt(spec.end),
                                                             juce::roundToInt(defaultValue));
        case ParamKind::choice:
            // A row's range that drifted from its list would show one choice too many or too few.
            jassert(juce::roundToInt(spec.end) == spec.choices().size() - 1);
            return std::make_unique<juce::AudioParameterChoice>(parameterId, name, spec.choices(),
                                                                juce::roundToInt(defaultValue));
        case ParamKind::continuous:
            break;
    }
    // Continuous specs fall through to here and get a linear range from start to end, with the
    // spec's value text.
    return std::make_unique<juce::AudioParameterFloat>(
        parameterId, name, juce::NormalisableRange<float>(spec.start, spec.end), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(spec.text));
}
} // namespace

juce::String percentText(float value, int)
{
    return juce::String(rounded(value * 100.0f)) + "%";
}

juce::String bipolarText(float value, int)
{
    // The 0..1 range maps to -100..+100 around the middle: 0.75 gives 50 and shows +50, while 0.5
    // gives 0 and shows a fixed prefix before 0.
    const int n = rounded((value - 0.5f) * 200.0f);
    return n == 0 ? juce::String::fromUTF8("\xc2\xb1"
                                           "0")
                  : signedText(n, "+", "-");
}

juce::String panText(float value, int)
{
    // Pan runs -1..1, so -0.3 gives -30 and shows L30, and 0 shows C.
    const int n = rounded(value * 100.0f);
    return n == 0 ? juce::String("C") : signedText(n, "R", "L");
}

juce::String decibelText(float value, int)
{
    // Locale-free and correctly rounded from the exact value, so -0.04 keeps its sign and 2.25 gives 2.2.
    char digits[64];
    // Fixed notation with one decimal, so -3 gives "-3.0 dB"; 64 characters is ample for the
    // -30..6 range.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), static_cast<double>(value),
                                   std::chars_format::fixed, 1)
                         .ptr;
    return juce::String(digits, static_cast<size_t>(end - digits)) + " dB";
}

const juce::StringArray& spelList()
{
    // Copies the four constexpr C strings once, so the list can serve as the choices function for
    // "spel".
    static const juce::StringArray names(spelNames.data(), static_cast<int>(spelNames.size()));
    return names;
}

juce::String rid(int ring, const char* key)
{
    // The ring is zero-based and the ID is one-based.
    return "r" + juce::String(ring + 1) + "_" + key;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of add is parameter order: all per-smith parameters of smith 1, then smiths 2
    // onwards, then the globals. readPatch's slot arithmetic depends on this order.
    for (int ring = 0; ring < numSmiths; ++ring)
    {
        const auto prefix = "Smed " + juce::String(ring + 1) + " ";
        for (const auto& spec : ringParams)
            layout.add(makeParameter(spec, rid(ring, spec.key), prefix + spec.name,
                                     spec.defaults[static_cast<size_t>(ring)]));
    }
    // Globals use their key as their ID and take their first default.
    for (const auto& spec : globalParams)
        layout.add(makeParameter(spec, spec.key, spec.name, spec.defaults[0]));
    return layout;
}

} // namespace zk
