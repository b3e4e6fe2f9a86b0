/*
 * Keeps a list of damaged physical rectangles and repaints only those into the frame. Calls such
 * as `damage`, `show_page`, `set_badge` and the overlay setters add rectangles. `render` first
 * runs `prepare` to merge damage under overlays and cuts any missing page crops. It then takes the
 * list and draws each rectangle, grown by one pixel, into a frame-sized tile, copying the
 * rectangle back out. `apply_scale` recomputes everything that depends on the scale (frame size,
 * control rectangles, page regions) and drops the crops, so these always agree.
 */
#include "quillet-core/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quillet-core/badge_font.h"
#include "quillet-core/check.h"
#include "quillet-core/skin_set_raster.h"

namespace quillet {

namespace {

// Badge geometry, layout units: the box sits 4 units from the left and bottom edges.
constexpr float kBadgeLeft = 4.0f;
constexpr float kBadgeBottomInset = 17.5f;  // box top, up from the bottom edge
// The box top is 17.5 up and the box is 13.5 tall, so its bottom sits 4 units above the bottom
// edge.
constexpr float kBadgeBoxHeight = 13.5f;
constexpr float kBadgeTextLeft = 7.0f;
// The text is 5 × 1.5 = 7.5 units tall and its top is 14.5 up, so it sits 3 units inside the box
// at top, bottom and left.
constexpr float kBadgeTextBottomInset = 14.5f;
constexpr float kBadgeFontPixel = 1.5f;  // layout units per font pixel

float badge_box_width(std::string_view text) {
    const size_t n = badge_font::length(text);
    if (n == 0) return 6.0f;
    // The width is 3 units of padding on each side plus n cells of 4 font pixels, less the last
    // cell's gap. For "v1.2" (n = 4): 6 + (16 − 1) × 1.5 = 28.5.
    return 6.0f + (4.0f * static_cast<float>(n) - 1.0f) * kBadgeFontPixel;
}

// round(base * scale) pixels, half away from zero, saturating, at least 1.
uint32_t frame_extent(float base, float scale) {
    // For example, base 300 at scale 1.25 gives 375. A zero, negative or NaN product still yields
    // a 1-pixel extent.
    const int32_t v = saturate_i32(std::round(double{base} * scale));
    return static_cast<uint32_t>(std::max(v, 1));
}

// Blends a widget drawn over `saved` to 40 % widget over 60 % background, per byte
// (premultiplied channels stay premultiplied: both inputs are, with the same weights).
uint32_t dim_blend(uint32_t drawn, uint32_t saved) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t d = (drawn >> shift) & 0xFFu, s = (saved >> shift) & 0xFFu;
        // The weights 102 and 154 sum to 256, so 255 over 255 stays 255, and the +128 rounds to
        // nearest. Drawn 255 over saved 0 gives (26010 + 128) >> 8 = 102.
        out |= ((d * 102u + s * 154u + 128u) >> 8) << shift;
    }
    return out;
}

}  // namespace

Compositor Compositor::with_widgets(const Layout& layout,
                                    std::vector<std::unique_ptr<Widget>> widgets) {
    // The widget count is checked before anything is built, because later code indexes `widgets_`
    // by control id.
    check(widgets.size() == layout.controls.size(), "one widget per control is required");
    return Compositor(layout, std::move(widgets));
}

Compositor::Compositor(const Layout& layout, std::vector<std::unique_ptr<Widget>> widgets)
    : layout_(layout), widgets_(std::move(widgets)) {
    // `groups_` and `shown_` are sized together and both start at page 0. They must stay in step
    // (see `show_page`).
    groups_.resize(layout_.page_groups.size());
    shown_.assign(layout_.page_groups.size(), 0);
    for (size_t g = 0; g < groups_.size(); ++g)
        groups_[g].crops.resize(layout_.page_groups[g].pages.size());
    // The constructor relies on `apply_scale` to set the frame, control rectangles and regions,
    // and to damage the whole frame.
    apply_scale(1.0f);
}

Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;
Compositor::~Compositor() = default;

PhysRect Compositor::frame_rect() const {
    // The unsigned frame size is capped to fit PhysRect's int32 fields.
    return {0, 0, static_cast<int32_t>(std::min<uint32_t>(frame_.width, INT32_MAX)),
            static_cast<int32_t>(std::min<uint32_t>(frame_.height, INT32_MAX))};
}

void Compositor::apply_scale(float scale) {
    scale_ = scale;
    frame_ = {frame_extent(layout_.width, scale), frame_extent(layout_.height, scale)};
    const PhysRect frame = frame_rect();
    control_rects_.resize(layout_.controls.size());
    for (size_t i = 0; i < control_rects_.size(); ++i)
        control_rects_[i] = layout_.controls[i].rect.to_physical(scale);
    for (size_t g = 0; g < groups_.size(); ++g) {
        PageGroupState& s = groups_[g];
        // A region outside the frame clips to empty. `has_region` then keeps the group out of
        // cropping and drawing.
        s.region = layout_.page_groups[g].rect.to_physical(scale).intersect(frame);
        s.has_region = !s.region.empty();
        // Crops cut at the old scale no longer fit. `cut_crops` makes them again on the next
        // render.
        for (std::optional<Pixmap>& crop : s.crops) crop.reset();
    }
    damage_all();
}

void Compositor::set_scale(float scale) {
    apply_scale(scale);
}

void Compositor::damage(const PhysRect& r) {
    const PhysRect c = r.intersect(frame_rect());
    if (c.empty()) return;
    for (const PhysRect& d : damage_)
        if (d.contains(c)) return;
    // The list never holds a rectangle inside another. For example, after {0,0,10,10}, adding
    // {2,2,4,4} is dropped, and adding {0,0,20,20} replaces the first.
    std::erase_if(damage_, [&](const PhysRect& d) { return c.contains(d); });
    damage_.push_back(c);
}

void Compositor::damage_all() {
    damage_.clear();
    damage_.push_back(frame_rect());
}

void Compositor::damage_control(ControlId id) {
    check(id < layout_.controls.size(), "damage_control: no such control");
    // Controls on an unshown page are not drawn, so their damage is skipped.
    if (!visible(id)) return;
    const PhysRect& c = control_rects_[id];
    auto covers = [&](const Overlay& o) {
        const std::optional<Rect> opaque = o.opaque();
        if (!opaque) return false;
        PhysRect p = opaque->to_physical(scale_);
        // `to_physical` rounds outward, so edge pixels may be only partly covered. Shrinking by
        // one keeps only fully covered pixels; for example, 10.5..20.5 becomes 10..21, then
        // 11..20. The size test keeps the result non-empty.
        if (p.w > 2 && p.h > 2) p = p.grown(-1);
        return p.contains(c);
    };
    for (const auto& o : overlays_)
        if (covers(*o)) return;
    if (top_ && covers(*top_)) return;
    damage(c);
}

bool Compositor::will_draw(ControlId id) const {
    // Unlike `damage_control`, an unknown id answers false rather than throwing.
    if (id >= layout_.controls.size() || !visible(id)) return false;
    const PhysRect& c = control_rects_[id];
    return std::any_of(damage_.begin(), damage_.end(),
                       [&](const PhysRect& d) { return d.overlaps(c); });
}

void Compositor::show_page(uint16_t group, uint16_t page) {
    // The range is checked before `groups_` or `pages` is indexed.
    if (group >= groups_.size() || page >= layout_.page_groups[group].pages.size())
        programming_error("page group " + std::to_string(group) + " has no page " +
                          std::to_string(page));
    PageGroupState& s = groups_[group];
    if (s.shown == page) return;
    s.shown = page;
    shown_[group] = page;
    // Only the region is damaged. Widgets inside it redraw because they overlap that damage.
    if (s.has_region) damage(s.region);
}

std::optional<PhysRect> Compositor::badge_rect() const {
    if (!badge_) return std::nullopt;
    const Rect box{kBadgeLeft, layout_.height - kBadgeBottomInset, badge_box_width(*badge_),
                   kBadgeBoxHeight};
    return box.to_physical(scale_);
}

void Compositor::damage_badge() {
    if (const std::optional<PhysRect> r = badge_rect()) damage(*r);
}

void Compositor::set_badge(std::optional<std::string> text) {
    if (text == badge_) return;
    // The old box is damaged before the text changes and the new one after, which covers hiding,
    // showing, shrinking and growing.
    damage_badge();
    badge_ = std::move(text);
    damage_badge();
}

void Compositor::push_overlay(std::shared_ptr<Overlay> overlay) {
    if (!overlay) return;
    // The overlay's area is damaged before it is stored, and at the current scale.
    damage(overlay_rect(*overlay));
    overlays_.push_back(std::move(overlay));
}

void Compositor::pop_overlay() {
    if (overlays_.empty()) return;
    damage(overlay_rect(*overlays_.back()));
    overlays_.pop_back();
}

void Compositor::set_overlays(std::vector<std::shared_ptr<Overlay>> overlays) {
    // Slots are compared by position and pointer. Going from [A, B] to [A, C] damages only B's and
    // C's areas.
    const size_t n = std::max(overlays.size(), overlays_.size());
    for (size_t i = 0; i < n; ++i) {
        Overlay* was = i < overlays_.size() ? overlays_[i].get() : nullptr;
        Overlay* now = i < overlays.size() ? overlays[i].get() : nullptr;
        if (was == now) continue;
        if (was) damage(overlay_rect(*was));
        if (now) damage(overlay_rect(*now));
    }
    // Nulls are removed after the comparison, so a slot that becomes null still damages what it
    // replaced.
    std::erase(overlays, nullptr);
    overlays_ = std::move(overlays);
}

void Compositor::set_top(std::shared_ptr<Overlay> overlay) {
    if (top_) damage(overlay_rect(*top_));
    top_ = std::move(overlay);
    if (top_) damage(overlay_rect(*top_));
}

void Compositor::prepare() {
    if ((overlays_.empty() && !top_) || damage_.size() < 2) return;
    // One overlay's pass: the damage under it becomes its bounding box. Removing two or more
    // and adding one shrinks the list, so the loop ends.
    auto merge_under = [&](const Overlay& o) {
        const PhysRect p = overlay_rect(o);
        size_t count = 0;
        PhysRect box;
        for (const PhysRect& d : damage_) {
            if (!d.overlaps(p)) continue;
            box = count == 0 ? d : box.bounding(d);
            ++count;
        }
        if (count < 2) return false;
        // `damage(box)` also drops any other rectangles that the box contains.
        std::erase_if(damage_, [&](const PhysRect& d) { return d.overlaps(p); });
        damage(box);
        return true;
    };
    bool changed = true;
    // A merged box can newly meet another overlay's damage, so passes repeat until one changes
    // nothing. Each merge shrinks the list, so the loop ends.
    while (changed && damage_.size() >= 2) {
        changed = false;
        for (const auto& o : overlays_) changed |= merge_under(*o);
        if (top_) changed |= merge_under(*top_);
    }
}

void Compositor::cut_crops() {
    for (size_t g = 0; g < groups_.size(); ++g) {
        PageGroupState& s = groups_[g];
        const PageGroupRecord& record = layout_.page_groups[g];
        // Groups with no region and pages already cut are skipped, so each page is rasterised at
        // most once per scale.
        if (!s.has_region || s.shown >= record.pages.size() || s.crops[s.shown]) continue;
        // A page picture is needed once per page and scale: render it, cut the region out
        // and let the full picture go.
        SkinSetRaster page(record.pages[s.shown]);
        const Pixmap& picture = page.at(scale_);
        check(picture.bounds().contains(s.region), "a page group's region is on the faceplate");
        check(!s.region.empty(), "a page group's region is not empty");
        Pixmap crop(s.region.w, s.region.h);
        crop.copy_from(picture, s.region, 0, 0);
        s.crops[s.shown] = std::move(crop);
    }
}

void Compositor::ensure_tile() {
    const auto w = static_cast<int32_t>(frame_rect().w), h = static_cast<int32_t>(frame_rect().h);
    // The tile is reused until the frame size changes.
    if (tile_ && tile_->pixels.width() == w && tile_->pixels.height() == h) return;
    // The old tile is freed before the new one is allocated, so two frame-sized buffers never
    // exist at once.
    tile_.reset();
    tile_ = std::make_unique<Tile>();
    tile_->pixels = Pixmap(w, h);
    tile_->canvas = std::make_unique<Canvas>(tile_->pixels);
}

const std::vector<PhysRect>& Compositor::render(Pixmap& target, RasterSource& faceplate,
                                                std::span<const ControlState> states) {
    // The width is checked as non-negative before the unsigned comparison.
    check(target.width() >= 0 && static_cast<uint32_t>(target.width()) == frame_.width &&
              static_cast<uint32_t>(target.height()) == frame_.height,
          "render target must match Compositor::frame_size()");
    check(states.size() == layout_.controls.size(), "one state per control");
    prepare();
    drawing_.clear();
    if (damage_.empty()) return drawing_;
    cut_crops();
    const Pixmap& picture = faceplate.faceplate(scale_);
    check(!picture.empty(), "faceplate has non-zero size");
    // `drawing_` was just cleared, so after the swap `damage_` is empty and collects damage for
    // the next render.
    std::swap(damage_, drawing_);
    const PhysRect frame = frame_rect();
    for (const PhysRect& r : drawing_) {
        check(frame.contains(r), "damage is on the frame");
        // The tile covers `r` plus a one-pixel margin where the frame allows it, but only `r` is
        // copied to the target.
        const PhysRect t = r.grown(1).intersect(frame);
        check(!t.empty(), "damage rects are non-empty");
        // The grown rectangle clips back to `r` only when `r` is the whole frame.
        if (t == r) {
            // The whole frame: its tile would be the frame itself, so draw there and save
            // copying every pixel twice.
            Canvas canvas(target);
            draw_tile(target, canvas, t, picture, states);
            continue;
        }
        ensure_tile();
        draw_tile(tile_->pixels, *tile_->canvas, t, picture, states);
        // The source is `r`'s offset inside the tile. For example, `r` at (10, 20) with `t` at (9,
        // 19) copies from (1, 1).
        target.copy_from(tile_->pixels, {r.x - t.x, r.y - t.y, r.w, r.h}, r.x, r.y);
    }
    return drawing_;
}

void Compositor::draw_tile(Pixmap& tile, Canvas& canvas, const PhysRect& t, const Pixmap& faceplate,
                           std::span<const ControlState> states) {
    cairo_t* cr = canvas.cr();

    // Background: the faceplate, then the shown pages' regions over it. A faceplate smaller
    // than the frame leaves transparent black where it has no pixels.
    if (!faceplate.bounds().contains(t)) tile.fill({0, 0, t.w, t.h}, Color{0, 0, 0, 0});
    tile.copy_from(faceplate, t, 0, 0);
    for (const PageGroupState& g : groups_) {
        if (!g.has_region || g.shown >= g.crops.size() || !g.crops[g.shown]) continue;
        const PhysRect part = g.region.intersect(t);
        if (part.empty()) continue;
        // The source is the part's offset within the crop, and the destination is its offset
        // within the tile.
        tile.copy_from(*g.crops[g.shown],
                       {part.x - g.region.x, part.y - g.region.y, part.w, part.h}, part.x - t.x,
                       part.y - t.y);
    }

    // Everything Cairo draws stays inside the tile's corner.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, t.w, t.h);
    // The tile is frame-sized but only `t.w` by `t.h` of it belongs to this rectangle, so the clip
    // keeps stray drawing out of the rest.
    cairo_clip(cr);
    // Frame pixel (t.x, t.y) lands at tile (0, 0). At scale 2 with t.x = 100, layout x = 60 maps
    // to 120 − 100 = 20.
    const Transform xf = Transform::scale_translate(scale_, -double(t.x), -double(t.y));

    for (size_t i = 0; i < layout_.controls.size(); ++i) {
        const auto id = static_cast<ControlId>(i);
        // Controls draw in control order, so later ones paint over earlier ones.
        if (!control_rects_[i].overlaps(t) || !visible(id)) continue;
        draw_widget(tile, canvas, id, t, states[i]);
    }

    // The badge is drawn after the widgets and before the overlays, so overlays cover it.
    if (const std::optional<PhysRect> b = badge_rect(); b && b->overlaps(t)) {
        cairo_save(cr);
        canvas.set_transform(xf);
        cairo_rectangle(cr, kBadgeLeft, layout_.height - kBadgeBottomInset,
                        badge_box_width(*badge_), kBadgeBoxHeight);
        canvas.set_color(Color::rgb8(0, 0, 0, 200));
        cairo_fill(cr);
        cairo_restore(cr);
        badge_font::draw(canvas, *badge_, Color::rgb8(230, 230, 230), xf, kBadgeTextLeft,
                         layout_.height - kBadgeTextBottomInset, kBadgeFontPixel);
    }

    auto draw_overlay = [&](Overlay& o) {
        if (!overlay_rect(o).overlaps(t)) return;
        cairo_save(cr);
        canvas.set_transform(xf);
        o.draw(canvas, xf);
        cairo_restore(cr);
        // The path is cleared after restore because a path is not part of Cairo's saved state.
        // This stops one overlay's leftover path leaking into the next.
        cairo_new_path(cr);
    };
    for (const auto& o : overlays_) draw_overlay(*o);
    // The top overlay draws last, above every pushed overlay.
    if (top_) draw_overlay(*top_);
    // The flush makes Cairo's drawing reach the pixels before `render` copies the tile.
    canvas.flush();
}

void Compositor::draw_widget(Pixmap& tile, Canvas& canvas, ControlId id, const PhysRect& t,
                             const ControlState& state) {
    cairo_t* cr = canvas.cr();
    Widget& widget = *widgets_[id];

    // The control's pixels within the tile, in tile coordinates.
    const PhysRect area = control_rects_[id].intersect(t);
    const PhysRect local{area.x - t.x, area.y - t.y, area.w, area.h};
    // A control with no pixels in the tile, or whose widget dims itself, is not blended.
    const bool dim = state.dimmed && !widget.draws_dimmed() && !area.empty();
    if (dim) {
        // Cairo's earlier drawing must be in memory before the pixels under the control are read
        // directly.
        canvas.flush();
        const size_t need = static_cast<size_t>(local.w) * local.h;
        // The scratch buffer only grows, so it is reused across controls and renders.
        if (dim_scratch_.size() < need) dim_scratch_.resize(need);
        for (int32_t y = 0; y < local.h; ++y)
            std::memcpy(dim_scratch_.data() + static_cast<size_t>(y) * local.w,
                        tile.row(local.y + y) + local.x, sizeof(uint32_t) * local.w);
    }

    const Transform xf = Transform::scale_translate(scale_, -double(t.x), -double(t.y));
    cairo_save(cr);
    canvas.set_transform(xf);
    widget.draw(canvas, layout_.controls[id].rect, xf, state);
    cairo_restore(cr);
    cairo_new_path(cr);  // a path is not part of the saved state

    if (dim) {
        // The widget's drawing must be in memory before the blend reads it back.
        canvas.flush();
        for (int32_t y = 0; y < local.h; ++y) {
            uint32_t* row = tile.row(local.y + y) + local.x;
            const uint32_t* saved = dim_scratch_.data() + static_cast<size_t>(y) * local.w;
            for (int32_t x = 0; x < local.w; ++x) row[x] = dim_blend(row[x], saved[x]);
        }
        // The pixels were written behind Cairo's back, so they are marked dirty before Cairo draws
        // on them again.
        tile.mark_dirty();
    }
}

}  // namespace quillet
