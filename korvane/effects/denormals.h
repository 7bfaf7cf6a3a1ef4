// Flushes denormal floats to zero on the calling thread while in scope: a reverb or delay tail
// decaying into silence would otherwise slow the audio thread down many times over.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define KORVANE_HAS_MXCSR 1
#endif

namespace korvane::effects {

class ScopedFlushDenormals {
public:
    ScopedFlushDenormals() {
#ifdef KORVANE_HAS_MXCSR
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#endif
    }
    ~ScopedFlushDenormals() {
#ifdef KORVANE_HAS_MXCSR
        _mm_setcsr(saved_);
#endif
    }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
#ifdef KORVANE_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved_ = 0;
#endif
};

}  // namespace korvane::effects
