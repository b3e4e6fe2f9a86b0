// One modulation-matrix slot as the engine snapshot carries it (a 12-byte record), and its
// conversion from the slot's list values. Written on the audio thread when a snapshot is taken.
#pragma once

#include <cstdint>
#include <type_traits>

#include "ostrel/engine/matrix/matrix_config.h"

namespace ostrel::engine {

struct MatrixSlot {
    float depth = 0.0f;             // -1..1 (NaN still makes a route)
    std::uint8_t dest = 0;          // destination list value 1..51, 0 = none
    std::uint8_t source = 0;        // source list value 1..11, 0 = none
    std::uint8_t scale_by = 0;      // scale source list value 1..11, 0 = no scaling
    std::uint8_t curve_family = 0;  // curve value / 3, 0..3
    std::uint8_t scale_family = 0;  // scale curve value / 3, 0..3 (before remapping)
    std::uint8_t curve_shape = 0;   // curve value mod 3, 0..2
    std::uint8_t scale_shape = 0;   // scale curve value mod 3, 0..2
    std::uint8_t on = 0;            // 1 = on
};

static_assert(sizeof(MatrixSlot) == 12);
static_assert(std::is_trivially_copyable_v<MatrixSlot>);

// Builds a slot from its parameters' list values (On, Source, Dest, Curve, Scale By, Scale
// Curve, Depth). Out-of-range fields become 0: destination outside 1..51, source and scale
// source outside 1..11, curves outside 0..11. Curves split into family and shape.
constexpr MatrixSlot make_matrix_slot(bool on, int source, int dest, int curve, int scale_by,
                                      int scale_curve, float depth) {
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi ? v : 0; };
    const int c = in(curve, 0, 11);
    const int sc = in(scale_curve, 0, 11);
    MatrixSlot s;
    s.depth = depth;
    s.dest = static_cast<std::uint8_t>(in(dest, 1, 51));
    s.source = static_cast<std::uint8_t>(in(source, 1, 11));
    s.scale_by = static_cast<std::uint8_t>(in(scale_by, 1, 11));
    s.curve_family = static_cast<std::uint8_t>(c / 3);
    s.scale_family = static_cast<std::uint8_t>(sc / 3);
    s.curve_shape = static_cast<std::uint8_t>(c % 3);
    s.scale_shape = static_cast<std::uint8_t>(sc % 3);
    s.on = on ? 1 : 0;
    return s;
}

}  // namespace ostrel::engine
