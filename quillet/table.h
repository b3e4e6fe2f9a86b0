#pragma once
// A table of parameter cells in rows and columns, with a header row, a vertical scroll and an
// optional close box. Value cells (continuous parameters) are edited by dragging sideways (300
// units for the whole range, ten times finer with shift) and by the wheel; list cells open a
// menu of their labels; on/off cells flip on a click. Every edit is an editor gesture flushed to
// the engine at once. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet-bridge/param_spec.h"
#include "quillet/list.h"
#include "quillet/panel.h"

namespace quillet {

struct Column {
    std::string title;
    float width = 0.0f;  // layout units
    Column(std::string t, float w) : title(std::move(t)), width(w) {}
};

struct Row {
    std::vector<std::optional<uint32_t>> cells;  // one per column: a parameter or nothing
    std::optional<uint32_t> dim;                 // drawn dimmed while this parameter is off
    std::optional<uint32_t> flag;                // marked while this parameter is on

    explicit Row(std::vector<std::optional<uint32_t>> c) : cells(std::move(c)) {}
    Row& dim_when(uint32_t parameter) {
        dim = parameter;
        return *this;
    }
    Row& flag_when(uint32_t parameter) {
        flag = parameter;
        return *this;
    }
};

struct Cell {
    std::size_t row = 0;
    std::size_t column = 0;
    bool operator==(const Cell&) const = default;
};

class Table : public Panel {
  public:
    static constexpr float kRowHeight = 20.0f;
    static constexpr float kHeaderHeight = 20.0f;
    static constexpr float kDragRange = 300.0f;  // units of travel for the whole range

    // The editor state must outlive the table (the view drops its panels before the state).
    Table(const Rect& rect, std::vector<Column> columns, std::vector<Row> rows, EditorState& state);
    // A drag still in progress when the table is closed (Escape, a click outside) ends its
    // gesture here, so the parameter is not left held.
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table& closable(bool on = true);

    // Copies the current values of the shown parameters from the model; true when any changed.
    bool refresh(const EditorState& state);
    // The cell's parameter, if it has one.
    std::optional<uint32_t> parameter(Cell cell) const;
    // The cell parameter's normalised value (0 for an empty cell).
    float normalized(Cell cell) const;
    // The list menu of a list-kind cell, placed under it; choosing sets its parameter.
    std::shared_ptr<List> menu(Cell cell, EditorState& state) const;
    // Draws a cell's value text.
    void text(Canvas& target, Cell cell, const Transform& t) const;

    Rect cell_rect(Cell cell) const;
    std::optional<Cell> cell_at(Point p) const;
    Rect close_box() const;
    bool dimmed(std::size_t row) const;
    bool flagged(std::size_t row) const;
    float scroll() const { return scroll_; }

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float x, float y) const override;
    Reply input(const RawInput& input, EditorState& state) override;
    Reply update(EditorState& state, float scale) override;

  private:
    Rect rows_area() const;
    float value(uint32_t p) const { return p < values_.size() ? values_[p] : 0.0f; }
    void set_scroll(float s);

    struct Drag {
        uint32_t param;
        Cell cell;
        float start_value;  // normalised
        float start_x;
    };

    EditorState* state_;
    Rect rect_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::span<const bridge::ParamSpec> specs_;
    std::vector<float> values_;  // the model's values at the last refresh, table order
    bool closable_ = false;
    bool close_hovered_ = false;
    std::optional<Cell> hovered_;
    std::optional<Drag> drag_;
    float scroll_ = 0.0f;
};

}  // namespace quillet
