#include "quillet-clap/quillet_plugin.h"

#include "quillet-core/embedded_raster.h"

namespace quillet::clap {

namespace {

// A faceplate without pictures: the embedded raster's plain background at the layout's size.
class PlainRaster final : public RasterSource {
  public:
    explicit PlainRaster(Extent size) : set_{size.width, size.height, {}}, raster_(set_) {}
    Extent size() const override { return raster_.size(); }
    const Pixmap& faceplate(float scale) override { return raster_.faceplate(scale); }

  private:
    SkinSet set_;
    EmbeddedRaster raster_;
};

}  // namespace

std::unique_ptr<RasterSource> plain_raster(Extent size) {
    return std::make_unique<PlainRaster>(size);
}

std::unique_ptr<RasterSource> QuilletPlugin::raster(const EditorState& state) const {
    return plain_raster({state.layout().width, state.layout().height});
}

}  // namespace quillet::clap
