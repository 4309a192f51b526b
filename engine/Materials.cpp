/*
 * Gives each material its list of body modes, a base ring time and a loudness trim. Steel, cast
 * iron and tube use fixed tables. Plate and chain lists are computed on the first call that needs
 * them and kept for the whole program, so `materialModes` can hand out references. `baseT60` and
 * `levelTrim` are pure table lookups: one row per material, with out-of-range indices clamped.
 */
#include "Materials.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zk
{

namespace
{

// One row per mode: {ratio, gain, decay}.
// clang-format off
constexpr Mode stal[] = {
    {0.5f,   0.24f, 1.3f},
    {1.0f,   1.0f,  1.0f},
    {1.183f, 0.8f,  0.8f},
    {1.506f, 0.55f, 0.7f},
    {2.0f,   0.7f,  0.6f},
    {2.514f, 0.45f, 0.45f},
    {2.662f, 0.38f, 0.42f},
    {3.011f, 0.33f, 0.36f},
    {4.166f, 0.24f, 0.3f},
    {5.433f, 0.17f, 0.24f},
    {6.796f, 0.11f, 0.2f},
    {8.215f, 0.08f, 0.16f},
};

// The free-bar series with two close doublets that beat.
constexpr Mode gjutjarn[] = {
    {1.0f,    1.0f,  1.0f},
    {1.012f,  0.4f,  0.9f},
    {2.756f,  0.6f,  0.55f},
    {2.79f,   0.25f, 0.5f},
    {5.404f,  0.35f, 0.32f},
    {8.933f,  0.2f,  0.2f},
    {13.344f, 0.11f, 0.13f},
    {18.64f,  0.06f, 0.09f},
};

// Nearly harmonic: each ratio sits a little sharp of its integer, and gain and decay fall as the
// ratio rises.
constexpr Mode ror[] = {
    {1.0f,   1.0f,  1.0f},
    {2.003f, 0.42f, 0.7f},
    {3.009f, 0.24f, 0.5f},
    {4.02f,  0.15f, 0.4f},
    {5.04f,  0.09f, 0.3f},
    {6.07f,  0.06f, 0.24f},
};
// clang-format on

// A rectangular plate with sides 1 : 1.37. Its frequencies grow with m² + n²/1.37², so the ratio
// of two of these sums is already the frequency ratio.
std::vector<Mode> platModes()
{
    // The side ratio is squared here, so n² / aspect is (n / 1.37)².
    const float aspect = 1.37f * 1.37f;
    // The 36 sums cover every pair of m and n from 1 to 6.
    std::array<float, 36> sums{};
    int k = 0;
    for (int m = 1; m <= 6; ++m)
        for (int n = 1; n <= 6; ++n)
            sums[k++] = static_cast<float>(m * m) + static_cast<float>(n * n) / aspect;
    // After sorting, sums[0] is the m = n = 1 sum, about 1.533, so dividing by it below gives the
    // first mode a ratio of exactly 1.
    std::sort(sums.begin(), sums.end());

    std::vector<Mode> modes(22);
    for (int i = 0; i < 22; ++i)
    {
        const auto fi = static_cast<float>(i);
        // Gain falls with the mode's rank, from 0.85 at i = 0 to about 0.39 at i = 10.
        float gain = 0.85f / (1.0f + 0.12f * fi);
        // Every third mode, from i = 1 on (1, 4, 7, …), drops to 0.6 of that.
        if (i % 3 == 1) gain *= 0.6f;
        // Decay shrinks from 1 at i = 0 to about 0.40 at i = 21.
        modes[i] = {sums[i] / sums[0], gain, 1.0f / (1.0f + 0.07f * fi)};
    }
    return modes;
}

// A stiff string: the partials stretch upwards.
std::vector<Mode> kedjaModes()
{
    std::vector<Mode> modes(16);
    for (int n = 1; n <= 16; ++n)
    {
        const auto fn = static_cast<float>(n);
        // The ratio is n·√(1 + 0.0012·n²): 1.0006 for n = 1 but about 18.29 for n = 16. The gain
        // falls as n^-0.9, to about 0.083 at n = 16. The decay falls to about 0.34.
        modes[n - 1] = {fn * std::sqrt(1.0f + 0.0012f * fn * fn), 1.0f / std::pow(fn, 0.9f),
                        1.0f / (1.0f + 0.13f * (fn - 1.0f))};
    }
    return modes;
}

} // namespace

// The switch casts to unsigned, so a negative material skips every case and lands in the default
// (KEDJA) branch, just as a too-large one does.
const std::vector<Mode>& materialModes(int material)
{
    // Every list is complete when its guarded initialisation finishes, so first strikes on two
    // threads cannot race.
    switch (static_cast<unsigned>(material))
    {
        case material::stal:
        {
            // Each function-local static is built only when its own case is first reached.
            static const std::vector<Mode> modes(std::begin(stal), std::end(stal));
            return modes;
        }
        case material::gjutjarn:
        {
            static const std::vector<Mode> modes(std::begin(gjutjarn), std::end(gjutjarn));
            return modes;
        }
        case material::plat:
        {
            static const std::vector<Mode> modes = platModes();
            return modes;
        }
        case material::ror:
        {
            static const std::vector<Mode> modes(std::begin(ror), std::end(ror));
            return modes;
        }
        default:
        {
            static const std::vector<Mode> modes = kedjaModes();
            return modes;
        }
    }
}

float baseT60(int material, float klang)
{
    static constexpr float lo[numMaterials] = {0.25f, 0.08f, 0.15f, 0.06f, 0.12f, 0.2f};
    static constexpr float hi[numMaterials] = {7.0f, 2.2f, 4.5f, 1.6f, 4.0f, 5.0f};
    // Out-of-range materials clamp to the nearest row, 0 or numMaterials - 1.
    const int m = std::clamp(material, 0, numMaterials - 1);
    // Geometric in klang. Klang 0 gives lo and klang 1 gives hi. For steel, klang 0.5 gives √(0.25
    // · 7) ≈ 1.32 s. Klang is not clamped, so values outside 0 to 1 extrapolate.
    return lo[m] * std::pow(hi[m] / lo[m], klang);
}

float levelTrim(int material, int hammer, float note)
{
    // Rows per material: HÅRD, MJUK, GNISTA, BÄLG; columns at notes 33, 45, 57, 69 and 81.
    // clang-format off
    static constexpr float trims[numMaterials][numHammers][5] = {
        {
            {0.0283f, 0.0289f, 0.0295f, 0.0315f, 0.0396f},
            {0.0299f, 0.041f, 0.0996f, 0.3872f, 0.937f},
            {0.2167f, 0.2204f, 0.2144f, 0.2152f, 0.1618f},
            {0.4402f, 0.3945f, 0.3749f, 0.349f, 0.43f},
        },
        {
            {0.0372f, 0.0376f, 0.0394f, 0.0447f, 0.0593f},
            {0.038f, 0.0525f, 0.2426f, 0.6771f, 1.4333f},
            {0.2793f, 0.2785f, 0.2785f, 0.3225f, 0.2212f},
            {0.4987f, 0.4279f, 0.4856f, 0.4428f, 0.5919f},
        },
        {
            {0.0465f, 0.0481f, 0.0516f, 0.0597f, 0.0782f},
            {0.0478f, 0.0674f, 0.3323f, 0.9582f, 2.024f},
            {0.3465f, 0.3445f, 0.3327f, 0.3075f, 0.2472f},
            {0.6804f, 0.567f, 0.6575f, 0.5201f, 0.711f},
        },
        {
            {0.0514f, 0.0518f, 0.0527f, 0.0556f, 0.068f},
            {0.0532f, 0.0729f, 0.2974f, 0.7982f, 1.6689f},
            {0.3898f, 0.3869f, 0.3816f, 0.3884f, 0.2638f},
            {0.6637f, 0.5834f, 0.6485f, 0.556f, 0.6845f},
        },
        {
            {0.0397f, 0.04f, 0.0409f, 0.0441f, 0.0553f},
            {0.0393f, 0.055f, 0.2743f, 0.8046f, 1.707f},
            {0.2912f, 0.2881f, 0.283f, 0.2768f, 0.2002f},
            {0.5774f, 0.4628f, 0.51f, 0.4138f, 0.5458f},
        },
        {
            {0.033f, 0.0339f, 0.0352f, 0.0388f, 0.0527f},
            {0.0375f, 0.0576f, 0.2471f, 0.6242f, 1.313f},
            {0.2548f, 0.2603f, 0.268f, 0.2711f, 0.1959f},
            {0.4864f, 0.4364f, 0.4308f, 0.4297f, 0.5522f},
        },
    };
    // clang-format on
    const float* t = trims[std::clamp(material, 0, numMaterials - 1)][std::clamp(hammer, 0, numHammers - 1)];
    // p counts octaves above note 33, so note 57 gives p = 2.
    float p = (note - 33.0f) / 12.0f;
    // Notes below 33 (and NaN, since the comparison fails) give p = 0. Notes above 81 give p = 4.
    p = p > 0.0f ? std::min(p, 4.0f) : 0.0f; // a NaN note takes the first point
    // Capping i at 3 keeps t[i + 1] in range. At p = 4 it interpolates the whole way to t[4].
    const int i = std::min(static_cast<int>(p), 3);
    // Note 51 gives p = 1.5 and i = 1, so the result is halfway between t[1] and t[2].
    return t[i] + (p - static_cast<float>(i)) * (t[i + 1] - t[i]);
}

} // namespace zk
