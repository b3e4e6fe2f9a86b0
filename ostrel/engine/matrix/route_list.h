// The compiled modulation matrix: the slots that act this block, in slot order, with their
// depths scaled for the destination. Rebuilt once per engine block on the audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ostrel/engine/matrix/matrix_config.h"
#include "ostrel/engine/matrix/matrix_slot.h"

namespace ostrel::engine {

struct Route {
    float depth = 0.0f;             // scaled depth (semitones, octaves or plain units)
    std::uint8_t source = 0;        // source index 0..10
    std::uint8_t row = 0;           // destination row 0..50
    std::uint8_t curve_family = 0;  // 0..3
    std::uint8_t scale_family = 0;  // remapped scale family 0..3
    std::uint8_t curve_shape = 0;   // 0..2
    std::uint8_t scale_shape = 0;   // 0..2
    std::uint8_t has_scale = 0;     // 1 when a scale source is set
    std::uint8_t scale_source = 0;  // scale source index 0..10 (valid when has_scale)
};

// Destinations whose handling the block processor and cooking skip unless a route names them.
struct RoutedFlags {
    bool lfo1_rate = false;
    bool lfo2_rate = false;
    bool stack_detune = false;
    bool stack_spread = false;
    bool stack_pitch = false;  // any of "Op 1 Stack Pitch" … "Op 6 Stack Pitch"
    bool eg_rate = false;      // "Global EG Rate" or any envelope-rate destination after it
};

struct RouteList {
    std::array<Route, MatrixConfig::route_capacity> routes{};
    int count = 0;
    std::uint64_t row_mask = 0;  // bit r set when a route adds to row r

    // Compiles the slots: a slot makes a route when it is on and has a source, a destination
    // and a non-zero depth (NaN counts as non-zero). Slots whose source, destination or scale
    // source lies outside its list are treated as unset; curve families above 3 and shapes
    // above 2 act as 0.
    static RouteList from_slots(std::span<const MatrixSlot, MatrixConfig::slots> slots) noexcept;

    std::span<const Route> active() const noexcept {
        return std::span<const Route>(routes.data(), static_cast<std::size_t>(count));
    }
    bool routes_to(int row) const noexcept {
        return row >= 0 && row < MatrixConfig::dest_rows && ((row_mask >> row) & 1u) != 0;
    }
    RoutedFlags flags() const noexcept;
    // Bit s set when an active route reads source index s (as its source or scale source).
    std::uint32_t source_mask() const noexcept;
    // True when both lists hold the same routes in the same order (depths compared bitwise).
    bool same_routes(const RouteList& other) const noexcept;
};

}  // namespace ostrel::engine
