#include "tools/render/tail_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ostrel::render {
namespace {

// Renders a signal that is loud (0.5) before `loud_until` and silent after, in blocks of
// 64 frames, through a gate, and returns what reached the sink.
struct GateRun {
    std::vector<float> kept;
    uint64_t rendered = 0;
};

GateRun run_gate(TailGateConfig config, uint64_t loud_until, float quiet_level = 0.0f) {
    GateRun out;
    TailGate gate(config,
                  [&](std::span<const float> l,
                      std::span<const float> r) -> std::expected<void, std::string> {
                      EXPECT_EQ(l.size(), r.size());
                      out.kept.insert(out.kept.end(), l.begin(), l.end());
                      return {};
                  });
    uint64_t frame = 0;
    while (!gate.done()) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(64, gate.frames_left()));
        std::vector<float> left(n), right(n);
        for (std::size_t i = 0; i < n; ++i) left[i] = frame + i < loud_until ? 0.5f : quiet_level;
        EXPECT_TRUE(gate.push(left, right));
        frame += n;
        if (frame > 1'000'000) break;
    }
    EXPECT_TRUE(gate.finish());
    out.rendered = gate.rendered();
    EXPECT_EQ(gate.kept(), out.kept.size());
    return out;
}

TEST(TailGate, FixedLengthKeepsExactlyThatMany) {
    // music_end == cap_end: the length is fixed whatever the signal does.
    for (uint64_t loud : {0u, 500u, 5000u}) {
        const GateRun r = run_gate(
            {.music_end = 1000, .cap_end = 1000, .quiet_frames = 100, .margin_frames = 10}, loud);
        EXPECT_EQ(r.kept.size(), 1000u) << loud;
        EXPECT_EQ(r.rendered, 1000u) << loud;
    }
}

TEST(TailGate, TailEndsAfterAQuietRunWithAMargin) {
    const TailGateConfig c{
        .music_end = 1000, .cap_end = 100000, .quiet_frames = 300, .margin_frames = 20};
    // The tail sounds until frame 2500: the file keeps it plus the margin, and the render
    // stops once 300 quiet frames followed it (rounded up to the block).
    const GateRun r = run_gate(c, 2500);
    EXPECT_EQ(r.kept.size(), 2520u);
    EXPECT_GE(r.rendered, 2800u);
    EXPECT_LT(r.rendered, 2800u + 64);
    EXPECT_EQ(r.kept[2499], 0.5f);
    EXPECT_EQ(r.kept[2500], 0.0f);

    // Silent from the start: the music's length is still kept in full.
    const GateRun silent = run_gate(c, 0);
    EXPECT_EQ(silent.kept.size(), 1000u);
    EXPECT_LT(silent.rendered, 1300u + 64);

    // A level just below the threshold counts as quiet; just above, as sound up to the cap.
    EXPECT_EQ(run_gate(c, 0, 3.0e-5f).kept.size(), 1000u);
    const GateRun hum = run_gate(c, 0, 4.0e-5f);
    EXPECT_EQ(hum.kept.size(), 100000u);
    EXPECT_EQ(hum.rendered, 100000u);
}

TEST(TailGate, NonFiniteOutputIsNeverTrimmed) {
    std::vector<float> kept;
    TailGate gate(
        {.music_end = 10, .cap_end = 1000, .quiet_frames = 50, .margin_frames = 0},
        [&](std::span<const float> l, std::span<const float>) -> std::expected<void, std::string> {
            kept.insert(kept.end(), l.begin(), l.end());
            return {};
        });
    std::vector<float> left(100, 0.0f), right(100, 0.0f);
    right[40] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(gate.push(left, right));
    ASSERT_TRUE(gate.finish());
    EXPECT_EQ(kept.size(), 41u);
}

TEST(TailGate, SinkErrorsReachTheCaller) {
    TailGate gate(
        {.music_end = 10, .cap_end = 10},
        [](std::span<const float>, std::span<const float>) -> std::expected<void, std::string> {
            return std::unexpected("disk full");
        });
    std::vector<float> block(10, 0.1f);
    auto r = gate.push(block, block);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "disk full");
}

}  // namespace
}  // namespace ostrel::render
