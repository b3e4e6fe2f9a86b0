// Helpers shared by the matrix tests: slot arrays and source set-ups.
#pragma once

#include <array>
#include <initializer_list>

#include "ostrel/engine/matrix/matrix_slot.h"
#include "ostrel/engine/matrix/route_eval.h"
#include "ostrel/engine/matrix/route_list.h"

namespace ostrel::engine::test {

using SlotArray = std::array<MatrixSlot, MatrixConfig::slots>;

// The given slots first, the rest off.
inline SlotArray slots_of(std::initializer_list<MatrixSlot> given) {
    SlotArray a{};
    std::size_t i = 0;
    for (const MatrixSlot& s : given) a[i++] = s;
    return a;
}

// An enabled slot from list values: source, destination, curve, scale source, scale curve, depth.
inline MatrixSlot slot(int source, int dest, int curve, float depth, int scale_by = 0,
                       int scale_curve = 0) {
    return make_matrix_slot(true, source, dest, curve, scale_by, scale_curve, depth);
}

inline RouteList compile(std::initializer_list<MatrixSlot> given) {
    const SlotArray a = slots_of(given);
    return RouteList::from_slots(a);
}

// Source list values (1..11) as used by the slot records.
namespace src {
inline constexpr int lfo1 = 1, lfo2 = 2, pitch_eg = 3, mod_env = 4, mod_wheel = 5, aftertouch = 6,
                     velocity = 7, key = 8, voice_idx = 9, voice_spread = 10, voice_rand = 11;
}

// Destination list values used by the tests.
namespace dst {
inline constexpr int op1_pitch = 1, op1_level = 2, op1_pan = 3, op2_level = 5, op2_pan = 6,
                     op4_pitch = 10, op5_pitch = 13, op6_pitch = 16, global_pitch = 19,
                     lfo1_rate = 20, lfo2_rate = 21, lfo2_phase = 22, stack_detune = 23,
                     stack_spread = 24, delay_mix = 25, reverb_mix = 26, feedback = 27, cutoff = 28,
                     resonance = 29, op1_stack_pitch = 30, op6_stack_pitch = 35, op3_phase = 38,
                     filter_drive = 42, global_eg_rate = 43, op1_eg_rate = 44, pitch_eg_rate = 50,
                     mod_env_rate = 51;
}

// Curve list values.
namespace crv {
inline constexpr int lin = 0, exp = 1, log = 2, bipolar = 3, bipolar_exp = 4, bipolar_log = 5,
                     abs = 6, abs_exp = 7, abs_log = 8, unipolar = 9, unipolar_exp = 10,
                     unipolar_log = 11;
}

}  // namespace ostrel::engine::test
