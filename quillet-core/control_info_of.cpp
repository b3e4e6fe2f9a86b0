/*
 * Builds the ControlInfo records a binding checks, copying each control's kind, name, group, item,
 * rectangle and sprite facts from the layout. `control_infos` does this for every control in
 * order. The static_asserts fix the numbering that the direct kind copy relies on.
 */
#include "quillet-core/control_info_of.h"

#include "quillet-core/check.h"

namespace quillet {

// The two kind enumerations number the kinds alike.
static_assert(static_cast<uint16_t>(Kind::Knob) == static_cast<uint16_t>(ControlKind::Knob));
static_assert(static_cast<uint16_t>(Kind::Selector) ==
              static_cast<uint16_t>(ControlKind::Selector));
static_assert(static_cast<uint16_t>(Kind::Preset) == static_cast<uint16_t>(ControlKind::Preset));
static_assert(static_cast<uint16_t>(Kind::Canvas) == static_cast<uint16_t>(ControlKind::Canvas));
static_assert(static_cast<uint16_t>(Kind::Radio) == static_cast<uint16_t>(ControlKind::Radio));
static_assert(static_cast<uint16_t>(Kind::Tab) == static_cast<uint16_t>(ControlKind::Tab));

ControlInfo control_info(const Layout& layout, ControlId id) {
    check(id < layout.controls.size(), "control_info: no such control in the layout");
    const Control& c = layout.controls[id];
    ControlInfo info;
    info.id = id;
    // This copy relies on the static_asserts above, which keep the kind numbering the same.
    info.kind = c.kind;
    info.name = c.name;
    info.group = c.group;
    info.item = c.item;
    info.x = c.rect.x;
    info.y = c.rect.y;
    info.width = c.rect.w;
    info.height = c.rect.h;
    // The sprite is optional, and its layer count is narrowed to uint32.
    if (c.sprite != nullptr)
        info.sprite = SpriteInfo{c.sprite->name, static_cast<uint32_t>(c.sprite->layers.size())};
    // Only radio controls get a count. It includes the control itself: three radios in one group
    // each get 3. Each count scans the whole layout.
    if (info.is(ControlKind::Radio)) {
        for (const Control& other : layout.controls) {
            if (other.kind == c.kind && other.group == c.group) ++info.group_buttons;
        }
    }
    return info;
}

std::vector<ControlInfo> control_infos(const Layout& layout) {
    std::vector<ControlInfo> out;
    out.reserve(layout.controls.size());
    for (std::size_t i = 0; i < layout.controls.size(); ++i)
        out.push_back(control_info(layout, static_cast<ControlId>(i)));
    return out;
}

}  // namespace quillet
