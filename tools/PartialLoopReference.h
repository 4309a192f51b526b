#pragma once

#include "Voice.h"

#include <cmath>

// The reference stays one partial at a time whatever the optimiser would like, so that weighing the
// voice's loop against it measures what the vectorised layout buys.
#if defined(__clang__)
#define ZK_NO_VECTORIZE
#define ZK_NO_VECTORIZE_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#elif defined(__GNUC__)
#define ZK_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize")))
#define ZK_NO_VECTORIZE_LOOP
#else
#define ZK_NO_VECTORIZE
#define ZK_NO_VECTORIZE_LOOP
#endif

namespace zk::reference
{

// The partial loop written the plain way: one partial after another, every sum accumulated in
// order. The voice's own loop must agree with it; the benchmarks weigh the two against each other.
ZK_NO_VECTORIZE inline float renderPartials(Voice& v, float e, float& left, float& right)
{
    float sumL = 0.0f;
    float sumR = 0.0f;
    float sumMag = 0.0f;
    ZK_NO_VECTORIZE_LOOP
    for (int i = 0; i < v.count; ++i)
    {
        const float nextRe = e * v.gain[i] + v.coefRe[i] * v.re[i] - v.coefIm[i] * v.im[i];
        const float nextIm = v.coefIm[i] * v.re[i] + v.coefRe[i] * v.im[i];
        v.re[i] = nextRe * v.damp;
        v.im[i] = nextIm * v.damp;
        sumL += nextIm * v.panL[i];
        sumR += nextIm * v.panR[i];
        sumMag += std::fabs(nextIm);
    }
    left += sumL;
    right += sumR;
    return sumMag;
}

} // namespace zk::reference
