#include "quillet-core/meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "widget_probe.h"

namespace quillet {
namespace {

// 27 segments of 4 units with 1-unit gaps: 134 high; two columns of 10 units.
constexpr Rect kMeterRect{0, 0, 21, 134};

Point segment_centre(int column, int i) {
    return {column == 0 ? 5.0f : 16.0f, kMeterRect.h - 5.0f * i - 2.0f};
}

Color ghost_of(const Color& g, const MeterConfig& cfg) {
    const float k = cfg.ghost;
    return {cfg.off.r + (g.r - cfg.off.r) * k, cfg.off.g + (g.g - cfg.off.g) * k,
            cfg.off.b + (g.b - cfg.off.b) * k, cfg.off.a + (g.a - cfg.off.a) * k};
}

// Which segments of each column are lit, read back from the pixels.
std::array<std::vector<bool>, 2> lit_segments(const MeterLevels& levels, double scale) {
    Meter meter;
    *meter.levels = levels;
    Probe p(60, 300, scale);
    p.draw(meter, kMeterRect, {});
    std::array<std::vector<bool>, 2> lit;
    for (int column = 0; column < 2; ++column) {
        for (int i = 0; i < 27; ++i) {
            const Color g = stop_color(meter.config.stops, -48.0f + 2.0f * i + 1.0f);
            const Rgba8 px = p.at(segment_centre(column, i));
            const bool on = shows(px, g, 1);
            EXPECT_TRUE(on || shows(px, ghost_of(g, meter.config), 1))
                << "segment " << i << " column " << column << " is neither lit nor ghost";
            lit[column].push_back(on);
        }
    }
    return lit;
}

std::vector<bool> run(int lit_below, int peak_segment = -1) {
    std::vector<bool> v(27, false);
    for (int i = 0; i < lit_below; ++i) v[i] = true;
    if (peak_segment >= 0) v[peak_segment] = true;
    return v;
}

TEST(Meter, LevelAndPeakLightTheirSegments) {
    struct Case {
        MeterLevels levels;
        std::vector<bool> left, right;
    };
    const float s = kSilenceDb;
    const Case cases[] = {
        // level -12 dB lights segments 0..17 (their bottoms are below it); peak -3 dB lies in
        // segment 22 (-4..-2); the right channel at -30 with its peak at -20 (in 13, -22..-20]
        {{2, {-12.0f, -30.0f}, {-3.0f, -20.0f}}, run(18, 22), run(9, 13)},
        // a peak exactly at a segment's upper edge lights that segment
        {{2, {s, s}, {-2.0f, -48.0f}}, run(0, 22), run(0)},
        // one channel shows in both columns
        {{1, {-40.0f, s}, {-40.0f, s}}, run(4), run(4)},
        // no channel: every segment a ghost, whatever the record holds
        {{0, {0.0f, 0.0f}, {0.0f, 0.0f}}, run(0), run(0)},
        // above the ceiling everything is lit
        {{2, {10.0f, 10.0f}, {10.0f, 10.0f}}, run(27), run(27)},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            const auto lit = lit_segments(c.levels, scale);
            EXPECT_EQ(lit[0], c.left) << "level " << c.levels.level[0] << " scale " << scale;
            EXPECT_EQ(lit[1], c.right) << "level " << c.levels.level[1] << " scale " << scale;
        }
    }
}

TEST(Meter, ColourStopsBlendBetweenNeighbours) {
    const MeterConfig cfg;
    const Color green = Color::rgb8(47, 196, 75), amber = Color::rgb8(242, 165, 26),
                red = Color::rgb8(226, 38, 46);
    EXPECT_EQ(stop_color(cfg.stops, -47.0f), green);
    EXPECT_EQ(stop_color(cfg.stops, -18.0f), green);
    EXPECT_EQ(stop_color(cfg.stops, -6.0f), amber);
    EXPECT_EQ(stop_color(cfg.stops, 5.0f), red);
    const Color mid = stop_color(cfg.stops, -12.0f);
    EXPECT_NEAR(mid.r, (green.r + amber.r) / 2, 1e-6);
    EXPECT_NEAR(mid.b, (green.b + amber.b) / 2, 1e-6);
    const Color late = stop_color(cfg.stops, -1.5f);  // 3/4 of the way from amber to red
    EXPECT_NEAR(late.g, amber.g + (red.g - amber.g) * 0.75f, 1e-6);
}

float db(float amp) {
    return 20.0f * std::log10(amp);
}

TEST(Ballistics, FirstUpdateTakesTheLevelAndReportsTheNewChannels) {
    const MeterConfig cfg;
    Ballistics b;
    EXPECT_TRUE(b.update(2, {0.5f, 0.25f}, 1000.0, cfg));
    EXPECT_EQ(b.channels(), 2u);
    EXPECT_NEAR(b.level(0), db(0.5f), 1e-4);
    EXPECT_NEAR(b.peak(1), db(0.25f), 1e-4);
    // the same input again changes nothing visible
    EXPECT_FALSE(b.update(2, {0.5f, 0.25f}, 1016.0, cfg));
    // fewer channels later do not shrink what was seen; more than 2 count as 2
    b.update(1, {0.5f, 0.25f}, 1032.0, cfg);
    EXPECT_EQ(b.channels(), 2u);
    Ballistics c;
    c.update(7, {1.0f, 1.0f}, 0.0, cfg);
    EXPECT_EQ(c.levels().channels, 2u);
}

TEST(Ballistics, LevelFallsAtTheFallRate) {
    const MeterConfig cfg;
    Ballistics b;
    b.update(1, {1.0f, 0.0f}, 0.0, cfg);
    struct Step {
        double now;
        float level;
    };
    // 24 dB per second while silent
    for (const Step& s : {Step{100, -2.4f}, Step{600, -14.4f}, Step{1000, -24.0f}}) {
        EXPECT_TRUE(b.update(1, {0.0f, 0.0f}, s.now, cfg));
        EXPECT_NEAR(b.level(0), s.level, 1e-3) << s.now;
    }
    // a louder input rises at once
    b.update(1, {0.5f, 0.0f}, 1010.0, cfg);
    EXPECT_NEAR(b.level(0), db(0.5f), 1e-4);
}

TEST(Ballistics, PeakHoldsThenFallsButNotBelowTheLevel) {
    const MeterConfig cfg;
    Ballistics b;
    b.update(1, {1.0f, 0.0f}, 0.0, cfg);
    b.update(1, {0.0f, 0.0f}, 1000.0, cfg);
    EXPECT_EQ(b.peak(0), 0.0f);  // held
    b.update(1, {0.0f, 0.0f}, 1500.0, cfg);
    EXPECT_EQ(b.peak(0), 0.0f);  // the hold ends only after 1.5 s
    // the peak falls from the end of the hold, not from the previous update
    b.update(1, {0.0f, 0.0f}, 1600.0, cfg);
    EXPECT_NEAR(b.peak(0), -2.4f, 1e-4);
    b.update(1, {0.0f, 0.0f}, 2100.0, cfg);
    EXPECT_NEAR(b.peak(0), -14.4f, 1e-4);

    // with a steady signal under it the peak comes to rest on the level
    Ballistics s;
    s.update(1, {1.0f, 0.0f}, 0.0, cfg);
    const float quiet = 0.1f;  // -20 dB
    for (double t = 100; t <= 4000; t += 100) s.update(1, {quiet, 0.0f}, t, cfg);
    EXPECT_NEAR(s.peak(0), db(quiet), 1e-4);
    EXPECT_NEAR(s.level(0), db(quiet), 1e-4);
}

TEST(Ballistics, ANewPeakRestartsTheHold) {
    const MeterConfig cfg;
    Ballistics b;
    b.update(1, {1.0f, 0.0f}, 0.0, cfg);
    b.update(1, {1.0f, 0.0f}, 1000.0, cfg);  // as loud again: the hold starts over
    b.update(1, {0.0f, 0.0f}, 2400.0, cfg);
    EXPECT_EQ(b.peak(0), 0.0f);
    b.update(1, {0.0f, 0.0f}, 2600.0, cfg);
    EXPECT_NEAR(b.peak(0), -2.4f, 1e-4);
}

TEST(Ballistics, BelowTheFloorIsSilence) {
    const MeterConfig cfg;  // floor -48: silence below -49 dB
    Ballistics b;
    b.update(1, {std::pow(10.0f, -49.5f / 20.0f), 0.0f}, 0.0, cfg);
    EXPECT_EQ(b.level(0), kSilenceDb);
    EXPECT_EQ(b.peak(0), kSilenceDb);
    Ballistics a;
    a.update(1, {std::pow(10.0f, -48.5f / 20.0f), 0.0f}, 0.0, cfg);
    EXPECT_NEAR(a.level(0), -48.5f, 1e-3);
    // silence staying silence is no change; a level falling out of range is one
    EXPECT_FALSE(b.update(1, {0.0f, 0.0f}, 100.0, cfg));
    EXPECT_TRUE(a.update(1, {0.0f, 0.0f}, 100.0, cfg));
    EXPECT_EQ(a.level(0), kSilenceDb);
}

TEST(Ballistics, ChangesSmallerThanAHundredthOfAdBAreNotReported) {
    const MeterConfig cfg;
    Ballistics b;
    b.update(1, {0.5f, 0.0f}, 0.0, cfg);
    // 0.04 dB louder: too small to show
    EXPECT_FALSE(b.update(1, {0.5f * std::pow(10.0f, 0.04f / 20.0f), 0.0f}, 10.0, cfg));
    EXPECT_TRUE(b.update(1, {0.5f * std::pow(10.0f, 0.2f / 20.0f), 0.0f}, 20.0, cfg));
    // not a number: the level falls as if silent
    b.update(1, {std::nanf(""), 0.0f}, 1020.0, cfg);
    EXPECT_NEAR(b.level(0), db(0.5f) + 0.2f - 24.0f, 1e-3);
}

}  // namespace
}  // namespace quillet
