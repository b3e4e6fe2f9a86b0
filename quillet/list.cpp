/*
 * Implements a scrollable, selectable panel list of text rows. Rows come from a RowSource called
 * with an index, or from a vector captured in one; count_ is set at construction. scroll_ always
 * goes through set_scroll, which keeps it between 0 and max_scroll(). Input scrolls by wheel,
 * scrollbar thumb or track, selects by click or keys and calls choose_ on click or Enter; each
 * handler returns a Reply telling its caller whether to redraw.
 */
#include "quillet/list.h"

#include <algorithm>
#include <cmath>

#include "quillet-text/lettering.h"
#include "quillet/dialog.h"

namespace quillet {

namespace {
// Width of the scrollbar track and thumb, in layout units.
constexpr float kBarWidth = 5.0f;
// The thumb never gets shorter than this, so it stays grabbable in long lists.
constexpr float kMinThumb = 16.0f;
}  // namespace

List::List(const Rect& rect, std::vector<std::string> rows, Choose choose)
    : rect_(rect), count_(rows.size()), choose_(std::move(choose)) {
    // An index past the end yields an empty row instead of reading beyond the vector.
    source_ = [rows = std::move(rows)](std::size_t i) { return i < rows.size() ? rows[i] : ""; };
}

List::List(const Rect& rect, std::size_t count, RowSource source, Choose choose)
    : rect_(rect), count_(count), source_(std::move(source)), choose_(std::move(choose)) {}

// Re-clamps the scroll, since a new height changes max_scroll.
void List::set_rect(const Rect& r) {
    rect_ = r;
    set_scroll(scroll_);
}

void List::set_scroll(float s) {
    // Non-finite values reset to the top.
    scroll_ = std::isfinite(s) ? std::clamp(s, 0.0f, max_scroll()) : 0.0f;
}

// An out-of-range row clears the selection; a valid one is scrolled into view.
void List::select(std::optional<std::size_t> row) {
    if (row && *row >= count_) row.reset();
    selected_ = row;
    if (row) reveal(*row);
}

// Scrolls as little as needed: up so the row's top meets the view's top, or down so its bottom
// meets the view's bottom. If kRowHeight were 20 with a view of 100 at scroll 0, row 6 (top 120)
// would scroll to 40.
void List::reveal(std::size_t row) {
    const float top = static_cast<float>(row) * kRowHeight;
    const float v = visible_height();
    if (top < scroll_)
        set_scroll(top);
    else if (top + kRowHeight > scroll_ + v)
        set_scroll(top + kRowHeight - v);
}

Rect List::bar() const {
    // The track spans the visible height at the right edge, inside the inset.
    return {rect_.right() - kInset - kBarWidth, rect_.y + kInset, kBarWidth, visible_height()};
}

// No thumb when everything fits. Its length is v*v/content, held between kMinThumb and v: a view
// of 100 over content of 400 gives 25. Its offset maps scroll_/max_scroll onto the travel left
// over.
std::optional<Rect> List::thumb() const {
    const float v = visible_height(), content = content_height();
    if (!(content > v) || v <= 0.0f) return std::nullopt;
    const float len = std::min(std::max(v * v / content, kMinThumb), v);
    const float travel = v - len;
    const float pos = max_scroll() > 0.0f ? scroll_ / max_scroll() * travel : 0.0f;
    const Rect b = bar();
    return Rect{b.x, b.y + pos, b.w, len};
}

// The hit band is the visible height below the inset across the full width; the row is the floor
// of the offset plus scroll over the row height, and points below the last row return nothing.
std::optional<std::size_t> List::row_at(Point p) const {
    const float top = rect_.y + kInset;
    if (p.y < top || p.y >= top + visible_height() || p.x < rect_.x || p.x >= rect_.right())
        return std::nullopt;
    const float r = std::floor((p.y - top + scroll_) / kRowHeight);
    // The negated test also rejects NaN.
    if (!(r >= 0.0f) || r >= static_cast<float>(count_)) return std::nullopt;
    return static_cast<std::size_t>(r);
}

Cursor List::cursor(float x, float y) const {
    if (thumb() && bar().contains({x, y})) return Cursor::Default;
    return row_at({x, y}) ? Cursor::Clickable : Cursor::Default;
}

Reply List::input(const RawInput& in, EditorState& state) {
    switch (in.kind) {
        case RawKind::Wheel: {
            if (!std::isfinite(in.wheel_dy)) return Reply::nothing();
            const float before = scroll_;
            // Each wheel step moves one row; positive wheel_dy scrolls up.
            set_scroll(scroll_ - in.wheel_dy * kRowHeight);
            return scroll_ != before ? Reply::redraw() : Reply::nothing();
        }
        case RawKind::Down: {
            if (in.button != MouseButton::Left) return Reply::nothing();
            // Bar clicks count only while a thumb shows; otherwise that area falls through to row
            // hits.
            if (const auto th = thumb(); th && bar().contains({in.x, in.y})) {
                if (th->contains({in.x, in.y})) {
                    // The drag is measured from this pointer y and scroll, not from the previous
                    // move.
                    thumb_drag_ = true;
                    drag_y_ = in.y;
                    drag_scroll_ = scroll_;
                    return Reply::redraw();
                }
                // A click on the track pages toward it.
                const float v = visible_height();
                set_scroll(scroll_ + (in.y < th->y ? -v : v));
                return Reply::redraw();
            }
            const auto row = row_at({in.x, in.y});
            if (!row) return Reply::nothing();
            selected_ = row;
            // A click selects and chooses at once; the choose reply is merged with the redraw.
            return choose_ ? Reply::and_(Reply::redraw(), choose_(*row, state)) : Reply::redraw();
        }
        case RawKind::Move: {
            if (thumb_drag_) {
                const auto th = thumb();
                const float travel = th ? visible_height() - th->h : 0.0f;
                if (travel > 0.0f)
                    set_scroll(drag_scroll_ + (in.y - drag_y_) * max_scroll() / travel);
                return Reply::redraw();
            }
            // No row is hovered while the pointer is over a shown scrollbar.
            const auto row =
                thumb() && bar().contains({in.x, in.y}) ? std::nullopt : row_at({in.x, in.y});
            if (row == hovered_) return Reply::nothing();
            hovered_ = row;
            return Reply::redraw();
        }
        case RawKind::Up:
            if (!thumb_drag_) return Reply::nothing();
            thumb_drag_ = false;
            return Reply::redraw();
        case RawKind::Leave:
            if (!hovered_) return Reply::nothing();
            hovered_.reset();
            return Reply::redraw();
        case RawKind::Key:
            break;
        default:
            return Reply::nothing();
    }
    // Only named key presses navigate, and an empty list ignores them, which also keeps count_ - 1
    // below from wrapping.
    if (!in.pressed || in.key.type != Key::Type::Named || count_ == 0) return Reply::nothing();
    const std::size_t last = count_ - 1;
    // A page is the number of whole visible rows, at least one.
    const std::size_t page =
        std::max<std::size_t>(static_cast<std::size_t>(visible_height() / kRowHeight), 1);
    std::size_t to = 0;
    switch (in.key.named) {
        case NamedKey::Enter:
            if (!selected_ || !choose_) return Reply::nothing();
            return choose_(*selected_, state);
        case NamedKey::ArrowUp:
            // With no selection, ArrowUp starts at the last row and ArrowDown at the first; both
            // stop at the ends.
            to = selected_ ? (*selected_ > 0 ? *selected_ - 1 : 0) : last;
            break;
        case NamedKey::ArrowDown:
            to = selected_ ? std::min(*selected_ + 1, last) : 0;
            break;
        case NamedKey::PageUp:
            to = selected_ ? (*selected_ > page ? *selected_ - page : 0) : 0;
            break;
        case NamedKey::PageDown:
            to = selected_ ? std::min(*selected_ + page, last) : std::min(page, last);
            break;
        case NamedKey::Home:
            to = 0;
            break;
        case NamedKey::End:
            to = last;
            break;
        default:
            return Reply::nothing();
    }
    const float before = scroll_;
    // A key that lands on the current row keeps the selection but still scrolls it into view,
    // redrawing only if the scroll moved.
    if (selected_ == to) {
        reveal(to);
        return scroll_ != before ? Reply::redraw() : Reply::nothing();
    }
    select(to);
    return Reply::redraw();
}

void List::fill(Canvas& target, const Rect& row, bool selected, bool hovered, const Transform& t) {
    const Theme& th = theme::current();
    // The selected look wins over hover.
    if (selected)
        dialog::fill_rounded(target, row, 2.0f, th[Slot::Pressed], t);
    else if (hovered)
        dialog::fill_rounded(target, row, 2.0f, th[Slot::Hover], t);
}

// Drawing starts at the first row under scroll_ and stops at the first row whose top passes the
// area's bottom, so only visible rows are drawn. The text area narrows by the bar plus a 2-unit
// gap while a thumb shows.
void List::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 3.0f, th[Slot::Panel], t);
    const auto th_rect = thumb();
    const Rect area{rect_.x + kInset, rect_.y + kInset,
                    rect_.w - 2.0f * kInset - (th_rect ? kBarWidth + 2.0f : 0.0f),
                    visible_height()};
    if (count_ > 0 && area.h > 0.0f) {
        const std::size_t first = static_cast<std::size_t>(scroll_ / kRowHeight);
        for (std::size_t i = first; i < count_; ++i) {
            const float y = area.y + static_cast<float>(i) * kRowHeight - scroll_;
            if (y >= area.bottom()) break;
            const Rect row{area.x, y, area.w, kRowHeight};
            // Rows cut by the edges are drawn only where they show.
            const float top = std::max(row.y, area.y),
                        bottom = std::min(row.bottom(), area.bottom());
            const Rect shown{row.x, top, row.w, bottom - top};
            fill(target, shown, selected_ == i, hovered_ == i, t);
            text::Lettering& l = text::Lettering::shared();
            l.text.draw_clipped(target, source_(i), l.style(th[Slot::Text], dialog::kTextSize), t,
                                row.x + 5.0f, dialog::centred_baseline(row), shown);
        }
    }
    if (th_rect) {
        dialog::fill_rounded(target, bar(), kBarWidth / 2.0f, th[Slot::FillFaint], t);
        // The thumb takes the text colour while it is being dragged.
        dialog::fill_rounded(target, *th_rect, kBarWidth / 2.0f,
                             thumb_drag_ ? th[Slot::Text] : th[Slot::FillStrong], t);
    }
    dialog::outline_in(target, rect_, 3.0f, th[Slot::Border], t);
}

}  // namespace quillet
