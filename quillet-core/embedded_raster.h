#pragma once
// The faceplate from a skin set of PNGs embedded in the program: the picture made for the
// nearest scale at or above the wanted one (else the largest), rescaled when its size does not
// match, and the two most recently used scales kept so zooming back and forth is cheap. A skin
// set without entries gives a plain (32, 32, 36) background. Main thread only.

#include "quillet-core/raster_source.h"
#include "quillet-core/skin_set_raster.h"

namespace quillet {

class EmbeddedRaster final : public RasterSource {
  public:
    explicit EmbeddedRaster(const SkinSet& faceplate);

    Extent size() const override;
    // A corrupt embedded PNG is a programming error:
    // "faceplate PNG for scale {scale} (embedded) is corrupt: {error}".
    const Pixmap& faceplate(float scale) override;

  private:
    SkinSetRaster raster_;
};

}  // namespace quillet
