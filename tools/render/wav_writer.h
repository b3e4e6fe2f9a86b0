#pragma once
// Stereo WAV output: 32-bit float or 24-bit PCM (clipped, not wrapped). Frames arrive as two
// planar channels; the writer interleaves them.
//
// A file to replace is written by libsndfile: plain WAV when the render cannot pass 4 GiB,
// else RF64 with automatic downgrade (so still plain WAV if it stays below), since a RIFF
// header's 32-bit sizes would wrap. It is
// written under a temporary name beside the target and renamed onto it by close(), so a failed
// render neither leaves a partial file nor destroys an existing one (and the temporary file is
// removed on SIGINT, SIGTERM and SIGHUP). A stream target (a FIFO, a character device) gets
// the samples directly, behind a header built from the length known in advance (wav_stream.h).

#include <sndfile.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/render/output_target.h"
#include "tools/render/wav_stream.h"

namespace ostrel::render {

// What is known of a file's length before the render.
struct WavLength {
    uint64_t max_frames = UINT64_MAX;  // the most frames the render can write
    bool exact = false;                // max_frames is the length (a stream's header states it)
};

// True when a file of that many frames cannot be plain WAV.
bool needs_rf64(uint64_t frames, SampleFormat format);

class WavWriter {
  public:
    static std::expected<WavWriter, std::string> open(const OutputTarget& target, int sample_rate,
                                                      SampleFormat format, WavLength length = {});
    // plan_output, then the above.
    static std::expected<WavWriter, std::string> open(const std::string& path, int sample_rate,
                                                      SampleFormat format, WavLength length = {});
    // A file written through libsndfile's virtual I/O, as a file to replace would be; close()
    // only finishes it. For checking the headers of files too large to keep.
    static std::expected<WavWriter, std::string> open_virtual(SF_VIRTUAL_IO& io, void* user,
                                                              int sample_rate, SampleFormat format,
                                                              WavLength length = {});
    WavWriter(WavWriter&&) noexcept;
    WavWriter& operator=(WavWriter&&) noexcept;
    ~WavWriter();

    // Appends left.size() frames; both spans have the same length.
    std::expected<void, std::string> write(std::span<const float> left,
                                           std::span<const float> right);

    // Finishes the file: the header and the rename onto its name, or the end of the stream.
    // Without a successful close the destructor removes the temporary file.
    std::expected<void, std::string> close();

    uint64_t frames_written() const { return frames_; }

  private:
    struct Handle;
    explicit WavWriter(std::unique_ptr<Handle> h);
    std::unique_ptr<Handle> handle_;
    std::vector<float> interleaved_;
    std::vector<uint8_t> bytes_;
    uint64_t frames_ = 0;
};

}  // namespace ostrel::render
