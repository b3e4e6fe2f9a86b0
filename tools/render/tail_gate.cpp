/*
 * Holds rendered stereo frames until they can no longer be cut, then passes them to the sink. The
 * commit point is the later of the music end and the last audible frame plus the margin, never
 * past what was rendered. Call push until done, then finish once; held frames beyond the last
 * commit point are never sent.
 */
#include "tools/render/tail_gate.h"

#include <algorithm>
#include <cmath>

namespace ostrel::render {

TailGate::TailGate(const TailGateConfig& config, Sink sink) : config_(config), sink_(std::move(sink)) {
    // Raising the cap to the music end keeps frames_left from wrapping and the music from being
    // cut.
    config_.cap_end = std::max(config_.cap_end, config_.music_end);
}

std::expected<void, std::string> TailGate::push(std::span<const float> left,
                                                std::span<const float> right) {
    const std::size_t n =
        std::min({left.size(), right.size(), static_cast<std::size_t>(frames_left())});
    for (std::size_t i = 0; i < n; ++i) {
        // NaN compares false and so counts as audible: a broken output is never trimmed away.
        if (!(std::fabs(left[i]) < config_.threshold) || !(std::fabs(right[i]) < config_.threshold))
            audible_end_ = rendered_ + i + 1;
    }
    held_left_.insert(held_left_.end(), left.begin(), left.begin() + n);
    held_right_.insert(held_right_.end(), right.begin(), right.begin() + n);
    rendered_ += n;
    // Example: music end 48000, margin 2400, last audible 40000, 51200 rendered: the commit point
    // is max(48000, 42400) = 48000, so 3200 frames stay held.
    return commit_to(
        std::min(rendered_, std::max(config_.music_end, audible_end_ + config_.margin_frames)));
}

bool TailGate::done() const {
    if (rendered_ >= config_.cap_end) return true;
    if (rendered_ < config_.music_end) return false;
    // Quiet time counts from the later of music end and last audible frame, so silence inside the
    // music never ends the render.
    return rendered_ - std::max(config_.music_end, audible_end_) >= config_.quiet_frames;
}

std::expected<void, std::string> TailGate::finish() {
    return commit_to(
        std::min(rendered_, std::max(config_.music_end, audible_end_ + config_.margin_frames)));
}

std::expected<void, std::string> TailGate::commit_to(uint64_t frame) {
    if (frame <= committed_) return {};
    const std::size_t n = static_cast<std::size_t>(frame - committed_);
    // On a sink error nothing is erased and committed_ stays, so the held frames still match
    // [committed_, rendered_).
    if (auto r = sink_(std::span<const float>(held_left_).first(n),
                       std::span<const float>(held_right_).first(n));
        !r)
        return r;
    held_left_.erase(held_left_.begin(), held_left_.begin() + n);
    held_right_.erase(held_right_.begin(), held_right_.begin() + n);
    committed_ = frame;
    return {};
}

}  // namespace ostrel::render
