#pragma once
// The editor while a window is open: the compositor with one widget per control, the gesture
// recognizer, the stack of open panels, the tooltip and the status text, and the bookkeeping
// that repaints exactly what changed. The window calls it on the host's main thread; it is
// made when the window opens and dropped when it closes, while the editor state lives on.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet-core/compositor.h"
#include "quillet-core/gestures.h"
#include "quillet-core/raster_source.h"
#include "quillet/editor_state.h"
#include "quillet/editor_widget.h"
#include "quillet/panel.h"
#include "quillet/tip.h"

namespace quillet {

class EditorView {
  public:
    // Builds one widget per control: a registered editor widget, else a live meter or scope
    // for meters and scopes, else the kind's widget. A canvas without a registered widget is a
    // programming error naming the control.
    EditorView(EditorState& state, std::unique_ptr<RasterSource> raster);
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    void set_scale(float scale);
    void set_badge(std::optional<std::string> text);

    // Raw input from the window, layout units, at `now` ms.
    void handle(EditorState& state, const RawInput& input, double now);
    // The window's frame tick: hover hold, panel polling, host values, telemetry.
    void tick(EditorState& state, double now);
    // Repaints what changed into `target` (the frame) and returns the physical rectangles
    // drawn, for the presenter to show; empty when nothing changed.
    const std::vector<PhysRect>& render(EditorState& state, Pixmap& target);
    // The cursor kind to show.
    Cursor cursor(const EditorState& state) const;
    // Whether the top panel wants this keyboard input.
    bool takes_text(const RawInput& input) const;
    // Ends a gesture in progress (the window is closing).
    void cancel(EditorState& state);
    // Puts a panel on top; the first panel ends any gesture in progress.
    void open_panel(EditorState& state, std::shared_ptr<Panel> panel);

    Compositor& compositor() { return compositor_; }
    const GestureRecognizer& gestures() const { return gestures_; }
    std::span<const std::shared_ptr<Panel>> panels() const { return panels_; }
    // The tooltip's text while one shows.
    std::optional<std::string> tooltip() const;
    const std::optional<std::string>& status_shown() const { return status_; }

  private:
    struct Built {
        std::vector<std::unique_ptr<Widget>> widgets;
        std::vector<std::pair<ControlId, std::shared_ptr<EditorWidget>>> drawn;
    };
    static Built build(EditorState& state);
    EditorView(EditorState& state, std::unique_ptr<RasterSource> raster, Built built);

    void dispatch(EditorState& state, bool force_sync);
    void carry_out(EditorState& state, const ViewRequest& r);
    void sync(EditorState& state);
    void sync_pages(EditorState& state);
    void apply_reply(EditorState& state, const Rect& old_rect, Reply reply);
    void close_top();
    void damage_layout(const Rect& r);
    void read_telemetry(EditorState& state, double now);
    void update_tooltip(EditorState& state);
    void remove_tooltip();

    std::vector<std::pair<ControlId, std::shared_ptr<EditorWidget>>> editor_widgets_;
    Compositor compositor_;
    std::unique_ptr<RasterSource> raster_;
    std::vector<ControlState> states_;
    GestureRecognizer gestures_;
    std::vector<AddressedEvent> pending_;
    std::vector<std::shared_ptr<Panel>> panels_;

    std::shared_ptr<Tip> tip_;
    std::optional<ControlId> tip_control_;
    float tip_scale_ = 0.0f;
    bool tip_dirty_ = false;  // the shown control's widget changed: its text may have too
    std::optional<ControlId> hold_tip_;  // the hover-hold tooltip's control
    std::optional<ControlId> drag_tip_;  // the dragged control, while dragging

    std::optional<std::string> status_;
    double status_expiry_ = 0.0;

    std::optional<ControlId> last_hovered_, last_pressed_, last_focused_;
    Theme theme_;
    bool synced_ = false;
    std::vector<PhysRect> no_rects_;
    std::array<float, bridge::kScopeLength> scope_read_{};  // the scope ring as last read
};

}  // namespace quillet
