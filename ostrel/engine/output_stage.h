#pragma once
// The engine's output stage: decimates the stereo bus from the stack rate to the host rate
// (one Oversampler per channel) and stops filtering once the engine has been idle long
// enough for every path to have flushed to zero. Audio thread; no allocation.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel/engine/oversampler.h"

namespace ostrel::engine {

class OutputStage {
  public:
    OutputStage() noexcept = default;

    // Decimates factor x n stack-rate samples per channel into n host samples per channel
    // (n = out size; in must hold factor x n). idle: the block processor rendered nothing
    // this block; after more than kIdleSamplesBeforeSkip idle samples the stage writes zeros
    // without filtering until a block is no longer idle. A factor different from the last
    // block's switches paths click-free (as on_os_change would).
    void decimate_block(std::span<const float> in_left, std::span<const float> in_right,
                        std::span<float> out_left, std::span<float> out_right, int factor,
                        bool idle) noexcept;
    // The block processor changed the oversampling factor; the next decimate_block (with the
    // new factor's stack-rate input) carries the paths over.
    void on_os_change(int new_factor) noexcept;
    // Zeroes all filter state and the idle count; the factor stays.
    void reset() noexcept;
    // The decimators' AVX2 dot products when on (only where the CPU runs AVX2 and FMA).
    void use_wide_kernels(bool on) noexcept {
        for (Oversampler& o : channels_) o.use_wide_kernels(on);
    }

    int factor() const noexcept { return factor_; }
    bool skipping() const noexcept { return skipping_; }
    // Low-frequency delay of the current path in host samples.
    static constexpr std::size_t latency() noexcept { return kOneXDelay; }

  private:
    std::array<Oversampler, kFilterChannels> channels_{};
    int factor_ = 1;
    std::size_t idle_samples_ = 0;
    bool skipping_ = false;
};

}  // namespace ostrel::engine
