/*
 * Fills and reads the atomic 32-bit words that an audio-side TelemetryTap and a main-thread
 * TelemetryReader share through one TelemetryWords. The tap writes a mono scope ring, peaks raised
 * by atomic max, engine readout values and double-buffered frames; the reader takes peaks by
 * swapping them to zero. The scope and frames are handed over by counters stored with release and
 * loaded with acquire.
 */
#include "quillet-bridge/telemetry.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quillet::bridge {

namespace w = telemetry_word;

namespace {

uint32_t bits(float f) noexcept {
    return std::bit_cast<uint32_t>(f);
}
float from_bits(uint32_t u) noexcept {
    return std::bit_cast<float>(u);
}

// Raises a non-negative float word to at least v. Non-negative floats order like their bit
// patterns read as unsigned integers.
void atomic_max(std::atomic<uint32_t>& word, float v) noexcept {
    // Callers pass fabs results or 0, so the sign bit is clear; a failed compare-exchange reloads
    // cur, and the loop ends once the word is at least v.
    const uint32_t b = bits(v);
    uint32_t cur = word.load(std::memory_order_relaxed);
    while (cur < b && !word.compare_exchange_weak(cur, b, std::memory_order_relaxed)) {
    }
}

float abs_peak(std::span<const float> x) noexcept {
    float p = 0.0f;
    for (float s : x) p = std::max(p, std::fabs(s));
    // NaN samples drop out because std::max keeps p when a comparison with NaN is false; an
    // infinite sample turns the block's peak into 0.
    return std::isfinite(p) ? p : 0.0f;
}

}  // namespace

TelemetryWords::TelemetryWords(std::size_t frame_length)
    : count(telemetry_word_count(frame_length)), words(new std::atomic<uint32_t>[count]) {
    for (std::size_t i = 0; i < count; ++i) words[i].store(0, std::memory_order_relaxed);
    // Zeroed words mean an empty scope, no frame and no peaks; the stored frame length gives
    // reader and tap the same buffer stride.
    words[w::kFrameLength].store(static_cast<uint32_t>(frame_length), std::memory_order_relaxed);
}

std::expected<TelemetryPair, std::string> telemetry_with_frame(std::size_t frame_length) {
    if (frame_length > kMaxFrameLength)
        return std::unexpected("telemetry frame length " + std::to_string(frame_length) +
                               " exceeds " + std::to_string(kMaxFrameLength));
    auto words = std::make_shared<TelemetryWords>(frame_length);
    return TelemetryPair{TelemetryReader::over(words, 0), TelemetryTap(words)};
}

// ---- reader ---------------------------------------------------------------------------------

TelemetryReader TelemetryReader::over(std::shared_ptr<TelemetryWords> words, std::size_t base) {
    TelemetryReader r;
    r.words_ = std::move(words);
    r.base_ = base;
    return r;
}

Peaks TelemetryReader::take_peaks() noexcept {
    Peaks p;
    // At most two channels are read; swapping each peak to 0 makes a take return the peak since
    // the previous take and lets the tap's atomic max start over.
    p.count = std::min<uint32_t>(word(w::kChannels).load(std::memory_order_relaxed), 2);
    for (uint32_t c = 0; c < p.count; ++c)
        p.levels[c] = from_bits(word(w::kPeaks + c).exchange(0, std::memory_order_relaxed));
    return p;
}

std::array<float, 2> TelemetryReader::take_engine_peaks(uint32_t meter) noexcept {
    if (meter >= kEngineMeters) return {0.0f, 0.0f};
    const std::size_t at = w::kMeters + 2 * meter;
    return {from_bits(word(at).exchange(0, std::memory_order_relaxed)),
            from_bits(word(at + 1).exchange(0, std::memory_order_relaxed))};
}

std::array<float, kEngineValues> TelemetryReader::engine_values() const noexcept {
    std::array<float, kEngineValues> v{};
    for (std::size_t i = 0; i < kEngineValues; ++i)
        v[i] = from_bits(word(w::kValues + i).load(std::memory_order_relaxed));
    return v;
}

bool TelemetryReader::scope(std::span<float, kScopeLength> out) noexcept {
    // Acquire pairs with the tap's release store of the count, so the samples written before that
    // store are seen.
    const uint32_t count = word(w::kScopeCount).load(std::memory_order_acquire);
    // Two straight runs, from the oldest sample to the ring's end, then from its start.
    const std::size_t oldest = count % kScopeLength;
    std::size_t i = 0;
    for (std::size_t r = oldest; r < kScopeLength; ++r, ++i)
        out[i] = from_bits(word(w::kScope + r).load(std::memory_order_relaxed));
    for (std::size_t r = 0; r < oldest; ++r, ++i)
        out[i] = from_bits(word(w::kScope + r).load(std::memory_order_relaxed));
    const bool changed = count != last_scope_count_;
    last_scope_count_ = count;
    return changed;
}

bool TelemetryReader::scope_changed() const noexcept {
    return word(w::kScopeCount).load(std::memory_order_relaxed) != last_scope_count_;
}

std::optional<std::vector<float>> TelemetryReader::poll_frame() {
    const uint32_t length = word(w::kFrameLength).load(std::memory_order_relaxed);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t seq = word(w::kFrameSeq).load(std::memory_order_acquire);
        // A sequence of 0 means no frame was ever published; an unchanged sequence means this
        // frame was already returned.
        if (seq == 0 || seq == last_frame_seq_) return std::nullopt;
        // Each buffer is a count word and then length samples, picked by the sequence's parity:
        // with length 256, an odd sequence reads from kFrames + 257.
        const std::size_t buf = w::kFrames + (seq & 1u) * (length + 1);
        const uint32_t n = std::min(word(buf).load(std::memory_order_relaxed), length);
        std::vector<float> frame(n);
        for (uint32_t i = 0; i < n; ++i)
            frame[i] = from_bits(word(buf + 1 + i).load(std::memory_order_relaxed));
        std::atomic_thread_fence(std::memory_order_acquire);
        // The tap fills the other buffer first, so this one is rewritten only after a further
        // publish; an unchanged sequence shows none finished during the copy, else up to four
        // tries are made.
        if (word(w::kFrameSeq).load(std::memory_order_relaxed) == seq) {
            last_frame_seq_ = seq;
            return frame;
        }
    }
    return std::nullopt;
}

// ---- tap ------------------------------------------------------------------------------------

void TelemetryTap::write_block(std::span<const std::span<const float>> channels,
                               Engine* engine) noexcept {
    const std::size_t nch = std::min<std::size_t>(channels.size(), 2);
    if (nch > 0) {
        std::size_t count = channels[0].size();
        // At most two channels are used, each up to the shortest one's length.
        for (std::size_t c = 1; c < nch; ++c) count = std::min(count, channels[c].size());

        uint32_t wc = word(w::kScopeCount).load(std::memory_order_relaxed);
        // The scope keeps the channel mean: left 0.8 and right 0.4 store 0.6.
        const float scale = 1.0f / static_cast<float>(nch);
        for (std::size_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < nch; ++c) sum += channels[c][i];
            word(w::kScope + (wc + i) % kScopeLength)
                .store(bits(sum * scale), std::memory_order_relaxed);
        }
        wc += static_cast<uint32_t>(count);
        word(w::kScopeCount).store(wc, std::memory_order_release);

        // An empty block leaves the peaks as they were.
        if (count > 0)
            for (std::size_t c = 0; c < nch; ++c)
                atomic_max(word(w::kPeaks + c), abs_peak(channels[c].first(count)));
        word(w::kChannels).store(static_cast<uint32_t>(nch), std::memory_order_relaxed);
    }
    if (engine != nullptr) write_engine(*engine);
}

void TelemetryTap::write_engine(Engine& engine) noexcept {
    engine.meters([this](uint32_t m, float left, float right) {
        // Meter numbers past the last word pair are ignored, and non-finite levels count as 0.
        if (m >= kEngineMeters) return;
        atomic_max(word(w::kMeters + 2 * m), std::isfinite(left) ? std::fabs(left) : 0.0f);
        atomic_max(word(w::kMeters + 2 * m + 1), std::isfinite(right) ? std::fabs(right) : 0.0f);
    });
    engine.values([this](uint32_t slot, float v) {
        // Readout values are overwritten rather than maxed, so the reader sees the latest.
        if (slot < kEngineValues) word(w::kValues + slot).store(bits(v), std::memory_order_relaxed);
    });
}

void TelemetryTap::publish_frame(std::span<const float> frame) noexcept {
    const uint32_t length = word(w::kFrameLength).load(std::memory_order_relaxed);
    const uint32_t seq = word(w::kFrameSeq).load(std::memory_order_relaxed) + 1;
    // The next sequence's buffer is not the one a reader copies, and it becomes visible only with
    // the release store below; a longer frame is cut to length.
    const std::size_t buf = w::kFrames + (seq & 1u) * (length + 1);
    const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(frame.size(), length));
    word(buf).store(n, std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i)
        word(buf + 1 + i).store(bits(frame[i]), std::memory_order_relaxed);
    // 0 stays reserved for nothing published, as poll_frame reads it.
    word(w::kFrameSeq).store(seq == 0 ? 1 : seq, std::memory_order_release);
}

}  // namespace quillet::bridge
