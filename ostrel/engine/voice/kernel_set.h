#pragma once
// The per-sample kernel sets and the choice between them. The baseline set (4-wide SSE2) runs on
// every x86-64 CPU; the AVX2 set runs the 8-lane operator stack, packs of eight one-lane voices
// and the OTA ladder on 8-wide vectors with FMA (the files named *_wide.cpp) and needs both the
// CPU's support and the OS's saving of the 256-bit registers. The choice is made once per
// process, at the first engine instance (main thread), never at library load.

#include <cstdint>
#include <string_view>

namespace ostrel::engine {

enum class KernelSet : std::uint8_t { Baseline = 0, Avx2Fma = 1 };

// Environment variable that forces the baseline set when it holds "baseline".
inline constexpr const char* kKernelSetEnv = "OSTREL_KERNELS";

// True when CPUID reports AVX, AVX2, FMA and OSXSAVE, and XGETBV shows the OS saves the XMM and
// YMM register state.
bool cpu_runs_avx2_fma() noexcept;

// The set this CPU runs, unless forced (forced_value is the environment variable's text, or null
// when it is not set): "baseline" forces the baseline set.
KernelSet choose_kernel_set(bool cpu_avx2_fma, const char* forced_value) noexcept;

// The set for this process: decided at the first call from the CPU and OSTREL_KERNELS, then
// fixed. Main thread (engine construction).
KernelSet process_kernel_set() noexcept;

// "baseline" or "avx2-fma".
std::string_view kernel_set_name(KernelSet set) noexcept;

}  // namespace ostrel::engine
