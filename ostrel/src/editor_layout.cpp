/*
 * Turns the constant control, sprite and page-group tables into the quillet layout at compile
 * time; constinit makes any initialiser that is not a constant a build error. Each control's
 * sprite name is looked up in SPRITE_SPECS, and an empty or unknown name gives a null sprite. Each
 * page group takes the next slice of PAGE_SKINS in group order.
 */
#include "ostrel/src/editor_layout.h"

#include <span>

namespace ostrel {

namespace {

constexpr quillet::Control control_of(const ControlSpec& c, std::size_t index) {
    quillet::Control r;
    r.rect = {c.x, c.y, c.w, c.h};
    r.name = c.name;
    std::size_t s = sprite_index(c.sprite);
    r.sprite = s < kSpriteCount ? &SPRITES[s] : nullptr;
    r.kind = c.kind;
    r.item = c.item;
    r.group = c.group;
    // The control's index equals its position in CONTROLS and in CONTROL_SPECS.
    r.index = static_cast<quillet::ControlId>(index);
    if (c.page_group >= 0) r.page = quillet::PageRef{static_cast<uint16_t>(c.page_group), c.page};
    return r;
}

constexpr std::array<quillet::Control, kControlCount> make_controls() {
    std::array<quillet::Control, kControlCount> r{};
    for (std::size_t i = 0; i < kControlCount; ++i) r[i] = control_of(CONTROL_SPECS[i], i);
    return r;
}

constexpr std::array<quillet::PageGroupRecord, kPageGroupCount> make_pages() {
    std::array<quillet::PageGroupRecord, kPageGroupCount> r{};
    // Slices follow group order: "fx" takes skins 0..3, "op" 4..9 and "show" 10..11, leaving first
    // at 12, which is kPageSkinCount.
    std::size_t first = 0;
    for (std::size_t g = 0; g < kPageGroupCount; ++g) {
        const PageGroupSpec& p = PAGE_GROUP_SPECS[g];
        r[g] = {p.name,
                std::span<const quillet::SkinSet>(PAGE_SKINS + first, p.pages),
                {p.x, p.y, p.w, p.h}};
        first += p.pages;
    }
    return r;
}

}  // namespace

constinit const std::array<quillet::Control, kControlCount> CONTROLS = make_controls();
constinit const std::array<quillet::PageGroupRecord, kPageGroupCount> PAGES = make_pages();
constinit const quillet::Layout LAYOUT{CONTROLS, PAGES, kEditorWidth, kEditorHeight};

const quillet::Sprite* sprite_named(std::string_view name) {
    std::size_t s = sprite_index(name);
    return s < kSpriteCount ? &SPRITES[s] : nullptr;
}

}  // namespace ostrel
