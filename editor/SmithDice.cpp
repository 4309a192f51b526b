#include "SmithDice.h"

#include "Choices.h"
#include "ParameterEdit.h"
#include "ParameterLayout.h"
#include "Pattern.h"

namespace zkui
{

namespace
{
int between(juce::Random& random, int lo, int hi)
{
    return random.nextInt(juce::Range<int>(lo, hi + 1));
}

float between(juce::Random& random, float lo, float hi)
{
    return lo + random.nextFloat() * (hi - lo);
}

// Bounce, chain and glide are spice: half of the smiths go without.
float sometimes(juce::Random& random, float lo, float hi)
{
    return random.nextBool() ? 0.0f : between(random, lo, hi);
}

float asValue(int whole)
{
    return static_cast<float>(whole);
}

// Sixteenths most of the time, eighths and triplets now and then, thirty-seconds rarely.
constexpr int rateChoices[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3};

// A short loop over a handful of degrees, never wider than two octaves: wider, a smith no longer plays a
// line but leaps between registers (in "Oktaver" every degree is an octave).
constexpr int narrowestRange = 2;
constexpr int widestRange = 7;
constexpr int widestSpan = 24;

int widestRangeIn(int skala)
{
    zk::SeqPatch patch;
    patch.skala = skala;
    int range = widestRange;
    while (range > narrowestRange &&
           zk::rings::note(0, range - 1, patch) - zk::rings::note(0, 0, patch) > widestSpan)
        --range;
    return range;
}
} // namespace

std::array<SmithSetting, 16> rollSmithSettings(juce::Random& random, const ForgeContext& forge)
{
    zk::RingPatch ring;
    ring.steg = between(random, 5, 16);
    // A quarter to five eighths of the steps: enough to be heard, sparse enough to leave room for the others.
    ring.slag = between(random, (ring.steg + 3) / 4, (ring.steg * 5 + 7) / 8);
    while (zk::rings::effectiveHits(ring, forge.hammare) < 1 && ring.slag < ring.steg) ++ring.slag;
    const int vrid = between(random, 0, ring.steg - 1);
    const int takt = rateChoices[random.nextInt(static_cast<int>(std::size(rateChoices)))];

    return {{
        {"steg", asValue(ring.steg)},
        {"slag", asValue(ring.slag)},
        {"vrid", asValue(vrid)},
        {"takt", asValue(takt)},
        {"mat", asValue(between(random, 0, zk::numMaterials - 1))},
        {"ham", asValue(between(random, 0, zk::numHammers - 1))},
        {"toner", asValue(between(random, 2, 8))},
        {"omf", asValue(between(random, narrowestRange, widestRangeIn(forge.skala)))},
        {"okt", asValue(between(random, -1, 1))},
        {"klang", between(random, 0.2f, 0.8f)},
        {"ljus", between(random, 0.2f, 0.8f)},
        {"studs", sometimes(random, 0.1f, 0.5f)},
        {"kedja", sometimes(random, 0.1f, 0.4f)},
        {"glid", sometimes(random, 0.05f, 0.3f)},
        {"pan", between(random, -0.6f, 0.6f)},
        // Around the default level, never loud enough to drown the other smiths.
        {"niva", between(random, 0.55f, 0.8f)},
    }};
}

void rollSmith(ZelkorProcessor& processor, int ring, juce::Random& random)
{
    const auto patch = processor.readPatch();
    for (const auto& setting : rollSmithSettings(random, {patch.hammare, patch.skala}))
        zk::setWithGesture(processor.apvts, zk::rid(ring, setting.key), setting.value);
    leavePreset(processor);
}

void leavePreset(ZelkorProcessor& processor)
{
    processor.currentPreset.store(-1);
}

} // namespace zkui
