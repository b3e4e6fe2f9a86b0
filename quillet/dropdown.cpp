/*
 * Builds the List menu for a parameter that has value labels, and draws a dropdown control showing
 * its current label. menu_at sizes the list from the widest label measured at scale 1 and fits the
 * row count to the editor height. It clamps the position inside the editor and gives the List a
 * callback that writes the chosen row index as the parameter's value. menu first resolves a
 * control id to its rectangle. DropDownField draws the Field box, then the label clipped to stop
 * short of the chevron.
 */
#include "quillet/dropdown.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "quillet-text/lettering.h"
#include "quillet/dialog.h"
#include "quillet/editor_state.h"

namespace quillet {

namespace {

// The label shown for a list parameter's value; empty when it has none.
std::string_view label_of(const bridge::ParamSpec& spec, float value) {
    const auto labels = spec.value_labels();
    if (labels.empty() || !std::isfinite(value)) return {};
    // The value is rounded and clamped to the label range: 2.6 with three labels gives 2, and -1
    // gives 0.
    const float i = std::clamp(std::round(value), 0.0f, static_cast<float>(labels.size() - 1));
    return labels[static_cast<std::size_t>(i)];
}

}  // namespace

namespace dropdown {

std::shared_ptr<List> menu_at(EditorState& state, const Rect& anchor, uint32_t parameter) {
    if (parameter >= state.param_count()) return nullptr;
    const bridge::ParamSpec& spec = state.table()[parameter];
    const auto labels = spec.value_labels();
    if (labels.empty()) return nullptr;

    text::Lettering& l = text::Lettering::shared();
    float widest = 0.0f;
    std::vector<std::string> rows;
    rows.reserve(labels.size());
    for (std::string_view s : labels) {
        // Labels are measured at scale 1, so widths are in layout units.
        widest = std::max(widest, l.text.width(*l.face, s, dialog::kTextSize, 1.0f));
        rows.emplace_back(s);
    }
    const Layout& layout = state.layout();
    const float ew = layout.width, eh = layout.height;
    // The width is capped at the editor width minus 4, and is at least 1.
    const float w = std::min(std::ceil(26.0f + widest), std::max(ew - 4.0f, 1.0f));
    // Counts the whole rows that fit in the editor height minus 4 and the list's insets. The clamp
    // below still gives at least one row, and never more than there are labels.
    const float fit = std::floor((eh - 4.0f - 2.0f * List::kInset) / List::kRowHeight);
    const std::size_t shown =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(fit, 1.0f)), 1, rows.size());
    const float h = static_cast<float>(shown) * List::kRowHeight + 2.0f * List::kInset;
    float x = anchor.x, y = anchor.bottom();
    // This is the same placement rule as centred_over: stay 2 units inside the editor, with the
    // left and top edges winning.
    x = std::max(std::min(x, ew - 2.0f - w), 2.0f);
    y = std::max(std::min(y, eh - 2.0f - h), 2.0f);

    auto list = std::make_shared<List>(Rect{std::round(x), std::round(y), w, h}, std::move(rows),
                                       [parameter](std::size_t row, EditorState& s) {
                                           s.set_param(parameter, static_cast<float>(row));
                                           return Reply::close();
                                       });
    const float v = state.value(parameter);
    // A non-finite value leaves no row selected.
    if (std::isfinite(v))
        list->select(static_cast<std::size_t>(
            std::clamp(std::round(v), 0.0f, static_cast<float>(labels.size() - 1))));
    return list;
}

std::shared_ptr<List> menu(EditorState& state, ControlId control, uint32_t parameter) {
    const Layout& layout = state.layout();
    // A control id outside the layout gives no menu.
    if (control >= layout.controls.size()) return nullptr;
    return menu_at(state, layout.controls[control].rect, parameter);
}

}  // namespace dropdown

void DropDownField::draw(Canvas& target, const Rect& r, const Transform& t,
                         const ControlState& state) {
    box_.draw(target, r, t, state);
    // With a parameter outside the model, only the empty box is drawn.
    if (param_ >= model_.size()) return;
    const std::string_view text = label_of(model_.param_spec(param_), model_.get(param_));
    if (text.empty()) return;
    const Theme& th = theme::current();
    // The chevron is taken as at most 16 units wide, and the clip stops 3 units short of it.
    const float chevron = std::min(r.h, 16.0f);
    const Rect clip{r.x + 1.0f, r.y, r.w - chevron - 3.0f, r.h};
    // A field too narrow to show any text gets no label.
    if (clip.w <= 0.0f) return;
    text::Lettering& l = text::Lettering::shared();
    l.text.draw_clipped(
        target, text, l.style(state.dimmed ? th[Slot::TextDim] : th[Slot::Text], dialog::kTextSize),
        t, r.x + 6.0f, dialog::centred_baseline(r), clip);
}

}  // namespace quillet
