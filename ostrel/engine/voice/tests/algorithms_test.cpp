/*
 * Checks the 32-entry kAlgorithmTable and the lane routing functions against a hand-written chart
 * of the six-operator routings. TableMatchesChart decodes each table record (modulation pairs,
 * carrier bitmask, feedback operators) into sets and compares them with the chart, together with
 * carrier_count and same_routing. OutOfRangeNumbersClamp pins the saturation at both ends of
 * 1..32. RoutingFunctionsAgreeWithTable runs the 8-lane and 4-lane routing functions on a frame of
 * distinct powers of two, so every sum shows exactly which operators fed it. It also counts how
 * many distinct 8-lane functions the 32 algorithms use.
 */
#include "ostrel/engine/voice/algorithms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "ostrel/engine/voice/routing.h"

namespace ostrel::engine {
namespace {

// The algorithm chart: modulations (modulator, target), carriers, feedback, and the
// algorithms sharing the routing.
struct Expected {
    // One-based algorithm number; the table and the chart are both indexed by alg - 1.
    int alg;
    // Pairs are (modulator, target) with one-based operators, so {2, 1} means operator 2 modulates
    // operator 1.
    std::set<std::pair<int, int>> mods;
    std::set<int> carriers;
    // (fb_from, fb_to): an equal pair such as {6, 6} is self-feedback, while algorithm 4's {4, 6}
    // feeds operator 6 back into operator 4.
    std::pair<int, int> fb;
    // Other algorithms with the same modulations and carriers that differ only in feedback. The
    // lists must be symmetric: 7 lists {8, 9} and 8 lists {7, 9}.
    std::set<int> same;
};

// Rows run in algorithm order, so the routing test can look up kChart[alg - 1] directly.
const Expected kChart[32] = {
    {1, {{2, 1}, {4, 3}, {5, 4}, {6, 5}}, {1, 3}, {6, 6}, {2}},
    {2, {{2, 1}, {4, 3}, {5, 4}, {6, 5}}, {1, 3}, {2, 2}, {1}},
    {3, {{2, 1}, {3, 2}, {5, 4}, {6, 5}}, {1, 4}, {6, 6}, {4}},
    {4, {{2, 1}, {3, 2}, {5, 4}, {6, 5}}, {1, 4}, {4, 6}, {3}},
    {5, {{2, 1}, {4, 3}, {6, 5}}, {1, 3, 5}, {6, 6}, {6}},
    {6, {{2, 1}, {4, 3}, {6, 5}}, {1, 3, 5}, {5, 6}, {5}},
    {7, {{2, 1}, {4, 3}, {5, 3}, {6, 5}}, {1, 3}, {6, 6}, {8, 9}},
    {8, {{2, 1}, {4, 3}, {5, 3}, {6, 5}}, {1, 3}, {4, 4}, {7, 9}},
    {9, {{2, 1}, {4, 3}, {5, 3}, {6, 5}}, {1, 3}, {2, 2}, {7, 8}},
    {10, {{2, 1}, {3, 2}, {5, 4}, {6, 4}}, {1, 4}, {3, 3}, {11}},
    {11, {{2, 1}, {3, 2}, {5, 4}, {6, 4}}, {1, 4}, {6, 6}, {10}},
    {12, {{2, 1}, {4, 3}, {5, 3}, {6, 3}}, {1, 3}, {2, 2}, {13}},
    {13, {{2, 1}, {4, 3}, {5, 3}, {6, 3}}, {1, 3}, {6, 6}, {12}},
    {14, {{2, 1}, {4, 3}, {5, 4}, {6, 4}}, {1, 3}, {6, 6}, {15}},
    {15, {{2, 1}, {4, 3}, {5, 4}, {6, 4}}, {1, 3}, {2, 2}, {14}},
    {16, {{2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}}, {1}, {6, 6}, {17}},
    {17, {{2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}}, {1}, {2, 2}, {16}},
    {18, {{2, 1}, {3, 1}, {4, 3}, {5, 4}, {6, 4}}, {1}, {3, 3}, {}},
    {19, {{2, 1}, {3, 2}, {6, 4}, {6, 5}}, {1, 4, 5}, {6, 6}, {}},
    {20, {{3, 1}, {3, 2}, {5, 4}, {6, 4}}, {1, 2, 4}, {3, 3}, {}},
    {21, {{3, 1}, {3, 2}, {6, 4}, {6, 5}}, {1, 2, 4, 5}, {6, 6}, {}},
    {22, {{2, 1}, {6, 3}, {6, 4}, {6, 5}}, {1, 3, 4, 5}, {6, 6}, {}},
    {23, {{3, 2}, {6, 4}, {6, 5}}, {1, 2, 4, 5}, {6, 6}, {}},
    {24, {{6, 3}, {6, 4}, {6, 5}}, {1, 2, 3, 4, 5}, {6, 6}, {}},
    {25, {{6, 4}, {6, 5}}, {1, 2, 3, 4, 5}, {6, 6}, {}},
    {26, {{3, 2}, {5, 4}, {6, 4}}, {1, 2, 4}, {6, 6}, {27}},
    {27, {{3, 2}, {5, 4}, {6, 4}}, {1, 2, 4}, {3, 3}, {26}},
    {28, {{2, 1}, {4, 3}, {5, 4}}, {1, 3, 6}, {5, 5}, {}},
    {29, {{4, 3}, {6, 5}}, {1, 2, 3, 5}, {6, 6}, {}},
    {30, {{4, 3}, {5, 4}}, {1, 2, 3, 6}, {5, 5}, {}},
    {31, {{6, 5}}, {1, 2, 3, 4, 5}, {6, 6}, {}},
    {32, {}, {1, 2, 3, 4, 5, 6}, {6, 6}, {}},
};

TEST(Algorithms, TableMatchesChart) {
    for (const Expected& e : kChart) {
        SCOPED_TRACE("algorithm " + std::to_string(e.alg));
        const Algorithm& a = kAlgorithmTable[static_cast<std::size_t>(e.alg - 1)];
        std::set<std::pair<int, int>> mods;
        // Only the first pair_count rows carry routes; the pairs array holds 5 rows, the most any
        // algorithm uses (16 to 18).
        for (int p = 0; p < a.pair_count; ++p) mods.insert({a.pairs[p][0], a.pairs[p][1]});
        // Unused rows must be zero-filled, so any code that reads past pair_count gets no stray
        // route.
        for (int p = a.pair_count; p < 5; ++p) {
            EXPECT_EQ(a.pairs[p][0], 0);
            EXPECT_EQ(a.pairs[p][1], 0);
        }
        // The set drops repeats, so a size below pair_count means the table lists a pair twice.
        EXPECT_EQ(mods.size(), static_cast<std::size_t>(a.pair_count)) << "duplicate pair";
        EXPECT_EQ(mods, e.mods);
        std::set<int> carriers;
        for (int i = 0; i < 6; ++i)
            if ((a.carrier_mask >> i) & 1) carriers.insert(i + 1);
        // Bits above the six operators must stay clear.
        EXPECT_EQ(a.carrier_mask >> 6, 0);
        EXPECT_EQ(carriers, e.carriers);
        EXPECT_EQ(carrier_count(e.alg), static_cast<int>(e.carriers.size()));
        EXPECT_EQ(a.fb_from, e.fb.first);
        EXPECT_EQ(a.fb_to, e.fb.second);
        // Every operator is a carrier or modulates another.
        for (int op = 1; op <= 6; ++op) {
            bool modulates = false;
            for (const auto& m : e.mods) modulates = modulates || m.first == op;
            EXPECT_TRUE(modulates || carriers.count(op)) << "operator " << op;
        }
        // same_routing must be reflexive and true exactly for the listed partners, checked against
        // all 32 algorithms.
        for (int b = 1; b <= 32; ++b)
            EXPECT_EQ(same_routing(e.alg, b), b == e.alg || e.same.count(b) > 0)
                << "vs algorithm " << b;
    }
}

// clamp_algorithm saturates into 1..32. algorithm_record applies the same clamp and returns a
// reference into the table itself, which is why the test can compare addresses: 99 gives the last
// entry.
TEST(Algorithms, OutOfRangeNumbersClamp) {
    EXPECT_EQ(clamp_algorithm(0), 1);
    EXPECT_EQ(clamp_algorithm(-5), 1);
    EXPECT_EQ(clamp_algorithm(33), 32);
    EXPECT_EQ(clamp_algorithm(200), 32);
    EXPECT_EQ(&algorithm_record(99), &kAlgorithmTable[31]);
}

// Each routing function, fed a frame where operator k (lane j) outputs a distinct power of two,
// must give every operator the sum of exactly its modulators and the carrier sum.
TEST(Algorithms, RoutingFunctionsAgreeWithTable) {
    // Collects the 8-lane function pointers so the count at the end can check that shared routings
    // reuse one function.
    std::set<LaneRouteFn> distinct8;
    for (int alg = 1; alg <= 32; ++alg) {
        SCOPED_TRACE("algorithm " + std::to_string(alg));
        const Expected& e = kChart[alg - 1];
        distinct8.insert(LANE_ROUTE_FNS[static_cast<std::size_t>(alg - 1)]);
        // groups 2 selects LANE_ROUTE_FNS (8 lanes); groups 1 selects LANE_ROUTE_GROUP_FNS (4
        // lanes).
        for (int groups : {1, 2}) {
            const LaneRouteFn fn =
                (groups == 2 ? LANE_ROUTE_FNS
                             : LANE_ROUTE_GROUP_FNS)[static_cast<std::size_t>(alg - 1)];
            OpFrame frame, mods;
            float carrier_sum[kLanes];
            // NaN in lanes 4..7 catches any read by the 4-lane variant, because a NaN sum fails
            // every EXPECT_EQ.
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // Operator i + 1 in lane j outputs 2^i x (j + 1). In lane 2 with carriers {1, 3} the
            // expected sum is 1 x 3 + 4 x 3 = 15. Small integers like these add exactly in float.
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 8; ++j) {
                    // The 4-lane variant must never read lanes 4..7.
                    frame[i][j] = (groups == 1 && j >= 4)
                                      ? nan
                                      : std::ldexp(1.0f, i) * static_cast<float>(j + 1);
                    // The -1 sentinels check two things: every covered target must be written,
                    // including a 0 where it has no modulator, and lanes beyond the variant's
                    // width must stay untouched.
                    mods[i][j] = -1.0f;
                }
            for (float& c : carrier_sum) c = -1.0f;
            fn(frame, mods, carrier_sum);
            // Lanes the chosen variant covers: 4 or 8.
            const int lanes = groups * 4;
            for (int j = 0; j < 8; ++j) {
                float want_carriers = 0.0f;
                for (int c : e.carriers)
                    want_carriers += std::ldexp(1.0f, c - 1) * static_cast<float>(j + 1);
                if (j < lanes) {
                    // Exact equality holds because all inputs are small integers times powers of
                    // two.
                    EXPECT_EQ(carrier_sum[j], want_carriers) << "lane " << j;
                } else {
                    EXPECT_EQ(carrier_sum[j], -1.0f) << "4-lane variant wrote lane " << j;
                }
                for (int t = 1; t <= 6; ++t) {
                    float want = 0.0f;
                    for (const auto& m : e.mods)
                        if (m.second == t)
                            want += std::ldexp(1.0f, m.first - 1) * static_cast<float>(j + 1);
                    if (j < lanes) {
                        // A target with no modulators expects 0, so the function must clear it
                        // rather than skip it.
                        EXPECT_EQ(mods[t - 1][j], want) << "target " << t << " lane " << j;
                    } else {
                        EXPECT_EQ(mods[t - 1][j], -1.0f);
                    }
                }
            }
        }
    }
    // Shared routings share a function: 32 algorithms, 22 distinct routings.
    EXPECT_EQ(distinct8.size(), 22u);
}

}  // namespace
}  // namespace ostrel::engine
