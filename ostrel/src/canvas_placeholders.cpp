/*
 * Gives each canvas control of the layout a placeholder editor widget that holds no state and
 * paints the control's rectangle in one flat colour. install_canvas_placeholders walks the
 * layout's controls and, for each of kind Canvas, registers a factory that makes a new BlankLcd on
 * every call.
 */
#include "ostrel/src/canvas_placeholders.h"

#include <memory>

#include "quillet-core/layout.h"
#include "quillet/editor_widget.h"

namespace ostrel {

namespace {

// An empty LCD glass filling the control, (168, 180, 140).
class BlankLcd final : public quillet::EditorWidget {
  public:
    bool update(quillet::EditorState&) override { return false; }
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override {
        // The transform is set before the rectangle path is built, so the path is laid out under
        // it.
        target.set_transform(t);
        cairo_t* cr = target.cr();
        cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
        target.set_color(quillet::Color::rgb8(168, 180, 140));
        cairo_fill(cr);
    }
};

}  // namespace

void install_canvas_placeholders(quillet::EditorState& state) {
    for (const quillet::Control& c : state.layout().controls)
        if (c.kind == static_cast<uint16_t>(quillet::Kind::Canvas))
            state.set_widget(c.index,
                             [](quillet::EditorState&) { return std::make_shared<BlankLcd>(); });
}

}  // namespace ostrel
