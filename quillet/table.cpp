/*
 * A scrolling table of parameter cells. It keeps its own copy of the model's values, refreshed
 * after each edit and on every update, and draws and reads from that copy rather than from the
 * model. A left press picks the edit by the parameter's kind: continuous cells start a drag
 * bracketed by a gesture, list cells open a dropdown, toggles flip at once. Hover, the drag and
 * the scroll offset are its interaction state, and the destructor ends a drag that is still open.
 */
#include "quillet/table.h"

#include <algorithm>
#include <cmath>

#include "quillet-text/lettering.h"
#include "quillet/dialog.h"
#include "quillet/dropdown.h"
#include "quillet/editor_state.h"

namespace quillet {

namespace {
constexpr float kCellPad = 5.0f;
}

Table::Table(const Rect& rect, std::vector<Column> columns, std::vector<Row> rows,
             EditorState& state)
    : state_(&state), rect_(rect), columns_(std::move(columns)), rows_(std::move(rows)) {
    // Fills specs_ and values_ before any lookup goes through them.
    refresh(state);
}

Table::~Table() {
    // The stored state pointer serves this one use, since a destructor takes no state argument.
    if (drag_) state_->end_gesture(drag_->param);
}

Table& Table::closable(bool on) {
    closable_ = on;
    return *this;
}

bool Table::refresh(const EditorState& state) {
    specs_ = state.table();
    const auto now = state.model().values();
    // A size change copies everything and reports a change, e.g. on the first refresh, when
    // values_ is still empty.
    if (values_.size() != now.size()) {
        values_.assign(now.begin(), now.end());
        return true;
    }
    bool changed = false;
    // Only parameters the rows show (cells, dim and flag) are compared and copied, so other
    // entries of values_ can go stale; indices past the model are skipped.
    const auto take = [&](std::optional<uint32_t> p) {
        if (!p || *p >= now.size() || values_[*p] == now[*p]) return;
        values_[*p] = now[*p];
        changed = true;
    };
    for (const Row& r : rows_) {
        for (const auto& c : r.cells) take(c);
        take(r.dim);
        take(r.flag);
    }
    return changed;
}

std::optional<uint32_t> Table::parameter(Cell cell) const {
    // Cells past a row's own width, or naming a parameter past the spec table, count as empty, so
    // rows may be shorter than the column list.
    if (cell.row >= rows_.size() || cell.column >= rows_[cell.row].cells.size()) return {};
    const auto p = rows_[cell.row].cells[cell.column];
    if (!p || *p >= specs_.size()) return {};
    return p;
}

float Table::normalized(Cell cell) const {
    const auto p = parameter(cell);
    return p ? specs_[*p].normalize(value(*p)) : 0.0f;
}

bool Table::dimmed(std::size_t row) const {
    // A row dims only while its dim parameter is exactly 0, the opposite test to flagged.
    return row < rows_.size() && rows_[row].dim && *rows_[row].dim < values_.size() &&
           value(*rows_[row].dim) == 0.0f;
}

bool Table::flagged(std::size_t row) const {
    return row < rows_.size() && rows_[row].flag && *rows_[row].flag < values_.size() &&
           value(*rows_[row].flag) != 0.0f;
}

Rect Table::close_box() const {
    return {rect_.right() - 21.0f, rect_.y + 1.0f, 20.0f, 20.0f};
}

Rect Table::rows_area() const {
    const float top = rect_.y + 1.0f + kHeaderHeight;
    // Rows start below the 1-unit border and the header; the height is clamped at 0 for a table no
    // taller than its header.
    return {rect_.x, top, rect_.w, std::max(rect_.bottom() - 1.0f - top, 0.0f)};
}

void Table::set_scroll(float s) {
    // Clamped to [0, content − visible height]; e.g. 10 rows (200 units) in a 120-unit area allow
    // offsets up to 80, and a NaN or infinite offset becomes 0.
    const float content = static_cast<float>(rows_.size()) * kRowHeight;
    const float most = std::max(content - rows_area().h, 0.0f);
    scroll_ = std::isfinite(s) ? std::clamp(s, 0.0f, most) : 0.0f;
}

Rect Table::cell_rect(Cell cell) const {
    float x = rect_.x + 1.0f;
    // x sums the widths of the earlier columns; an index past the last column gets width 0 at the
    // table's right end.
    for (std::size_t c = 0; c < cell.column && c < columns_.size(); ++c) x += columns_[c].width;
    const float w = cell.column < columns_.size() ? columns_[cell.column].width : 0.0f;
    const float y = rows_area().y + static_cast<float>(cell.row) * kRowHeight - scroll_;
    return {x, y, w, kRowHeight};
}

std::optional<Cell> Table::cell_at(Point p) const {
    const Rect area = rows_area();
    if (!area.contains(p)) return std::nullopt;
    // Adding the scroll maps the point into content coordinates; e.g. 45 units below the area's
    // top with scroll 10 gives floor(55 / 20) = row 2.
    const float r = std::floor((p.y - area.y + scroll_) / kRowHeight);
    // Written as !(r >= 0) so NaN is rejected too.
    if (!(r >= 0.0f) || r >= static_cast<float>(rows_.size())) return std::nullopt;
    float x = rect_.x + 1.0f;
    // Points right of the last column, or on the left border, hit no cell.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (p.x >= x && p.x < x + columns_[c].width) return Cell{static_cast<std::size_t>(r), c};
        x += columns_[c].width;
    }
    return std::nullopt;
}

std::shared_ptr<List> Table::menu(Cell cell, EditorState& state) const {
    const auto p = parameter(cell);
    // Only list-kind parameters get a menu, placed from the cell's on-screen rectangle, so it
    // follows the scroll.
    if (!p || specs_[*p].kind != bridge::ParamKind::Choices) return nullptr;
    return dropdown::menu_at(state, cell_rect(cell), *p);
}

Cursor Table::cursor(float x, float y) const {
    if (closable_ && close_box().contains({x, y})) return Cursor::Clickable;
    const auto cell = cell_at({x, y});
    const auto p = cell ? parameter(*cell) : std::nullopt;
    if (!p) return Cursor::Default;
    return specs_[*p].kind == bridge::ParamKind::Continuous ? Cursor::HorizontalDrag
                                                            : Cursor::Clickable;
}

Reply Table::input(const RawInput& in, EditorState& state) {
    const Point pt{in.x, in.y};
    switch (in.kind) {
        case RawKind::Down: {
            // Only the left button acts, and a second press during a drag is ignored.
            if (in.button != MouseButton::Left || drag_) return Reply::nothing();
            if (closable_ && close_box().contains(pt)) return Reply::close();
            const auto cell = cell_at(pt);
            const auto p = cell ? parameter(*cell) : std::nullopt;
            if (!p) return Reply::nothing();
            switch (specs_[*p].kind) {
                case bridge::ParamKind::Continuous:
                    state.begin_gesture(*p);
                    // The drag keeps its starting normalised value and x, so each move sets an
                    // absolute value instead of adding up deltas.
                    drag_ = Drag{*p, *cell, normalized(*cell), in.x};
                    return Reply::redraw();
                case bridge::ParamKind::Choices:
                    if (auto m = menu(*cell, state)) return Reply::open(std::move(m));
                    return Reply::nothing();
                case bridge::ParamKind::Toggle:
                    // Any nonzero value counts as on, so a toggle flips between exactly 0 and 1.
                    state.set_param(*p, value(*p) != 0.0f ? 0.0f : 1.0f);
                    refresh(state);
                    return Reply::redraw();
            }
            return Reply::nothing();
        }
        case RawKind::Move: {
            if (drag_) {
                const float fine = in.modifiers.shift ? 0.1f : 1.0f;
                // The whole range spans kDragRange units; e.g. starting at 0.5 and moving 30 units
                // right gives 0.5 + 30 / 300 = 0.6, or 0.51 with shift.
                const float n = std::clamp(
                    drag_->start_value + (in.x - drag_->start_x) / kDragRange * fine, 0.0f, 1.0f);
                // NaN passes through clamp, so a non-finite result is not written.
                if (std::isfinite(n)) {
                    state.model().edit(Source::Editor).set_normalized(drag_->param, n);
                    // The engine is flushed on every move, not only when the gesture ends.
                    state.flush_engine();
                }
                return refresh(state) ? Reply::redraw() : Reply::nothing();
            }
            const bool close = closable_ && close_box().contains(pt);
            const auto cell = close ? std::nullopt : cell_at(pt);
            // Over the close box no cell counts as hovered; a redraw is asked only when either
            // hover changes.
            if (close == close_hovered_ && cell == hovered_) return Reply::nothing();
            close_hovered_ = close;
            hovered_ = cell;
            return Reply::redraw();
        }
        case RawKind::Up:
            // Only a left release ends a drag; the gesture ends before drag_ is reset because it
            // is named from the drag.
            if (!drag_ || in.button != MouseButton::Left) return Reply::nothing();
            state.end_gesture(drag_->param);
            drag_.reset();
            refresh(state);
            return Reply::redraw();
        case RawKind::Wheel: {
            const auto cell = cell_at(pt);
            const auto p = cell ? parameter(*cell) : std::nullopt;
            // Over a continuous cell the wheel edits by 1% of the range per wheel unit (0.1% with
            // shift) instead of scrolling; elsewhere it scrolls one row per unit.
            if (p && specs_[*p].kind == bridge::ParamKind::Continuous) {
                // A zero or non-finite wheel, or one during a drag, neither edits nor scrolls.
                if (!std::isfinite(in.wheel_dy) || in.wheel_dy == 0.0f || drag_)
                    return Reply::nothing();
                const float step = (in.modifiers.shift ? 0.001f : 0.01f) * in.wheel_dy;
                state.set_param_normalized(*p, std::clamp(normalized(*cell) + step, 0.0f, 1.0f));
                return refresh(state) ? Reply::redraw() : Reply::nothing();
            }
            const float before = scroll_;
            // A positive wheel_dy lowers the offset, bringing earlier rows into view.
            set_scroll(scroll_ - in.wheel_dy * kRowHeight);
            return scroll_ != before ? Reply::redraw() : Reply::nothing();
        }
        case RawKind::Leave:
            if (!hovered_ && !close_hovered_) return Reply::nothing();
            hovered_.reset();
            close_hovered_ = false;
            return Reply::redraw();
        default:
            return Reply::nothing();
    }
}

// Polling the model here lets values changed outside the table show up.
Reply Table::update(EditorState& state, float scale) {
    (void)scale;
    return refresh(state) ? Reply::redraw() : Reply::nothing();
}

void Table::text(Canvas& target, Cell cell, const Transform& t) const {
    const auto p = parameter(cell);
    if (!p) return;
    const Theme& th = theme::current();
    const Rect r = cell_rect(cell);
    const Rect area = rows_area();
    // The text is clipped to the part of the cell inside the rows area, 2 units in from each side,
    // so partly scrolled rows stay out of the header.
    const float top = std::max(r.y, area.y), bottom = std::min(r.bottom(), area.bottom());
    if (bottom <= top) return;
    const Rect clip{r.x + 2.0f, top, r.w - 4.0f, bottom - top};
    const Color colour = dimmed(cell.row) ? th[Slot::TextDim] : th[Slot::Text];
    text::Lettering& l = text::Lettering::shared();
    l.text.draw_clipped(target, specs_[*p].format(value(*p)), l.style(colour, dialog::kTextSize), t,
                        r.x + kCellPad, dialog::centred_baseline(r), clip);
}

void Table::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 4.0f, th[Slot::Panel], t);

    // Header: titles in the secondary colour over a faint band, a line beneath.
    const Rect header{rect_.x + 1.0f, rect_.y + 1.0f, rect_.w - 2.0f, kHeaderHeight};
    dialog::fill_rounded(target, header, 3.0f, th[Slot::FillFaint], t);
    float x = rect_.x + 1.0f;
    for (const Column& c : columns_) {
        const Rect cell{x, header.y, c.width, kHeaderHeight};
        dialog::label(target, c.title, {cell.x, cell.y, cell.w - 2.0f, cell.h}, x + kCellPad,
                      th[Slot::TextDim], t);
        x += c.width;
    }
    dialog::fill_rounded(target, {header.x, header.bottom() - px, header.w, px}, 0.0f,
                         th[Slot::Border], t);
    if (closable_) theme::draw_close(target, close_box(), close_hovered_, t);

    const Rect area = rows_area();
    // Rows wholly above the area are skipped, and the loop stops at the first row wholly below it.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Rect row{rect_.x + 1.0f, area.y + static_cast<float>(r) * kRowHeight - scroll_,
                       rect_.w - 2.0f, kRowHeight};
        if (row.bottom() <= area.y) continue;
        if (row.y >= area.bottom()) break;
        const float top = std::max(row.y, area.y), bottom = std::min(row.bottom(), area.bottom());
        const Rect shown{row.x, top, row.w, bottom - top};
        // Odd rows get a faint band, cut to their visible part.
        if (r % 2 == 1) dialog::fill_rounded(target, shown, 0.0f, th[Slot::FillFaint], t);
        for (std::size_t c = 0; c < rows_[r].cells.size() && c < columns_.size(); ++c) {
            const Cell cell{r, c};
            if (!parameter(cell)) continue;
            Rect cr = cell_rect(cell).inset(1.0f);
            // The inset highlight is cut to the rows area the same way as the text.
            cr.y = std::max(cr.y, area.y);
            cr.h = std::min(cell_rect(cell).bottom() - 1.0f, area.bottom()) - cr.y;
            if (cr.h <= 0.0f) continue;
            // A dragged cell shows the strong fill in place of the hover fill.
            const bool dragged = drag_ && drag_->cell == cell;
            if (dragged)
                dialog::fill_rounded(target, cr, 2.0f, th[Slot::FillStrong], t);
            else if (hovered_ == cell)
                dialog::fill_rounded(target, cr, 2.0f, th[Slot::Hover], t);
            text(target, cell, t);
        }
        // The flag mark sits 7 units in from the first column's right edge and is drawn only while
        // its middle is visible.
        if (flagged(r) && !columns_.empty()) {
            const Rect first = cell_rect({r, 0});
            const float mid = first.y + first.h / 2.0f;
            if (mid > area.y && mid < area.bottom())
                dialog::dots(target, {first.right() - 7.0f, mid}, 1, th[Slot::Text], t);
        }
    }
    // The outline is drawn last, over the header and the row bands.
    dialog::outline_in(target, rect_, 4.0f, th[Slot::Border], t);
}

}  // namespace quillet
