/*
 * Detects which vector instruction sets the CPU and OS support and picks one kernel set per
 * process. cpu_kernel_set probes AVX-512 first and then AVX2 with FMA. choose_kernel_set caps that
 * result by the environment text. process_kernel_set keeps the outcome in a function-local static,
 * so the probe and getenv run only once.
 */
#include "ostrel/engine/voice/kernel_set.h"

#include <cpuid.h>

#include <algorithm>
#include <cstdlib>

namespace ostrel::engine {
namespace {

// XCR0: the register state the OS saves on context switches.
unsigned xcr0() noexcept {
    // XGETBV faults unless the OS has enabled it, so callers must first check CPUID's OSXSAVE bit.
    // Only the low half of XCR0 is returned, and it holds every bit tested here.
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0u));
    return lo;
}

}  // namespace

bool cpu_runs_avx2_fma() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
    // All three bits must be set: FMA, OSXSAVE (required before xcr0 runs) and AVX.
    if ((ecx & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kAvx2 = 1u << 5;
    if ((ebx & kAvx2) == 0) return false;
    // XCR0 bit 1: XMM state, bit 2: YMM upper halves.
    return (xcr0() & 0x6u) == 0x6u;
}

bool cpu_runs_avx512() noexcept {
    if (!cpu_runs_avx2_fma()) return false;  // also checks OSXSAVE, so XGETBV is available
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kF = 1u << 16, kDq = 1u << 17, kVl = 1u << 31;
    if ((ebx & (kF | kDq | kVl)) != (kF | kDq | kVl)) return false;
    // XCR0 bits 1, 2: XMM, YMM; 5: opmask registers; 6: upper halves of ZMM0..15; 7: ZMM16..31.
    constexpr unsigned kState = 0x2u | 0x4u | 0x20u | 0x40u | 0x80u;
    return (xcr0() & kState) == kState;
}

KernelSet cpu_kernel_set() noexcept {
    if (cpu_runs_avx512()) return KernelSet::Avx512;
    return cpu_runs_avx2_fma() ? KernelSet::Avx2Fma : KernelSet::Baseline;
}

KernelSet runnable_kernel_set(KernelSet wanted, KernelSet cpu_best) noexcept {
    // Relies on the enum's order, so the narrower set wins: wanting Avx2Fma gives Avx2Fma on an
    // AVX-512 CPU and Baseline on a baseline CPU.
    return static_cast<KernelSet>(
        std::min(static_cast<std::uint8_t>(wanted), static_cast<std::uint8_t>(cpu_best)));
}

KernelSet choose_kernel_set(KernelSet cpu_best, const char* forced_value) noexcept {
    const std::string_view forced = forced_value != nullptr ? forced_value : "";
    if (forced == "baseline") return KernelSet::Baseline;
    if (forced == "avx2-fma") return runnable_kernel_set(KernelSet::Avx2Fma, cpu_best);
    // Any other text, including "avx512" or an empty string, leaves the CPU's best set.
    return cpu_best;
}

KernelSet process_kernel_set() noexcept {
    static const KernelSet chosen = choose_kernel_set(cpu_kernel_set(), std::getenv(kKernelSetEnv));
    return chosen;
}

std::string_view kernel_set_name(KernelSet set) noexcept {
    switch (set) {
        case KernelSet::Avx2Fma:
            return "avx2-fma";
        case KernelSet::Avx512:
            return "avx512";
        default:
            return "baseline";
    }
}

}  // namespace ostrel::engine
