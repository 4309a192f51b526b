#include "ZelkorProcessor.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// Where a key's raw value sits among the processor's parameters; an unknown key fails to compile.
consteval int ringSlot(std::string_view key)
{
    for (std::size_t i = 0; i < zk::ringParams.size(); ++i)
        if (key == zk::ringParams[i].key) return static_cast<int>(i);
    throw "no such per-smith key";
}

consteval int globalSlot(std::string_view key)
{
    for (std::size_t i = 0; i < zk::globalParams.size(); ++i)
        if (key == zk::globalParams[i].key)
            return 4 * static_cast<int>(zk::ringParams.size()) + static_cast<int>(i);
    throw "no such global key";
}

int rounded(float raw)
{
    return static_cast<int>(std::lround(raw));
}

int truncated(float raw)
{
    return static_cast<int>(raw);
}

bool switchedOn(float raw)
{
    return raw > 0.5f;
}
} // namespace

namespace zk
{
int ettanBars(int choice)
{
    static constexpr int bars[] = {0, 1, 2, 4, 8};
    return bars[std::clamp(choice, 0, 4)];
}
} // namespace zk

zk::SeqPatch ZelkorProcessor::readPatch() const
{
    zk::SeqPatch patch;
    const auto raw = [this](int slot) { return rawValues[static_cast<std::size_t>(slot)]->load(); };

    for (int r = 0; r < 4; ++r)
    {
        const int first = r * static_cast<int>(zk::ringParams.size());
        const auto at = [&](int slot) { return raw(first + slot); };
        auto& p = patch.rings[r];
        p.on = switchedOn(at(ringSlot("on")));
        p.steg = std::clamp(rounded(at(ringSlot("steg"))), 1, 16);
        p.slag = std::clamp(rounded(at(ringSlot("slag"))), 0, p.steg);
        p.vrid = rounded(at(ringSlot("vrid")));
        p.takt = truncated(at(ringSlot("takt")));
        p.mat = std::clamp(truncated(at(ringSlot("mat"))), 0, 5);
        p.ham = std::clamp(truncated(at(ringSlot("ham"))), 0, 3);
        p.toner = rounded(at(ringSlot("toner")));
        p.omf = rounded(at(ringSlot("omf")));
        p.okt = rounded(at(ringSlot("okt")));
        p.klang = at(ringSlot("klang"));
        p.ljus = at(ringSlot("ljus"));
        p.studs = at(ringSlot("studs"));
        p.kedja = at(ringSlot("kedja"));
        p.lag = truncated(at(ringSlot("lag")));
        p.glid = at(ringSlot("glid"));
        p.pan = at(ringSlot("pan"));
        p.niva = at(ringSlot("niva"));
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
    patch.volymGain = juce::Decibels::decibelsToGain(raw(globalSlot("volym")));
    return patch;
}
