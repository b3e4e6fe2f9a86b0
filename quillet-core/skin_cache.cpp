/*
 * Keeps one SkinRaster per sprite address, each holding one SkinSetRaster per layer; prepare
 * renders every layer at a new scale in one pass before the layers are fetched.
 */
#include "quillet-core/skin_cache.h"

namespace quillet {

SkinRaster::SkinRaster(const Sprite& sprite) : sprite_(&sprite) {
    layers_.reserve(sprite.layers.size());
    for (const SkinSet& set : sprite.layers) layers_.emplace_back(set);
}

void SkinRaster::prepare(float scale) {
    if (prepared_ && *prepared_ == scale) return;
    for (SkinSetRaster& l : layers_) l.want(scale);
    prepared_ = scale;
}

const Pixmap& SkinRaster::layer(size_t i, float scale) {
    return layers_.at(i).at(scale);
}

std::shared_ptr<SkinRaster> SkinCache::get(const Sprite& sprite) {
    // Linear scan by address; entries are never removed.
    for (const auto& r : rasters_)
        if (&r->sprite() == &sprite) return r;
    rasters_.push_back(std::make_shared<SkinRaster>(sprite));
    return rasters_.back();
}

}  // namespace quillet
