#pragma once
// Turns a layout into pixels. Keeps a list of damaged rectangles (physical pixels) and, for
// each, redraws the faceplate, the shown pages' backgrounds, the widgets that touch it, the
// build badge and the overlays into a tile that is then copied into the frame. Only damaged
// rectangles are redrawn and only widgets that touch them draw. One per editor view; main
// thread only. Checks guard programming errors in static data (quillet::check).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet-core/layout.h"
#include "quillet-core/overlay.h"
#include "quillet-core/pixmap.h"
#include "quillet-core/raster_source.h"
#include "quillet-core/widget.h"
#include "quillet-model/control_state.h"

namespace quillet {

// A frame's size in physical pixels.
struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const FrameSize&) const = default;
};

class Compositor {
  public:
    // One widget per control, in control order ("one widget per control is required"). Starts
    // at pixel scale 1 with page 0 of every group shown and the whole frame damaged.
    static Compositor with_widgets(const Layout& layout,
                                   std::vector<std::unique_ptr<Widget>> widgets);

    Compositor(Compositor&&) noexcept;
    Compositor& operator=(Compositor&&) noexcept;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor();

    // Pixel scale (zoom times window scale): resizes the frame, drops the page crops and
    // damages everything.
    void set_scale(float scale);
    float scale() const { return scale_; }
    FrameSize frame_size() const { return frame_; }

    // Adds a physical rectangle to repaint (clipped to the frame; dropped when nothing is left
    // or an earlier one holds it; replaces the earlier ones it holds).
    void damage(const PhysRect& r);
    void damage_all();
    // Repaints a visible control unless an opaque overlay covers it.
    void damage_control(ControlId id);
    // Whether the control is visible and touches a damaged rectangle.
    bool will_draw(ControlId id) const;
    const std::vector<PhysRect>& damage_list() const { return damage_; }

    // Shows a page of a page group ("page group {group} has no page {page}" when it has no
    // such page) and damages the group's region when the page changes.
    void show_page(uint16_t group, uint16_t page);
    std::span<const uint16_t> shown_pages() const { return shown_; }

    // The build badge at the bottom left; none hides it.
    void set_badge(std::optional<std::string> text);

    void push_overlay(std::shared_ptr<Overlay> overlay);
    void pop_overlay();
    void set_overlays(std::vector<std::shared_ptr<Overlay>> overlays);
    void set_top(std::shared_ptr<Overlay> overlay);
    std::span<const std::shared_ptr<Overlay>> overlays() const { return overlays_; }

    // Merges damaged rectangles that meet under an overlay into one, so the overlay is
    // redrawn in one piece. `render` runs it first; the view runs it before asking
    // `will_draw`.
    void prepare();

    // Redraws every damaged rectangle into `target` (the frame size) from `faceplate` and one
    // state per control, and returns the rectangles drawn (valid until the next render).
    // Damage added while drawing waits for the next render.
    const std::vector<PhysRect>& render(Pixmap& target, RasterSource& faceplate,
                                        std::span<const ControlState> states);

    const Layout& layout() const { return layout_; }

  private:
    Compositor(const Layout& layout, std::vector<std::unique_ptr<Widget>> widgets);

    bool visible(ControlId id) const { return layout_.visible(id, shown_); }
    PhysRect frame_rect() const;
    PhysRect overlay_rect(const Overlay& o) const { return o.rect().to_physical(scale_); }
    std::optional<PhysRect> badge_rect() const;
    void damage_badge();
    void cut_crops();
    // Draws everything under `t` (frame pixels) into the top-left corner of `tile`.
    void draw_tile(Pixmap& tile, Canvas& canvas, const PhysRect& t, const Pixmap& faceplate,
                   std::span<const ControlState> states);
    void draw_widget(Pixmap& tile, Canvas& canvas, ControlId id, const PhysRect& t,
                     const ControlState& state);
    void apply_scale(float scale);
    void ensure_tile();

    struct PageGroupState {
        PhysRect region;  // clipped to the frame
        bool has_region = false;
        uint16_t shown = 0;
        std::vector<std::optional<Pixmap>> crops;  // per page, at the current scale
    };

    Layout layout_;
    std::vector<std::unique_ptr<Widget>> widgets_;
    float scale_ = 1.0f;
    FrameSize frame_;
    std::vector<PhysRect> damage_;
    std::vector<PhysRect> drawing_;
    std::vector<PhysRect> control_rects_;  // physical, at the current scale
    std::vector<PageGroupState> groups_;
    std::vector<uint16_t> shown_;  // the shown page per group, for the layout queries
    std::vector<std::shared_ptr<Overlay>> overlays_;
    std::shared_ptr<Overlay> top_;
    std::optional<std::string> badge_;

    // The tile is frame-sized so it is allocated once per scale; each damaged rectangle draws
    // into its top-left corner under a clip, through one Cairo context kept for the tile's
    // life (declared after the pixels it draws on, so it goes first).
    struct Tile {
        Pixmap pixels;
        std::unique_ptr<Canvas> canvas;
    };
    std::unique_ptr<Tile> tile_;
    std::vector<uint32_t> dim_scratch_;  // the pixels under a dimmed control before it draws
};

}  // namespace quillet
