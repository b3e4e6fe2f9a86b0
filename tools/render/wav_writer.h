#pragma once
// Stereo WAV output through libsndfile: 32-bit float or 24-bit PCM (clipped, not wrapped).
// Frames arrive as two planar channels; the writer interleaves them. The file is written
// under a temporary name next to the target and renamed onto it by close(), so a failed
// render neither leaves a partial file nor destroys an existing one.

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
    std::expected<void, std::string> write(std::span<const float> left,
                                           std::span<const float> right);

    // Finishes the header, closes the file and moves it to its name. Without a successful
    // close the destructor removes the temporary file.
    std::expected<void, std::string> close();

    uint64_t frames_written() const { return frames_; }

  private:
    struct Handle;
    WavWriter(std::unique_ptr<Handle> h, std::string path, std::string temp_path);
    std::unique_ptr<Handle> handle_;
    std::string path_;       // the name asked for
    std::string temp_path_;  // where the frames go until close()
    std::vector<float> interleaved_;
    uint64_t frames_ = 0;
};

}  // namespace ostrel::render
