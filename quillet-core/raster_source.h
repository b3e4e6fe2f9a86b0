#pragma once
// Where the compositor gets the editor's background: the faceplate picture at a pixel scale.
// Main thread only.

#include "quillet-core/pixmap.h"

namespace quillet {

// A size in layout units.
struct Extent {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const Extent&) const = default;
};

class RasterSource {
  public:
    virtual ~RasterSource() = default;
    // The faceplate's base size, layout units.
    virtual Extent size() const = 0;
    // The background at pixel scale `scale`, round(width * scale) by round(height * scale)
    // pixels. The reference stays valid until the next call.
    virtual const Pixmap& faceplate(float scale) = 0;
};

}  // namespace quillet
