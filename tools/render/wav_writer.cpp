#include "tools/render/wav_writer.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render/text_format.h"

namespace ostrel::render {

struct WavWriter::Handle {
    SNDFILE* file = nullptr;
    std::string temp_path;  // removed on destruction unless close() moved it
    ~Handle() {
        if (file) sf_close(file);
        if (!temp_path.empty()) std::remove(temp_path.c_str());
    }
};

WavWriter::WavWriter(std::unique_ptr<Handle> h, std::string path, std::string temp_path)
    : handle_(std::move(h)), path_(std::move(path)), temp_path_(std::move(temp_path)) {}
WavWriter::WavWriter(WavWriter&&) noexcept = default;
WavWriter& WavWriter::operator=(WavWriter&&) noexcept = default;
WavWriter::~WavWriter() = default;

std::expected<WavWriter, std::string> WavWriter::open(const std::string& path, int sample_rate,
                                                      SampleFormat format) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 2;
    info.format =
        SF_FORMAT_WAV | (format == SampleFormat::f32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    if (!sf_format_check(&info))
        return std::unexpected(format_text("cannot write a WAV file at {} Hz", sample_rate));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return std::unexpected(format_text("cannot create \"{}\": it is a directory", path));
    const std::string temp_path = format_text("{}.partial-{}", path, static_cast<long>(::getpid()));
    auto h = std::make_unique<Handle>();
    h->file = sf_open(temp_path.c_str(), SFM_WRITE, &info);
    if (!h->file)
        return std::unexpected(format_text("cannot create \"{}\": {}", path, sf_strerror(nullptr)));
    h->temp_path = temp_path;
    // Float to integer conversion clips at full scale instead of wrapping around.
    sf_command(h->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return WavWriter(std::move(h), path, temp_path);
}

std::expected<void, std::string> WavWriter::write(std::span<const float> left,
                                                  std::span<const float> right) {
    if (!handle_ || !handle_->file) return std::unexpected(format_text("\"{}\" is closed", path_));
    const std::size_t n = std::min(left.size(), right.size());
    interleaved_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    const sf_count_t done =
        sf_writef_float(handle_->file, interleaved_.data(), static_cast<sf_count_t>(n));
    if (done != static_cast<sf_count_t>(n))
        return std::unexpected(
            format_text("cannot write \"{}\": {}", path_, sf_strerror(handle_->file)));
    frames_ += n;
    return {};
}

std::expected<void, std::string> WavWriter::close() {
    if (!handle_ || !handle_->file) return {};
    SNDFILE* f = handle_->file;
    handle_->file = nullptr;
    sf_write_sync(f);
    if (sf_close(f) != 0) return std::unexpected(format_text("cannot finish \"{}\"", path_));
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0)
        return std::unexpected(format_text("cannot write \"{}\": {}", path_, std::strerror(errno)));
    handle_->temp_path.clear();
    return {};
}

}  // namespace ostrel::render
