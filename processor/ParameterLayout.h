#pragma once

#include "Choices.h"
#include "NameTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace zk
{

// Value texts of the continuous parameters, as hosts and the knobs show them. The maximum length is ignored.
juce::String percentText(float value, int maximumLength);
juce::String bipolarText(float value, int maximumLength);
juce::String panText(float value, int maximumLength);
juce::String decibelText(float value, int maximumLength);

// The played-smith choices as a list, for the "spel" parameter.
const juce::StringArray& spelList();

enum class ParamKind
{
    toggle,
    whole,
    choice,
    continuous
};

// One parameter: its key, the name a host shows (ASCII only), its range and its default for each smith
// (globals read the first). Choices name their list; continuous parameters name their value text.
struct ParamSpec
{
    const char* key;
    const char* name;
    ParamKind kind;
    float start;
    float end;
    std::array<float, 4> defaults;
    const juce::StringArray& (*choices)() = nullptr;
    juce::String (*text)(float, int) = nullptr;
};

namespace detail
{
constexpr std::array<float, 4> all(float value)
{
    return {value, value, value, value};
}
} // namespace detail

// The 18 per-smith parameters, in parameter order, each created for smiths 1 to 4.
inline constexpr std::array<ParamSpec, 18> ringParams{{
    {"on", "Pa", ParamKind::toggle, 0, 1, {1, 1, 1, 0}},
    {"steg", "Steg", ParamKind::whole, 1, 16, {16, 7, 16, 5}},
    {"slag", "Slag", ParamKind::whole, 0, 16, {5, 3, 3, 2}},
    {"vrid", "Vrid", ParamKind::whole, 0, 15, detail::all(0)},
    {"takt", "Takt", ParamKind::choice, 0, 3, detail::all(1), rateNames},
    {"mat", "Material", ParamKind::choice, 0, 5, {3, 0, 5, 2}, materialNames},
    {"ham", "Hammare", ParamKind::choice, 0, 3, {1, 0, 2, 0}, hammerNames},
    {"toner", "Toner", ParamKind::whole, 1, 16, {3, 5, 6, 7}},
    {"omf", "Omfang", ParamKind::whole, 1, 14, {3, 6, 6, 6}},
    {"okt", "Oktav", ParamKind::whole, -2, 2, {0, 0, 0, 1}},
    {"klang", "Klang", ParamKind::continuous, 0, 1, {0.35f, 0.55f, 0.55f, 0.55f}, nullptr, percentText},
    {"ljus", "Ljus", ParamKind::continuous, 0, 1, {0.3f, 0.6f, 0.6f, 0.6f}, nullptr, percentText},
    {"studs", "Studs", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"kedja", "Kedja", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"lag", "Lag", ParamKind::choice, 0, 2, detail::all(0), lagNames},
    {"glid", "Glid", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"pan", "Pan", ParamKind::continuous, -1, 1, {0, -0.3f, 0.15f, 0.35f}, nullptr, panText},
    {"niva", "Niva", ParamKind::continuous, 0, 1, detail::all(0.75f), nullptr, percentText},
}};

// The 21 globals, created after the four smiths in this order; their IDs are their keys.
inline constexpr std::array<ParamSpec, 21> globalParams{{
    {"skala", "Skala", ParamKind::choice, 0, 8, detail::all(0), scaleNames},
    {"grund", "Grundton", ParamKind::choice, 0, 11, detail::all(5), noteNames},
    {"ackord", "Ackord", ParamKind::choice, 0, 7, detail::all(0), chordNames},
    {"ettan", "Ettan", ParamKind::choice, 0, 4, detail::all(3), ettanNames},
    {"keys", "Klaviatur", ParamKind::choice, 0, 2, detail::all(0), keysNames},
    {"spel", "Spela med", ParamKind::choice, 0, 3, detail::all(1), spelList},
    {"seed", "Slinga", ParamKind::whole, 0, 9999, detail::all(2026)},
    {"dejavu", "Deja vu", ParamKind::continuous, 0, 1, detail::all(0.8f), nullptr, percentText},
    {"kaos", "Kaos", ParamKind::continuous, 0, 1, detail::all(0.2f), nullptr, percentText},
    {"harda", "Harda", ParamKind::toggle, 0, 1, detail::all(0)},
    {"sympati", "Sympati", ParamKind::continuous, 0, 1, detail::all(0.25f), nullptr, percentText},
    {"gnistor", "Gnistor", ParamKind::continuous, 0, 1, detail::all(0.2f), nullptr, percentText},
    {"hardning", "Hardning", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"rost", "Rost", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"sub", "Sub", ParamKind::continuous, 0, 1, detail::all(0), nullptr, percentText},
    {"hammare", "Hammare", ParamKind::continuous, 0, 1, detail::all(0.5f), nullptr, bipolarText},
    {"glod", "Glod", ParamKind::continuous, 0, 1, detail::all(0.5f), nullptr, percentText},
    {"eko", "Eko", ParamKind::continuous, 0, 1, detail::all(0.2f), nullptr, percentText},
    {"ekotid", "Ekotid", ParamKind::choice, 0, 4, detail::all(1), ekoNames},
    {"rum", "Rum", ParamKind::continuous, 0, 1, detail::all(0.2f), nullptr, percentText},
    {"volym", "Volym", ParamKind::continuous, -30, 6, detail::all(-3), nullptr, decibelText},
}};

inline constexpr int numParams =
    numSmiths * static_cast<int>(ringParams.size()) + static_cast<int>(globalParams.size());

// The per-smith keys in parameter order, as the smith's die roll reads them.
inline constexpr std::array<const char*, ringParams.size()> ringKeys = []
{
    std::array<const char*, ringParams.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = ringParams[i].key;
    return keys;
}();

// The ID of a smith's parameter: ring 0 and "steg" give r1_steg.
juce::String rid(int ring, const char* key);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace zk
