#pragma once
// Telemetry words: a fixed array of atomic 32-bit words written by the audio side after every
// process call and read by the editor on the main thread. Floats are stored as bit patterns.
//
// Word layout (F = frame length):
//   0            scope write count (total mono samples written, wrapping)
//   1            channel count of the last block (0..2)
//   2, 3         output peak left/right since last taken (atomic max)
//   4..11        engine meter pairs m = 0..3 at 4+2m, 5+2m (atomic max)
//   12..27       engine values 0..15
//   28..4123     scope ring, sample s at 28 + (s mod 4096)
//   4124         frame sequence number
//   4125         frame length F
//   4126..       two frame buffers of F + 1 words (a count, then F words)

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet-bridge/engine.h"

namespace quillet::bridge {

inline constexpr std::size_t kScopeLength = 4096;
inline constexpr std::size_t kEngineMeters = 4;
inline constexpr std::size_t kEngineValues = 16;
inline constexpr std::size_t kMaxFrameLength = 65536;

namespace telemetry_word {
inline constexpr std::size_t kScopeCount = 0;
inline constexpr std::size_t kChannels = 1;
inline constexpr std::size_t kPeaks = 2;
inline constexpr std::size_t kMeters = 4;
inline constexpr std::size_t kValues = 12;
inline constexpr std::size_t kScope = 28;
inline constexpr std::size_t kFrameSeq = kScope + kScopeLength;  // 4124
inline constexpr std::size_t kFrameLength = kFrameSeq + 1;       // 4125
inline constexpr std::size_t kFrames = kFrameLength + 1;         // 4126
}  // namespace telemetry_word

// Number of telemetry words for a frame length F: 4128 + 2F.
constexpr std::size_t telemetry_word_count(std::size_t frame_length) {
    return telemetry_word::kFrames + 2 * (frame_length + 1);
}

// The shared words. Allocated once, at creation; never resized.
struct TelemetryWords {
    explicit TelemetryWords(std::size_t frame_length);
    std::size_t count;
    std::unique_ptr<std::atomic<uint32_t>[]> words;
    std::atomic<uint32_t>& operator[](std::size_t i) noexcept { return words[i]; }
};

struct Peaks {
    uint32_t count = 0;             // channels reported (0..2)
    std::array<float, 2> levels{};  // absolute peak amplitude per channel
};

// Editor side (main thread).
class TelemetryReader {
  public:
    static TelemetryReader over(std::shared_ptr<TelemetryWords> words, std::size_t base);

    Peaks take_peaks() noexcept;
    std::array<float, 2> take_engine_peaks(uint32_t meter) noexcept;
    std::array<float, kEngineValues> engine_values() const noexcept;
    // Copies the scope ring, oldest sample first. True when samples were written since the
    // previous call.
    bool scope(std::span<float, kScopeLength> out) noexcept;
    // True when samples were written since the previous `scope` call: a one-word peek that lets
    // an idle editor skip copying the 4096-sample ring on every tick.
    bool scope_changed() const noexcept;
    // The latest published frame, if a new one appeared since the last call.
    std::optional<std::vector<float>> poll_frame();

  private:
    std::atomic<uint32_t>& word(std::size_t i) const noexcept { return (*words_)[base_ + i]; }

    std::shared_ptr<TelemetryWords> words_;
    std::size_t base_ = 0;
    uint32_t last_scope_count_ = 0;
    uint32_t last_frame_seq_ = 0;
};

// Audio side (audio thread while active).
class TelemetryTap {
  public:
    explicit TelemetryTap(std::shared_ptr<TelemetryWords> words) : words_(std::move(words)) {}

    // After each process call: scope samples (mean of the channels), output peaks, channel
    // count, then the engine's meters and values. At most the first two channels are read.
    void write_block(std::span<const std::span<const float>> channels, Engine* engine) noexcept;
    void write_engine(Engine& engine) noexcept;
    // Publishes a frame of up to F floats; longer input is cut at F.
    void publish_frame(std::span<const float> frame) noexcept;

  private:
    std::atomic<uint32_t>& word(std::size_t i) const noexcept { return (*words_)[i]; }

    std::shared_ptr<TelemetryWords> words_;
};

struct TelemetryPair {
    TelemetryReader reader;
    TelemetryTap tap;
};

// Creates the words for frame length F (at most 65536) with their reader and tap.
std::expected<TelemetryPair, std::string> telemetry_with_frame(std::size_t frame_length);

}  // namespace quillet::bridge
