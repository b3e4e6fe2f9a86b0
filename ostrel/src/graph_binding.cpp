/*
 * Turns pointer events on a graph LCD into parameter edits. GraphBinding maps the pointer to LCD
 * dots through a bitmap of the LCD's size, the rectangle attach keeps and the LCD-scale cell, then
 * picks the nearest handle. A press chooses the handle, DragStart fixes it and begins gestures,
 * each DragMove converts the accumulated dot position back into values, and DragEnd closes the
 * gestures; hover only feeds describe and cursor. OpLcdBinding forwards everything to whichever
 * GraphBinding the operator-view cell selects.
 */
#include "ostrel/src/graph_binding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrel/src/param_table.h"
#include "ostrel/src/readout_text.h"

namespace ostrel {

using quillet::ControlEvent;
using quillet::Cursor;
using quillet::Edit;
using quillet::Model;

namespace {

// Chebyshev distance below which a pointer hits a handle, dots.
constexpr int kHitDots = 15;

// Reads a parameter as a rounded, clamped integer, or lo when it is absent or not finite: 3.6 with
// range 0..3 rounds to 4 and clamps to 3.
int as_int(const Model& m, uint32_t index, int lo, int hi) {
    if (!m.contains(index)) return lo;
    const float v = m.get(index);
    if (!std::isfinite(v)) return lo;
    return static_cast<int>(std::clamp(std::lround(v), long{lo}, long{hi}));
}

std::string param_line(const Model& m, uint32_t index) {
    if (!m.contains(index)) return {};
    return std::string(m.param_spec(index).name) + "  " + value_text(m.values(), index);
}

}  // namespace

GraphBinding::GraphBinding(Graph graph, uint16_t width, uint16_t height,
                           std::shared_ptr<float> lcd_scale, quillet::LcdStyle style)
    : graph_(std::move(graph)),
      params_(graph_.params()),
      probe_(width, height),
      style_(style),
      lcd_scale_(std::move(lcd_scale)) {}

std::optional<std::string> GraphBinding::attach(const quillet::ControlInfo& control,
                                                std::span<const quillet::bridge::ParamSpec>) {
    rect_ = {control.x, control.y, control.width, control.height};
    return std::nullopt;
}

HandleHit GraphBinding::handle_at(const Model& model, float x, float y) const {
    // Handles are rounded to dots: one at (40.4, 10.6) becomes (40, 11), and a pointer at dot (50,
    // 15) is max(10, 4) = 10 away, which is a hit.
    const auto [col, row] = probe_.dot_at(rect_, style_, scale(), x, y);
    HandleHit best;
    long best_d = std::numeric_limits<long>::max();
    const auto handles = graph_.handles(model.values());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const long d = std::max(std::labs(col - std::lround(handles[i].x)),
                                std::labs(row - std::lround(handles[i].y)));
        // Strictly less keeps the earlier handle on a tie; with no handles the result is index 0
        // and no hit.
        if (d < best_d) {
            best_d = d;
            best.index = static_cast<int>(i);
        }
    }
    best.hit = best_d < kHitDots;
    return best;
}

void GraphBinding::on_event(const ControlEvent& event, Edit& edit) {
    const Model& model = edit.model();
    if (const auto* p = event.get<ControlEvent::Press>()) {
        // A miss is recorded too, so a drag that starts from empty space begins nothing.
        if (p->button == quillet::MouseButton::Left) pressed_ = handle_at(model, p->x, p->y);
    } else if (const auto* h = event.get<ControlEvent::HoverMove>()) {
        const HandleHit hit = handle_at(model, h->x, h->y);
        hovered_ = hit.hit ? std::optional<int>(hit.index) : std::nullopt;
    } else if (event.get<ControlEvent::HoverLeave>()) {
        hovered_.reset();
    } else if (event.get<ControlEvent::DragStart>()) {
        if (!pressed_.hit || drag_) return;
        for (uint32_t id : graph_.moves(pressed_.index)) edit.begin(id);
        const auto handles = graph_.handles(model.values());
        const auto& at = handles[static_cast<std::size_t>(pressed_.index)];
        // The drag starts from the handle's position, not the pointer's, so the handle keeps its
        // offset from the pointer instead of jumping to it.
        drag_ = Drag{pressed_.index, at.x, at.y};
    } else if (const auto* m = event.get<ControlEvent::DragMove>()) {
        if (!drag_ || !std::isfinite(m->dx) || !std::isfinite(m->dy)) return;
        // Dividing the deltas by the screen size of one dot turns them into dots, and Shift moves
        // a tenth as far; non-finite deltas or a pitch that is not positive skip the move.
        const float pitch = probe_.pitch_at(rect_, style_, scale());
        if (!(pitch > 0.0f)) return;
        const float f = m->modifiers.shift ? 0.1f : 1.0f;
        drag_->x += f * m->dx / pitch;
        drag_->y += f * m->dy / pitch;
        drag_to(edit, *drag_);
    } else if (event.get<ControlEvent::DragEnd>()) {
        if (!drag_) return;
        const int index = drag_->index;
        drag_.reset();
        pressed_ = {};
        edit.begin_group();
        for (uint32_t id : graph_.moves(index)) edit.end(id);
        edit.end_group();
    }
}

void GraphBinding::drag_to(Edit& edit, const Drag& d) {
    const Model& model = edit.model();
    if (const auto* s = std::get_if<Segments>(&graph_.variant())) {
        const auto i = static_cast<std::size_t>(d.index);
        const uint32_t rate = s->rates[i];
        // Bisect the rate whose segment end lands on the dragged x: a higher rate is a shorter
        // segment, so a handle right of the target needs a higher rate.
        std::vector<float> trial(model.values().begin(), model.values().end());
        const auto& spec = model.param_spec(rate);
        // Twelve halvings narrow the normalized rate to within 1/4096. Each trial changes only
        // this rate in a copy of the values and reads where point i+1, the end of segment i,
        // falls.
        float lo = 0.0f, hi = 1.0f, mid = 0.5f;
        for (int step = 0; step < 12; ++step) {
            mid = (lo + hi) / 2.0f;
            trial[rate] = spec.denormalize(mid);
            const float x = s->points(trial)[i + 1].x;
            if (x > d.x)
                lo = mid;
            else
                hi = mid;
        }
        edit.set_normalized(rate, mid);
        // With y_top 10, y_bottom 50 and the handle at row 20 the level is 30 / 40 = 0.75; rows
        // outside the plot clamp to 0 or 1.
        const float level = (s->y_bottom - d.y) / (s->y_bottom - s->y_top);
        edit.set_normalized(s->levels[i], std::clamp(level, 0.0f, 1.0f));
        return;
    }
    const auto& k = std::get<KeyScale>(graph_.variant());
    if (d.index == 0) {
        // With x0 2, x1 162 and x 82: 127 * 80 / 160 = 63.5, which rounds to key 64.
        const float bp = std::round(127.0f * (d.x - k.x0) / (k.x1 - k.x0));
        edit.set(k.break_point, std::clamp(bp, 0.0f, 127.0f));
        return;
    }
    const bool left = d.index == 1;
    const int key = left ? 0 : 127;
    const uint32_t depth_id = left ? k.left_depth : k.right_depth;
    const uint32_t curve_id = left ? k.left_curve : k.right_curve;
    const int bp = as_int(model, k.break_point, 0, 255);
    const int ld = as_int(model, k.left_depth, 0, 255), rd = as_int(model, k.right_depth, 0, 255);
    const int lc = as_int(model, k.left_curve, 0, 3), rc = as_int(model, k.right_curve, 0, 3);
    // Bit 1 of the dragged side's curve is kept, so the drag picks only the low bit and a depth.
    const int family = (left ? lc : rc) & 2;
    int best_c = 0;
    float best_d = std::numeric_limits<float>::infinity();
    // Each signed depth is tried while the other side stays unchanged: the sign sets the low bit,
    // the magnitude sets the depth, and the dB row nearest the handle wins. With curve 2, c = -40
    // is curve 2 at depth 40 and c = 40 is curve 3 at depth 40.
    for (int c = -99; c <= 99; ++c) {
        const int curve = family | (c >= 0 ? 1 : 0);
        const int depth = std::abs(c);
        const float db = left ? KeyScale::db_of(key, bp, depth, curve, rd, rc)
                              : KeyScale::db_of(key, bp, ld, lc, depth, curve);
        const float dist = std::fabs(k.row(db) - d.y);
        // On a tie the larger depth wins.
        if (dist < best_d || (dist == best_d && std::abs(c) > std::abs(best_c))) {
            best_d = dist;
            best_c = c;
        }
    }
    edit.set(depth_id, static_cast<float>(std::abs(best_c)));
    edit.set(curve_id, static_cast<float>(family | (best_c >= 0 ? 1 : 0)));
}

std::optional<std::string> GraphBinding::describe(const Model& model) const {
    std::optional<int> handle;
    // A drag's handle outranks the hovered one.
    if (drag_)
        handle = drag_->index;
    else if (hovered_)
        handle = hovered_;
    if (!handle) return std::nullopt;
    if (const auto* s = std::get_if<Segments>(&graph_.variant())) {
        const auto i = static_cast<std::size_t>(*handle);
        return param_line(model, s->rates[i]) + "   " + param_line(model, s->levels[i]);
    }
    const auto& k = std::get<KeyScale>(graph_.variant());
    if (*handle == 0) return "Break point  " + note_name(as_int(model, k.break_point, 0, 127));
    const bool left = *handle == 1;
    const int key = left ? 0 : 127;
    return std::string(left ? "L" : "R") + "  " + db_text(k.db(model.values(), key)) + " at " +
           note_name(key);
}

Cursor GraphBinding::cursor(const Model&) const {
    const bool active = drag_.has_value() || hovered_.has_value();
    if (!active) return Cursor::Default;
    const int handle = drag_ ? drag_->index : *hovered_;
    if (graph_.is_key_scale()) return handle == 0 ? Cursor::HorizontalDrag : Cursor::VerticalDrag;
    return drag_ ? Cursor::Grabbing : Cursor::Clickable;
}

OpLcdBinding::OpLcdBinding(int op, const ViewCells& cells, quillet::LcdStyle style)
    : envelope_(op_envelope_graph(op), kOpLcdWidth, kOpLcdHeight, cells.lcd_scale, style),
      key_scale_(op_key_scaling_graph(op), kOpLcdWidth, kOpLcdHeight, cells.lcd_scale, style),
      view_(cells.op_view) {}

void OpLcdBinding::on_event(const ControlEvent& event, Edit& edit) {
    // Only the graph the operator-view cell selects gets events; with no cell, that is the
    // envelope.
    active().on_event(event, edit);
}

std::vector<uint32_t> OpLcdBinding::params() const {
    std::vector<uint32_t> p = envelope_.params();
    const auto more = key_scale_.params();
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

std::optional<std::string> OpLcdBinding::describe(const Model& model) const {
    return active().describe(model);
}

Cursor OpLcdBinding::cursor(const Model& model) const {
    return active().cursor(model);
}

std::optional<std::string> OpLcdBinding::attach(const quillet::ControlInfo& control,
                                                std::span<const quillet::bridge::ParamSpec> specs) {
    // Both graphs keep the same rectangle because they share one display; their results are
    // ignored.
    envelope_.attach(control, specs);
    key_scale_.attach(control, specs);
    return std::nullopt;
}

std::unique_ptr<quillet::Binding> make_peg_binding(const ViewCells& cells) {
    return std::make_unique<GraphBinding>(pitch_envelope_graph(), kPegLcdWidth, kPegLcdHeight,
                                          cells.lcd_scale);
}

std::unique_ptr<quillet::Binding> make_op_lcd_binding(int op, const ViewCells& cells) {
    return std::make_unique<OpLcdBinding>(op, cells);
}

}  // namespace ostrel
