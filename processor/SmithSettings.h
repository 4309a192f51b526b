#pragma once

#include "ParameterLayout.h"
#include "Patch.h"
#include "Presets.h"

#include <array>
#include <string_view>
#include <variant>

namespace zk
{

// A setting's field in one of the records that carry a smith's settings.
template <typename Record>
using SettingMember = std::variant<bool Record::*, int Record::*, float Record::*>;

// One per-smith setting: its key, and where the patch snapshot and a preset's record hold it.
struct SmithSetting
{
    const char* key;
    SettingMember<RingPatch> patch;
    SettingMember<PresetRing> preset;
};

// The per-smith settings in parameter order. The records keep their own field orders; whatever moves values
// between them and the parameters goes through this table.
inline constexpr std::array<SmithSetting, ringParams.size()> smithSettings{{
    {"on", &RingPatch::on, &PresetRing::on},
    {"steg", &RingPatch::steg, &PresetRing::steg},
    {"slag", &RingPatch::slag, &PresetRing::slag},
    {"vrid", &RingPatch::vrid, &PresetRing::vrid},
    {"takt", &RingPatch::takt, &PresetRing::takt},
    {"mat", &RingPatch::mat, &PresetRing::mat},
    {"ham", &RingPatch::ham, &PresetRing::ham},
    {"toner", &RingPatch::toner, &PresetRing::toner},
    {"omf", &RingPatch::omf, &PresetRing::omf},
    {"okt", &RingPatch::okt, &PresetRing::okt},
    {"klang", &RingPatch::klang, &PresetRing::klang},
    {"ljus", &RingPatch::ljus, &PresetRing::ljus},
    {"studs", &RingPatch::studs, &PresetRing::studs},
    {"kedja", &RingPatch::kedja, &PresetRing::kedja},
    {"lag", &RingPatch::lag, &PresetRing::lag},
    {"glid", &RingPatch::glid, &PresetRing::glid},
    {"pan", &RingPatch::pan, &PresetRing::pan},
    {"niva", &RingPatch::niva, &PresetRing::niva},
}};

namespace detail
{
// The field type a parameter's values need: on/off a bool, counts and choices an int, the rest a float.
constexpr std::size_t memberTypeFor(ParamKind kind)
{
    switch (kind)
    {
        case ParamKind::toggle:
            return 0;
        case ParamKind::whole:
        case ParamKind::choice:
            return 1;
        case ParamKind::continuous:
            break;
    }
    return 2;
}

constexpr bool settingsMatchParameters()
{
    for (std::size_t k = 0; k < ringParams.size(); ++k)
    {
        const auto& setting = smithSettings[k];
        const auto wanted = memberTypeFor(ringParams[k].kind);
        if (setting.key == nullptr || std::string_view(setting.key) != ringParams[k].key) return false;
        if (setting.patch.index() != wanted || setting.preset.index() != wanted) return false;
    }
    return true;
}
} // namespace detail

// A row missing, out of order, or pointing at a field of the wrong type stops the build.
static_assert(detail::settingsMatchParameters());

// A record's value of a setting as the parameter's plain value.
template <typename Record>
float plainValue(const Record& record, const SettingMember<Record>& member)
{
    return std::visit([&record](auto field) { return static_cast<float>(record.*field); }, member);
}

} // namespace zk
