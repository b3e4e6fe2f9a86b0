/*
 * Builds the modulation matrix editor: a table panel with one row per matrix slot, a popup list
 * for the list-valued cells, and a panel button that shows how many slots are active. Each slot's
 * parameters are found through slot_params, and every read or write of a cell goes through those
 * ids. install_matrix registers the button widget and the panel maker. The panel keeps a snapshot
 * of all model values; update refreshes that snapshot and asks for a redraw when it changes, and
 * draw reads it through value(). Input maps the pointer to a cell with cell_at, then toggles,
 * opens a ChoiceMenu with a callback that writes the choice, or runs a Depth drag between
 * begin_gesture and end_gesture.
 */
#include "ostrel/src/matrix_panel.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ostrel/engine/matrix/coherence.h"
#include "ostrel/engine/param_index.h"
#include "ostrel/src/param_table.h"
#include "quillet-core/shapes.h"
#include "quillet-core/vector_widgets.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/wrapping_bindings.h"
#include "quillet-text/lettering.h"
#include "quillet/editor_state.h"
#include "quillet/theme.h"

namespace ostrel {

using quillet::Color;
using quillet::Rect;
using quillet::Reply;
using quillet::Slot;

namespace {

// Text size shared by every label in the panel, the menu and the width measurements.
constexpr float kTextSize = 11.0f;

// The order matches MATRIX_COLUMNS, so each enumerator is also the column's index in cell_rect and
// cell_at.
enum Col { kOn, kNumber, kSource, kDest, kDepth, kCurve, kScaleBy, kScaleCurve, kNote, kClear };

int list_value(float v, int last) {
    if (!std::isfinite(v)) return 0;
    const long i = std::lround(v);
    return i < 0 || i > last ? 0 : static_cast<int>(i);
}

Color with_alpha(Color c, float a) {
    c.a *= a;
    return c;
}

void fill(quillet::Canvas& target, const Rect& r, const Color& c, const quillet::Transform& t) {
    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
}

// The rectangle is inset by half a device pixel and the line is one device pixel wide, so the
// stroke lands on whole pixels. At pixel scale 2 this means an inset of 0.25 and a width of 0.5. A
// zero, negative or NaN scale draws nothing.
void outline(quillet::Canvas& target, const Rect& r, const Color& c, const quillet::Transform& t,
             float radius) {
    const double px = t.pixel_scale();
    if (!(px > 0.0)) return;
    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    quillet::rounded_rect(cr, r.inset(static_cast<float>(0.5 / px)), radius);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, 1.0 / px);
    cairo_stroke(cr);
}

// One line of text vertically centred in `r`, starting at x, clipped to `r`.
void label(quillet::Canvas& target, std::string_view text, const Rect& r, float x, const Color& c,
           const quillet::Transform& t) {
    auto& l = quillet::text::Lettering::shared();
    const auto m = l.face->line_metrics(kTextSize);
    // The baseline is placed so that the face's ascent plus descent, as the face reports them,
    // sits centred in the rectangle's height.
    const float baseline = r.y + (r.h + m.ascent + m.descent) / 2.0f;
    l.text.draw_clipped(target, text, l.style(c, kTextSize), t, x, baseline, r);
}

float text_width(std::string_view text, float scale) {
    auto& l = quillet::text::Lettering::shared();
    return l.text.width(*l.face, text, kTextSize, scale);
}

// The curve's preview in a rectangle: its input range as a faint band, then its polyline.
void draw_glyph(quillet::Canvas& target, const engine::CurveGlyph& g, const Rect& r, const Color& c,
                const quillet::Transform& t) {
    // Glyph coordinates are percentages of the rectangle. A start_x of 25 and a width of 50 in an
    // 18-wide box give a band 9 wide starting 4.5 in. The band uses the colour at full opacity
    // times 28/255.
    fill(target, {r.x + g.start_x / 100.0f * r.w, r.y, g.width / 100.0f * r.w, r.h},
         with_alpha(Color{c.r, c.g, c.b, 1.0f}, 28.0f / 255.0f), t);
    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    // The points form one open polyline, in the same percentage space, with y measured down from
    // the top.
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        const double x = r.x + g.points[i].x / 100.0 * r.w, y = r.y + g.points[i].y / 100.0 * r.h;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, 1.2);
    cairo_set_miter_limit(cr, 4.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_stroke(cr);
}

// ChoiceMenu takes owned strings, so the label views are copied.
std::vector<std::string> labels_of(std::span<const std::string_view> l) {
    return {l.begin(), l.end()};
}

// Always shows a sign and two decimals, and a non-finite value shows as zero. Both signed zeros
// become "0.00": -0.004 prints "-0.00" and is returned as "0.00", while 0.5 gives "+0.50".
std::string depth_text(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%+.2f", std::isfinite(v) ? static_cast<double>(v) : 0.0);
    if (std::string_view(buf) == "+0.00" || std::string_view(buf) == "-0.00") return "0.00";
    return buf;
}

}  // namespace

// Each slot owns six consecutive ids from kMatrixFirst, assigned in SlotParams's field order.
// Depth lives elsewhere: slots 0..7 count from kMtx1Depth and later slots from kUpperDepthFirst.
// For slot 9 the base is kMatrixFirst+54 and the depth is kUpperDepthFirst+1. Out-of-range slots
// are clamped.
SlotParams slot_params(int slot) {
    const auto s = static_cast<uint32_t>(std::clamp(slot, 0, kMatrixSlots - 1));
    const uint32_t base = static_cast<uint32_t>(engine::idx::kMatrixFirst) + 6 * s;
    SlotParams p{base, base + 1, base + 2, base + 3, base + 4, base + 5, 0};
    p.depth = s < 8 ? static_cast<uint32_t>(engine::idx::kMtx1Depth) + s
                    : static_cast<uint32_t>(engine::idx::kUpperDepthFirst) + (s - 8);
    return p;
}

// Made on first use, not when the library loads.
const std::array<uint32_t, 48>& watched_slot_params() {
    // Three entries per slot, holding on, source and dest at 3s, 3s+1 and 3s+2. These are exactly
    // the parameters slot_active reads, so the button re-evaluates whenever any of them changes.
    static const std::array<uint32_t, 48> watched = [] {
        std::array<uint32_t, 48> w{};
        for (int s = 0; s < kMatrixSlots; ++s) {
            const SlotParams p = slot_params(s);
            w[3 * s] = p.on;
            w[3 * s + 1] = p.source;
            w[3 * s + 2] = p.dest;
        }
        return w;
    }();
    return watched;
}

// Widths in Col order sum to 798. The last column has no title and holds the per-row clear button.
const std::array<MatrixColumn, 10> MATRIX_COLUMNS{{{"On", 26},
                                                   {"#", 22},
                                                   {"Source", 92},
                                                   {"Dest", 116},
                                                   {"Depth", 116},
                                                   {"Curve", 124},
                                                   {"Scale By", 92},
                                                   {"Scale Curve", 124},
                                                   {"Note", 62},
                                                   {"", 24}}};

// A slot counts as active only when it is switched on (0.5 or more) and both its source and its
// dest are above zero.
bool slot_active(const quillet::Model& m, int slot) {
    const SlotParams p = slot_params(slot);
    return m.get(p.on) >= 0.5f && m.get(p.source) > 0.0f && m.get(p.dest) > 0.0f;
}

int active_slots(const quillet::Model& m) {
    int n = 0;
    for (int s = 0; s < kMatrixSlots; ++s) n += slot_active(m, s);
    return n;
}

// The source is read as an index 0..11 and the dest as 0..51, and out-of-range values become 0
// first. A nonzero verdict marks the route as incoherent in the summary and in the row's red bar.
uint8_t verdict(const quillet::Model& m, int slot) {
    const SlotParams p = slot_params(slot);
    return engine::coherence(list_value(m.get(p.source), 11), list_value(m.get(p.dest), 51));
}

// Codes other than 1..3 leave the Note cell empty.
std::string_view verdict_text(uint8_t v) {
    switch (v) {
        case 1:
            return "one lane";
        case 2:
            return "own rate";
        case 3:
            return "no effect";
        default:
            return "";
    }
}

void pick_source(quillet::EditorState& state, int slot, int source) {
    const SlotParams p = slot_params(slot);
    // Whether the slot was empty must be read before the new source is written. Picking source 5
    // for an empty slot that is off also turns it on. Replacing an existing source leaves the
    // switch alone.
    const bool had_none = !(state.value(p.source) > 0.0f);
    state.set_param(p.source, static_cast<float>(source));
    if (had_none && source != 0 && state.value(p.on) < 0.5f) state.set_param(p.on, 1.0f);
}

void clear_slot(quillet::EditorState& state, int slot) {
    const SlotParams p = slot_params(slot);
    // All seven parameters go to 0 in one edit group, each wrapped in its own begin/end pair. The
    // flush then sends the cleared slot to the engine at once.
    state.edit_group([&](quillet::Edit& e) {
        for (uint32_t id : {p.on, p.source, p.dest, p.curve, p.scale_by, p.scale_curve, p.depth}) {
            e.begin(id);
            e.set(id, 0.0f);
            e.end(id);
        }
    });
    state.flush_engine();
}

std::string matrix_summary(const quillet::Model& m) {
    int k = 0, j = 0;
    for (int s = 0; s < kMatrixSlots; ++s) {
        if (!slot_active(m, s)) continue;
        ++k;
        j += verdict(m, s) != 0;
    }
    // For example, three active slots with one incoherent give "Mod Matrix  3 routes, 1
    // incoherent"; a single slot gives "1 route", and none gives "0 routes".
    std::string text = "Mod Matrix  " + std::to_string(k) + " " + (k == 1 ? "route" : "routes");
    if (j > 0) text += ", " + std::to_string(j) + " incoherent";
    return text;
}

std::unique_ptr<quillet::Binding> make_matrix_button_binding() {
    // The button is lit while any slot is active, and Described supplies the summary line as its
    // text.
    auto button = std::make_unique<quillet::PanelButton>(
        [](const quillet::Model& m) { return active_slots(m) > 0; },
        std::vector<uint32_t>(watched_slot_params().begin(), watched_slot_params().end()));
    return std::make_unique<quillet::Described>(
        std::move(button), quillet::Described::TextFn([](const quillet::Model& m) {
            return std::optional<std::string>(matrix_summary(m));
        }));
}

// ---- the panel ----

MatrixPanel::MatrixPanel(quillet::EditorState& state) : state_(&state) {
    const float w = state.layout().width, h = state.layout().height;
    // Centres the panel in the editor, rounded to whole units.
    rect_ = {std::round((w - kWidth) / 2.0f), std::round((h - kHeight) / 2.0f), kWidth, kHeight};
    // The curve previews are computed once per panel and shared with each menu it opens, which
    // keeps them alive as long as a menu needs them.
    auto glyphs = std::make_shared<std::array<engine::CurveGlyph, 12>>(engine::curve_glyphs());
    glyphs_ = std::move(glyphs);
    // Takes the first snapshot, so the first update only redraws on a real change.
    refresh(state.model());
}

MatrixPanel::~MatrixPanel() {
    // Closes a gesture left open by a drag that is still running when the panel goes away.
    end_drag();
}

// Ends the gesture on the dragged slot's depth parameter. It does nothing when no drag is running,
// so Up, FocusLost and the destructor can all call it.
void MatrixPanel::end_drag() {
    if (!drag_) return;
    state_->end_gesture(slot_params(drag_->slot).depth);
    drag_.reset();
}

void MatrixPanel::refresh(const quillet::Model& model) {
    values_.assign(model.values().begin(), model.values().end());
}

Rect MatrixPanel::cell_rect(int slot, int column) const {
    float x = rect_.x;
    // x is the sum of the widths left of the column. For slot 2's Depth cell, x is rect_.x+256 and
    // y is rect_.y+1+kHeader+2*kRow.
    for (int c = 0; c < column; ++c) x += MATRIX_COLUMNS[static_cast<std::size_t>(c)].width;
    return {x, rect_.y + 1 + kHeader + kRow * static_cast<float>(slot),
            MATRIX_COLUMNS[static_cast<std::size_t>(column)].width, kRow};
}

Rect MatrixPanel::close_rect() const {
    return {rect_.right() - 21, rect_.y + 1, 20, 20};
}

// The inverse of cell_rect. It gives nothing above the first row, left of the table, past the last
// slot or beyond the 798 units of columns.
std::optional<std::pair<int, int>> MatrixPanel::cell_at(float x, float y) const {
    const float top = rect_.y + 1 + kHeader;
    if (y < top || x < rect_.x) return std::nullopt;
    const int slot = static_cast<int>(std::floor((y - top) / kRow));
    if (slot < 0 || slot >= kMatrixSlots) return std::nullopt;
    float left = rect_.x;
    for (int c = 0; c < 10; ++c) {
        const float w = MATRIX_COLUMNS[static_cast<std::size_t>(c)].width;
        if (x >= left && x < left + w) return std::pair{slot, c};
        left += w;
    }
    return std::nullopt;
}

quillet::Cursor MatrixPanel::cursor(float x, float y) const {
    if (close_rect().contains({x, y})) return quillet::Cursor::Clickable;
    const auto cell = cell_at(x, y);
    if (!cell) return quillet::Cursor::Default;
    switch (cell->second) {
        case kNumber:
        case kNote:
            return quillet::Cursor::Default;
        case kDepth:
            return quillet::Cursor::HorizontalDrag;
        default:
            return quillet::Cursor::Clickable;
    }
}

quillet::Reply MatrixPanel::update(quillet::EditorState& state, float) {
    const auto v = state.model().values();
    // Redraws only when some model value differs from the snapshot; the time argument is unused.
    if (std::equal(v.begin(), v.end(), values_.begin(), values_.end())) return {};
    refresh(state.model());
    return Reply::redraw();
}

Reply MatrixPanel::input(const quillet::RawInput& in, quillet::EditorState& state) {
    using quillet::RawKind;
    const auto cell = cell_at(in.x, in.y);
    switch (in.kind) {
        case RawKind::Move: {
            // During a drag, 300 units of horizontal travel span the whole normalized range, or
            // 3000 with shift held. Starting at 0.5, moving 60 right gives 0.7, or 0.52 with
            // shift. Only the depth cell is damaged.
            if (drag_) {
                const SlotParams p = slot_params(drag_->slot);
                const float f = in.modifiers.shift ? 0.1f : 1.0f;
                const float n =
                    std::clamp(drag_->start + (in.x - drag_->x) / 300.0f * f, 0.0f, 1.0f);
                quillet::Edit e = state.model().edit(quillet::Source::Editor);
                e.set_normalized(p.depth, n);
                state.flush_engine();
                return Reply::damage({cell_rect(drag_->slot, kDepth)});
            }
            const bool close_hover = close_rect().contains({in.x, in.y});
            // Redraws only when the hovered cell or the close-button hover actually changes.
            if (cell == hover_ && close_hover == close_hover_) return {};
            hover_ = cell;
            close_hover_ = close_hover;
            return Reply::redraw();
        }
        case RawKind::Leave:
            hover_.reset();
            close_hover_ = false;
            return Reply::redraw();
        case RawKind::Up:
            // Only a left-button release ends the drag that a left press started.
            if (drag_ && in.button == quillet::MouseButton::Left) {
                end_drag();
                return Reply::redraw();
            }
            return {};
        case RawKind::FocusLost:
            // Losing focus ends any drag so that its gesture is never left open.
            end_drag();
            return Reply::redraw();
        case RawKind::Wheel: {
            // The wheel adjusts only Depth cells. Only the sign of wheel_dy counts, giving steps
            // of 0.01 normalized, or 0.001 with shift, clamped to 0..1.
            if (!cell || cell->second != kDepth || !std::isfinite(in.wheel_dy) || in.wheel_dy == 0)
                return {};
            const SlotParams p = slot_params(cell->first);
            const float step =
                (in.modifiers.shift ? 0.001f : 0.01f) * (in.wheel_dy > 0 ? 1.0f : -1.0f);
            const float n = std::clamp(state.model().get_normalized(p.depth) + step, 0.0f, 1.0f);
            state.set_param_normalized(p.depth, n);
            return Reply::redraw();
        }
        case RawKind::Down:
            break;
        default:
            return {};
    }
    // Everything past here handles a left-button press.
    if (in.button != quillet::MouseButton::Left) return {};
    if (close_rect().contains({in.x, in.y})) return Reply::close();
    if (!cell) return {};
    const auto [slot, column] = *cell;
    const SlotParams p = slot_params(slot);
    const quillet::Model& m = state.model();
    const float ew = state.layout().width, eh = state.layout().height;
    const Rect r = cell_rect(slot, column);
    // Opens a ChoiceMenu under the clicked cell, with the parameter's current index preselected
    // through list_value. Curve previews are passed only for curve lists.
    auto menu = [&](std::span<const std::string_view> labels, uint32_t id, bool glyphs,
                    ChoiceMenu::Choose choose) {
        const int last = static_cast<int>(labels.size()) - 1;
        return Reply::open(
            std::make_shared<ChoiceMenu>(r, labels_of(labels), list_value(m.get(id), last),
                                         std::move(choose), ew, eh, glyphs ? glyphs_ : nullptr));
    };
    // Builds a callback that writes the chosen index as the parameter's plain value.
    auto setter = [](uint32_t id) {
        return [id](quillet::EditorState& s, int i) { s.set_param(id, static_cast<float>(i)); };
    };
    switch (column) {
        case kOn:
            state.set_param(p.on, m.get(p.on) >= 0.5f ? 0.0f : 1.0f);
            return Reply::redraw();
        case kSource:
            return menu(engine::kMatrixSourceLabels, p.source, false,
                        [slot](quillet::EditorState& s, int i) { pick_source(s, slot, i); });
        case kDest:
            return menu(engine::kMatrixDestLabels, p.dest, false, setter(p.dest));
        case kCurve:
            return menu(engine::kMatrixCurveLabels, p.curve, true, setter(p.curve));
        case kScaleBy:
            return menu(engine::kMatrixSourceLabels, p.scale_by, false, setter(p.scale_by));
        case kScaleCurve:
            return menu(engine::kMatrixCurveLabels, p.scale_curve, true, setter(p.scale_curve));
        case kDepth:
            // Only starts the gesture and records the start point and value. Moves then edit the
            // depth, and end_drag closes the gesture.
            state.begin_gesture(p.depth);
            drag_ = DepthDrag{slot, m.get_normalized(p.depth), in.x};
            return {};
        case kClear:
            clear_slot(state, slot);
            return Reply::redraw();
        default:
            return {};
    }
}

void MatrixPanel::draw(quillet::Canvas& target, const quillet::Transform& t) {
    const quillet::Theme& th = quillet::theme::current();
    const float scale = static_cast<float>(t.pixel_scale());
    quillet::fill_rounded(target, th[Slot::Panel], rect_, t, 4.0f);
    // Header.
    float x = rect_.x;
    const Rect header{rect_.x, rect_.y + 1, rect_.w, kHeader};
    for (const MatrixColumn& c : MATRIX_COLUMNS) {
        label(target, c.title, {x, header.y, c.width, header.h}, x + 6, th[Slot::TextDim], t);
        x += c.width;
    }
    // The header rule is one device pixel thick, but never thicker than one unit when the scale is
    // below 1.
    fill(target, {rect_.x + 4, header.bottom() - 0.5f, rect_.w - 8, 1.0f / std::max(scale, 1.0f)},
         th[Slot::Border], t);
    quillet::theme::draw_close(target, close_rect(), close_hover_, t);
    for (int s = 0; s < kMatrixSlots; ++s) {
        const SlotParams p = slot_params(s);
        // Repeats the slot_active test, but on the snapshot instead of the live model.
        const bool active = value(p.on) >= 0.5f && value(p.source) > 0.0f && value(p.dest) > 0.0f;
        const uint8_t v =
            engine::coherence(list_value(value(p.source), 11), list_value(value(p.dest), 51));
        const Rect row{rect_.x + 1, cell_rect(s, 0).y, rect_.w - 2, kRow};
        if (s % 2 == 1) fill(target, row, th[Slot::FillFaint], t);
        if (hover_ && hover_->first == s) fill(target, row, th[Slot::Hover], t);
        const Color text = active ? th[Slot::Text] : th[Slot::TextDim];
        // A short bar in the error colour at the row's left edge marks an incoherent route.
        if (v != 0) fill(target, {row.x, row.y + 3, 2, row.h - 6}, th[Slot::Error], t);
        // On: a small switch box.
        const Rect on = cell_rect(s, kOn);
        const Rect box{on.x + on.w / 2 - 5, on.y + on.h / 2 - 5, 10, 10};
        if (value(p.on) >= 0.5f) quillet::fill_rounded(target, th[Slot::Pressed], box, t, 2.0f);
        outline(target, box, th[Slot::Border], t, 2.0f);
        const Rect num = cell_rect(s, kNumber);
        label(target, std::to_string(s + 1), num, num.x + 4, th[Slot::TextDim], t);
        auto list_cell = [&](int col, std::span<const std::string_view> labels, uint32_t id) {
            const Rect r = cell_rect(s, col);
            // An out-of-range value shows label 0 in the dim colour, the same as an explicit 0.
            const int i = list_value(value(id), static_cast<int>(labels.size()) - 1);
            label(target, labels[static_cast<std::size_t>(i)], r.inset(1), r.x + 6,
                  i == 0 ? th[Slot::TextDim] : text, t);
        };
        list_cell(kSource, engine::kMatrixSourceLabels, p.source);
        list_cell(kDest, engine::kMatrixDestLabels, p.dest);
        list_cell(kScaleBy, engine::kMatrixSourceLabels, p.scale_by);
        // Depth: a bipolar bar from the centre, and the value.
        const Rect d = cell_rect(s, kDepth);
        const Rect track{d.x + 6, d.y + d.h - 5, d.w - 12, 2};
        fill(target, track, th[Slot::FillStrong], t);
        // Depth is clamped to -1..1 and drawn from the track's centre, half the track per unit. On
        // the 104-wide track, -0.5 fills 26 units to the left of the middle. An inactive slot's
        // bar is drawn at half opacity.
        const float dv =
            std::isfinite(value(p.depth)) ? std::clamp(value(p.depth), -1.0f, 1.0f) : 0.0f;
        const float mid = track.x + track.w / 2;
        fill(target,
             {std::min(mid, mid + dv * track.w / 2), track.y - 1, std::fabs(dv) * track.w / 2, 4},
             with_alpha(th[Slot::Pressed], active ? 1.0f : 0.5f), t);
        label(target, depth_text(value(p.depth)), {d.x, d.y, d.w, d.h - 4}, d.x + 6, text, t);
        auto curve_cell = [&](int col, uint32_t id) {
            const Rect r = cell_rect(s, col);
            // Curve values map to the 12 glyphs through index 0..11.
            const int i = list_value(value(id), 11);
            draw_glyph(target, (*glyphs_)[static_cast<std::size_t>(i)],
                       {r.x + 5, r.y + 4, 18, r.h - 8}, text, t);
            label(target, engine::kMatrixCurveLabels[static_cast<std::size_t>(i)], r.inset(1),
                  r.x + 28, text, t);
        };
        curve_cell(kCurve, p.curve);
        curve_cell(kScaleCurve, p.scale_curve);
        const Rect note = cell_rect(s, kNote);
        label(target, verdict_text(v), note, note.x + 4, th[Slot::Error], t);
        const Rect clear = cell_rect(s, kClear);
        quillet::theme::draw_close(target, {clear.x + 2, clear.y + 1, 18, 18},
                                   hover_ && *hover_ == std::pair{s, static_cast<int>(kClear)}, t);
    }
    outline(target, rect_, th[Slot::Border], t, 4.0f);
}

std::shared_ptr<quillet::Panel> matrix_panel(quillet::EditorState& state) {
    return std::make_shared<MatrixPanel>(state);
}

// ---- the choice menu ----

ChoiceMenu::ChoiceMenu(const Rect& cell, std::vector<std::string> labels, int selected,
                       Choose choose, float editor_w, float editor_h,
                       std::shared_ptr<const std::array<engine::CurveGlyph, 12>> glyphs)
    : labels_(std::move(labels)),
      selected_(selected),
      choose_(std::move(choose)),
      glyphs_(std::move(glyphs)) {
    float widest = 0;
    for (const auto& l : labels_) widest = std::max(widest, text_width(l, 1.0f));
    // The menu is at least as wide as the cell, wide enough for the longest label plus 26, and 24
    // more when previews are shown.
    const float w = std::max(cell.w, 26 + widest + (glyphs_ ? 24.0f : 0.0f));
    // Shows as many rows as fit in the editor height less 10, at least one and no more than there
    // are labels. There are 3 units of padding above and below the rows.
    const float fit_rows = std::floor((editor_h - 4 - 6) / kRowH);
    const float rows = std::max(1.0f, std::min(static_cast<float>(labels_.size()), fit_rows));
    const float h = rows * kRowH + 6;
    // Keeps a 2-unit margin from the editor edges. The menu opens below the cell and moves up when
    // it would run past the bottom.
    float x = std::clamp(cell.x, 2.0f, std::max(2.0f, editor_w - 2 - w));
    float y = cell.bottom();
    if (y + h > editor_h - 2) y = std::max(2.0f, editor_h - 2 - h);
    rect_ = {std::round(x), std::round(y), w, h};
    // Show the selected row.
    const float content = static_cast<float>(labels_.size()) * kRowH;
    const float visible = h - 6;
    // Centres the selected row when it can. With 52 labels, 10 visible rows and row 40 selected,
    // the scroll is 35 rows. The clamp keeps it between 0 and 42 rows.
    scroll_ = std::clamp(selected_ * kRowH - visible / 2, 0.0f, std::max(content - visible, 0.0f));
}

std::optional<int> ChoiceMenu::row_at(float x, float y) const {
    // The 3-unit padding bands do not count as rows, and the scroll offset maps the pointer back
    // to a label index.
    if (!rect_.contains({x, y}) || y < rect_.y + 3 || y >= rect_.bottom() - 3) return std::nullopt;
    const int row = static_cast<int>(std::floor((y - rect_.y - 3 + scroll_) / kRowH));
    if (row < 0 || row >= static_cast<int>(labels_.size())) return std::nullopt;
    return row;
}

quillet::Cursor ChoiceMenu::cursor(float x, float y) const {
    return row_at(x, y) ? quillet::Cursor::Clickable : quillet::Cursor::Default;
}

Reply ChoiceMenu::input(const quillet::RawInput& in, quillet::EditorState& state) {
    using quillet::RawKind;
    switch (in.kind) {
        case RawKind::Move: {
            const auto row = row_at(in.x, in.y);
            if (row == hover_) return {};
            hover_ = row;
            return Reply::redraw();
        }
        case RawKind::Wheel: {
            if (!std::isfinite(in.wheel_dy)) return {};
            const float content = static_cast<float>(labels_.size()) * kRowH;
            const float visible = rect_.h - 6;
            // One wheel unit scrolls one row; a positive dy moves toward the top of the list.
            scroll_ =
                std::clamp(scroll_ - in.wheel_dy * kRowH, 0.0f, std::max(content - visible, 0.0f));
            return Reply::redraw();
        }
        case RawKind::Down: {
            if (in.button != quillet::MouseButton::Left) return {};
            const auto row = row_at(in.x, in.y);
            if (!row) return {};
            // Runs the choice and then closes. A press outside any row is ignored and leaves the
            // menu open.
            if (choose_) choose_(state, *row);
            return Reply::close();
        }
        default:
            return {};
    }
}

void ChoiceMenu::draw(quillet::Canvas& target, const quillet::Transform& t) {
    const quillet::Theme& th = quillet::theme::current();
    quillet::fill_rounded(target, th[Slot::Panel], rect_, t, 3.0f);
    const Rect inner{rect_.x, rect_.y + 3, rect_.w, rect_.h - 6};
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const float y = inner.y + static_cast<float>(i) * kRowH - scroll_;
        // Rows wholly outside the padded area are skipped, and partly visible ones are clipped to
        // it.
        if (y + kRowH <= inner.y || y >= inner.bottom()) continue;
        const Rect row{rect_.x + 2, std::max(y, inner.y), rect_.w - 4,
                       std::min(y + kRowH, inner.bottom()) - std::max(y, inner.y)};
        if (static_cast<int>(i) == selected_)
            fill(target, row, th[Slot::Pressed], t);
        else if (hover_ && *hover_ == static_cast<int>(i))
            fill(target, row, th[Slot::Hover], t);
        float x = rect_.x + 8;
        // A preview is drawn only for a row that is fully visible, since it is not clipped.
        if (glyphs_ && i < glyphs_->size() && y >= inner.y && y + kRowH <= inner.bottom()) {
            draw_glyph(target, (*glyphs_)[i], {x, y + 3, 18, kRowH - 6}, th[Slot::Text], t);
            x += 24;
        }
        label(target, labels_[i], row, x, th[Slot::Text], t);
    }
    outline(target, rect_, th[Slot::Border], t, 3.0f);
}

// ---- the button ----

bool CountKey::update(quillet::EditorState& state) {
    const int n = active_slots(state.model());
    // The first call always reports a change. After that, a change is reported only when the
    // active count differs.
    if (count_ && *count_ == n) return false;
    count_ = n;
    return true;
}

void CountKey::draw(quillet::Canvas& target, const Rect& rect, const quillet::Transform& t) {
    draw_with_state(target, rect, t, {});
}

void CountKey::draw_with_state(quillet::Canvas& target, const Rect& r, const quillet::Transform& t,
                               const quillet::ControlState& s) {
    // Draws the plain push button, then the active count centred 13 units from its right edge.
    // Before the first update the count shows as 0.
    quillet::Push().draw(target, r, t, s);
    auto& l = quillet::text::Lettering::shared();
    const std::string text = std::to_string(count_.value_or(0));
    const float size = 7.5f;
    const float w = l.text.width(*l.face, text, size, static_cast<float>(t.pixel_scale()));
    l.text.draw(target, text, l.style(Color::rgb8(242, 238, 226), size), t, r.right() - 13 - w / 2,
                r.y + r.h / 2 + 3);
}

void install_matrix(quillet::EditorState& state, quillet::ControlId control) {
    // The panel button's widget is the counter key, and pressing the button opens a new matrix
    // panel.
    state.set_widget(control, [](quillet::EditorState&) { return std::make_shared<CountKey>(); });
    state.set_panel_maker(
        control, [](quillet::ControlId, quillet::EditorState& s) { return matrix_panel(s); });
}

}  // namespace ostrel
