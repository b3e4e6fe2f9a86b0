/*
 * Converts the store's raw float values into the typed, range-limited snapshot the core reads.
 * Operator fields are found through op_param with an OpField, global values through idx constants,
 * and the matrix from packed rows plus a separate depth. Integer settings go through whole,
 * switches through on, and tempo-synced rates also get a division from sync_index_for. Each call
 * rewrites every field it sets, so a value from an earlier call survives only where nothing here
 * writes it.
 */
#include "ostrel/engine/engine_params.h"

#include <algorithm>

#include "ostrel/engine/shared_params.h"
#include "ostrel/engine/tempo_sync.h"

namespace ostrel::engine {
namespace {

// round half away from zero (NaN gives 0), then clamp into lo..hi.
template <class T>
T whole(float v, int lo, int hi) noexcept {
    // The clamp runs on the float before the cast, so the narrow integer type only receives an
    // in-range value. Example: Num 40.2 rounds to 40 and clamps to 32; a NaN Num becomes 0 and
    // then clamps up to 1.
    return static_cast<T>(
        std::clamp(round_param(v), static_cast<float>(lo), static_cast<float>(hi)));
}

// Switches count as on from 0.5 upward, so 0.49 is off; a NaN fails the comparison and reads as
// off.
bool on(float v) noexcept {
    return v >= 0.5f;
}

}  // namespace

void EngineParams::snapshot_from(const SharedParams& store) noexcept {
    const auto& v = store.values;

    for (std::size_t k = 0; k < kOperatorCount; ++k) {
        const auto at = [&](OpField f) { return v[op_param(k, f)]; };
        OperatorParams& op = ops[k];
        // Only a value that rounds to exactly 1 selects fixed mode; 0, 2 or NaN all leave the
        // operator in ratio mode.
        op.fixed_mode = round_param(at(OpField::RatioMode)) == 1.0f;
        op.ratio_numerator = whole<std::uint8_t>(at(OpField::Num), 1, 32);
        op.ratio_denominator = whole<std::uint8_t>(at(OpField::Denom), 1, 8);
        op.fixed_frequency = at(OpField::FixedHz);
        op.fine = whole<std::int8_t>(at(OpField::Fine), -100, 100);
        op.detune = whole<std::int8_t>(at(OpField::Detune), -100, 100);
        op.output_level = whole<std::uint8_t>(at(OpField::Level), 0, 99);
        op.velocity_sensitivity = whole<std::uint8_t>(at(OpField::VelSens), 0, 7);
        // The four rates and four levels are read by offsetting from EgR1 and EgL1, so R1..R4 and
        // L1..L4 must stay consecutive in OpField.
        for (std::size_t s = 0; s < 4; ++s) {
            const auto r = static_cast<OpField>(static_cast<std::size_t>(OpField::EgR1) + s);
            const auto l = static_cast<OpField>(static_cast<std::size_t>(OpField::EgL1) + s);
            op.eg_rates[s] = whole<std::uint8_t>(at(r), 0, 99);
            op.eg_levels[s] = whole<std::uint8_t>(at(l), 0, 99);
        }
        op.break_point = whole<std::uint8_t>(at(OpField::KsBreak), 0, 127);
        op.left_depth = whole<std::uint8_t>(at(OpField::KsLDepth), 0, 99);
        op.right_depth = whole<std::uint8_t>(at(OpField::KsRDepth), 0, 99);
        op.rate_scaling = whole<std::uint8_t>(at(OpField::KsRate), 0, 7);
        // The curves and the EG curve come from store accessors, not from the values array.
        op.left_curve = store.ks_left_curve(k);
        op.right_curve = store.ks_right_curve(k);
        op.eg_linear = store.eg_linear(k);
        op.pan = at(OpField::Pan);
        op.phase = at(OpField::Phase);
    }

    algorithm = whole<std::uint8_t>(v[idx::kAlgo], 1, 32);
    // Feedback is clamped but not rounded: 3.5 stays 3.5.
    feedback = std::clamp(v[idx::kFeedback], 0.0f, 7.0f);

    lfo2.shape = whole<std::uint8_t>(v[idx::kLfo2Shape], 0, 5);
    lfo2.rate = v[idx::kLfo2Rate];
    lfo2.delay_ms = v[idx::kLfo2Delay];
    lfo2.fade_ms = v[idx::kLfo2Fade];
    lfo2.sync = on(v[idx::kLfo2Sync]);
    // The division is taken from the same Rate value, through its parameter index, so one Rate
    // value feeds both the free rate and the synced division.
    lfo2.sync_index = sync_index_for(idx::kLfo2Rate, v[idx::kLfo2Rate]);

    lfo1.shape = whole<std::uint8_t>(v[idx::kLfo1Shape], 0, 5);
    lfo1.rate = v[idx::kLfo1Rate];
    lfo1.delay_ms = 0.0f;
    lfo1.fade_ms = 0.0f;
    lfo1.sync = on(v[idx::kLfo1Sync]);
    lfo1.sync_index = sync_index_for(idx::kLfo1Rate, v[idx::kLfo1Rate]);

    for (std::size_t s = 0; s < 4; ++s) {
        pitch_eg_rates[s] = whole<std::uint8_t>(v[idx::kPegR1 + s], 0, 99);
        // Pitch EG levels are signed, so unlike the operator levels they clamp to -99..99; rates
        // and levels sit at consecutive indices from kPegR1 and kPegL1.
        pitch_eg_levels[s] = whole<std::int8_t>(v[idx::kPegL1 + s], -99, 99);
    }
    pitch_eg_depth = v[idx::kPegDepth];

    mod_env_attack = v[idx::kModEnvA];
    mod_env_decay = v[idx::kModEnvD];
    mod_env_sustain = v[idx::kModEnvS];
    mod_env_release = v[idx::kModEnvR];
    // Any shape value that does not round to 0 selects the exponential envelope.
    mod_env_exponential = round_param(v[idx::kModEnvShape]) != 0.0f;

    solo = round_param(v[idx::kAssignMode]) != 0.0f;
    legato = on(v[idx::kLegato]);
    glide_time = v[idx::kGlideTime];

    stack_density = whole<std::uint8_t>(v[idx::kStackDensity], 1, 8);
    stack_detune = v[idx::kStackDetune];
    stack_spread = v[idx::kStackSpread];
    stack_phase = v[idx::kStackPhase];
    const float distrib = round_param(v[idx::kStackDistrib]);
    // A rounded 0 gives Linear and a rounded 1 gives Geometric; any other value, for example 2.4
    // or -1, gives Random.
    stack_distribution = distrib == 0.0f   ? StackDistribution::Linear
                         : distrib == 1.0f ? StackDistribution::Geometric
                                           : StackDistribution::Random;

    for (std::size_t s = 0; s < idx::kMatrixSlots; ++s) {
        // The on switch, source, dest and curves are unpacked from one packed row per slot; the
        // depth is read separately.
        const MatrixRow row = unpack_matrix_row(store.matrix_rows[s]);
        MatrixSlotParams& slot = matrix[s];
        slot.on = row.on;
        slot.source = row.source;
        slot.dest = row.dest;
        slot.curve = row.curve;
        slot.scale_by = row.scale_by;
        slot.scale_curve = row.scale_curve;
        slot.depth = store.matrix_depth(s);
    }

    master_tune = v[idx::kMasterTune];
    master_volume = v[idx::kMasterVolume];

    filter.on = on(v[idx::kFilterEnable]);
    filter.cutoff = v[idx::kFilterCutoff];
    filter.resonance = v[idx::kFilterResonance];
    filter.drive = v[idx::kFilterDrive];
    filter.key_tracking = std::clamp(v[idx::kFilterKeytrack], 0.0f, 1.0f);
    const float mode = round_param(v[idx::kFilterMode]);
    // A mode outside 0..3, such as 4, falls back to 0 (LP) rather than being clamped to the
    // nearest mode.
    filter.mode = mode >= 0.0f && mode <= 3.0f ? static_cast<std::uint8_t>(mode) : 0;
    filter.four_pole = round_param(v[idx::kFilterSlope]) != 0.0f;
    hp_cutoff = v[idx::kHpCutoff];

    delay.on = on(v[idx::kDelayOn]);
    delay.sync = on(v[idx::kDelaySync]);
    delay.ping_pong = on(v[idx::kDelayPingPong]);
    delay.time_ms = v[idx::kDelayTime];
    delay.feedback = v[idx::kDelayFeedback];
    delay.mix = v[idx::kDelayMix];
    delay.sync_index = sync_index_for(idx::kDelayTime, v[idx::kDelayTime]);

    reverb.on = on(v[idx::kReverbOn]);
    reverb.size = v[idx::kReverbSize];
    reverb.decay = v[idx::kReverbDecay];
    reverb.damping = v[idx::kReverbDamp];
    reverb.mix = v[idx::kReverbMix];

    phaser.on = on(v[idx::kPhaserOn]);
    phaser.rate = v[idx::kPhaserRate];
    phaser.depth = v[idx::kPhaserDepth];
    phaser.feedback = v[idx::kPhaserFeedback];
    phaser.mix = v[idx::kPhaserMix];
    // Converts degrees to 0..1: 90 degrees gives 0.5.
    phaser.stereo_spread = v[idx::kPhaserSpread] / 180.0f;

    dynamics.on = on(v[idx::kDynOn]);
    dynamics.threshold = v[idx::kDynThreshold];
    dynamics.ratio = v[idx::kDynRatio];
    dynamics.attack_ms = v[idx::kDynAttack];
    dynamics.release_ms = v[idx::kDynRelease];
    dynamics.makeup = v[idx::kDynMakeup];
    dynamics.drive = v[idx::kDynDrive];
    dynamics.mix = v[idx::kDynMix];

    limiter_on = on(v[idx::kLimiterOn]);
}

}  // namespace ostrel::engine
