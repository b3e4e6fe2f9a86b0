#pragma once
// The oscilloscope view: a trace through a window of samples, with an optional centre line,
// and the trigger that picks where the window starts so successive frames line up. Main
// thread only: the owner fills the samples and the widget only reads them.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quillet-core/widget.h"

namespace quillet {

struct ScopeLine {
    Color color;
    float width = 1.0f;  // layout units
};

struct ScopeConfig {
    std::optional<ScopeLine> centre_line;  // drawn over the trace; none by default
    Color trace = Color::rgb8(226, 38, 46);
    float range = 1.0f;        // the sample value drawn at the top edge; not negative
    float threshold = 0.01f;   // how far below zero a signal must dip to arm the trigger
    float trace_width = 1.0f;  // layout units
};

class Scope : public Widget {
  public:
    // A negative range is a programming error.
    explicit Scope(ScopeConfig config = {}, std::shared_ptr<std::vector<float>> samples =
                                                std::make_shared<std::vector<float>>());

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

    const ScopeConfig& config() const { return config_; }
    std::shared_ptr<std::vector<float>> samples;

  private:
    ScopeConfig config_;
};

// Where a window of `window` samples should start in `s`: on the last rising zero crossing
// (s[i - 1] < 0 <= s[i]) that follows a dip below -threshold and still leaves a full window;
// else on the newest samples (count - window); 0 when the window holds everything. A window
// below 1 is a programming error.
size_t trigger(std::span<const float> s, size_t window, float threshold);

}  // namespace quillet
