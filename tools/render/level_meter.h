#pragma once
// Peak and RMS of one channel over a whole render, and their dBFS texts.

#include <cstdint>
#include <span>
#include <string>

namespace ostrel::render {

class LevelMeter {
  public:
    void add(std::span<const float> samples);
    double peak() const { return peak_; }  // largest |sample|, full scale = 1
    double rms() const;                    // root mean square over every sample added
    uint64_t count() const { return count_; }
    bool finite() const { return finite_; }  // false once a NaN or infinity was seen

  private:
    double peak_ = 0.0;
    double sum_squares_ = 0.0;
    uint64_t count_ = 0;
    bool finite_ = true;
};

// 20·log10(level) with one decimal and " dBFS"; silence gives "-inf dBFS".
std::string dbfs_text(double level);

}  // namespace ostrel::render
