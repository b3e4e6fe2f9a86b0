#pragma once
// Scoped flush-to-zero and denormals-are-zero for the calling thread (SSE control register,
// MXCSR). The audio thread's process, the DSP tests and the benchmarks hold one while they
// render; the previous setting comes back when it goes out of scope, on every exit path.

#include <xmmintrin.h>

namespace tolvane::dsp {

class DenormalGuard {
  public:
    static constexpr unsigned kFtz = 0x8000u;  // flush denormal results to zero
    static constexpr unsigned kDaz = 0x0040u;  // treat denormal inputs as zero
    static constexpr unsigned kBoth = kFtz | kDaz;

    DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kBoth); }
    ~DenormalGuard() { _mm_setcsr(saved_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

    // Whether both modes are set on the calling thread now.
    static bool active() noexcept { return (_mm_getcsr() & kBoth) == kBoth; }

  private:
    unsigned saved_;
};

}  // namespace tolvane::dsp
