/*
 * Writes a stereo WAV through one of three back ends kept in a Handle: a libsndfile file created
 * under a temporary name and renamed to its path on close, a libsndfile file over caller-supplied
 * virtual I/O, or a raw stream descriptor fed with wav_stream's header and sample bytes. open
 * picks the back end from the output target, write appends frames and counts them in frames_, and
 * close finishes whichever is open. Handle's destructor closes what is still open and removes an
 * unrenamed temporary file, so a file output that is never successfully closed leaves nothing at
 * its final path.
 */
#include "tools/render/wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render/partial_files.h"
#include "tools/render/text_format.h"

namespace ostrel::render {

struct WavWriter::Handle {
    std::string name;         // the name asked for, for messages
    SNDFILE* file = nullptr;  // a file written by libsndfile
    std::string temp_path;    // its temporary name; removed on destruction unless renamed
    std::string path;         // where close() renames it to (empty: virtual, no rename)
    int fd = -1;              // a stream
    SampleFormat format = SampleFormat::f32;
    std::optional<uint64_t> stream_frames;  // the length a stream's header states
    ~Handle() {
        if (file) sf_close(file);
        if (fd >= 0) ::close(fd);
        // close clears temp_path after a successful rename, so only a file never moved is removed
        // here.
        if (!temp_path.empty()) {
            std::remove(temp_path.c_str());
            unregister_partial_file(temp_path);
        }
    }
};

WavWriter::WavWriter(std::unique_ptr<Handle> h) : handle_(std::move(h)) {}
WavWriter::WavWriter(WavWriter&&) noexcept = default;
WavWriter& WavWriter::operator=(WavWriter&&) noexcept = default;
WavWriter::~WavWriter() = default;

namespace {

SF_INFO sf_info(int sample_rate, SampleFormat format, const WavLength& length) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 2;
    // RF64 is chosen from the largest frame count the length allows; configure's auto downgrade
    // still lets a shorter file come out as plain WAV.
    info.format = (needs_rf64(length.max_frames, format) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
                  (format == SampleFormat::f32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    return info;
}

void configure(SNDFILE* file) {
    // RF64 only when needed: a file that stays below 4 GiB is written as plain WAV.
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Float to integer conversion clips at full scale instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

}  // namespace

bool needs_rf64(uint64_t frames, SampleFormat format) {
    // Room for the header chunks, with a wide margin.
    constexpr uint64_t max_riff_data = 0xFFFFFFFFull - 4096;
    // Example: float frames are 8 bytes, so up to 536,870,399 frames (about 3.1 hours at 48 kHz)
    // stay plain WAV; 24-bit allows 715,827,199.
    return frames > max_riff_data / frame_bytes(format);
}

std::expected<WavWriter, std::string> WavWriter::open(const std::string& path, int sample_rate,
                                                      SampleFormat format, WavLength length) {
    auto target = plan_output(path);
    if (!target) return std::unexpected(target.error());
    return open(*target, sample_rate, format, length);
}

std::expected<WavWriter, std::string> WavWriter::open(const OutputTarget& target, int sample_rate,
                                                      SampleFormat format, WavLength length) {
    SF_INFO info = sf_info(sample_rate, format, length);
    // The rate and format are checked before any file or stream is opened, so a rejected rate
    // creates nothing.
    if (!sf_format_check(&info))
        return std::unexpected(format_text("cannot write a WAV file at {} Hz", sample_rate));
    auto h = std::make_unique<Handle>();
    h->name = target.name;
    h->format = format;
    if (target.kind == OutputKind::stream) {
        auto fd = open_stream(target);
        if (!fd) return std::unexpected(fd.error());
        h->fd = *fd;
        // Only an exact length goes into a stream's header; otherwise its sizes are written as
        // unknown and any number of frames may follow.
        if (length.exact) h->stream_frames = length.max_frames;
        const std::vector<uint8_t> header =
            wav_stream_header(sample_rate, format, h->stream_frames);
        // On a failed header write the Handle is destroyed on return, closing the descriptor.
        if (auto w = write_fd(h->fd, header, target.name); !w) return std::unexpected(w.error());
        return WavWriter(std::move(h));
    }
    // Registered before creation, so if sf_open fails the Handle's destructor both removes and
    // unregisters the temporary name.
    register_partial_file(target.temp_path);
    h->temp_path = target.temp_path;
    h->path = target.path;
    h->file = sf_open(target.temp_path.c_str(), SFM_WRITE, &info);
    if (!h->file)
        return std::unexpected(
            format_text("cannot create \"{}\": {}", target.name, sf_strerror(nullptr)));
    configure(h->file);
    return WavWriter(std::move(h));
}

std::expected<WavWriter, std::string> WavWriter::open_virtual(SF_VIRTUAL_IO& io, void* user,
                                                              int sample_rate, SampleFormat format,
                                                              WavLength length) {
    SF_INFO info = sf_info(sample_rate, format, length);
    auto h = std::make_unique<Handle>();
    h->name = "(virtual)";
    h->format = format;
    // A virtual file has no temporary name and an empty path, so close ends right after sf_close.
    h->file = sf_open_virtual(&io, SFM_WRITE, &info, user);
    if (!h->file) return std::unexpected(format_text("cannot create: {}", sf_strerror(nullptr)));
    configure(h->file);
    return WavWriter(std::move(h));
}

std::expected<void, std::string> WavWriter::write(std::span<const float> left,
                                                  std::span<const float> right) {
    if (!handle_ || (!handle_->file && handle_->fd < 0))
        return std::unexpected(format_text("\"{}\" is closed", handle_ ? handle_->name : ""));
    const std::size_t n = std::min(left.size(), right.size());
    if (handle_->fd >= 0) {
        // A stream whose header states a length refuses a block that would pass it, writing
        // nothing of that block.
        if (handle_->stream_frames && frames_ + n > *handle_->stream_frames)
            return std::unexpected(format_text(
                "cannot write \"{}\": more frames than its header states", handle_->name));
        // bytes_ and interleaved_ are members reused for every block, so their storage grows once
        // rather than on each call.
        bytes_.clear();
        append_frames(bytes_, handle_->format, left.first(n), right.first(n));
        if (auto w = write_fd(handle_->fd, bytes_, handle_->name); !w) return w;
        frames_ += n;
        return {};
    }
    interleaved_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    const sf_count_t done =
        sf_writef_float(handle_->file, interleaved_.data(), static_cast<sf_count_t>(n));
    // On a short write frames_ does not advance.
    if (done != static_cast<sf_count_t>(n))
        return std::unexpected(
            format_text("cannot write \"{}\": {}", handle_->name, sf_strerror(handle_->file)));
    frames_ += n;
    return {};
}

std::expected<void, std::string> WavWriter::close() {
    if (!handle_) return {};
    Handle& h = *handle_;
    if (h.fd >= 0) {
        const int fd = h.fd;
        // The descriptor is marked closed before anything can fail, so later writes report the
        // file closed and the destructor does not close it again.
        h.fd = -1;
        // A stream's header cannot be rewritten, so a frame count other than the one it states is
        // reported as an error.
        if (h.stream_frames && frames_ != *h.stream_frames) {
            ::close(fd);
            return std::unexpected(
                format_text("cannot finish \"{}\": {} frames written, its header states {}", h.name,
                            frames_, *h.stream_frames));
        }
        if (::close(fd) != 0)
            return std::unexpected(
                format_text("cannot finish \"{}\": {}", h.name, std::strerror(errno)));
        return {};
    }
    if (!h.file) return {};
    SNDFILE* f = h.file;
    h.file = nullptr;
    sf_write_sync(f);
    if (sf_close(f) != 0)
        return std::unexpected(
            format_text("cannot finish \"{}\": {}", h.name, sf_strerror(nullptr)));
    if (h.path.empty()) return {};
    // If the rename fails temp_path stays set, and the destructor removes the temporary file.
    if (std::rename(h.temp_path.c_str(), h.path.c_str()) != 0)
        return std::unexpected(
            format_text("cannot write \"{}\": {}", h.name, std::strerror(errno)));
    unregister_partial_file(h.temp_path);
    h.temp_path.clear();
    return {};
}

}  // namespace ostrel::render
