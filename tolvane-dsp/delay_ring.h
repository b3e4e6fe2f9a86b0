#pragma once
// Power-of-two delay line with Catmull-Rom reads. Sized once at construction (main thread);
// push/read on the audio thread never allocate.

#include <cstddef>
#include <vector>

namespace tolvane::dsp {

class Ring {
  public:
    // Holds at least `min_len` samples (a power of two, at least 2).
    explicit Ring(std::size_t min_len);

    std::size_t size() const noexcept { return buf_.size(); }
    void clear() noexcept;

    // Advance the write index and store x there.
    void push(float x) noexcept {
        write_ = (write_ + 1) & mask_;
        buf_[write_] = x;
    }
    // The sample written `age` pushes before the newest one (age 0 = newest).
    float at(std::size_t age) const noexcept { return buf_[(write_ - age) & mask_]; }

    // Catmull-Rom interpolation between the samples `floor(d)` and `floor(d) + 1` pushes
    // before the newest; at whole d it returns at(d). d is in samples, clamped to >= 0.
    float read_cubic(double d) const noexcept;

  private:
    std::vector<float> buf_;
    std::size_t mask_;
    std::size_t write_ = 0;  // index of the most recently written sample
};

}  // namespace tolvane::dsp
