#pragma once
// A skin set rendered at a pixel scale: picks the embedded PNG made for the nearest scale at
// or above the wanted one (else the largest), decodes it and, when its size is not exactly the
// wanted one, rescales it with bilinear filtering. Keeps the two most recently used scales.
// The faceplate raster and every sprite layer render through one of these. Main thread only.

#include <string>
#include <vector>

#include "quillet-core/layout.h"
#include "quillet-core/pixmap.h"

namespace quillet {

class SkinSetRaster {
  public:
    // `fill` is the picture of a skin set that has no entries. `source` names where the PNGs
    // come from in the corrupt-image message ("embedded").
    explicit SkinSetRaster(const SkinSet& set, Color fill = Color::rgb8(32, 32, 36),
                           std::string source = "embedded");

    // The picture at `scale`: round(width * scale) by round(height * scale) pixels, at least
    // 1 by 1. The reference stays valid until two other scales have been asked for. A corrupt
    // embedded PNG is a programming error:
    // "faceplate PNG for scale {scale} ({source}) is corrupt: {error}".
    const Pixmap& at(float scale);

    // Renders `scale` into the cache without returning it.
    void want(float scale) { (void)at(scale); }

    const SkinSet& set() const { return set_; }

  private:
    struct Cached {
        float scale;
        Pixmap picture;
    };
    Pixmap render(float scale) const;

    SkinSet set_;
    Color fill_;
    std::string source_;
    std::vector<Cached> cache_;  // most recently used last, at most 2
};

// Decodes a PNG into a premultiplied pixmap; an error text on failure.
bool decode_png(std::span<const uint8_t> png, Pixmap& out, std::string& error);

}  // namespace quillet
