/*
 * Copies the engine snapshot field by field into the records a voice reads at note start.
 * note_start_params fills the per-operator records, the algorithm and feedback, the pitch
 * envelope, the modulation envelope and the master tune. stack_params fills the stack spread
 * settings. Values are passed through without range checks; the finiteness and range guards are
 * applied later by Stack::note_on, retarget_pitch and the envelopes.
 */
#include "ostrel/engine/voice/snapshot_params.h"

namespace ostrel::engine {

NoteStartParams note_start_params(const EngineParams& e) noexcept {
    NoteStartParams p;
    // The loop is bounded by both arrays, so if their sizes differed only the common leading
    // operators would be copied and the rest would keep their defaults.
    for (std::size_t i = 0; i < p.ops.size() && i < e.ops.size(); ++i) {
        const OperatorParams& src = e.ops[i];
        OpParams& op = p.ops[i];
        op.fixed_mode = src.fixed_mode;
        op.num = src.ratio_numerator;
        op.denom = src.ratio_denominator;
        op.fixed_hz = src.fixed_frequency;
        op.fine = src.fine;
        op.detune = src.detune;
        op.level = src.output_level;
        op.vel_sens = src.velocity_sensitivity;
        for (std::size_t k = 0; k < 4; ++k) {
            op.eg.rates[k] = src.eg_rates[k];
            op.eg.levels[k] = src.eg_levels[k];
        }
        op.break_point = src.break_point;
        op.left_depth = src.left_depth;
        op.right_depth = src.right_depth;
        op.ks_rate = src.rate_scaling;
        op.left_curve = src.left_curve;
        op.right_curve = src.right_curve;
        // The snapshot's flag selects the curve: true maps to EgCurve::Lin and false to
        // EgCurve::Exp.
        op.eg_curve = src.eg_linear ? EgCurve::Lin : EgCurve::Exp;
        op.pan = src.pan;
        op.phase = src.phase;
    }
    p.algorithm = e.algorithm;
    p.feedback = e.feedback;
    p.lfo2_shape = e.lfo2.shape;
    for (std::size_t k = 0; k < 4; ++k) {
        p.pitch_eg.rates[k] = e.pitch_eg_rates[k];
        p.pitch_eg.levels[k] = e.pitch_eg_levels[k];
    }
    p.pitch_eg.depth = e.pitch_eg_depth;
    // The times stay in milliseconds, which is the unit ModEnvParams holds; the sustain passes
    // through as a plain 0..1 level.
    p.mod_env = ModEnvParams{.delay_ms = e.mod_env_delay,
                             .attack_ms = e.mod_env_attack,
                             .hold_ms = e.mod_env_hold,
                             .decay_ms = e.mod_env_decay,
                             .sustain = e.mod_env_sustain,
                             .release_ms = e.mod_env_release,
                             .shape = e.mod_env_exponential ? ModEnvShape::Exp : ModEnvShape::Lin};
    p.master_tune_cents = e.master_tune;
    return p;
}

StackParams stack_params(const EngineParams& e) noexcept {
    StackParams sp;
    sp.detune_cents = e.stack_detune;
    sp.spread = e.stack_spread;
    sp.phase = e.stack_phase;
    sp.density = e.stack_density;
    switch (e.stack_distribution) {
        case StackDistribution::Linear:
            sp.distrib = StackDistrib::Linear;
            break;
        case StackDistribution::Geometric:
            sp.distrib = StackDistrib::Geometric;
            break;
        // Every distribution value other than Linear and Geometric, including values outside the
        // enumeration, maps to Random.
        default:
            sp.distrib = StackDistrib::Random;
            break;
    }
    return sp;
}

}  // namespace ostrel::engine
