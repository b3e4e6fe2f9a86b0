/*
 * Adapts a SkinSetRaster to RasterSource. `size` reports the skin set's dimensions, and
 * `faceplate` forwards to the raster's per-scale pictures.
 */
#include "quillet-core/embedded_raster.h"

namespace quillet {

EmbeddedRaster::EmbeddedRaster(const SkinSet& faceplate)
    : raster_(faceplate, Color::rgb8(32, 32, 36), "embedded") {}

Extent EmbeddedRaster::size() const {
    return {raster_.set().width, raster_.set().height};
}

const Pixmap& EmbeddedRaster::faceplate(float scale) {
    return raster_.at(scale);
}

}  // namespace quillet
