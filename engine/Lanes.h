#pragma once

// The engine's vector building blocks, shared by the voice's partial loop and the effect chain.

// The hot loops are built plain, for AVX2 and for the AVX-512 level, whose 32 vector registers hold a
// whole chord's partials without spilling; the loader picks what the machine has. The engine never fuses
// a product into a sum (see its build), so all builds round alike.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define ZK_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ZK_SIMD_CLONES
#endif

// For lambdas, which take no [[gnu::always_inline]] before C++23: everything that handles the vectors
// below is inlined into the cloned function that uses it.
#define ZK_INLINE __attribute__((always_inline))

namespace zk
{

// Floats side by side in the compiler's own vector types: one instruction for eight with AVX2, two SSE
// halves elsewhere. No such vector is passed across a call (a build may lack the registers for it), so
// everything working on them is inlined into the cloned functions.
using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Bits4 = int __attribute__((vector_size(16)));
using Bits8 = int __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Lanes4 lowHalf(const Lanes8& x)
{
    return __builtin_shufflevector(x, x, 0, 1, 2, 3);
}

[[gnu::always_inline]] inline Lanes4 highHalf(const Lanes8& x)
{
    return __builtin_shufflevector(x, x, 4, 5, 6, 7);
}

} // namespace zk
