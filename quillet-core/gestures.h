#pragma once
// Turns raw pointer, wheel, key, focus and drop input into control events: presses, clicks
// with their count, drags past a small threshold, wheel turns, hover enter/move/leave and the
// hover hold that shows a tooltip, keys to the focused control. Main thread only; one per view.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillet-core/layout.h"
#include "quillet-core/raw_input.h"
#include "quillet-model/control_event.h"

namespace quillet {

// A control event and the control it goes to.
struct AddressedEvent {
    ControlId control = 0;
    ControlEvent event;
};

class GestureRecognizer {
  public:
    enum class Phase : uint8_t {
        Idle,
        PressedElsewhere,  // a non-left button, or a press on no control
        Pressed,           // left button on a control, not dragging yet
        Dragging,
    };

    GestureRecognizer(double double_click_ms = 400.0, double hover_hold_ms = 500.0,
                      float drag_threshold = 3.0f)
        : double_click_ms_(double_click_ms),
          hover_hold_ms_(hover_hold_ms),
          drag_threshold_(drag_threshold) {}

    void handle(const Layout& layout, const RawInput& input, std::vector<AddressedEvent>& out);
    // Emits the hover hold once the pointer has rested long enough on a control.
    void tick(double now, std::vector<AddressedEvent>& out);
    // Ends a drag in progress (with no target) and returns to idle.
    void cancel(std::vector<AddressedEvent>& out);
    // The control under the pointer changed (or not): leave and enter events, hold re-armed.
    void set_hover(std::optional<ControlId> control, double now, std::vector<AddressedEvent>& out);
    // New pages shown: a hovered or focused control on a hidden page is forgotten silently.
    void set_shown_pages(const Layout& layout, std::span<const uint16_t> pages);

    Phase phase() const { return phase_; }
    std::optional<ControlId> hovered() const { return hovering_ ? hovered_ : std::nullopt; }
    // The control being pressed: in the pressed or dragging phase, or a press elsewhere that
    // landed on a control.
    std::optional<ControlId> pressed() const {
        return phase_ == Phase::Idle ? std::nullopt : pressed_control_;
    }
    std::optional<ControlId> focused() const { return focused_; }
    std::span<const uint16_t> shown_pages() const { return shown_pages_; }

  private:
    std::optional<ControlId> hit(const Layout& layout, float x, float y) const;

    double double_click_ms_;
    double hover_hold_ms_;
    float drag_threshold_;

    Phase phase_ = Phase::Idle;
    MouseButton button_ = MouseButton::Left;
    uint16_t button_number_ = 0;
    std::optional<ControlId> pressed_control_;
    float press_x_ = 0.0f, press_y_ = 0.0f;  // while dragging: the last pointer position
    double press_time_ = 0.0;

    struct LastClick {
        double time;
        ControlId control;
        uint8_t count;
    };
    std::optional<LastClick> last_click_;

    bool hovering_ = false;
    std::optional<ControlId> hovered_;
    bool hold_armed_ = false;
    double hover_time_ = 0.0;
    std::optional<ControlId> focused_;
    std::vector<uint16_t> shown_pages_;
};

}  // namespace quillet
