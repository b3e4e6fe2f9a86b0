#pragma once
// The 12-byte record of the editor-to-engine ring. Written by the editor on the main thread,
// read by the audio side.
//
// Layout (little-endian): u16 kind at byte 0; kinds 0..2 carry a u32 table index at byte 4 and
// an f32 table value at byte 8; kind 3 carries a u16 page group at byte 2 and a u16 page at
// byte 4 (the low half of the index word).

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quillet::bridge {

enum class EventKind : uint16_t {
    Value = 0,         // parameter value (index, value)
    GestureBegin = 1,  // (index)
    GestureEnd = 2,    // (index)
    PageShown = 3,     // the editor showed page `page` of page group `group`
    PatchLoaded = 4,   // the editor loaded a preset: change patch cleanly
};

struct EngineEvent {
    EventKind kind = EventKind::Value;
    uint16_t group = 0;
    uint32_t index = 0;  // table index; for PageShown its low 16 bits are the page
    float value = 0.0f;  // table value

    static constexpr EngineEvent param_value(uint32_t i, float v) {
        return {EventKind::Value, 0, i, v};
    }
    static constexpr EngineEvent gesture_begin(uint32_t i) {
        return {EventKind::GestureBegin, 0, i, 0.0f};
    }
    static constexpr EngineEvent gesture_end(uint32_t i) {
        return {EventKind::GestureEnd, 0, i, 0.0f};
    }
    static constexpr EngineEvent page_shown(uint16_t group, uint16_t page) {
        return {EventKind::PageShown, group, page, 0.0f};
    }
    static constexpr EngineEvent patch_loaded() { return {EventKind::PatchLoaded, 0, 0, 0.0f}; }

    constexpr uint16_t page() const { return static_cast<uint16_t>(index & 0xFFFFu); }
};

static_assert(std::is_trivially_copyable_v<EngineEvent>);
static_assert(sizeof(EngineEvent) == 12);
static_assert(offsetof(EngineEvent, group) == 2);
static_assert(offsetof(EngineEvent, index) == 4);
static_assert(offsetof(EngineEvent, value) == 8);

}  // namespace quillet::bridge
