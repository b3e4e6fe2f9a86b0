#pragma once
// Linear segment step shared by the envelopes (control rate, once per engine block).

namespace ostrel::engine {

// Moves v toward target by step (>= 0); returns true when the target is reached or passed,
// in which case v is the target. A step that is not finite, or a v that is NaN, lands on the
// target at once.
inline bool move_toward(float& v, float target, float step) noexcept {
    if (v < target) {
        v += step;
        if (!(v < target)) {
            v = target;
            return true;
        }
        return false;
    }
    if (v > target) {
        v -= step;
        if (!(v > target)) {
            v = target;
            return true;
        }
        return false;
    }
    v = target;
    return true;
}

}  // namespace ostrel::engine
