#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <vector>

namespace zk::render
{

// What a rendering sounds like in five figures a listener hears: how much of it is bass, how much glitter,
// where its weight sits, how wide it is and how busy.
struct Profile
{
    double lowShare = 0.0;        // share of the power below 120 Hz, 0 to 1
    double highDb = 0.0;          // power above 6 kHz relative to the whole, dB (-inf without any)
    double centroidHz = 0.0;      // power-weighted mean frequency
    double width = 0.0;           // side power over mid plus side: 0 mono, 0.5 unrelated sides, 1 opposed
    double onsetsPerSecond = 0.0; // new sounds per second: hits, their bounces and audible echoes
};

// Measures a mono or stereo rendering. Silence gives zeros and highDb -inf.
Profile profileOf(const juce::AudioBuffer<float>& audio, double rate);

// How far apart two profiles sound, in units that each stand for a plainly audible difference in one
// figure: 3 dB more or less bass against the rest, 6 dB more or less above 6 kHz (counted from 70 dB under
// the whole), half an octave of centroid, 0.1 of width, or 1 + onsets per second 41% higher or lower.
// The figures add as the sides of a right angle.
double profileDistance(const Profile& a, const Profile& b);

// Presets closer than this differ by less than one plainly audible step, even in the one figure that tells
// them apart most: near-copies.
constexpr double nearCopyDistance = 1.0;

struct ClosestPair
{
    int first = -1, second = -1; // first < second; both -1 for fewer than two profiles
    double distance = std::numeric_limits<double>::infinity();
};

ClosestPair closestPair(const std::vector<Profile>& profiles);

// The factory presets whose names promise brightness: they must carry more above 6 kHz than the median
// preset.
const std::vector<juce::String>& brightPresetNames();

// What a set of preset profiles (names[i] is the name of profiles[i]) breaks: a name of `bright` that is
// missing or has less above 6 kHz than the median of all, and every pair closer than `threshold`. One text
// per fault; none when all is well.
juce::StringArray presetProfileFaults(const std::vector<Profile>& profiles, const juce::StringArray& names,
                                      const std::vector<juce::String>& bright, double threshold);

} // namespace zk::render
