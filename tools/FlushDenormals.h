#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zk
{

// Long tails end in denormals; the audio thread flushes them to zero (FTZ and DAZ in the x86 MXCSR),
// and so must every test and benchmark that renders such tails, or they measure a different machine.
// Restores the previous mode when it goes.
class FlushDenormals
{
#if defined(__SSE__)
public:
    FlushDenormals() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | 0x8040u);
    }
    ~FlushDenormals()
    {
        _mm_setcsr(saved);
    }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved;
#endif
};

} // namespace zk
