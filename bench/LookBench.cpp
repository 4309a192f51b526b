// The translator runs in paint routines on every repaint, so its cost per text matters: an exact entry, a
// padded one (a second lookup and a rebuilt string), and a text without an entry, with English active.
#include "Sprak.h"

#include <benchmark/benchmark.h>

namespace
{
void translate(benchmark::State& state, const char* text)
{
    sprak::lage() = true;
    sprak::laddat() = true;
    const auto s = juce::String::fromUTF8(text);
    for (auto _ : state) benchmark::DoNotOptimize(sprak::tr(s));
}
} // namespace

BENCHMARK_CAPTURE(translate, exact,
                  "SL\xc3\x84"
                  "CK");
BENCHMARK_CAPTURE(translate, padded,
                  "  SL\xc3\x84"
                  "CK ");
BENCHMARK_CAPTURE(translate, noEntry, "C#0 STORM");
BENCHMARK_CAPTURE(
    translate, longTooltip,
    "Klaviaturen: TRANSPONERA flyttar smedjan (flera tangenter = ackordet), SPELA spelar en smed direkt");
