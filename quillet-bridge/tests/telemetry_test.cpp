/*
 * Drives a TelemetryTap and a TelemetryReader over one shared word array on a single thread. Each
 * block written on the tap must come back from the reader as peaks that are taken once, a scope
 * ring of channel means, engine meters and values, or the latest published frame. The write helper
 * passes a left and a right channel and no engine.
 */
#include "quillet-bridge/telemetry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quillet::bridge {
namespace {

TelemetryPair make(std::size_t frame = 0) {
    auto t = telemetry_with_frame(frame);
    EXPECT_TRUE(t.has_value());
    return std::move(*t);
}

void write(TelemetryTap& tap, std::vector<float> left, std::vector<float> right) {
    const std::array<std::span<const float>, 2> ch{left, right};
    tap.write_block(ch, nullptr);
}

// F = 0 needs 4128 words, and each frame word adds two, one per buffer, so F = 10 needs 4148.
// 65536 is the largest frame length accepted.
TEST(Telemetry, WordCountAndFrameLimit) {
    EXPECT_EQ(telemetry_word_count(0), 4128u);
    EXPECT_EQ(telemetry_word_count(10), 4148u);
    EXPECT_TRUE(telemetry_with_frame(65536).has_value());
    EXPECT_FALSE(telemetry_with_frame(65537).has_value());
}

TEST(Telemetry, PeaksAreTakenOnce) {
    auto t = make();
    // Nothing written yet: channel count 0, nothing returned.
    EXPECT_EQ(t.reader.take_peaks().count, 0u);

    // A silent stereo block still sets the channel count to 2, with zero peaks. Taking a peak
    // resets its word, so a second take after the -0.5 block reads 0.
    write(t.tap, std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f));
    Peaks p = t.reader.take_peaks();
    EXPECT_EQ(p.count, 2u);
    EXPECT_EQ(p.levels[0], 0.0f);
    EXPECT_EQ(p.levels[1], 0.0f);

    std::vector<float> left(64, 0.0f);
    left[17] = -0.5f;
    write(t.tap, left, std::vector<float>(64, 0.0f));
    p = t.reader.take_peaks();
    EXPECT_EQ(p.levels[0], 0.5f);
    EXPECT_EQ(p.levels[1], 0.0f);
    p = t.reader.take_peaks();
    EXPECT_EQ(p.levels[0], 0.0f);
}

// Peaks are absolute maxima across both blocks: left is max(0.25, 0.75, 0.5) = 0.75, and right is
// max(0.1, 0.3, 0.2) = 0.3.
TEST(Telemetry, PeakIsTheMaximumSinceLastTaken) {
    auto t = make();
    write(t.tap, {0.25f, -0.75f}, {0.1f, 0.0f});
    write(t.tap, {0.5f, 0.0f}, {-0.3f, 0.2f});
    const Peaks p = t.reader.take_peaks();
    EXPECT_EQ(p.levels[0], 0.75f);
    EXPECT_FLOAT_EQ(p.levels[1], 0.3f);
}

// With equal channels the mean is the ramp itself. The 100 extra samples overwrite the oldest
// slots, so the oldest-first output runs from 100 to 4195.
TEST(Telemetry, ScopeReturnsTheLast4096InOrder) {
    auto t = make();
    std::array<float, kScopeLength> out{};
    EXPECT_FALSE(t.reader.scope(out));

    std::vector<float> ramp(kScopeLength);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    write(t.tap, ramp, ramp);
    EXPECT_TRUE(t.reader.scope(out));
    for (std::size_t i = 0; i < kScopeLength; ++i) ASSERT_EQ(out[i], static_cast<float>(i));
    EXPECT_FALSE(t.reader.scope(out));
    EXPECT_FALSE(t.reader.scope_changed());

    // 100 more samples: the oldest 100 fall out and the ring wraps.
    std::vector<float> more(100);
    for (std::size_t i = 0; i < more.size(); ++i) more[i] = static_cast<float>(kScopeLength + i);
    write(t.tap, more, more);
    EXPECT_TRUE(t.reader.scope_changed());
    EXPECT_TRUE(t.reader.scope_changed()) << "peeking does not consume the change";
    EXPECT_TRUE(t.reader.scope(out));
    for (std::size_t i = 0; i < kScopeLength; ++i) ASSERT_EQ(out[i], static_cast<float>(100 + i));
}

// Only the shorter channel's two samples count, giving means (1 + 0)/2 = 0.5 and (0.5 - 0.5)/2 =
// 0. The left channel's 9.0 reaches neither the scope nor the peak.
TEST(Telemetry, ScopeHoldsTheMeanAndUsesTheShortestChannel) {
    auto t = make();
    write(t.tap, {1.0f, 0.5f, 9.0f}, {0.0f, -0.5f});
    std::array<float, kScopeLength> out{};
    EXPECT_TRUE(t.reader.scope(out));
    EXPECT_EQ(out[kScopeLength - 2], 0.5f);
    EXPECT_EQ(out[kScopeLength - 1], 0.0f);
    // The third left sample lies beyond the shorter channel and does not count for the peak.
    EXPECT_EQ(t.reader.take_peaks().levels[0], 1.0f);
}

// A one-channel block writes its samples unchanged and sets the count to 1. Only the left peak
// word is raised, so the 0.8 right peak from the earlier stereo block stays until a later stereo
// take.
TEST(Telemetry, MonoBlockKeepsSamplesAndLeavesRightPeakAlone) {
    auto t = make();
    write(t.tap, {0.0f}, {-0.8f});  // right peak 0.8 is waiting
    std::vector<float> mono{0.25f, -0.125f};
    const std::array<std::span<const float>, 1> ch{mono};
    t.tap.write_block(ch, nullptr);
    std::array<float, kScopeLength> out{};
    t.reader.scope(out);
    EXPECT_EQ(out[kScopeLength - 2], 0.25f);
    EXPECT_EQ(out[kScopeLength - 1], -0.125f);
    const Peaks p = t.reader.take_peaks();
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(p.levels[0], 0.25f);
    // Back to stereo: the right peak word was never cleared by the mono reading.
    write(t.tap, {0.0f}, {0.0f});
    EXPECT_FLOAT_EQ(t.reader.take_peaks().levels[1], 0.8f);
}

// An empty channel list leaves every word alone, so the count of 2 from the previous block
// remains.
TEST(Telemetry, NoChannelsChangesNothing) {
    auto t = make();
    write(t.tap, {0.5f}, {0.5f});
    t.tap.write_block({}, nullptr);
    EXPECT_EQ(t.reader.take_peaks().count, 2u);
}

// Reports meters 0 and 3 and values 0 and 15. It also reports one index past each limit (4 meters,
// 16 values), which the tap must drop.
class MeterEngine final : public Engine {
  public:
    void process(std::span<const std::span<float>>) noexcept override {}
    void note(const NoteEvent&) noexcept override {}
    void set_param(uint32_t, float) noexcept override {}
    void transport(const Transport&) noexcept override {}
    void reset() noexcept override {}
    void meters(FnRef<void(uint32_t, float, float)> sink) noexcept override {
        sink(0, -0.5f, 0.25f);
        sink(3, 0.125f, 1.0f);
        sink(4, 9.0f, 9.0f);  // out of range: ignored
    }
    void values(FnRef<void(uint32_t, float)> sink) noexcept override {
        sink(0, 440.0f);
        sink(15, -3.0f);
        sink(16, 1.0f);  // out of range: ignored
    }
};

// Engine meters are stored as absolute maxima and cleared when taken, and meter 4 reads zeros.
// Values are plain snapshots, so slots that were never reported stay 0.
TEST(Telemetry, EngineMetersAndValues) {
    auto t = make();
    MeterEngine engine;
    std::vector<float> s{0.0f};
    const std::array<std::span<const float>, 1> ch{s};
    t.tap.write_block(ch, &engine);
    EXPECT_EQ(t.reader.take_engine_peaks(0), (std::array<float, 2>{0.5f, 0.25f}));
    EXPECT_EQ(t.reader.take_engine_peaks(0), (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(t.reader.take_engine_peaks(3), (std::array<float, 2>{0.125f, 1.0f}));
    EXPECT_EQ(t.reader.take_engine_peaks(4), (std::array<float, 2>{0.0f, 0.0f}));
    const auto v = t.reader.engine_values();
    EXPECT_EQ(v[0], 440.0f);
    EXPECT_EQ(v[15], -3.0f);
    EXPECT_EQ(v[1], 0.0f);
}

// With F = 0 no frame is ever reported. With F = 3, two publishes before a poll return only the
// second, cut to its first three floats. A second poll then finds no new sequence number.
TEST(Telemetry, FramesArriveOnceAndTheLatestWins) {
    auto none = make(0);
    EXPECT_FALSE(none.reader.poll_frame().has_value());

    auto t = make(3);
    EXPECT_FALSE(t.reader.poll_frame().has_value());
    t.tap.publish_frame(std::vector<float>{1.0f, 2.0f});
    t.tap.publish_frame(std::vector<float>{3.0f, 4.0f, 5.0f, 6.0f});
    const auto got = t.reader.poll_frame();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_FALSE(t.reader.poll_frame().has_value());
}

}  // namespace
}  // namespace quillet::bridge
