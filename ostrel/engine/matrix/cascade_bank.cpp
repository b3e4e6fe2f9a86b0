/*
 * Smooths the bank rows in two stages: each tick moves stage 1 a fraction k_ toward the target and
 * stage 2 the same fraction toward the updated stage 1, so the output approaches the target in
 * second order. Bank row b always reads destination row source_rows[b] of the targets. needs_tick
 * guards the update, so settled rows cost only the comparison.
 */
#include "ostrel/engine/matrix/cascade_bank.h"

#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

void CascadeBank::reset(const MatrixRows& targets) noexcept {
    for (int b = 0; b < MatrixConfig::bank_rows; ++b) {
        // Copying the targets into both stages means a new note starts with no glide.
        const LaneValues& t = targets.row[static_cast<std::size_t>(source_rows[b])];
        stage1_.row[static_cast<std::size_t>(b)] = t;
        stage2_.row[static_cast<std::size_t>(b)] = t;
    }
}

void CascadeBank::clear() noexcept {
    stage1_.row = {};
    stage2_.row = {};
}

bool CascadeBank::needs_tick(const MatrixRows& targets) const noexcept {
    const F4 limit = simd4::splat(settle_threshold);
    I4 moved = {0, 0, 0, 0};
    for (int b = 0; b < MatrixConfig::bank_rows; ++b) {
        const float* t = targets.row[static_cast<std::size_t>(source_rows[b])].data();
        const float* s1 = stage1_.row[static_cast<std::size_t>(b)].data();
        const float* s2 = stage2_.row[static_cast<std::size_t>(b)].data();
        for (int g = 0; g < kLanes; g += 4) {
            const F4 tv = simd4::load(t + g);
            // Lane flags are ORed across every group and row; a NaN difference compares false, so
            // NaN alone never requests a tick.
            moved |= simd4::abs(tv - simd4::load(s1 + g)) > limit;
            moved |= simd4::abs(tv - simd4::load(s2 + g)) > limit;
        }
    }
    return (moved[0] | moved[1] | moved[2] | moved[3]) != 0;
}

void CascadeBank::tick_rows(const MatrixRows& targets) noexcept {
    const F4 k = simd4::splat(k_);
    for (int b = 0; b < MatrixConfig::bank_rows; ++b) {
        const float* t = targets.row[static_cast<std::size_t>(source_rows[b])].data();
        float* s1 = stage1_.row[static_cast<std::size_t>(b)].data();
        float* s2 = stage2_.row[static_cast<std::size_t>(b)].data();
        for (int g = 0; g < kLanes; g += 4) {
            F4 a = simd4::load(s1 + g);
            F4 c = simd4::load(s2 + g);
            a += (simd4::load(t + g) - a) * k;
            // Stage 2 reads the just-updated stage 1, not its previous value; with k about 0.393
            // and a target of 1 from rest, one tick leaves stage 1 at 0.393 and stage 2 at about
            // 0.155.
            c += (a - c) * k;
            simd4::store(s1 + g, a);
            simd4::store(s2 + g, c);
        }
    }
}

void CascadeBank::tick_rows_scalar(const MatrixRows& targets) noexcept {
    for (int b = 0; b < MatrixConfig::bank_rows; ++b) {
        const LaneValues& t = targets.row[static_cast<std::size_t>(source_rows[b])];
        LaneValues& s1 = stage1_.row[static_cast<std::size_t>(b)];
        LaneValues& s2 = stage2_.row[static_cast<std::size_t>(b)];
        for (int j = 0; j < kLanes; ++j) {
            // Same order as the vector path: s1 is updated before s2 reads it, so both paths give
            // the same steps.
            s1[j] += (t[j] - s1[j]) * k_;
            s2[j] += (s1[j] - s2[j]) * k_;
        }
    }
}

}  // namespace ostrel::engine
