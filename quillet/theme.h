#pragma once
// The editor's colour theme: ten colours that panels, dialogs and tooltips draw in. The editor
// state holds the current theme; while the view renders it is the thread's current theme, so
// drawing code reads its colours without being handed the state. Main thread only.

#include <array>
#include <cstdint>
#include <utility>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"

namespace quillet {

// Slots of the theme, by role.
enum class Slot : uint8_t {
    Panel = 0,       // panel, field and tooltip background
    Border = 1,      // borders and outlines
    Text = 2,        // text, caret, the close cross under the pointer
    TextDim = 3,     // secondary text
    Close = 4,       // the close cross at rest
    Hover = 5,       // hover highlight
    Pressed = 6,     // pressed buttons and selected text
    Error = 7,       // error text
    FillFaint = 8,   // faint fills
    FillStrong = 9,  // stronger fills
};

// An 8-bit RGBA colour, not premultiplied.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    Color color() const { return Color::rgb8(r, g, b, a); }
    bool operator==(const Rgba&) const = default;
};

struct Theme {
    std::array<Rgba, 10> slots = {{{24, 24, 27, 255},
                                   {220, 220, 220, 90},
                                   {237, 237, 237, 255},
                                   {237, 237, 237, 96},
                                   {180, 180, 186, 255},
                                   {255, 255, 255, 18},
                                   {226, 38, 46, 150},
                                   {255, 107, 96, 255},
                                   {255, 255, 255, 14},
                                   {255, 255, 255, 70}}};

    Color operator[](Slot s) const { return slots[static_cast<uint8_t>(s)].color(); }
    bool operator==(const Theme&) const = default;
};

namespace theme {

// The thread's current theme: the one `with` installed, else the default theme.
const Theme& current();

// Makes `t` current while `action` runs; the previous one is restored afterwards, also when
// the action throws.
template <class F>
decltype(auto) with(const Theme& t, F&& action);

// A close cross in `r`: when hovered, a hover fill first; two strokes through the centre.
void draw_close(Canvas& target, const Rect& r, bool hovered, const Transform& t);

namespace detail {
class Scope {
  public:
    explicit Scope(const Theme& t);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const Theme* previous_;
};
}  // namespace detail

template <class F>
decltype(auto) with(const Theme& t, F&& action) {
    detail::Scope scope(t);
    return std::forward<F>(action)();
}

}  // namespace theme
}  // namespace quillet
