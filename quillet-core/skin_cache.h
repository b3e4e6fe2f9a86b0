#pragma once
// Sprite pictures rendered at the editor's pixel scale and shared by every control that shows
// the same sprite. One SkinCache per editor view; main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "quillet-core/layout.h"
#include "quillet-core/skin_set_raster.h"

namespace quillet {

// One sprite's layers, each rendered like the faceplate (entry choice, bilinear rescale, the
// two most recent scales kept).
class SkinRaster {
  public:
    explicit SkinRaster(const Sprite& sprite);

    const Sprite& sprite() const { return *sprite_; }
    size_t layer_count() const { return layers_.size(); }

    // Renders every layer for `scale` unless that was the last scale prepared. Sprite widgets
    // call it before fetching layers, so a zoom change renders each picture once.
    void prepare(float scale);
    std::optional<float> prepared_scale() const { return prepared_; }

    // Layer `i` at `scale`: round(base size times scale) pixels. The reference stays valid
    // until two other scales have been asked of that layer.
    const Pixmap& layer(size_t i, float scale);

  private:
    const Sprite* sprite_;
    std::vector<SkinSetRaster> layers_;
    std::optional<float> prepared_;
};

class SkinCache {
  public:
    // The raster of `sprite`, compared by identity (its address): made and kept on first use,
    // shared afterwards.
    std::shared_ptr<SkinRaster> get(const Sprite& sprite);
    size_t size() const { return rasters_.size(); }

  private:
    std::vector<std::shared_ptr<SkinRaster>> rasters_;
};

}  // namespace quillet
