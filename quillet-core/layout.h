#pragma once
// The static picture of an editor: every control's place and kind, the page groups whose
// contents switch, and the embedded skin pictures. Supplied by the plug-in as constant data
// that lives for the whole program; read on the main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillet-core/geom.h"
#include "quillet-model/control_id.h"
#include "quillet-model/control_info.h"

namespace quillet {

// One embedded PNG made for a pixel scale.
struct SkinEntry {
    float scale = 1.0f;
    std::span<const uint8_t> png;
};

// One picture at several scales: its size at scale 1 (layout units) and the PNGs.
struct SkinSet {
    float width = 0.0f;
    float height = 0.0f;
    std::span<const SkinEntry> entries;
};

// A picture set for the sprite widgets: the layers drawn over each other, how far the moving
// layer turns over the whole value range, and the turn after which a rotating picture repeats
// (0 for pictures that do not rotate). Angles in degrees.
struct Sprite {
    std::string_view name;
    std::span<const SkinSet> layers;
    float sweep = 0.0f;
    float period = 0.0f;
};

// The page of a page group on which a control exists.
struct PageRef {
    uint16_t group = 0;
    uint16_t page = 0;
    bool operator==(const PageRef&) const = default;
};

// Control kinds: which widget draws a control and its default cursor (the bindings' numbering).
using Kind = ControlKind;

struct Control {
    Rect rect;                       // layout units
    std::string_view name;           // e.g. "op1_level"
    const Sprite* sprite = nullptr;  // picture set for sprite widgets; none for drawn widgets
    uint16_t kind = 0;               // a Kind value; other numbers draw as a lamp
    uint16_t item = 0;               // position within its radio or tab group
    std::string_view group;          // radio or tab group name; empty if none
    ControlId index = 0;             // its own position in the layout
    std::optional<PageRef> page;     // exists only while that page is shown
};

struct PageGroupRecord {
    std::string_view name;           // tabs whose group equals it select its pages
    std::span<const SkinSet> pages;  // one full-size background per page
    Rect rect;                       // the group's region, layout units
};

struct Layout {
    std::span<const Control> controls;
    std::span<const PageGroupRecord> page_groups;
    float width = 0.0f;
    float height = 0.0f;

    // The page group with that name.
    std::optional<uint16_t> page_group(std::string_view name) const;
    // The controls whose group is `name`, sorted by item.
    std::vector<ControlId> radio_group(std::string_view name) const;
    // The tabs of a page group, sorted by item; empty for an index beyond the groups.
    std::vector<ControlId> tabs(uint16_t group) const;
    // Whether a control exists with these pages shown (a group beyond `shown` shows page 0).
    bool visible(ControlId id, std::span<const uint16_t> shown) const;
    // The topmost visible control under the point, skipping display-only kinds (scope,
    // meter); left and top edges inclusive.
    std::optional<ControlId> hit_test_shown(std::span<const uint16_t> shown, Point p) const;
};

}  // namespace quillet
