#include "ostrel/engine/output_stage.h"

namespace ostrel::engine {

void OutputStage::on_os_change(int new_factor) noexcept {
    factor_ = normalize_os_factor(new_factor);
}

void OutputStage::reset() noexcept {
    for (Oversampler& os : channels_) os.clear();
    idle_samples_ = 0;
    skipping_ = false;
}

void OutputStage::decimate_block(std::span<const float> in_left, std::span<const float> in_right,
                                 std::span<float> out_left, std::span<float> out_right, int factor,
                                 bool idle) noexcept {
    factor_ = normalize_os_factor(factor);
    const std::size_t n = out_left.size() < out_right.size() ? out_left.size() : out_right.size();
    if (idle) {
        if (idle_samples_ > kIdleSamplesBeforeSkip) {
            if (!skipping_) {
                // Every path has flushed to zero by now; clearing makes that exact and keeps
                // old history out of a later factor change.
                for (Oversampler& os : channels_) os.clear();
                skipping_ = true;
            }
            for (std::size_t i = 0; i < out_left.size(); ++i) out_left[i] = 0.0f;
            for (std::size_t i = 0; i < out_right.size(); ++i) out_right[i] = 0.0f;
            return;
        }
        idle_samples_ += n;
    } else {
        idle_samples_ = 0;
        skipping_ = false;
    }
    channels_[0].decimate(in_left, out_left, factor_);
    channels_[1].decimate(in_right, out_right, factor_);
}

}  // namespace ostrel::engine
