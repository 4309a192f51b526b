#include "Profile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zk::render
{
namespace
{

using Complex = std::complex<double>;

int nextPowerOfTwo(double atLeast)
{
    int n = 1;
    while (n < atLeast) n *= 2;
    return n;
}

// The plain product: the standard one guards against infinities at every call, which the transform never
// meets, at many times the cost.
Complex times(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Window shapes as cosine sums: Hann, and the four-term Blackman-Harris, whose leakage beyond four bins lies
// 92 dB down.
constexpr double hann[] = {0.5, 0.5};
constexpr double blackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};

// Power spectra of windowed frames, one sided, summed over the channels and scaled so that a sine of
// amplitude a adds a^2 / 4 to its bins.
class FrameSpectra
{
public:
    template <size_t terms>
    FrameSpectra(int frameSize, double rate, const double (&shape)[terms])
        : size(frameSize), rate(rate), window(static_cast<size_t>(size))
    {
        double energy = 0.0;
        for (int i = 0; i < size; ++i)
        {
            double w = 0.0;
            for (size_t t = 0; t < terms; ++t)
                w += (t % 2 == 0 ? 1.0 : -1.0) * shape[t] * std::cos(2.0 * std::numbers::pi * t * i / size);
            window[static_cast<size_t>(i)] = w;
            energy += w * w;
        }
        scale = 1.0 / (energy * size);
        for (int k = 0; k < size / 2; ++k)
            twiddle.push_back(std::polar(1.0, -2.0 * std::numbers::pi * k / size));
        buffer.resize(static_cast<size_t>(size));
    }

    int bins() const { return size / 2 + 1; }
    double frequencyOf(int bin) const { return bin * rate / size; }

    // Adds the power of the frame starting at `start` (zero past the end) into power[0 .. bins).
    void addFrame(const juce::AudioBuffer<float>& audio, int start, std::vector<double>& power)
    {
        // Two channels go through one transform, the second as the imaginary part, and are told apart by
        // the symmetry of a real signal's spectrum.
        const int channels = audio.getNumChannels();
        for (int c = 0; c < channels; c += 2)
        {
            const bool pair = c + 1 < channels;
            for (int i = 0; i < size; ++i)
            {
                const int at = start + i;
                const bool inside = at < audio.getNumSamples();
                const double w = window[static_cast<size_t>(i)];
                buffer[static_cast<size_t>(i)] = {inside ? audio.getSample(c, at) * w : 0.0,
                                                  inside && pair ? audio.getSample(c + 1, at) * w : 0.0};
            }
            transform();
            for (int k = 0; k < bins(); ++k)
            {
                const Complex x = buffer[static_cast<size_t>(k)];
                const Complex mirror = std::conj(buffer[static_cast<size_t>((size - k) % size)]);
                // The bins between DC and Nyquist stand for their mirror images too.
                const double both = k == 0 || k == size / 2 ? 1.0 : 2.0;
                power[static_cast<size_t>(k)] +=
                    both * (std::norm(x + mirror) + std::norm(x - mirror)) * 0.25 * scale;
            }
        }
    }

private:
    // In-place radix-2 FFT of the buffer.
    void transform()
    {
        const auto n = static_cast<size_t>(size);
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(buffer[i], buffer[j]);
        }
        for (size_t length = 2; length <= n; length *= 2)
        {
            const size_t step = n / length;
            for (size_t i = 0; i < n; i += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const Complex u = buffer[i + k];
                    const Complex v = times(buffer[i + k + length / 2], twiddle[k * step]);
                    buffer[i + k] = u + v;
                    buffer[i + k + length / 2] = u - v;
                }
        }
    }

    int size;
    double rate;
    double scale = 0.0;
    std::vector<double> window;
    std::vector<Complex> twiddle;
    std::vector<Complex> buffer;
};

// Frames fitting in the buffer at the given hop; one zero-padded frame when it is shorter than a frame.
int frameCount(int samples, int size, int hop)
{
    return samples <= size ? 1 : 1 + (samples - size) / hop;
}

void measureSpectrum(const juce::AudioBuffer<float>& audio, double rate, Profile& profile)
{
    // Frames of about 85 ms: bins a little over 10 Hz apart, fine enough to split at 120 Hz.
    const int size = nextPowerOfTwo(rate * 0.085);
    FrameSpectra spectra(size, rate, hann);
    std::vector<double> power(static_cast<size_t>(spectra.bins()), 0.0);
    const int frames = frameCount(audio.getNumSamples(), size, size / 2);
    for (int f = 0; f < frames; ++f) spectra.addFrame(audio, f * size / 2, power);

    double total = 0.0, low = 0.0, high = 0.0, moment = 0.0;
    for (int k = 0; k < spectra.bins(); ++k)
    {
        const double p = power[static_cast<size_t>(k)];
        const double f = spectra.frequencyOf(k);
        total += p;
        moment += p * f;
        if (f < 120.0) low += p;
        if (f >= 6000.0) high += p;
    }
    if (!(total > 0.0))
    {
        profile.highDb = -std::numeric_limits<double>::infinity();
        return;
    }
    profile.lowShare = low / total;
    profile.highDb = high > 0.0 ? 10.0 * std::log10(high / total) : -std::numeric_limits<double>::infinity();
    profile.centroidHz = moment / total;
}

double measureWidth(const juce::AudioBuffer<float>& audio)
{
    if (audio.getNumChannels() < 2) return 0.0;
    double mid = 0.0, side = 0.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double l = audio.getSample(0, i), r = audio.getSample(1, i);
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    return mid + side > 0.0 ? side / (mid + side) : 0.0;
}

// Onsets from the rise of octave-band levels between frames about 10 ms apart: a new sound lifts several
// bands at once, while a ringing or decaying one lifts none. A rise counts when it peaks, stands clear of
// the usual rise around it (noise keeps the bands flickering) and comes at least 30 ms after the last one.
// The bands start at 300 Hz: a 20 ms frame holds too few periods of a bass for a steady level, so a steady
// bass would seem to strike on every period; its leakage stays out of them too, and every hit sounds above
// 300 Hz as well.
double measureOnsetsPerSecond(const juce::AudioBuffer<float>& audio, double rate)
{
    const int samples = audio.getNumSamples();
    if (samples == 0) return 0.0;
    const int size = nextPowerOfTwo(rate * 0.02);
    const int hop = size / 2;
    FrameSpectra spectra(size, rate, blackmanHarris);
    constexpr double lowest = 300.0;
    static constexpr double edges[] = {600.0, 1200.0, 2400.0, 4800.0, 9600.0};
    constexpr int bands = static_cast<int>(std::size(edges)) + 1;
    // A band 100 dB below a full-scale sine counts as silent, so that the first bits of a fade-in from
    // digital silence are not a rise of hundreds of dB.
    constexpr double floorPower = 0.25e-10;

    const int frames = frameCount(samples, size, hop);
    std::vector<double> flux(static_cast<size_t>(frames), 0.0);
    std::vector<double> previous(bands, 0.0), levels(bands, 0.0), band(bands, 0.0);
    std::vector<double> power(static_cast<size_t>(spectra.bins()));
    for (int f = 0; f < frames; ++f)
    {
        std::fill(power.begin(), power.end(), 0.0);
        std::fill(band.begin(), band.end(), 0.0);
        spectra.addFrame(audio, f * hop, power);
        for (int k = 1; k < spectra.bins(); ++k)
        {
            const double freq = spectra.frequencyOf(k);
            if (freq < lowest) continue;
            const auto b = static_cast<size_t>(std::upper_bound(std::begin(edges), std::end(edges), freq) -
                                               std::begin(edges));
            band[b] += power[static_cast<size_t>(k)];
        }
        double rise = 0.0;
        for (size_t b = 0; b < static_cast<size_t>(bands); ++b)
        {
            levels[b] = 10.0 * std::log10(std::max(band[b], floorPower));
            if (f > 0) rise += std::max(0.0, levels[b] - previous[b]);
        }
        flux[static_cast<size_t>(f)] = rise / bands;
        previous.swap(levels);
    }

    constexpr double minimumRise = 3.0; // dB averaged over the bands
    const int around = std::max(1, static_cast<int>(std::lround(0.25 * rate / hop)));
    const double gap = 0.03 * rate / hop;
    int count = 0;
    double last = -gap;
    std::vector<double> near;
    for (int f = 1; f < frames; ++f)
    {
        const double x = flux[static_cast<size_t>(f)];
        const bool peak = x > flux[static_cast<size_t>(f - 1)] &&
                          (f + 1 == frames || x >= flux[static_cast<size_t>(f + 1)]);
        if (!peak || x < minimumRise || f - last < gap) continue;
        near.assign(flux.begin() + std::max(1, f - around), flux.begin() + std::min(frames, f + around + 1));
        std::nth_element(near.begin(), near.begin() + static_cast<long>(near.size() / 2), near.end());
        if (x < near[near.size() / 2] + minimumRise) continue;
        ++count;
        last = f;
    }
    return count / (samples / rate);
}

} // namespace

Profile profileOf(const juce::AudioBuffer<float>& audio, double rate)
{
    Profile profile;
    measureSpectrum(audio, rate, profile);
    profile.width = measureWidth(audio);
    profile.onsetsPerSecond = measureOnsetsPerSecond(audio, rate);
    return profile;
}

double profileDistance(const Profile& a, const Profile& b)
{
    // Bass against the rest in dB: from 90 to 97% is as plain a change as from 50 to 77%.
    const auto bass = [](const Profile& p)
    {
        const double share = std::clamp(p.lowShare, 1e-6, 1.0 - 1e-6);
        return 10.0 * std::log10(share / (1.0 - share));
    };
    // Glitter 70 dB under the whole is inaudible however far under it lies.
    const auto high = [](const Profile& p) { return std::max(p.highDb, -70.0); };
    const auto octaves = [](const Profile& p) { return std::log2(std::max(p.centroidHz, 1.0)); };
    const auto busy = [](const Profile& p) { return std::log2(1.0 + p.onsetsPerSecond); };
    const double steps[] = {
        (bass(a) - bass(b)) / 3.0, (high(a) - high(b)) / 6.0, (octaves(a) - octaves(b)) / 0.5,
        (a.width - b.width) / 0.1, (busy(a) - busy(b)) / 0.5,
    };
    double sum = 0.0;
    for (const double s : steps) sum += s * s;
    return std::sqrt(sum);
}

ClosestPair closestPair(const std::vector<Profile>& profiles)
{
    ClosestPair closest;
    for (size_t i = 0; i < profiles.size(); ++i)
        for (size_t j = i + 1; j < profiles.size(); ++j)
            if (const double d = profileDistance(profiles[i], profiles[j]); d < closest.distance)
                closest = {static_cast<int>(i), static_cast<int>(j), d};
    return closest;
}

const std::vector<juce::String>& brightPresetNames()
{
    static const std::vector<juce::String> names{
        juce::String::fromUTF8("Acid i j\xc3\xa4rn"),   // acid: a bright, biting line
        juce::String::fromUTF8("Glas och st\xc3\xa5l"), // glass and steel: glitter
        "Gjutklockan",                                  // a bell, not a gong
        "Kyrkan i hamnen",                              // bells that shine over the foghorn
        "Gnisturet",                                    // sparks
        juce::String::fromUTF8("Kall h\xc3\xa4rdning"), // cold, clipped steel
    };
    return names;
}

juce::StringArray presetProfileFaults(const std::vector<Profile>& profiles, const juce::StringArray& names,
                                      const std::vector<juce::String>& bright, double threshold)
{
    juce::StringArray faults;
    std::vector<double> highs;
    for (const auto& p : profiles) highs.push_back(p.highDb);
    std::sort(highs.begin(), highs.end());
    const size_t n = highs.size();
    const double median = n == 0 ? 0.0 : n % 2 == 1 ? highs[n / 2] : 0.5 * (highs[n / 2 - 1] + highs[n / 2]);

    for (const auto& name : bright)
    {
        const int i = names.indexOf(name);
        if (i < 0 || i >= static_cast<int>(profiles.size()))
            faults.add(name + " promises brightness but is not among the presets");
        else if (profiles[static_cast<size_t>(i)].highDb < median)
            faults.add(name + " promises brightness but has less above 6 kHz (" +
                       juce::String(profiles[static_cast<size_t>(i)].highDb, 1) + " dB) than the median (" +
                       juce::String(median, 1) + " dB)");
    }
    for (size_t i = 0; i < profiles.size(); ++i)
        for (size_t j = i + 1; j < profiles.size(); ++j)
            if (const double d = profileDistance(profiles[i], profiles[j]); d < threshold)
                faults.add(names[static_cast<int>(i)] + " and " + names[static_cast<int>(j)] +
                           " are near-copies (" + juce::String(d, 2) + " apart, under " +
                           juce::String(threshold, 2) + ")");
    return faults;
}

} // namespace zk::render
