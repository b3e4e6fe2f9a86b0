#pragma once
// Stereo WAV output through libsndfile: 32-bit float or 24-bit PCM (clipped, not wrapped).
// Frames arrive as two planar channels; the writer interleaves them.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ostrel::render {

enum class SampleFormat { f32, s24 };

class WavWriter {
 public:
  static std::expected<WavWriter, std::string> open(const std::string& path, int sample_rate,
                                                    SampleFormat format);
  WavWriter(WavWriter&&) noexcept;
  WavWriter& operator=(WavWriter&&) noexcept;
  ~WavWriter();

  // Appends left.size() frames; both spans have the same length.
  std::expected<void, std::string> write(std::span<const float> left, std::span<const float> right);

  // Finishes the header and closes the file. The destructor closes silently.
  std::expected<void, std::string> close();

  uint64_t frames_written() const { return frames_; }

 private:
  struct Handle;
  WavWriter(std::unique_ptr<Handle> h, std::string path);
  std::unique_ptr<Handle> handle_;
  std::string path_;
  std::vector<float> interleaved_;
  uint64_t frames_ = 0;
};

}  // namespace ostrel::render
