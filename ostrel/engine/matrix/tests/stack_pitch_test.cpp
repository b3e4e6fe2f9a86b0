/*
 * Checks how stack pitch sets are built and applied. For an algorithm's modulation edges and a
 * bitmask of fixed operators, stack_pitch_sets gives each unfixed operator a bitmask of the
 * operators joined to it through edges whose ends are both unfixed, and gives a fixed operator an
 * empty set. apply_stack_pitch then adds each routed Op n Stack Pitch row into the pitch row of
 * every member of op n's set. The tests cover hand-made cases, the algorithm-number wrapper, a
 * sweep of every algorithm and fixed mask, and whole route evaluation.
 */
#include "ostrel/engine/matrix/stack_pitch.h"

#include <gtest/gtest.h>

#include <vector>

#include "ostrel/engine/matrix/tests/matrix_test_support.h"
#include "ostrel/engine/voice/algorithms.h"

namespace ostrel::engine {
namespace {

using namespace test;

// Modulation edges of a few algorithms, as the algorithm table lists them (five byte pairs,
// unused pairs 0,0).
const std::vector<OpEdge> alg1{{2, 1}, {4, 3}, {5, 4}, {6, 5}, {0, 0}};
const std::vector<OpEdge> alg19{{2, 1}, {3, 2}, {6, 4}, {6, 5}, {0, 0}};
const std::vector<OpEdge> alg32{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};

// Sets bit n-1 for each 1-based operator number: ops({1, 2}) is 0x03 and ops({4, 5, 6}) is 0x38.
constexpr std::uint8_t ops(std::initializer_list<int> numbers) {
    std::uint8_t m = 0;
    for (int n : numbers) m |= static_cast<std::uint8_t>(1u << (n - 1));
    return m;
}

TEST(StackPitch, OperatorSets) {
    struct Case {
        const char* name;
        const std::vector<OpEdge>* edges;
        std::uint8_t fixed;
        std::array<std::uint8_t, 6> want;
    };
    const std::uint8_t a12 = ops({1, 2}), a3456 = ops({3, 4, 5, 6});
    const std::uint8_t a123 = ops({1, 2, 3}), a456 = ops({4, 5, 6}), a56 = ops({5, 6});
    // Fixing an operator cuts its edges. In algorithm 1 with op 4 fixed, the edges 4-3 and 5-4 go,
    // so op 3 stands alone while 6-5 still joins ops 5 and 6. The mask 0x3f fixes all six
    // operators, leaving every set empty.
    const Case cases[] = {
        {"alg 1", &alg1, 0, {a12, a12, a3456, a3456, a3456, a3456}},
        {"alg 32", &alg32, 0, {ops({1}), ops({2}), ops({3}), ops({4}), ops({5}), ops({6})}},
        {"alg 19", &alg19, 0, {a123, a123, a123, a456, a456, a456}},
        {"alg 19, op 4 fixed", &alg19, ops({4}), {a123, a123, a123, 0, a56, a56}},
        {"alg 1, op 4 fixed", &alg1, ops({4}), {a12, a12, ops({3}), 0, a56, a56}},
        {"alg 1, op 2 and 3 fixed",
         &alg1,
         ops({2, 3}),
         {ops({1}), 0, 0, ops({4, 5, 6}), ops({4, 5, 6}), ops({4, 5, 6})}},
        {"alg 19, all fixed", &alg19, 0x3f, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const StackPitchSets sets = stack_pitch_sets(*c.edges, c.fixed);
        for (int n = 0; n < 6; ++n) {
            EXPECT_EQ(sets.members[n], c.want[n]) << c.name << ": set of op " << n + 1;
        }
    }
}

TEST(StackPitch, AlgorithmTableExamples) {
    const std::uint8_t a12 = ops({1, 2}), a3456 = ops({3, 4, 5, 6});
    // The wrapper takes an algorithm number; its results must match the hand-made edge lists of
    // algorithms 1, 32 and 19 above.
    EXPECT_EQ(stack_pitch_sets_for_algorithm(1, 0).members,
              (std::array<std::uint8_t, 6>{a12, a12, a3456, a3456, a3456, a3456}));
    EXPECT_EQ(
        stack_pitch_sets_for_algorithm(32, 0).members,
        (std::array<std::uint8_t, 6>{ops({1}), ops({2}), ops({3}), ops({4}), ops({5}), ops({6})}));
    const StackPitchSets fixed4 = stack_pitch_sets_for_algorithm(19, ops({4}));
    EXPECT_EQ(fixed4.members[5], ops({5, 6}));
    EXPECT_EQ(fixed4.members[3], 0);
    // Out-of-range algorithm numbers use the clamped algorithm.
    EXPECT_EQ(stack_pitch_sets_for_algorithm(0, 0).members,
              stack_pitch_sets_for_algorithm(1, 0).members);
    EXPECT_EQ(stack_pitch_sets_for_algorithm(99, 0).members,
              stack_pitch_sets_for_algorithm(32, 0).members);
}

// Sweeps all 32 x 64 = 2048 combinations: every unfixed edge lies inside one set, fixed operators
// have empty sets, each unfixed set holds its own operator and no fixed one, and all members
// report the same set.
TEST(StackPitch, SetsAreComponentsForEveryAlgorithmAndFixedMask) {
    for (int alg = 1; alg <= 32; ++alg) {
        for (int fixed = 0; fixed < 64; ++fixed) {
            const StackPitchSets sets =
                stack_pitch_sets_for_algorithm(alg, static_cast<std::uint8_t>(fixed));
            // Operators joined by a modulation, neither fixed, share their set.
            const Algorithm& rec = algorithm_record(alg);
            for (int p = 0; p < rec.pair_count; ++p) {
                // Table pairs use 1-based operator numbers; only the first pair_count entries are
                // read, so unused 0,0 pairs never become index -1.
                const int a = rec.pairs[p][0] - 1, b = rec.pairs[p][1] - 1;
                if (((fixed >> a) & 1) || ((fixed >> b) & 1)) continue;
                EXPECT_NE(sets.members[a] & (1 << b), 0) << alg << " " << fixed << " pair " << p;
            }
            for (int n = 0; n < 6; ++n) {
                const std::uint8_t set = sets.members[n];
                const bool is_fixed = (fixed >> n) & 1;
                // A fixed operator has an empty set and belongs to no set.
                EXPECT_EQ(set == 0, is_fixed) << alg << " " << fixed << " " << n;
                if (is_fixed) continue;
                EXPECT_NE(set & (1 << n), 0) << alg << " " << n;
                EXPECT_EQ(set & fixed, 0) << alg << " " << fixed << " " << n;
                // Membership is symmetric: the same component from every member.
                for (int m = 0; m < 6; ++m) {
                    if ((set >> m) & 1) {
                        EXPECT_EQ(sets.members[m], set) << alg << " " << fixed << " " << n;
                    }
                }
            }
        }
    }
}

// With the mod wheel at 1, the Op 6 Stack Pitch row holds 3. Unfixed, op 6's set in algorithm 19
// is {4, 5, 6}, so each of them gets 3 and op 5 adds its own 24 for 27. Fixing op 4 drops it from
// the set. Fixing op 6 empties op 6's set, so nothing is added and op 5 keeps 24.
TEST(StackPitch, FixedOperatorNoLongerReached) {
    // "Op 6 Stack Pitch" at depth 0.5 (3 semitones) in algorithm 19, plus an own Op 5 Pitch route.
    const RouteList list = compile({
        slot(src::mod_wheel, dst::op6_stack_pitch, crv::lin, 0.5f),
        slot(src::mod_wheel, dst::op5_pitch, crv::lin, 1.0f),
    });
    MatrixSources sources;
    sources.set_all(MatrixSourceIndex::mod_wheel, 1.0f);
    struct Case {
        std::uint8_t fixed;
        std::array<float, 6> want;  // Op 1..6 Pitch rows
    };
    const Case cases[] = {
        {0, {0.0f, 0.0f, 0.0f, 3.0f, 27.0f, 3.0f}},
        {ops({4}), {0.0f, 0.0f, 0.0f, 0.0f, 27.0f, 3.0f}},
        {ops({6}), {0.0f, 0.0f, 0.0f, 0.0f, 24.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Fresh rows for each case, so additions from an earlier case don't accumulate.
        MatrixRows rows;
        evaluate_routes(list, sources, rows);
        apply_stack_pitch(stack_pitch_sets(alg19, c.fixed), list, rows);
        for (int op = 0; op < 6; ++op) {
            for (int j = 0; j < 8; ++j) {
                EXPECT_NEAR(rows.row[MatrixDestRow::op_pitch(op)][j], c.want[op], 1e-5f)
                    << "fixed " << int(c.fixed) << " op " << op + 1 << " lane " << j;
            }
        }
        // Adding into the pitch rows leaves the stack row itself unchanged.
        EXPECT_NEAR(rows.row[MatrixDestRow::op_stack_pitch(5)][0], 3.0f, 1e-6f);
    }
}

TEST(StackPitch, UnroutedStackRowsAreNotRead) {
    // Rows not named by a route are never added, whatever they hold.
    const RouteList list = compile({slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f)});
    MatrixRows rows;
    rows.row[MatrixDestRow::op_stack_pitch(0)].fill(5.0f);
    // Op 1's set in algorithm 1 is {1, 2}, so these are exactly the rows an unskipped 5 would have
    // reached.
    apply_stack_pitch(stack_pitch_sets(alg1, 0), list, rows);
    EXPECT_EQ(rows.row[MatrixDestRow::op_pitch(0)][0], 0.0f);
    EXPECT_EQ(rows.row[MatrixDestRow::op_pitch(1)][0], 0.0f);
}

TEST(StackPitch, PerLaneValuesAddLaneByLane) {
    const RouteList list = compile({slot(src::voice_spread, dst::op1_stack_pitch, crv::lin, 1.0f)});
    MatrixSources sources;
    // Lanes 0..7 get -3.5..3.5. Op 1's set in algorithm 1 is {1, 2}, so both of their pitch rows
    // get 24 times the lane value (lane 0: -84), while op 3 belongs to the other set and stays 0.
    for (int j = 0; j < 8; ++j) sources.lane[MatrixSourceIndex::voice_spread][j] = j - 3.5f;
    MatrixRows rows;
    evaluate_routes(list, sources, rows);
    apply_stack_pitch(stack_pitch_sets(alg1, 0), list, rows);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(rows.row[MatrixDestRow::op_pitch(0)][j], 24.0f * (j - 3.5f)) << j;
        EXPECT_FLOAT_EQ(rows.row[MatrixDestRow::op_pitch(1)][j], 24.0f * (j - 3.5f)) << j;
        EXPECT_EQ(rows.row[MatrixDestRow::op_pitch(2)][j], 0.0f) << j;
    }
}

}  // namespace
}  // namespace ostrel::engine
