/*
 * Answers lookups against the constant layout: page groups by name, ordered radio and tab members,
 * whether a control exists for a set of shown pages, and the topmost clickable control under a
 * point. A ControlId is the control's index into controls, and the shown pages are indexed by
 * page-group number.
 */
#include "quillet-core/layout.h"

#include <algorithm>

namespace quillet {

namespace {

// The controls whose group is `name`, ordered by item (ties keep layout order).
std::vector<ControlId> grouped(std::span<const Control> controls, std::string_view name) {
    std::vector<ControlId> ids;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].group == name) ids.push_back(static_cast<ControlId>(i));
    std::stable_sort(ids.begin(), ids.end(),
                     [&](ControlId a, ControlId b) { return controls[a].item < controls[b].item; });
    return ids;
}

}  // namespace

std::optional<uint16_t> Layout::page_group(std::string_view name) const {
    // On duplicate names the first group wins.
    for (size_t i = 0; i < page_groups.size(); ++i)
        if (page_groups[i].name == name) return static_cast<uint16_t>(i);
    return std::nullopt;
}

std::vector<ControlId> Layout::radio_group(std::string_view name) const {
    return grouped(controls, name);
}

std::vector<ControlId> Layout::tabs(uint16_t group) const {
    if (group >= page_groups.size()) return {};
    // Tabs are found like radio groups: controls whose group string equals the page group's name.
    return grouped(controls, page_groups[group].name);
}

bool Layout::visible(ControlId id, std::span<const uint16_t> shown) const {
    if (id >= controls.size()) return false;
    const std::optional<PageRef>& page = controls[id].page;
    if (!page) return true;
    // For example, with shown = {2}, controls on group 0 page 2 and on group 1 page 0 are visible,
    // but one on group 1 page 1 is not.
    const uint16_t showing = page->group < shown.size() ? shown[page->group] : 0;
    return showing == page->page;
}

std::optional<ControlId> Layout::hit_test_shown(std::span<const uint16_t> shown, Point p) const {
    // Walks from the last control backwards, so later controls lie on top and win where rectangles
    // overlap.
    for (size_t i = controls.size(); i-- > 0;) {
        const Control& c = controls[i];
        if (c.kind == static_cast<uint16_t>(Kind::Scope) ||
            c.kind == static_cast<uint16_t>(Kind::Meter))
            continue;
        const auto id = static_cast<ControlId>(i);
        if (!visible(id, shown)) continue;
        if (c.rect.contains(p)) return id;
    }
    return std::nullopt;
}

}  // namespace quillet
