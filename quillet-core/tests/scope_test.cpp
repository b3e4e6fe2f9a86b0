/*
 * Checks the scope's trigger search and its drawing. trigger takes samples, a window length and a
 * threshold and returns the index the display starts from, and a table pins which rising crossing
 * wins. The drawing tests render a Scope into a Probe at scale 2 and read pixels back. They find
 * where the trace lies, check that a configured centre line is painted over it, and check that bad
 * input raises std::logic_error.
 */
#include "quillet-core/scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "widget_probe.h"

namespace quillet {
namespace {

// With threshold 0.01, only starts up to size minus window leave a full window: ten samples with
// window 4 allow starts up to 6, so of the crossings at 1, 3, 5, 7 and 9 the last allowed one, 5,
// wins.
TEST(Trigger, StartsOnTheLastArmedRisingCrossingThatLeavesAFullWindow) {
    struct Case {
        const char* what;
        std::vector<float> s;
        size_t window;
        size_t want;
    };
    const Case cases[] = {
        {"window holds everything", {-1, 1, -1, 1}, 4, 0},
        {"window larger than the samples", {-1, 1}, 9, 0},
        {"never below -threshold: free-run on the newest",
         {0, 0.005f, -0.005f, 0.005f, 0, 0},
         2,
         4},
        {"one crossing", {-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 3, 2},
        {"the last of several wins", {-1, 1, -1, 1, -1, 1, -1, 1, -1, 1}, 4, 5},
        {"a crossing too late for a full window is skipped", {-1, 1, 1, 1, -1, 1}, 3, 1},
        {"a crossing at the very last start counts", {1, 1, -1, 1, 1}, 3, 2},
        {"after a crossing the trigger must dip again", {-1, 1, -0.005f, 0.5f, 0.5f, 0.5f}, 2, 1},
        {"zero counts as risen", {-1, 0, 0, 0}, 2, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(trigger(c.s, c.window, 0.01f), c.want) << c.what;
}

TEST(Trigger, WindowBelowOneIsAProgrammingError) {
    const std::vector<float> s{1, 2, 3};
    try {
        trigger(s, 0, 0.01f);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the scope trigger's window must be at least 1");
    }
}

TEST(Scope, RangeMapsToTheEdgesLessTheTraceWidth) {
    const Rect r{0, 0, 40, 40};
    const Color trace = Color::rgb8(226, 38, 46);
    struct Case {
        std::vector<float> samples;
        float y;  // where the trace runs
    };
    // The trace is 1 unit wide, so on 40 units the range maps to 19 units either side of centre
    // 20: sample 1 gives y 1, -1 gives 39, and 0.5 gives 20 minus 9.5, that is 10.5.
    const Case cases[] = {
        {{}, 20},                            // nothing: a flat line through the centre
        {{0, 0, 0}, 20},    {{1, 1, 1}, 1},  // full range: 1 unit (the trace width) from the top
        {{5, 5}, 1},                         // clamped to the range
        {{-1, -1, -1}, 39}, {{0.5f, 0.5f}, 10.5f},
    };
    for (const Case& c : cases) {
        Scope scope;
        *scope.samples = c.samples;
        Probe p(80, 80, 2.0);
        p.draw(scope, r, {});
        EXPECT_TRUE(shows(p.at({20, c.y}), trace, 8)) << c.y;
        EXPECT_EQ(p.at({20, c.y > 20 ? c.y - 4 : c.y + 4}).a, 0) << c.y;
    }
}

TEST(Scope, CentreLineGoesOverTheTrace) {
    ScopeConfig cfg;
    cfg.centre_line = ScopeLine{Color::rgb8(0, 0, 255), 1.0f};
    Scope scope(cfg);
    Probe p(80, 80, 2.0);
    p.draw(scope, {0, 0, 40, 40}, {});
    EXPECT_TRUE(shows(p.at({20, 20}), Color::rgb8(0, 0, 255)));
}

TEST(Scope, NegativeRangeIsAProgrammingError) {
    ScopeConfig cfg;
    cfg.range = -1.0f;
    EXPECT_THROW(Scope{cfg}, std::logic_error);
}

}  // namespace
}  // namespace quillet
