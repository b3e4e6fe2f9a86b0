#pragma once
// The drawn widgets: controls painted from paths in the widget's palette, at any pixel scale.
// Each draws only from the ControlState it is given; the value is clamped to 0..1 (not a
// number counts as 0). Main thread only.

#include <array>

#include "quillet-core/widget.h"
#include "quillet-core/widget_picture.h"

namespace quillet {

// A rotary control: a 270-degree track, the value as an arc from the origin, a cap and a
// pointer. A bipolar parameter (origin 0.5) lights from 12 o'clock toward the value.
class Knob : public Widget {
  public:
    // track, value, cap, cap lit (hovered or pressed), pointer
    static constexpr std::array<Color, 5> default_palette = {
        Color::rgb8(70, 70, 74), Color::rgb8(255, 154, 46), Color::rgb8(38, 38, 42),
        Color::rgb8(52, 52, 58), Color::rgb8(236, 236, 236)};
    std::array<Color, 5> palette = default_palette;

    // Draws through the kept picture of the last draw while value, origin, hover, press,
    // palette, rectangle and pixel phase are unchanged.
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
    // Draws the knob's paths straight into `target`.
    void paint(Canvas& target, const Rect& rect, const Transform& t,
               const ControlState& state) const;
    const WidgetPicture& picture() const { return picture_; }

  private:
    void paint_body(Canvas& target, const Rect& rect, const Transform& t,
                    const ControlState& state) const;
    void paint_value(Canvas& target, const Rect& rect, const Transform& t,
                     const ControlState& state) const;

    WidgetPicture picture_;
};

// A vertical slider: a slot, the value filled from the bottom up to the cap, a cap with a grip.
class Fader : public Widget {
  public:
    // slot, value, cap, cap lit, grip
    static constexpr std::array<Color, 5> default_palette = {
        Color::rgb8(70, 70, 74), Color::rgb8(255, 154, 46), Color::rgb8(58, 58, 64),
        Color::rgb8(74, 74, 82), Color::rgb8(236, 236, 236)};
    std::array<Color, 5> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// A stepped slider: the fader's slot without a value fill, a pair of marks per step, the cap.
class Selector : public Widget {
  public:
    // slot, grip pressed, cap, cap lit, grip, marks
    static constexpr std::array<Color, 6> default_palette = {
        Color::rgb8(70, 70, 74), Color::rgb8(255, 154, 46),  Color::rgb8(58, 58, 64),
        Color::rgb8(74, 74, 82), Color::rgb8(236, 236, 236), Color::rgb8(150, 150, 158)};
    std::array<Color, 6> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// A bat-handle toggle: the lever points up when on, down when off; a three-way switch shows a
// dot in its middle position.
class Bat : public Widget {
  public:
    // body, lever, lever pressed
    static constexpr std::array<Color, 3> default_palette = {
        Color::rgb8(70, 70, 74), Color::rgb8(236, 236, 236), Color::rgb8(255, 154, 46)};
    std::array<Color, 3> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// A lit rounded square for buttons and radio buttons.
class Lamp : public Widget {
  public:
    // off, off hovered or pressed, on
    static constexpr std::array<Color, 3> default_palette = {
        Color::rgb8(70, 70, 76), Color::rgb8(88, 88, 96), Color::rgb8(255, 154, 46)};
    std::array<Color, 3> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// An action button whose picture is in the background skin: only a faint highlight while
// hovered or pressed.
class Push : public Widget {
  public:
    // hovered, pressed
    static constexpr std::array<Color, 2> default_palette = {Color::rgb8(255, 255, 255, 22),
                                                             Color::rgb8(255, 255, 255, 48)};
    std::array<Color, 2> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// The box of a dropdown or preset field with a chevron at the right; the field's text is drawn
// by its own editor widget.
class Field : public Widget {
  public:
    // fill, fill lit, border, chevron
    static constexpr std::array<Color, 4> default_palette = {
        Color::rgb8(24, 24, 27), Color::rgb8(36, 36, 40), Color::rgb8(220, 220, 220, 90),
        Color::rgb8(237, 237, 237)};
    std::array<Color, 4> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// A page tab: a rounded box, lighter while its page is shown, with a lamp dot at the right.
class Tab : public Widget {
  public:
    // fill, fill selected, border, lamp off, lamp on
    static constexpr std::array<Color, 5> default_palette = {
        Color::rgb8(24, 24, 27), Color::rgb8(58, 58, 64), Color::rgb8(220, 220, 220, 90),
        Color::rgb8(70, 70, 76), Color::rgb8(255, 154, 46)};
    std::array<Color, 5> palette = default_palette;

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;
};

// Draws nothing: canvases are painted by their editor widgets.
class Blank : public Widget {
  public:
    void draw(Canvas&, const Rect&, const Transform&, const ControlState&) override {}
};

// The fader's slot, optionally with its value fill, and its cap with the grip; the sprite
// fader with a single layer draws its slot the same way.
void draw_fader_slot(Canvas& target, const Rect& rect, const Transform& t, float value,
                     const Color& slot, const Color* value_fill);
// The selector's step marks: `steps` positions (2 when fewer than 3).
void draw_selector_marks(Canvas& target, const Rect& rect, const Transform& t, uint16_t steps,
                         const Color& marks);
void draw_fader_cap(Canvas& target, const Rect& rect, const Transform& t, const ControlState& state,
                    const Color& cap, const Color& cap_lit, const Color& grip,
                    const Color& grip_pressed);

}  // namespace quillet
