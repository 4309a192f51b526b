// zelkor-render: renders a factory preset, or a numbered roll of the ALLT die over it, offline through the
// real processor into a WAV file and prints its levels, so a preset's or a roll's loudness and its silent
// smiths can be checked without a host.
#include "OfflineRender.h"

#include <cstdio>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i) args.add(juce::String::fromUTF8(argv[i]));

    zk::render::Options options;
    if (const auto error = zk::render::parseArguments(args, options); error.isNotEmpty())
    {
        std::fprintf(
            stderr,
            "zelkor-render: %s\nusage: zelkor-render [--preset N] [--roll N] [--seconds S] [--rate R] "
            "[--block B] [--mono] --out FILE.wav\n",
            error.toRawUTF8());
        return 2;
    }

    zk::render::OfflineRenderer renderer(options.preset, options.rate, options.block, options.mono);
    if (options.roll >= 0) renderer.rollForge(options.roll);
    juce::AudioBuffer<float> audio(renderer.numChannels(),
                                   static_cast<int>(std::llround(options.seconds * options.rate)));
    renderer.render(audio);

    if (const auto error = zk::render::writeWav(options.out, audio, options.rate); error.isNotEmpty())
    {
        std::fprintf(stderr, "zelkor-render: %s\n", error.toRawUTF8());
        return 1;
    }

    const auto& preset = zk::presets()[static_cast<std::size_t>(options.preset)];
    const auto levels = zk::render::measure(audio, options.rate);
    std::printf("preset %d %s / %s, %.3f s at %.0f Hz, block %d, %s -> %s\n", options.preset, preset.category,
                preset.name, options.seconds, options.rate, options.block, options.mono ? "mono" : "stereo",
                options.out.getFullPathName().toRawUTF8());
    if (options.roll >= 0) std::printf("rolled by ALLT: roll %d\n", options.roll);
    std::printf("peak %.2f dBFS  rms %.2f dBFS  integrated %.2f LUFS\n", levels.peakDb, levels.rmsDb,
                levels.lufs);
    const auto hits = renderer.hits();
    const auto on = renderer.smithsOn();
    for (int r = 0; r < 4; ++r)
        std::printf("Smed %d: %s, %d hits\n", r + 1, on[static_cast<std::size_t>(r)] ? "on" : "off",
                    hits[static_cast<std::size_t>(r)]);
    if (levels.nonFinite > 0)
    {
        std::fprintf(stderr, "zelkor-render: %lld samples are not finite numbers\n", levels.nonFinite);
        return 3;
    }
    return 0;
}
