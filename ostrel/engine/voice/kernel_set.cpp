#include "ostrel/engine/voice/kernel_set.h"

#include <cpuid.h>

#include <cstdlib>

namespace ostrel::engine {

bool cpu_runs_avx2_fma() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kAvx2 = 1u << 5;
    if ((ebx & kAvx2) == 0) return false;
    // XCR0 bit 1: XMM state, bit 2: YMM upper halves; both saved by the OS on context switches.
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
    return (xcr0_lo & 0x6u) == 0x6u;
}

KernelSet choose_kernel_set(bool cpu_avx2_fma, const char* forced_value) noexcept {
    if (forced_value != nullptr && std::string_view(forced_value) == "baseline")
        return KernelSet::Baseline;
    return cpu_avx2_fma ? KernelSet::Avx2Fma : KernelSet::Baseline;
}

KernelSet process_kernel_set() noexcept {
    static const KernelSet chosen =
        choose_kernel_set(cpu_runs_avx2_fma(), std::getenv(kKernelSetEnv));
    return chosen;
}

std::string_view kernel_set_name(KernelSet set) noexcept {
    return set == KernelSet::Avx2Fma ? "avx2-fma" : "baseline";
}

}  // namespace ostrel::engine
