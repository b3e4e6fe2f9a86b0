#pragma once
// Scoped flush-to-zero and denormals-are-zero for the calling thread (SSE control register).
// Restores the previous setting when it goes out of scope, on every exit path.

#include <xmmintrin.h>

namespace quillet::clap {

class DenormalGuard {
public:
    static constexpr unsigned kFtz = 0x8000u;  // flush denormal results to zero
    static constexpr unsigned kDaz = 0x0040u;  // treat denormal inputs as zero

    DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFtz | kDaz); }
    ~DenormalGuard() { _mm_setcsr(saved_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved_;
};

}  // namespace quillet::clap
