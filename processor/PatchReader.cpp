/*
 * Snapshots the processor's raw parameter values into a SeqPatch. Per-smith values are converted
 * according to their field's type, then clamped where they bound hits or index tables. Globals are
 * read from slots computed at compile time from their keys. Choice indices are truncated, counts
 * are rounded, and toggles are tested against the midpoint.
 */
#include "ZelkorProcessor.h"

#include "SmithSettings.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// Where a key's raw value sits among the processor's parameters; an unknown key fails to compile.
consteval int globalSlot(std::string_view key)
{
    // The slot is numSmiths times the 18 per-smith parameters plus the global's index; with four
    // smiths, "skala" at index 0 is slot 72.
    for (std::size_t i = 0; i < zk::globalParams.size(); ++i)
        if (key == zk::globalParams[i].key)
            return zk::numSmiths * static_cast<int>(zk::ringParams.size()) + static_cast<int>(i);
    // A throw reached during constant evaluation makes the consteval call fail to compile.
    throw "no such global key";
}

int rounded(float raw)
{
    // lround sends halves away from zero, so 2.5 gives 3.
    return static_cast<int>(std::lround(raw));
}

int truncated(float raw)
{
    // Truncation toward zero, so 2.9 gives 2.
    return static_cast<int>(raw);
}

bool switchedOn(float raw)
{
    return raw > 0.5f;
}

// A raw value into a snapshot field: on/off above the middle, counts rounded, choice indices truncated.
void convert(float raw, zk::ParamKind, bool& field)
{
    field = switchedOn(raw);
}

void convert(float raw, zk::ParamKind kind, int& field)
{
    field = kind == zk::ParamKind::choice ? truncated(raw) : rounded(raw);
}

void convert(float raw, zk::ParamKind, float& field)
{
    field = raw;
}
} // namespace

namespace zk
{
int ettanBars(int choice)
{
    static constexpr int bars[] = {0, 1, 2, 4, 8};
    // Out-of-range choices are clamped, so -1 gives 0 bars and 7 gives 8.
    return bars[std::clamp(choice, 0, 4)];
}
} // namespace zk

zk::SeqPatch ZelkorProcessor::readPatch() const
{
    zk::SeqPatch patch;
    // Each load reads its atomic separately, so different parameters may be read at slightly
    // different moments.
    const auto raw = [this](int slot) { return rawValues[static_cast<std::size_t>(slot)]->load(); };

    for (int r = 0; r < zk::numSmiths; ++r)
    {
        auto& p = patch.rings[r];
        // Per-smith parameters sit 18 to a smith, so smith 2's block starts at 18.
        const auto first = static_cast<std::size_t>(r) * zk::ringParams.size();
        // Index k picks the raw slot, ringParams[k].kind and smithSettings[k] together, so these
        // tables must list parameters in the same order.
        for (std::size_t k = 0; k < zk::smithSettings.size(); ++k)
        {
            const float value = rawValues[first + k]->load();
            // The variant holds a member pointer, and visit picks the convert overload that
            // matches the type of that member's field.
            std::visit([&](auto field) { convert(value, zk::ringParams[k].kind, p.*field); },
                       zk::smithSettings[k].patch);
        }
        // The counts and choices that index tables or bound the hits are kept inside their ranges.
        p.steg = std::clamp(p.steg, 1, 16);
        // steg is clamped first because it bounds slag, so slag never exceeds the step count.
        p.slag = std::clamp(p.slag, 0, p.steg);
        p.mat = std::clamp(p.mat, 0, zk::numMaterials - 1);
        p.ham = std::clamp(p.ham, 0, zk::numHammers - 1);
    }

    patch.skala = truncated(raw(globalSlot("skala")));
    patch.grund = truncated(raw(globalSlot("grund")));
    patch.ackord = truncated(raw(globalSlot("ackord")));
    patch.ettanBars = zk::ettanBars(truncated(raw(globalSlot("ettan"))));
    patch.keys = truncated(raw(globalSlot("keys")));
    patch.spel = truncated(raw(globalSlot("spel")));
    patch.seed = rounded(raw(globalSlot("seed")));
    patch.dejavu = raw(globalSlot("dejavu"));
    patch.kaos = raw(globalSlot("kaos"));
    patch.harda = switchedOn(raw(globalSlot("harda")));
    patch.sympati = raw(globalSlot("sympati"));
    patch.gnistor = raw(globalSlot("gnistor"));
    patch.hardning = raw(globalSlot("hardning"));
    patch.rost = raw(globalSlot("rost"));
    patch.sub = raw(globalSlot("sub"));
    patch.hammare = raw(globalSlot("hammare"));
    patch.glod = raw(globalSlot("glod"));
    patch.eko = raw(globalSlot("eko"));
    patch.ekotid = truncated(raw(globalSlot("ekotid")));
    patch.rum = raw(globalSlot("rum"));
    // Stored as a linear gain, so -3 dB gives about 0.708.
    patch.volymGain = juce::Decibels::decibelsToGain(raw(globalSlot("volym")));
    return patch;
}
