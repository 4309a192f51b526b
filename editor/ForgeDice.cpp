#include "ForgeDice.h"

#include "ParameterEdit.h"
#include "SmithDice.h"

namespace zkui
{
namespace
{
// A global's rolled range, in the parameter's own units; whole ranges are choice indices or counts.
struct Span
{
    const char* id;
    float low;
    float high;
    bool whole;
};

// Wide enough to surprise, narrow enough that every roll still sounds like a forge: no chromatic scale,
// always an ettan to land on, macros kept short of the settings that smother everything else.
constexpr Span globalSpans[] = {
    {"skala", 0, 7, true},
    {"grund", 0, 11, true},
    {"ackord", 0, 7, true},
    {"ettan", 1, 4, true},
    {"seed", 0, 9999, true},
    {"dejavu", 0.55f, 1.0f, false},
    {"kaos", 0.0f, 0.35f, false},
    {"harda", 0, 0, true},
    {"sympati", 0.05f, 0.5f, false},
    {"gnistor", 0.0f, 0.45f, false},
    {"hardning", 0.0f, 0.25f, false},
    {"rost", 0.0f, 0.35f, false},
    {"sub", 0.0f, 0.4f, false},
    {"hammare", 0.35f, 0.65f, false},
    {"glod", 0.25f, 0.75f, false},
    {"eko", 0.0f, 0.4f, false},
    {"ekotid", 0, 4, true},
    {"rum", 0.1f, 0.45f, false},
};

// Smith 1 carries the sub bass, so it always plays; the others sit out now and then.
constexpr float otherSmithOnChance = 0.75f;
// Most smiths strike alone; now and then two share a team and take turns.
constexpr float teamChance = 0.3f;

float draw(const Span& span, juce::Random& random)
{
    if (span.whole)
        return span.low + static_cast<float>(random.nextInt(static_cast<int>(span.high - span.low) + 1));
    return span.low + random.nextFloat() * (span.high - span.low);
}
} // namespace

void rollForge(ZelkorProcessor& processor, juce::Random& random)
{
    // The globals go first: each smith's roll keeps its hits under the HAMMARE it will play with, and its
    // notes within the scale it will play in.
    for (const auto& span : globalSpans) zk::setWithGesture(processor.apvts, span.id, draw(span, random));
    // Then who plays and with whom, since each smith's level is rolled for the company it keeps.
    for (int r = 0; r < 4; ++r)
    {
        const bool on = r == 0 || random.nextFloat() < otherSmithOnChance;
        zk::setWithGesture(processor.apvts, zk::rid(r, "on"), on ? 1.0f : 0.0f);
        const int team = random.nextFloat() < teamChance ? 1 + random.nextInt(2) : 0;
        zk::setWithGesture(processor.apvts, zk::rid(r, "lag"), static_cast<float>(team));
    }
    for (int r = 0; r < 4; ++r) rollSmith(processor, r, random);
    leavePreset(processor);
}

void rollLoops(ZelkorProcessor& processor, juce::Random& random)
{
    const auto range = processor.apvts.getParameterRange("seed");
    const int values = static_cast<int>(range.end - range.start) + 1;
    const int current = processor.readPatch().seed;
    int seed = current;
    // The same seed would be the same loops.
    while (seed == current) seed = static_cast<int>(range.start) + random.nextInt(values);
    zk::setWithGesture(processor.apvts, "seed", static_cast<float>(seed));
    leavePreset(processor);
}
} // namespace zkui
