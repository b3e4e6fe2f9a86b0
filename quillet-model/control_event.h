#pragma once
// What the gesture recognizer tells one control: a press, a click, a drag step, a wheel turn,
// a hover change, a key or a drop. Positions are in layout units; main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quillet-model/control_id.h"
#include "quillet-model/key.h"
#include "quillet-model/modifiers.h"

namespace quillet {

enum class MouseButton : uint8_t { Left = 0, Right = 1, Middle = 2, Other = 3 };

struct ControlEvent {
    // Tag 0: files dropped on the control.
    struct DropPaths {
        std::vector<std::string> paths;
    };
    // Tag 1: text dropped on the control.
    struct DropText {
        std::string text;
    };
    // Tag 2: a button went down on the control.
    struct Press {
        Modifiers modifiers;
        float x = 0.0f;
        float y = 0.0f;
        MouseButton button = MouseButton::Left;
        uint16_t button_number = 0;  // the platform's number of an Other button
    };
    // Tag 3: the button of a press went up.
    struct Release {
        Modifiers modifiers;
        float x = 0.0f;
        float y = 0.0f;
        MouseButton button = MouseButton::Left;
    };
    // Tag 4: a left press and release without a drag; count 2 is a double click.
    struct Click {
        Modifiers modifiers;
        uint8_t count = 1;  // 1..255
    };
    // Tag 5: the pointer moved far enough from a left press to drag.
    struct DragStart {
        Modifiers modifiers;
        float x = 0.0f;  // the press position
        float y = 0.0f;
    };
    // Tag 6: the pointer moved while dragging.
    struct DragMove {
        Modifiers modifiers;
        float dx = 0.0f;  // movement since the previous position; positive dy is downwards
        float dy = 0.0f;
        float x = 0.0f;  // pointer position
        float y = 0.0f;
    };
    // Tag 7: the drag ended (release, lost focus or the window closing).
    struct DragEnd {
        std::optional<ControlId> target;  // the control under the pointer at release
        Modifiers modifiers;
    };
    // Tag 8: the wheel turned over the control.
    struct Wheel {
        Modifiers modifiers;
        float dx = 0.0f;  // lines
        float dy = 0.0f;  // lines, positive away from the user
    };
    struct HoverEnter {};  // tag 9
    struct HoverMove {     // tag 10
        float x = 0.0f;
        float y = 0.0f;
    };
    struct HoverLeave {};  // tag 11
    struct HoverHold {};   // tag 12: the pointer rested on the control
    // Tag 13: a key went down or up while the control had the keyboard focus.
    struct KeyInput {
        Key key;
        bool pressed = true;
    };

    // The alternative's index is the event's tag.
    using Payload =
        std::variant<DropPaths, DropText, Press, Release, Click, DragStart, DragMove, DragEnd,
                     Wheel, HoverEnter, HoverMove, HoverLeave, HoverHold, KeyInput>;
    Payload payload;

    template <class T>
    requires std::is_constructible_v<Payload, T&&> ControlEvent(T&& p)
        : payload(std::forward<T>(p)) {}  // NOLINT: an event is its payload

    uint8_t tag() const { return static_cast<uint8_t>(payload.index()); }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&payload);
    }
};

static_assert(std::variant_size_v<ControlEvent::Payload> == 14);
static_assert(
    std::is_same_v<std::variant_alternative_t<4, ControlEvent::Payload>, ControlEvent::Click>);
static_assert(
    std::is_same_v<std::variant_alternative_t<8, ControlEvent::Payload>, ControlEvent::Wheel>);
static_assert(
    std::is_same_v<std::variant_alternative_t<13, ControlEvent::Payload>, ControlEvent::KeyInput>);

}  // namespace quillet
