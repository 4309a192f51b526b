#pragma once

#include <cstdint>

namespace zk::test
{

// The engine's noise generator written out on its own (xorshift32 with shifts 13, 17, 5), so that tests
// can predict its draws without calling the code under test.
inline uint32_t xorshift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline uint32_t afterDraws(uint32_t x, int n)
{
    for (int i = 0; i < n; ++i) x = xorshift(x);
    return x;
}

// A draw as the generator's unit value: its low 24 bits over 2^24, exact in float and double alike.
inline double unitOf(uint32_t x)
{
    return static_cast<double>(x & 0xFFFFFFu) / 16777216.0;
}

inline double bipolarOf(uint32_t x)
{
    return 2.0 * unitOf(x) - 1.0;
}

} // namespace zk::test
