#include "ZelkorProcessor.h"

#include "ParameterEdit.h"
#include "Presets.h"

namespace
{
void setPlainValue(juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
{
    auto* parameter = apvts.getParameter(id);
    // A misspelt ID in the preset mapping would silently leave that value where it was.
    jassert(parameter != nullptr);
    if (parameter != nullptr) zk::setWithGesture(*parameter, value);
}

float valueOf(bool on)
{
    return on ? 1.0f : 0.0f;
}
float valueOf(int whole)
{
    return static_cast<float>(whole);
}
float valueOf(float value)
{
    return value;
}
} // namespace

void ZelkorProcessor::applyPreset(int index)
{
    const auto& all = zk::presets();
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    const auto& preset = all[static_cast<size_t>(index)];

    for (int r = 0; r < 4; ++r)
    {
        const auto& ring = preset.rings[r];
        // Same order as zk::ringKeys, field for field.
        const float values[] = {valueOf(ring.on),    valueOf(ring.steg),  valueOf(ring.slag),
                                valueOf(ring.vrid),  valueOf(ring.takt),  valueOf(ring.mat),
                                valueOf(ring.ham),   valueOf(ring.toner), valueOf(ring.omf),
                                valueOf(ring.okt),   valueOf(ring.klang), valueOf(ring.ljus),
                                valueOf(ring.studs), valueOf(ring.kedja), valueOf(ring.lag),
                                valueOf(ring.glid),  valueOf(ring.pan),   valueOf(ring.niva)};
        static_assert(std::size(values) == zk::ringKeys.size());
        for (size_t k = 0; k < zk::ringKeys.size(); ++k)
            setPlainValue(apvts, zk::rid(r, zk::ringKeys[k]), values[k]);
    }

    // HÄRDA is always released: a preset should never arrive frozen.
    const std::pair<const char*, float> globals[] = {{"skala", valueOf(preset.skala)},
                                                     {"grund", valueOf(preset.grund)},
                                                     {"ackord", valueOf(preset.ackord)},
                                                     {"ettan", valueOf(preset.ettan)},
                                                     {"seed", valueOf(preset.seed)},
                                                     {"dejavu", preset.dejavu},
                                                     {"kaos", preset.kaos},
                                                     {"harda", 0.0f},
                                                     {"sympati", preset.sympati},
                                                     {"gnistor", preset.gnistor},
                                                     {"hardning", preset.hardning},
                                                     {"rost", preset.rost},
                                                     {"sub", preset.sub},
                                                     {"hammare", preset.hammare},
                                                     {"glod", preset.glod},
                                                     {"eko", preset.eko},
                                                     {"ekotid", valueOf(preset.ekotid)},
                                                     {"rum", preset.rum}};
    for (const auto& [id, value] : globals) setPlainValue(apvts, id, value);

    currentPreset.store(index);
}
