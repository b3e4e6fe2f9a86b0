#pragma once
// First-order anti-derivative anti-aliased tanh: returns the divided difference of log cosh
// between the previous and the current input, i.e. the mean of tanh over the segment between
// them. Carries half a sample of delay. Audio thread; per-sample cost one exp and one log1p.

#include <cmath>
#include <limits>

namespace tolvane::dsp {

class AdaaTanh {
  public:
    float process(float x) noexcept;

    struct Pair {
        float a;
        float b;
    };
    // a.process(xa) and b.process(xb) with bit-identical results; while both inputs and both
    // previous inputs lie in the series range (|x| < 0.5), the two series run side by side in
    // one 4-wide evaluation.
    static Pair process_pair(AdaaTanh& a, AdaaTanh& b, float xa, float xb) noexcept;

    // Forget the history: previous input `x1` (0 after a full reset) and no cached log term.
    void reset(float x1 = 0.0f) noexcept {
        prev_ = x1;
        cache_ = std::numeric_limits<float>::quiet_NaN();
    }
    float previous() const noexcept { return prev_; }

  private:
    float prev_ = 0.0f;
    float cache_ = std::numeric_limits<float>::quiet_NaN();  // log1p(exp(-2|prev|)), NaN = empty
};

}  // namespace tolvane::dsp
