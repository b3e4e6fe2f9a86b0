/*
 * Shows the current algorithm on an LCD and turns clicks on its operator boxes into page changes.
 * AlgoLcd redraws its bitmap only when the algorithm number or the shown operator page changes,
 * and it records the transform's scale in a shared float. AlgoBinding, given the same float, uses
 * that scale to map a pointer to LCD dots and compares the result with the diagram's box centres.
 */
#include "ostrel/src/algo_lcd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ostrel/engine/param_index.h"
#include "ostrel/engine/voice/algorithms.h"
#include "quillet-core/lcd_font.h"
#include "quillet/editor_state.h"

namespace ostrel {

namespace {

constexpr uint32_t kAlgoParam = static_cast<uint32_t>(engine::idx::kAlgo);

// Algorithm value + 1, clamped to 0..255 (a NaN counts as 0).
int algorithm_plus_one(const quillet::Model& model) {
    if (!model.contains(kAlgoParam)) return 1;
    const float v = model.get(kAlgoParam);
    if (!std::isfinite(v)) return 1;
    // The stored value is a 0-based index, so 4.6 rounds to 5 and returns 6, while -3 gives -2 and
    // clamps to 0.
    return static_cast<int>(std::clamp(std::lround(v) + 1, 0l, 255l));
}

}  // namespace

int current_algorithm(const quillet::Model& model) {
    return engine::clamp_algorithm(algorithm_plus_one(model));
}

AlgoLcd::AlgoLcd(std::shared_ptr<float> lcd_scale, quillet::LcdStyle style)
    : style_(style), lcd_scale_(std::move(lcd_scale)) {}

bool AlgoLcd::update(quillet::EditorState& state) {
    const int a = algorithm_plus_one(state.model());
    const auto group = state.page_group("op");
    const int page = group ? state.shown_page(*group) : 0;
    // The key uses the unclamped number, so the title can read 40 while the diagram shows the
    // clamped algorithm. With no "op" group the page counts as 0, which highlights operator 1.
    if (drawn_ && drawn_->first == a && drawn_->second == page) return false;
    drawn_ = std::pair{a, page};
    bitmap_.clear();
    char title[16];
    std::snprintf(title, sizeof title, "ALGO %02d", a);
    bitmap_.text(quillet::FONT, 1, 0, title, true);
    const int shown = engine::clamp_algorithm(a);
    const std::string fb = "FB " + std::to_string(engine::algorithm_record(shown).fb_from);
    bitmap_.text(quillet::FONT, bitmap_.width() - quillet::FONT.text_width(fb), 0, fb, true);
    // Operator pages are 0-based, so the highlighted operator is page + 1.
    draw_algorithm(bitmap_, kAlgoLcdDiagram, shown, page + 1, true);
    return true;
}

void AlgoLcd::draw(quillet::Canvas& target, const quillet::Rect& rect,
                   const quillet::Transform& t) {
    // Records the drawn scale so that a binding sharing this float can map pointer positions back
    // to dots.
    if (lcd_scale_) *lcd_scale_ = static_cast<float>(t.xx);
    bitmap_.draw(target, rect, t, style_);
}

AlgoBinding::AlgoBinding(std::shared_ptr<float> lcd_scale, std::array<quillet::ControlId, 6> tabs,
                         quillet::LcdStyle style)
    : lcd_scale_(std::move(lcd_scale)), tabs_(tabs), style_(style) {}

std::optional<std::string> AlgoBinding::attach(const quillet::ControlInfo& control,
                                               std::span<const quillet::bridge::ParamSpec>) {
    rect_ = {control.x, control.y, control.width, control.height};
    return std::nullopt;
}

OpHit AlgoBinding::op_at(const quillet::Model& model, float x, float y) const {
    // A scale not yet recorded, or not positive, falls back to 1. probe_ only serves this
    // pointer-to-dot mapping and is never drawn.
    const float scale = lcd_scale_ && *lcd_scale_ > 0.0f ? *lcd_scale_ : 1.0f;
    const auto [col, row] = probe_.dot_at(rect_, style_, scale, x, y);
    const DiagramStyle& d = kAlgoLcdDiagram;
    const auto pos = algo_positions(current_algorithm(model), d.x, d.y, d.width, d.height);
    for (int op = 0; op < 6; ++op) {
        // Boxes are 11 dots wide, so 5 dots either side of the centre covers a box, and the lowest
        // operator number wins.
        if (std::abs(col - pos[op].x) <= 5 && std::abs(row - pos[op].y) <= 5) return {true, op + 1};
    }
    return {};
}

void AlgoBinding::on_event(const quillet::ControlEvent& event, quillet::Edit& edit) {
    using quillet::ControlEvent;
    if (const auto* p = event.get<ControlEvent::Press>()) {
        if (p->button != quillet::MouseButton::Left) return;
        const OpHit hit = op_at(edit.model(), p->x, p->y);
        if (hit.hit)
            edit.request(
                quillet::ViewRequest::show_page(tabs_[static_cast<std::size_t>(hit.op - 1)]));
    } else if (const auto* h = event.get<ControlEvent::HoverMove>()) {
        // hover_ only feeds cursor(), which shows a clickable pointer over a box.
        hover_ = op_at(edit.model(), h->x, h->y).hit;
    } else if (event.get<ControlEvent::HoverLeave>()) {
        hover_ = false;
    }
}

std::vector<uint32_t> AlgoBinding::params() const {
    return {kAlgoParam};
}

std::optional<std::string> AlgoBinding::describe(const quillet::Model& model) const {
    return "Algorithm " + std::to_string(algorithm_plus_one(model));
}

quillet::Cursor AlgoBinding::cursor(const quillet::Model&) const {
    return hover_ ? quillet::Cursor::Clickable : quillet::Cursor::Default;
}

}  // namespace ostrel
