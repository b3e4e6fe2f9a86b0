#pragma once
// Decides where a render ends and holds back the frames that may still be cut.
// With a fixed length the render ends there. Otherwise it goes on after the music's end
// while release and effect tails sound, and stops once the output has stayed below the
// quiet threshold for `quiet_frames` (or at the cap); the file then ends a short margin
// after the last audible frame. Frames are at the render rate; single-threaded.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::render {

struct TailGateConfig {
    uint64_t music_end = 0;        // frames that are always kept
    uint64_t cap_end = 0;          // frames after which the render stops in any case (>= music_end)
    uint64_t quiet_frames = 0;     // length of the quiet run that ends the tail
    uint64_t margin_frames = 0;    // kept after the last audible frame
    float threshold = 3.1623e-5f;  // -90 dBFS
};

class TailGate {
  public:
    using Sink = std::function<std::expected<void, std::string>(std::span<const float>,
                                                                std::span<const float>)>;

    TailGate(const TailGateConfig& config, Sink sink);

    // Adds the next rendered frames (both channels the same length). Frames that can no
    // longer be cut go to the sink at once.
    std::expected<void, std::string> push(std::span<const float> left,
                                          std::span<const float> right);

    // True once nothing more needs rendering.
    bool done() const;
    // How many frames the next block may render at most, so the cap is never passed.
    uint64_t frames_left() const { return config_.cap_end - rendered_; }

    // Sends the kept part of the held-back frames to the sink; call once at the end.
    std::expected<void, std::string> finish();

    uint64_t rendered() const { return rendered_; }
    uint64_t kept() const { return committed_; }

  private:
    std::expected<void, std::string> commit_to(uint64_t frame);

    TailGateConfig config_;
    Sink sink_;
    uint64_t rendered_ = 0;
    uint64_t committed_ = 0;
    uint64_t audible_end_ = 0;                   // one past the last frame above the threshold
    std::vector<float> held_left_, held_right_;  // frames [committed_, rendered_)
};

}  // namespace ostrel::render
