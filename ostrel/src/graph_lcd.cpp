/*
 * Editor widgets that keep a graph's LCD picture current. GraphLcd redraws its bitmap only when a
 * watched parameter differs from the value last drawn. Its draw writes the on-screen scale into
 * the LCD-scale cell that the bindings read to map the pointer. OpLcd updates both of an
 * operator's graphs and shows the one the "show" page group picks.
 */
#include "ostrel/src/graph_lcd.h"

#include <cmath>

#include "quillet/editor_state.h"

namespace ostrel {

namespace {

// The page shown in a named page group, or none when the editor has no such group.
std::optional<uint16_t> shown_page_of(const quillet::EditorState& state, std::string_view group) {
    const auto g = state.page_group(group);
    if (!g) return std::nullopt;
    return state.shown_page(*g);
}

}  // namespace

GraphLcd::GraphLcd(Graph graph, uint16_t width, uint16_t height, std::shared_ptr<float> lcd_scale,
                   quillet::LcdStyle style)
    : graph_(std::move(graph)),
      params_(graph_.params()),
      bitmap_(width, height),
      style_(style),
      lcd_scale_(std::move(lcd_scale)) {}

bool GraphLcd::update(quillet::EditorState& state) {
    const std::span<const float> values = state.model().values();
    // The first update always draws, since has_drawn_ starts false.
    bool same = has_drawn_ && drawn_.size() == params_.size();
    for (std::size_t i = 0; same && i < params_.size(); ++i) {
        const float v = params_[i] < values.size() ? values[params_[i]] : NAN;
        same = v == drawn_[i];  // a NaN never equals
    }
    if (same) return false;
    drawn_.clear();
    for (uint32_t p : params_) drawn_.push_back(p < values.size() ? values[p] : NAN);
    bitmap_.clear();
    graph_.draw(bitmap_, values);
    has_drawn_ = true;
    return true;
}

void GraphLcd::draw(quillet::Canvas& target, const quillet::Rect& rect,
                    const quillet::Transform& t) {
    // GraphBinding's pointer mapping uses this scale, so it follows the size the LCD was last
    // drawn at.
    if (lcd_scale_) *lcd_scale_ = static_cast<float>(t.xx);
    bitmap_.draw(target, rect, t, style_);
}

OpLcd::OpLcd(int op, const ViewCells& cells, quillet::LcdStyle style)
    : op_(op),
      envelope_(op_envelope_graph(op), kOpLcdWidth, kOpLcdHeight, cells.lcd_scale, style),
      key_scale_(op_key_scaling_graph(op), kOpLcdWidth, kOpLcdHeight, cells.lcd_scale, style),
      view_(cells.op_view) {}

bool OpLcd::update(quillet::EditorState& state) {
    // Page 1 of "show" means key scaling; a missing group counts as page 0, the envelope. "op"
    // pages count from 0 and operators from 1, so page 2 is operator 3.
    const bool ks = shown_page_of(state, "show").value_or(0) == 1;
    if (const auto op_page = shown_page_of(state, "op"); op_page && *op_page + 1 == op_ && view_) {
        view_->op = static_cast<uint8_t>(op_);
        view_->key_scaling = ks;
    }
    // Both graphs update every time, so the hidden one is already current when "show" flips; only
    // the shown graph's change is reported.
    const bool env_changed = envelope_.update(state);
    const bool ks_changed = key_scale_.update(state);
    const bool flipped = ks != key_scaling_;
    key_scaling_ = ks;
    return flipped || (ks ? ks_changed : env_changed);
}

void OpLcd::draw(quillet::Canvas& target, const quillet::Rect& rect, const quillet::Transform& t) {
    (key_scaling_ ? key_scale_ : envelope_).draw(target, rect, t);
}

}  // namespace ostrel
