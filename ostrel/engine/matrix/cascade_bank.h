// Pitch smoothing of one voice: two cascaded one-pole stages over the 8 pitch-type rows
// (Op 1..6 Pitch, Global Pitch, LFO 2 Phase) x 8 lanes. Owned by a voice, audio thread only.
// The block processor ticks it every 16 host samples while its targets move.
#pragma once

#include <array>

#include "ostrel/engine/matrix/matrix_config.h"
#include "ostrel/engine/matrix/route_eval.h"

namespace ostrel::engine {

struct BankRows {
    alignas(16) std::array<LaneValues, MatrixConfig::bank_rows> row{};
};

class CascadeBank {
  public:
    // Destination rows smoothed by the bank, in bank row order.
    static constexpr std::array<int, MatrixConfig::bank_rows> source_rows{
        MatrixDestRow::op_pitch(0),  MatrixDestRow::op_pitch(1), MatrixDestRow::op_pitch(2),
        MatrixDestRow::op_pitch(3),  MatrixDestRow::op_pitch(4), MatrixDestRow::op_pitch(5),
        MatrixDestRow::global_pitch, MatrixDestRow::lfo2_phase,
    };
    static constexpr int global_pitch_row = 6;  // bank row of Global Pitch
    static constexpr int lfo2_phase_row = 7;    // bank row of LFO 2 Phase
    // Per-update coefficient 1 - e^(-1/2).
    static constexpr float default_coefficient = 0.39346934028736658f;
    // Targets closer than this to both stages need no update (semitones or cycles).
    static constexpr float settle_threshold = 1e-4f;

    // Both stages jump to the targets (new note).
    void reset(const MatrixRows& targets) noexcept;
    // Both stages to 0 (engine reset).
    void clear() noexcept;

    // True when any target differs from either stage by more than `settle_threshold`.
    bool needs_tick(const MatrixRows& targets) const noexcept;

    // One update of both stages toward the targets, 4-wide vector arithmetic.
    void tick_rows(const MatrixRows& targets) noexcept;
    // Plain scalar twin of `tick_rows`.
    void tick_rows_scalar(const MatrixRows& targets) noexcept;

    // Ticks when the targets have moved; returns whether the output changed.
    bool update(const MatrixRows& targets) noexcept {
        if (!needs_tick(targets)) return false;
        tick_rows(targets);
        return true;
    }

    // Smoothed rows (second stage), in bank row order.
    const BankRows& output() const noexcept { return stage2_; }
    const BankRows& first_stage() const noexcept { return stage1_; }

  private:
    BankRows stage1_;
    BankRows stage2_;
    float k_ = default_coefficient;
};

}  // namespace ostrel::engine
