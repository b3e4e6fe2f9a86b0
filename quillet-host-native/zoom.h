#pragma once
// The editor's zoom factors and the size arithmetic of an embedded editor: the zoom nearest a
// wanted factor, the zoom that fits an available size, and a host's size request snapped to
// one of the five sizes. Pure functions; sizes are physical pixels, base sizes layout units.

#include <array>
#include <cstdint>

namespace quillet::native {

// Smallest first; the order decides ties.
inline constexpr std::array<float, 5> kZoomFactors = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

// The factor closest to z; a tie keeps the smaller one (0.875 gives 0.75).
float nearest_zoom(double z);

// The factor whose area best matches the available size: the square root of the width and
// height ratios' product, 1.0 when that is not finite.
float zoom_for_size(double base_w, double base_h, double avail_w, double avail_h);

// A length in layout units times a factor, rounded half away from zero, clamped to u32.
uint32_t scaled_length(double base, double factor);

struct Snapped {
    float zoom = 1.0f;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A host's size (physical pixels at the host's scale) snapped to the nearest zoom's size.
Snapped snap(double w, double h, double base_w, double base_h, double scale);

}  // namespace quillet::native
