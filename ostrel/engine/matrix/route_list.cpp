/*
 * Compiles matrix slots into a packed route list and answers queries about it. from_slots drops
 * unset or out-of-list slots, scales each depth for its destination, clamps the curve values and
 * records every routed row in row_mask. routes_to, flags and same_routes then work from that mask
 * and the stored routes instead of the slots.
 */
#include "ostrel/engine/matrix/route_list.h"

#include <cstddef>
#include <cstring>

#include "ostrel/engine/matrix/matrix_tables.h"

namespace ostrel::engine {

RouteList RouteList::from_slots(std::span<const MatrixSlot, MatrixConfig::slots> slots) noexcept {
    RouteList list;
    for (const MatrixSlot& s : slots) {
        // A NaN depth compares unequal to 0 and makes a route; it spoils only its own rows.
        if (s.on == 0 || s.source == 0 || s.dest == 0 || s.depth == 0.0f) continue;
        // Source and destination are list values counted from 1, so the largest valid values equal
        // the source and row counts; they become 0-based indices below.
        if (s.source > MatrixConfig::sources || s.dest > MatrixConfig::dest_rows) continue;
        const bool has_scale = s.scale_by >= 1 && s.scale_by <= MatrixConfig::sources;
        Route r;
        r.depth = scaled_depth(s.dest, s.depth);
        r.source = static_cast<std::uint8_t>(s.source - 1);
        r.row = static_cast<std::uint8_t>(s.dest - 1);
        r.curve_family = s.curve_family <= 3 ? s.curve_family : 0;
        r.curve_shape = s.curve_shape <= 2 ? s.curve_shape : 0;
        const int scale_family = s.scale_family <= 3 ? s.scale_family : 0;
        r.scale_family =
            static_cast<std::uint8_t>(remap_scale_family(scale_family, has_scale ? s.scale_by : 0));
        r.scale_shape = s.scale_shape <= 2 ? s.scale_shape : 0;
        r.has_scale = has_scale ? 1 : 0;
        r.scale_source = has_scale ? static_cast<std::uint8_t>(s.scale_by - 1) : 0;
        // Capacity equals the slot count (checked at compile time), so this never overflows.
        list.routes[static_cast<std::size_t>(list.count++)] = r;
        list.row_mask |= std::uint64_t{1} << r.row;
    }
    return list;
}

RoutedFlags RouteList::flags() const noexcept {
    RoutedFlags f;
    f.lfo1_rate = routes_to(MatrixDestRow::lfo1_rate);
    f.lfo2_rate = routes_to(MatrixDestRow::lfo2_rate);
    f.stack_detune = routes_to(MatrixDestRow::stack_detune);
    f.stack_spread = routes_to(MatrixDestRow::stack_spread);
    // Six adjacent bits starting at the first stack-pitch row cover Op 1 through Op 6 Stack Pitch.
    const std::uint64_t stack_pitch_rows = std::uint64_t{0x3f} << MatrixDestRow::op_stack_pitch(0);
    f.stack_pitch = (row_mask & stack_pitch_rows) != 0;
    // Shifting out every row below Global EG Rate leaves a non-zero value exactly when some row at
    // or above it is routed.
    f.eg_rate = (row_mask >> MatrixDestRow::global_eg_rate) != 0;
    return f;
}

std::uint32_t RouteList::source_mask() const noexcept {
    std::uint32_t mask = 0;
    for (const Route& r : active()) {
        mask |= std::uint32_t{1} << r.source;
        if (r.has_scale) mask |= std::uint32_t{1} << r.scale_source;
    }
    return mask;
}

bool RouteList::same_routes(const RouteList& other) const noexcept {
    // Different counts or row masks already prove the lists differ. Because depths are compared as
    // bytes, 0.0 and −0.0 count as different.
    if (count != other.count || row_mask != other.row_mask) return false;
    // The fields up to scale_source, without the padding after it.
    constexpr std::size_t field_bytes = offsetof(Route, scale_source) + sizeof(Route::scale_source);
    for (int i = 0; i < count; ++i)
        if (std::memcmp(&routes[static_cast<std::size_t>(i)],
                        &other.routes[static_cast<std::size_t>(i)], field_bytes) != 0)
            return false;
    return true;
}

}  // namespace ostrel::engine
