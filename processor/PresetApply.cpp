/*
 * Loads preset `index` by writing its per-smith and global values into the parameter tree, each as
 * a separate host gesture, and then records the index. An index outside the table is ignored and
 * leaves currentPreset unchanged.
 */
#include "ZelkorProcessor.h"

#include "ParameterEdit.h"
#include "Presets.h"
#include "SmithSettings.h"

void ZelkorProcessor::applyPreset(int index)
{
    const auto& all = zk::presets();
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    const auto& preset = all[static_cast<size_t>(index)];

    // Every setting of all four smiths is written, including the smiths a preset leaves off.
    for (int r = 0; r < zk::numSmiths; ++r)
        for (const auto& setting : zk::smithSettings)
            zk::setWithGesture(apvts, zk::rid(r, setting.key),
                               zk::plainValue(preset.rings[r], setting.preset));

    // HÄRDA is always released: a preset should never arrive frozen.
    const std::pair<const char*, float> globals[] = {{"skala", static_cast<float>(preset.skala)},
                                                     {"grund", static_cast<float>(preset.grund)},
                                                     {"ackord", static_cast<float>(preset.ackord)},
                                                     {"ettan", static_cast<float>(preset.ettan)},
                                                     {"seed", static_cast<float>(preset.seed)},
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
                                                     {"ekotid", static_cast<float>(preset.ekotid)},
                                                     {"rum", preset.rum}};
    // keys, spel and volym are not in the list, so a preset keeps the current keyboard mode,
    // played smith and volume. Choice indices go in as plain floats, so ekotid 3 becomes 3.0.
    for (const auto& [id, value] : globals) zk::setWithGesture(apvts, id, value);

    // Stored only after every write has been issued.
    currentPreset.store(index);
}
