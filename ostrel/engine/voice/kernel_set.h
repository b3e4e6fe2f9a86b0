#pragma once
// The per-sample kernel sets and the choice between them. The baseline set (4-wide SSE2) runs on
// every x86-64 CPU. The AVX2 set runs the 8-lane operator stack, packs of eight one-lane voices
// and the OTA ladder on 8-wide vectors with FMA (the files named *_wide.cpp). The AVX-512 set
// runs the operator stack as two operators per 16-wide vector (the files named *_avx512.cpp)
// and everything else as the AVX2 set does. A wider set needs both the CPU's support and the
// OS's saving of the wider registers. The choice is made once per process, at the first engine
// instance (main thread), never at library load.

#include <cstdint>
#include <string_view>

namespace ostrel::engine {

// Ordered: each set runs everything the one below it widened (at_least).
enum class KernelSet : std::uint8_t { Baseline = 0, Avx2Fma = 1, Avx512 = 2 };

// True when `set` is `floor` or a wider set (e.g. the AVX-512 set runs the AVX2 ladder).
constexpr bool at_least(KernelSet set, KernelSet floor) noexcept {
    return static_cast<std::uint8_t>(set) >= static_cast<std::uint8_t>(floor);
}

// Environment variable that caps the set: "baseline" forces the baseline set, "avx2-fma" allows
// at most the AVX2 set; any other value (or none) means the best set the CPU runs.
inline constexpr const char* kKernelSetEnv = "OSTREL_KERNELS";

// True when CPUID reports AVX, AVX2, FMA and OSXSAVE, and XGETBV shows the OS saves the XMM and
// YMM register state.
bool cpu_runs_avx2_fma() noexcept;
// True when the AVX2 set runs, CPUID reports AVX-512 F, VL and DQ, and XGETBV shows the OS also
// saves the opmask, ZMM_Hi256 and Hi16_ZMM state.
bool cpu_runs_avx512() noexcept;
// The widest set this CPU and OS run.
KernelSet cpu_kernel_set() noexcept;

// The widest set that is at most `wanted` and that the CPU runs, whose best set is `cpu_best`.
KernelSet runnable_kernel_set(KernelSet wanted, KernelSet cpu_best) noexcept;

// The set for a CPU whose best set is cpu_best, capped by forced_value (the environment
// variable's text, or null when it is not set).
KernelSet choose_kernel_set(KernelSet cpu_best, const char* forced_value) noexcept;

// The set for this process: decided at the first call from the CPU and OSTREL_KERNELS, then
// fixed. Main thread (engine construction).
KernelSet process_kernel_set() noexcept;

// "baseline", "avx2-fma" or "avx512".
std::string_view kernel_set_name(KernelSet set) noexcept;

}  // namespace ostrel::engine
