#include "SmithDice.h"

#include "Choices.h"
#include "ParameterEdit.h"
#include "ParameterLayout.h"
#include "Pattern.h"
#include "Tables.h"

#include <cmath>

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

// A smith's share of the loudness grows with how often it strikes and with how long each strike rings, by
// about these many dB per tenfold hits and per unit of KLANG (measured over many rolls through the renderer).
constexpr double dbPerTenfoldHits = 7.0;
constexpr double dbPerKlang = 12.0;
constexpr double typicalHitsPerBeat = 2.0;
constexpr double typicalKlang = 0.5;
constexpr int typicalPlaying = 3;
// Per hammer (HÅRD, MJUK, GNISTA, BÄLG): the soft hammer's strikes peak about 4 dB higher for their
// loudness than the others', so it is rolled quieter; the bellows' slow swell is the quietest for its level.
constexpr double hammerDb[zk::numHammers] = {0.0, -3.0, 0.0, 1.0};
// What the level itself adds to a roll's variety, in dB either way.
constexpr double levelSpreadDb = 2.0;
// The level of a typical smith, and the quietest and loudest a roll gives.
constexpr double typicalLevel = 0.6;
constexpr float quietestLevel = 0.35f;
constexpr float loudestLevel = 0.8f;

// The level that evens out a smith's density, its ring and the smiths beside it, so that every roll lands
// near the presets' loudness however sparse or dense, dry or ringing, lone or crowded it is. NIVÅ squared is
// the strike's amplitude, so its fourth power is the smith's power.
float rolledLevel(juce::Random& random, double hitsPerBeat, float klang, int ham, int playing)
{
    const double db = between(random, -static_cast<float>(levelSpreadDb), static_cast<float>(levelSpreadDb)) +
                      hammerDb[ham] - dbPerTenfoldHits * std::log10(hitsPerBeat / typicalHitsPerBeat) -
                      dbPerKlang * (klang - typicalKlang) -
                      10.0 * std::log10(static_cast<double>(playing) / typicalPlaying);
    return std::clamp(static_cast<float>(typicalLevel * std::pow(10.0, db / 40.0)), quietestLevel,
                      loudestLevel);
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
    ring.takt = rateChoices[random.nextInt(static_cast<int>(std::size(rateChoices)))];
    const int mat = between(random, 0, zk::numMaterials - 1);
    const int ham = between(random, 0, zk::numHammers - 1);
    const int toner = between(random, 2, 8);
    const int omf = between(random, narrowestRange, widestRangeIn(forge.skala));
    const int okt = between(random, -1, 1);
    const float klang = between(random, 0.2f, 0.8f);
    const float ljus = between(random, 0.2f, 0.8f);
    const float studs = sometimes(random, 0.1f, 0.5f);
    const float kedja = sometimes(random, 0.1f, 0.4f);
    const float glid = sometimes(random, 0.05f, 0.3f);
    const float pan = between(random, -0.6f, 0.6f);
    // A team member strikes only on its turn.
    const double hitsPerBeat = zk::rings::effectiveHits(ring, forge.hammare) /
                               (ring.steg * zk::rateBeats(ring.takt) * std::max(forge.teamSize, 1));

    return {{
        {"steg", asValue(ring.steg)},
        {"slag", asValue(ring.slag)},
        {"vrid", asValue(vrid)},
        {"takt", asValue(ring.takt)},
        {"mat", asValue(mat)},
        {"ham", asValue(ham)},
        {"toner", asValue(toner)},
        {"omf", asValue(omf)},
        {"okt", asValue(okt)},
        {"klang", klang},
        {"ljus", ljus},
        {"studs", studs},
        {"kedja", kedja},
        {"glid", glid},
        {"pan", pan},
        {"niva", rolledLevel(random, hitsPerBeat, klang, ham, std::max(forge.playing, 1))},
    }};
}

ForgeContext contextOf(const zk::SeqPatch& patch, int ring)
{
    ForgeContext forge{patch.hammare, patch.skala, 0, 0};
    const int lag = patch.rings[ring].lag;
    for (int r = 0; r < zk::numSmiths; ++r)
    {
        const bool plays = r == ring || patch.rings[r].on;
        forge.playing += plays ? 1 : 0;
        forge.teamSize += plays && (r == ring || (lag != 0 && patch.rings[r].lag == lag)) ? 1 : 0;
    }
    return forge;
}

void rollSmith(ZelkorProcessor& processor, int ring, juce::Random& random)
{
    for (const auto& setting : rollSmithSettings(random, contextOf(processor.readPatch(), ring)))
        zk::setWithGesture(processor.apvts, zk::rid(ring, setting.key), setting.value);
    leavePreset(processor);
}

void leavePreset(ZelkorProcessor& processor)
{
    processor.currentPreset.store(-1);
}

} // namespace zkui
