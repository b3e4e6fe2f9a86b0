#pragma once
// A scrolling list of one-line rows, 18 units high, with a scrollbar when the rows do not fit.
// A click or Enter chooses a row; the choose action answers with the panel's reply. Used as a
// panel on its own (menus) and inside dialogs. Main thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillet/panel.h"

namespace quillet {

class List : public Panel {
  public:
    static constexpr float kRowHeight = 18.0f;
    static constexpr float kInset = 3.0f;  // between the edge and the rows, each side

    using Choose = std::function<Reply(std::size_t row, EditorState& state)>;
    using RowSource = std::function<std::string(std::size_t row)>;

    List(const Rect& rect, std::vector<std::string> rows, Choose choose);
    List(const Rect& rect, std::size_t count, RowSource source, Choose choose);

    std::size_t row_count() const { return count_; }
    std::optional<std::size_t> selected() const { return selected_; }
    // Selects a row (none for a row beyond the list) and scrolls it into view.
    void select(std::optional<std::size_t> row);
    float scroll() const { return scroll_; }
    void set_scroll(float s);
    void set_rect(const Rect& r);

    // Visible height of the rows area and the height of all rows, layout units.
    float visible_height() const { return std::max(rect_.h - 2.0f * kInset, 0.0f); }
    float content_height() const { return static_cast<float>(count_) * kRowHeight; }
    float max_scroll() const { return std::max(content_height() - visible_height(), 0.0f); }
    // The scrollbar's thumb, when the rows do not fit.
    std::optional<Rect> thumb() const;
    // The row under a point of the rows area, if any.
    std::optional<std::size_t> row_at(Point p) const;

    // A row's background: the selected and hovered looks.
    void fill(Canvas& target, const Rect& row, bool selected, bool hovered, const Transform& t);

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float x, float y) const override;
    Reply input(const RawInput& input, EditorState& state) override;
    bool takes_text(const RawInput& input) const override { return input.kind == RawKind::Key; }

  private:
    Rect bar() const;  // the scrollbar's track
    void reveal(std::size_t row);

    Rect rect_;
    std::size_t count_ = 0;
    RowSource source_;
    Choose choose_;
    std::optional<std::size_t> selected_;
    std::optional<std::size_t> hovered_;
    float scroll_ = 0.0f;  // layout units
    bool thumb_drag_ = false;
    float drag_y_ = 0.0f;
    float drag_scroll_ = 0.0f;
};

}  // namespace quillet
