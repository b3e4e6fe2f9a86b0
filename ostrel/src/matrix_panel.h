#pragma once
// The modulation matrix in the editor: the table panel of the 16 slots that the "matrix"
// button opens (a row per slot with its on switch, source, destination, depth, curves, a note
// when the route makes little sense, and a button that clears the slot), the button's own
// widget that shows how many routes are active (CountKey), its tooltip, and the install that
// registers both. The panel reads and writes the parameters directly, so host changes show at
// once. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/engine/matrix/curve_glyph.h"
#include "quillet-model/binding.h"
#include "quillet-model/model.h"
#include "quillet/editor_widget.h"
#include "quillet/panel.h"

namespace quillet {
class EditorState;
}

namespace ostrel {

inline constexpr int kMatrixSlots = 16;
inline constexpr quillet::ControlId kMatrixControl = 5;

// The table indices of one slot's fields (slot 0..15).
struct SlotParams {
    uint32_t on = 0, source = 0, dest = 0, curve = 0, scale_by = 0, scale_curve = 0, depth = 0;
};
SlotParams slot_params(int slot);

// On, Source and Dest of the 16 slots: what the matrix button depends on.
const std::array<uint32_t, 48>& watched_slot_params();

// On at least 0.5, Source above 0 and Dest above 0.
bool slot_active(const quillet::Model& model, int slot);
int active_slots(const quillet::Model& model);
// The coherence verdict 0..3 of the slot's source and destination (out-of-range values count
// as none); the scale-by source is not considered.
uint8_t verdict(const quillet::Model& model, int slot);
// "", "one lane", "own rate", "no effect".
std::string_view verdict_text(uint8_t verdict);
// Sets the slot's source; when the slot had none, the new source is not none and the slot is
// off, the slot is also switched on (a second gesture).
void pick_source(quillet::EditorState& state, int slot, int source);
// Sets every field of the slot and its depth to 0 as one undo step.
void clear_slot(quillet::EditorState& state, int slot);
// The matrix button's tooltip: "Mod Matrix  {k} route(s)" with ", {j} incoherent" when some
// active routes have a verdict.
std::string matrix_summary(const quillet::Model& model);
// The matrix button's binding: opens the panel, lit while a route is active, the summary as
// its tooltip.
std::unique_ptr<quillet::Binding> make_matrix_button_binding();

// One column of the table.
struct MatrixColumn {
    std::string_view title;
    float width = 0;
};
extern const std::array<MatrixColumn, 10> MATRIX_COLUMNS;

class MatrixPanel final : public quillet::Panel {
  public:
    static constexpr float kWidth = 800, kHeight = 342, kHeader = 20, kRow = 20;
    // The editor state outlives every panel (panels live in a view, views in the state's
    // lifetime), so the panel may keep it to end a depth drag it is closed in the middle of.
    explicit MatrixPanel(quillet::EditorState& state);
    ~MatrixPanel() override;
    MatrixPanel(const MatrixPanel&) = delete;
    MatrixPanel& operator=(const MatrixPanel&) = delete;

    quillet::Rect rect() const override { return rect_; }
    void draw(quillet::Canvas& target, const quillet::Transform& t) override;
    quillet::Cursor cursor(float x, float y) const override;
    quillet::Reply input(const quillet::RawInput& input, quillet::EditorState& state) override;
    std::optional<quillet::Rect> opaque() const override { return rect_; }
    // Copies the shown values and asks for a redraw when they changed.
    quillet::Reply update(quillet::EditorState& state, float scale) override;

    // The cell under a layout point: (slot, column), or none.
    std::optional<std::pair<int, int>> cell_at(float x, float y) const;
    quillet::Rect cell_rect(int slot, int column) const;
    quillet::Rect close_rect() const;

  private:
    void refresh(const quillet::Model& model);
    void end_drag();
    float value(uint32_t index) const { return index < values_.size() ? values_[index] : 0.0f; }

    quillet::EditorState* state_;
    quillet::Rect rect_;
    std::vector<float> values_;  // copy of the model's values as last drawn
    std::shared_ptr<const std::array<engine::CurveGlyph, 12>> glyphs_;
    struct DepthDrag {
        int slot = 0;
        float start = 0;  // normalised
        float x = 0;
    };
    std::optional<DepthDrag> drag_;
    std::optional<std::pair<int, int>> hover_;
    bool close_hover_ = false;
};

// Makes the matrix panel.
std::shared_ptr<quillet::Panel> matrix_panel(quillet::EditorState& state);

// A list of labels opened under a table cell; choosing a row runs the action and closes it.
class ChoiceMenu final : public quillet::Panel {
  public:
    using Choose = std::function<void(quillet::EditorState&, int)>;
    ChoiceMenu(const quillet::Rect& cell, std::vector<std::string> labels, int selected,
               Choose choose, float editor_w, float editor_h,
               std::shared_ptr<const std::array<engine::CurveGlyph, 12>> glyphs = nullptr);

    quillet::Rect rect() const override { return rect_; }
    void draw(quillet::Canvas& target, const quillet::Transform& t) override;
    quillet::Cursor cursor(float x, float y) const override;
    quillet::Reply input(const quillet::RawInput& input, quillet::EditorState& state) override;
    std::optional<int> row_at(float x, float y) const;

  private:
    static constexpr float kRowH = 18;
    quillet::Rect rect_;
    std::vector<std::string> labels_;
    int selected_;
    Choose choose_;
    std::shared_ptr<const std::array<engine::CurveGlyph, 12>> glyphs_;
    float scroll_ = 0;
    std::optional<int> hover_;
};

// The matrix button's widget: the push look and the number of active routes.
class CountKey final : public quillet::EditorWidget {
  public:
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    void draw_with_state(quillet::Canvas& target, const quillet::Rect& rect,
                         const quillet::Transform& t, const quillet::ControlState& state) override;
    int count() const { return count_.value_or(0); }

  private:
    std::optional<int> count_;
};

// Registers the CountKey widget and the matrix panel for the "matrix" control.
void install_matrix(quillet::EditorState& state, quillet::ControlId control = kMatrixControl);

}  // namespace ostrel
