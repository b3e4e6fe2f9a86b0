#pragma once
// Drawing shared by every dialog and panel: placement over the editor, buttons, one-line
// labels, filled and outlined rounded rectangles and dot marks. Colours come from the thread's
// current theme (theme::with) unless given. All sizes are layout units; text is drawn at size
// 11 through the thread's Lettering. Main thread only.

#include <string_view>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"
#include "quillet/theme.h"

namespace quillet::dialog {

// The text size of every panel, layout units.
inline constexpr float kTextSize = 11.0f;

struct Size {
    float w = 0.0f;
    float h = 0.0f;
};

// A rectangle of `size` centred over `area`, moved to stay at least 2 units inside an editor of
// `editor` size on every side (the left and top edges win when it cannot), position rounded to
// whole units.
Rect centred_over(const Rect& area, Size size, Size editor);

// A push button: pressed → a rounded fill in the pressed slot; hovered → the hover fill; then a
// one-pixel outline and the label centred at size 11 in the text slot.
void button(Canvas& target, std::string_view label, const Rect& r, bool hovered, bool pressed,
            const Transform& t);

// One line of size-11 text starting at layout x `x`, vertically centred in `r` and clipped to it.
void label(Canvas& target, std::string_view text, const Rect& r, float x, const Color& colour,
           const Transform& t);

// The baseline that centres one line of size-11 text vertically in `r`.
float centred_baseline(const Rect& r);

// A filled rounded rectangle.
void fill_rounded(Canvas& target, const Rect& r, float radius, const Color& colour,
                  const Transform& t);

// A rounded outline one physical pixel wide, inset by half its width so it lies inside `r`.
void outline_in(Canvas& target, const Rect& r, float radius, const Color& colour,
                const Transform& t);

// `count` small round dots in a row, centred on `centre`, 4 units apart.
void dots(Canvas& target, Point centre, int count, const Color& colour, const Transform& t);

// The size of one physical pixel in layout units.
float pixel(const Transform& t);

}  // namespace quillet::dialog
