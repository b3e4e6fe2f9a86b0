#pragma once
// Panels: modal layers above the controls (dialogs, menus, lists, the preset browser, the
// synthesizer's own panels). Only the top panel of the view's stack gets input; it answers
// with a Reply that tells the view what to repaint, or to close, open or replace panels.
// Main thread only.

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"
#include "quillet-core/raw_input.h"
#include "quillet-model/cursor.h"

namespace quillet {

class EditorState;
class Panel;

struct Reply {
    struct Nothing {};
    struct Redraw {};  // the panel's whole rectangle, old and new
    struct Damage {
        std::vector<Rect> rects;  // layout units
    };
    struct Close {};
    struct Open {
        std::shared_ptr<Panel> panel;  // pushed on top
    };
    struct Replace {
        std::shared_ptr<Panel> panel;  // closes this panel and pushes the new one
    };
    using Kind = std::variant<Nothing, Redraw, Damage, Close, Open, Replace>;
    Kind kind = Nothing{};

    static Reply nothing() { return {}; }
    static Reply redraw() { return {Redraw{}}; }
    static Reply damage(std::vector<Rect> rects) { return {Damage{std::move(rects)}}; }
    static Reply close() { return {Close{}}; }
    static Reply open(std::shared_ptr<Panel> p) { return {Open{std::move(p)}}; }
    static Reply replace(std::shared_ptr<Panel> p) { return {Replace{std::move(p)}}; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(kind);
    }
    // Whether the reply closes, opens or replaces a panel.
    bool structural() const { return is<Close>() || is<Open>() || is<Replace>(); }

    // Close, Open or Replace in `a` wins, else in `b`; Nothing yields the other; two Damage
    // lists are joined; any other mix is a Redraw.
    static Reply and_(Reply a, Reply b);
};

class Panel {
  public:
    virtual ~Panel() = default;
    // Its rectangle, layout units.
    virtual Rect rect() const = 0;
    virtual void draw(Canvas& target, const Transform& t) = 0;
    // The cursor over a point inside it.
    virtual Cursor cursor(float x, float y) const {
        (void)x;
        (void)y;
        return Cursor::Default;
    }
    virtual Reply input(const RawInput& input, EditorState& state) = 0;
    // A rectangle it covers completely; none by default.
    virtual std::optional<Rect> opaque() const { return std::nullopt; }
    // Whether it wants this keyboard input (so the host does not take the key).
    virtual bool takes_text(const RawInput& input) const {
        (void)input;
        return false;
    }
    // Time-driven work; nothing by default.
    virtual Reply poll(double now_ms) {
        (void)now_ms;
        return {};
    }
    // After the model or time changed; nothing by default.
    virtual Reply update(EditorState& state, float scale) {
        (void)state;
        (void)scale;
        return {};
    }
};

}  // namespace quillet
