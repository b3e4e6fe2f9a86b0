#pragma once
// The editor's controls, sprites and page groups as plain constant data. Both the editor's
// layout (editor_layout.h) and the build-time artwork generator (tools/artwork) read it, so
// the pictures and the controls cannot drift apart. Layout units throughout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel {

inline constexpr float kEditorWidth = 1120.0f;
inline constexpr float kEditorHeight = 546.0f;

struct ControlSpec {
    std::string_view name;
    float x = 0, y = 0, w = 0, h = 0;
    uint16_t kind = 0;        // quillet::Kind value
    std::string_view sprite;  // name of its sprite; empty for drawn widgets
    std::string_view group;   // radio or tab group; empty for none
    uint16_t item = 0;        // position in its group
    int16_t page_group = -1;  // page group it lives on, -1 for none
    uint16_t page = 0;        // page of that group
    std::string_view label;   // printed on the faceplate; empty for none
};

inline constexpr std::size_t kControlCount = 191;
inline constexpr std::array<ControlSpec, kControlCount> CONTROL_SPECS{{
#include "ostrel/src/editor_controls_table.inc"
}};

struct LayerSize {
    float w = 0, h = 0;
};

// A sprite: its layers' base sizes, its sweep and rotation period (degrees).
struct SpriteSpec {
    std::string_view name;
    uint8_t layers = 2;
    std::array<LayerSize, 3> sizes{};
    float sweep = 270.0f;
    float period = 0.0f;
};

inline constexpr SpriteSpec key_spec(std::string_view name, float w, float h) {
    return {name, 2, {{{w, h}, {w, h}, {}}}, 270.0f, 0.0f};
}

inline constexpr std::size_t kSpriteCount = 17;
inline constexpr std::array<SpriteSpec, kSpriteCount> SPRITE_SPECS{{
    {"knob_24", 2, {{{24, 24}, {24, 24}, {}}}, 270.0f, 360.0f},
    {"knob_30", 2, {{{30, 30}, {30, 30}, {}}}, 270.0f, 360.0f},
    {"fader_18x68", 3, {{{18, 68}, {18, 68}, {18, 10.8f}}}, 270.0f, 0.0f},
    key_spec("key_140x15", 140, 15),
    key_spec("key_18x12", 18, 12),
    key_spec("key_44x17", 44, 17),
    key_spec("key_46x17", 46, 17),
    key_spec("key_50x17", 50, 17),
    key_spec("key_50x22", 50, 22),
    key_spec("key_52x14", 52, 14),
    key_spec("key_54x19", 54, 19),
    key_spec("key_56x17", 56, 17),
    key_spec("key_76x19", 76, 19),
    key_spec("key_76x22", 76, 22),
    key_spec("key_90x15", 90, 15),
    key_spec("key_94x15", 94, 15),
    key_spec("key_96x17", 96, 17),
}};

// The index of a sprite in SPRITE_SPECS, or kSpriteCount when there is none of that name.
constexpr std::size_t sprite_index(std::string_view name) {
    for (std::size_t i = 0; i < kSpriteCount; ++i)
        if (SPRITE_SPECS[i].name == name) return i;
    return kSpriteCount;
}

struct PageGroupSpec {
    std::string_view name;
    uint16_t pages = 1;
    float x = 0, y = 0, w = 0, h = 0;
};

inline constexpr std::size_t kPageGroupCount = 3;
inline constexpr std::array<PageGroupSpec, kPageGroupCount> PAGE_GROUP_SPECS{{
    {"fx", 4, 448, 436, 456, 104},
    {"op", 6, 448, 54, 456, 266},
    {"show", 2, 814, 162, 76, 44},
}};

// Skin sets: the faceplate, then the pages of each group in group order (13 in all).
inline constexpr std::size_t kPageSkinCount = 12;

}  // namespace ostrel
