#pragma once
// Widgets that draw layers of a sprite: pictures pre-rendered for the pixel scale and drawn
// one picture pixel per target pixel at the control's place. Only a knob's turning layer is
// drawn through a rotation. Main thread only.

#include <array>
#include <memory>
#include <vector>

#include "quillet-core/skin_cache.h"
#include "quillet-core/vector_widgets.h"
#include "quillet-core/widget.h"
#include "quillet-core/widget_picture.h"

namespace quillet {

// Draws `picture` (rendered at pixel scale `scale`) with its top-left corner at the layout
// point (x, y): through `t` pre-translated by (x, y) and pre-scaled by 1 / scale, source over,
// bilinear filtering, full opacity.
void draw_layer(Canvas& target, const Pixmap& picture, const Transform& t, float x, float y,
                float scale);

// A knob sprite. With a positive period, layer 0 turns and layers 1.. are fixed pictures for
// successive angles within one period; without one, either a fixed layer 0 with a turning
// layer 1, or (3 layers or more) a film strip of one picture per position.
class SpriteKnob : public Widget {
  public:
    // A knob that turns with a period needs at least 2 layers, any other at least 1.
    explicit SpriteKnob(std::shared_ptr<SkinRaster> raster);
    // Draws through the kept picture of the last draw while the value, the rectangle, the
    // pixel scale and the pixel phase are unchanged.
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
    // Draws the layers straight into `target`.
    void paint(Canvas& target, const Rect& rect, const Transform& t, const ControlState& state);
    // How far a turned layer may reach outside the control's rectangle, layout units: the
    // corners of a square picture turned by 45 degrees.
    static float turn_margin(const Rect& rect);
    float sweep() const { return sweep_; }
    const WidgetPicture& picture() const { return picture_; }

  private:
    // The part of a turning layer's picture that is not transparent, grown by a pixel; only
    // that part is drawn through the rotation. Kept for the last few (layer, scale) pairs.
    PhysRect visible_part(size_t layer, float scale, const Pixmap& picture);
    struct VisiblePart {
        size_t layer;
        float scale;
        PhysRect part;
    };

    std::shared_ptr<SkinRaster> raster_;
    float sweep_;   // degrees over the whole value range
    float period_;  // degrees after which the picture repeats; 0 when it does not turn
    WidgetPicture picture_;
    std::vector<VisiblePart> visible_;
};

// A fader sprite: (track, lit track, cap, dimmed cap) with 4 layers, which draws its own
// dimmed look; (track, lit track, cap) with 3; (track, cap) with 2; just the cap with 1, over a
// drawn slot. In selector mode (a selector control) a 1-layer sprite gets the selector's slot
// and marks instead of the fader's slot and value fill, and the compositor does the dimming.
class SpriteFader : public Widget {
  public:
    // The sprite needs at least 1 layer.
    SpriteFader(std::shared_ptr<SkinRaster> raster, bool selector_mode);
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
    bool draws_dimmed() const override;

    // Colours of the drawn slot of a 1-layer sprite.
    std::array<Color, 5> palette = Fader::default_palette;
    Color marks = Selector::default_palette[5];

  private:
    std::shared_ptr<SkinRaster> raster_;
    bool selector_mode_;
};

// Toggles, buttons and radio buttons: off and on pictures, or one picture per position.
class SpriteSwitch : public Widget {
  public:
    // The sprite needs at least 2 layers.
    explicit SpriteSwitch(std::shared_ptr<SkinRaster> raster);
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

  private:
    std::shared_ptr<SkinRaster> raster_;
};

// Page tabs: (plain, selected), or (off, on, off selected, on selected) with 4 layers.
class SpriteTab : public Widget {
  public:
    // The sprite needs at least 1 layer.
    explicit SpriteTab(std::shared_ptr<SkinRaster> raster);
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

  private:
    std::shared_ptr<SkinRaster> raster_;
};

}  // namespace quillet
