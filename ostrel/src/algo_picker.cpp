/*
 * Builds the picker's bitmap once, in the constructor: thirty-two cells in eight columns and four
 * rows, each with an outline, its number and a small diagram, with the current algorithm's cell
 * inverted. cell_at maps a pointer to a cell through the scale of the last draw. A left press on a
 * cell stores that cell's index as the Algorithm value.
 */
#include "ostrel/src/algo_picker.h"

#include <string>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/algo_diagram.h"
#include "ostrel/src/algo_lcd.h"
#include "quillet-core/lcd_font.h"
#include "quillet/editor_state.h"

namespace ostrel {

namespace {

// Eight 55-dot columns and four 33-dot rows take up 440 by 132 of the 444 by 133 bitmap.
constexpr int kCellW = 55, kCellH = 33;

}  // namespace

AlgoPicker::AlgoPicker(const quillet::Model& model, quillet::LcdStyle style) : style_(style) {
    for (int i = 0; i < 32; ++i) {
        const int m = kCellW * (i % 8), t = kCellH * (i / 8);
        bitmap_.stroke_rect(m + 1, t + 1, 54, 32, true);
        bitmap_.text(quillet::FONT, m + 3, t + 3, std::to_string(i + 1), true);
        draw_algorithm(bitmap_, DiagramStyle{5, 5, m + 13, t + 2, 40, 30}, i + 1, std::nullopt,
                       false);
    }
    const int current = current_algorithm(model) - 1;
    const int m = kCellW * (current % 8), t = kCellH * (current / 8);
    // Toggling every dot inside the outline inverts the whole cell, outline included.
    for (int row = t + 1; row <= t + 32; ++row)
        for (int col = m + 1; col <= m + 54; ++col) bitmap_.set(col, row, !bitmap_.get(col, row));
}

void AlgoPicker::draw(quillet::Canvas& target, const quillet::Transform& t) {
    scale_ = static_cast<float>(t.xx);
    bitmap_.draw(target, kPickerRect, t, style_);
}

std::optional<int> AlgoPicker::cell_at(float x, float y) const {
    const auto [col, row] = bitmap_.dot_at(kPickerRect, style_, scale_.value_or(1.0f), x, y);
    for (int i = 0; i < 32; ++i) {
        const int m = kCellW * (i % 8), t = kCellH * (i / 8);
        // Column m is the gap between cells and belongs to no cell, so col 55 misses both the
        // first and the second cell.
        if (m < col && col < m + kCellW && t + 1 <= row && row < t + kCellH) return i;
    }
    return std::nullopt;
}

quillet::Cursor AlgoPicker::cursor(float x, float y) const {
    return cell_at(x, y) ? quillet::Cursor::Clickable : quillet::Cursor::Default;
}

quillet::Reply AlgoPicker::input(const quillet::RawInput& in, quillet::EditorState& state) {
    if (in.kind != quillet::RawKind::Down || in.button != quillet::MouseButton::Left) return {};
    const auto cell = cell_at(in.x, in.y);
    if (!cell) return {};
    // The value is the 0-based index, one less than the algorithm number.
    state.set_param(static_cast<uint32_t>(engine::idx::kAlgo), static_cast<float>(*cell));
    return quillet::Reply::close();
}

std::shared_ptr<quillet::Panel> make_algo_picker(const quillet::Model& model) {
    return std::make_shared<AlgoPicker>(model);
}

}  // namespace ostrel
