#pragma once
// The four parameters kept outside the engine store: 331 "Quality", 332 "Mod Env Delay",
// 333 "Mod Env Hold" and 334 "Delay Colour". Each has a current value and a pending slot that
// holds a value arriving while a patch change is pending, until the change is carried out.
// Audio thread only. Late values never mark the store dirty.

#include <array>
#include <cstddef>

#include "ostrel/engine/param_index.h"

namespace ostrel::engine {

struct EngineParams;

struct LateValues {
    bool quality_high = false;   // oversampled voice path
    float mod_env_delay = 0.0f;  // ms, 0..4000
    float mod_env_hold = 0.0f;   // ms, 0..4000
    float delay_colour = 0.0f;   // −1..1
};

class LateParams {
  public:
    static constexpr bool is_late(std::size_t index) noexcept {
        return index >= idx::kQuality && index <= idx::kDelayColour;
    }

    // Table value v for a late index. While a patch change is pending the value waits in the
    // index's pending slot; otherwise it is applied at once, and for 332..334 also written into
    // the current snapshot. Returns false (and does nothing) for any other index. NaN is
    // ignored; values are clamped to the parameter's range.
    bool set(std::size_t index, float v, bool patch_change_pending,
             EngineParams& snapshot) noexcept;

    // Carries out every pending value and clears the pending flags (at the patch change).
    void apply_pending() noexcept;

    // Writes the current mod env delay, hold and delay colour into a fresh snapshot.
    void copy_into(EngineParams& snapshot) const noexcept;

    const LateValues& current() const noexcept { return current_; }
    bool pending(std::size_t index) const noexcept {
        return is_late(index) && pending_[index - idx::kQuality];
    }

  private:
    void apply(std::size_t index, float v) noexcept;

    LateValues current_{};
    std::array<bool, 4> pending_{};
    std::array<float, 4> pending_values_{};
};

}  // namespace ostrel::engine
