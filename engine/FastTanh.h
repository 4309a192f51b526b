#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zk
{

// Selection and comparison in bits rather than floats. A float comparison may trap on NaN, so without
// masked instructions the compiler keeps it, and the arithmetic around it, under a branch and leaves the
// loop unvectorised; integer ones it vectorises on any instruction set.
[[gnu::always_inline]] inline std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

[[gnu::always_inline]] inline float select(bool condition, float ifTrue, float ifFalse)
{
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
    return std::bit_cast<float>((bitsOf(ifTrue) & mask) | (bitsOf(ifFalse) & ~mask));
}

// For magnitudes (no sign bit) the bit patterns order like the values, and NaN lies above infinity.
constexpr std::uint32_t infinityBits = 0x7F800000u;

// tanh for float, built only from arithmetic and selects so that a loop over it vectorises; within a few
// ulp of the exact value over all floats. Odd polynomial near zero, 1 - 2 / (e^2|x| + 1) beyond.
[[gnu::always_inline]] inline float fastTanh(float x)
{
    const float a = std::fabs(x);

    // Minimax fit of (tanh(x) - x) / x^3 in x^2 on |x| < 0.55, weighted by x^2 for tanh's relative error.
    const float y = a * a;
    float q = -6.282473e-3f;
    q = q * y + 2.1077758e-2f;
    q = q * y - 5.3853858e-2f;
    q = q * y + 1.3332602e-1f;
    q = q * y - 3.3333318e-1f;
    const float small = a + a * y * q;

    // Past 9.1 tanh rounds to 1 in float. NaN passes the clamp and stays NaN.
    const std::uint32_t aBits = bitsOf(a);
    const float b = select(aBits > bitsOf(9.1f) && aBits <= infinityBits, 9.1f, a);
    const float twoB = b + b;
    // Round twoB / ln 2 to the nearest integer n with the 1.5 * 2^23 trick: no float-to-int conversion, so
    // NaN stays harmless, and n sits in the low bits of the sum.
    constexpr float roundingShift = 12582912.0f;
    const float shifted = twoB * 1.44269504f + roundingShift;
    const float n = shifted - roundingShift;
    // ln 2 split so that n * ln2High is exact and twoB - n * ln2High loses nothing.
    constexpr float ln2High = 0.693145751953125f;
    constexpr float ln2Low = 1.42860677e-6f;
    const float r = (twoB - n * ln2High) - n * ln2Low;
    // e^r on |r| <= ln 2 / 2: the Taylor series to r^7 is already below a tenth of an ulp.
    float p = 1.0f / 5040.0f;
    p = p * r + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    const auto exponent = std::bit_cast<std::uint32_t>(shifted) - std::bit_cast<std::uint32_t>(roundingShift);
    const float scale = std::bit_cast<float>((exponent + 127u) << 23);
    const float large = 1.0f - 2.0f / (p * scale + 1.0f);

    return std::copysign(select(aBits < bitsOf(0.55f), small, large), x);
}

} // namespace zk
