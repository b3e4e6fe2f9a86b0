#pragma once
// The bindings of the graph LCDs: presses, hovers and drags on a graph's corner points become
// parameter edits. A drag begins a gesture on the parameters its point moves and ends them in
// one undo group, so a whole drag is one undo step. OpLcdBinding sends the operator display's
// events to its envelope or key-scaling graph, as the operator-view cell says. Made with the
// other bindings; main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/graph.h"
#include "ostrel/src/view_cells.h"
#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet-model/binding.h"

namespace ostrel {

struct HandleHit {
    bool hit = false;
    int index = 0;
};

class GraphBinding final : public quillet::Binding {
  public:
    GraphBinding(Graph graph, uint16_t width, uint16_t height, std::shared_ptr<float> lcd_scale,
                 quillet::LcdStyle style = {});

    void on_event(const quillet::ControlEvent& event, quillet::Edit& edit) override;
    std::vector<uint32_t> params() const override { return params_; }
    std::optional<std::string> describe(const quillet::Model& model) const override;
    quillet::Cursor cursor(const quillet::Model& model) const override;
    // Keeps the control's rectangle; always accepts.
    std::optional<std::string> attach(const quillet::ControlInfo& control,
                                      std::span<const quillet::bridge::ParamSpec> specs) override;

    // The handle nearest the pointer (Chebyshev distance in dots, the lower index on a tie);
    // a hit when it is nearer than 15 dots.
    HandleHit handle_at(const quillet::Model& model, float x, float y) const;

    const Graph& graph() const { return graph_; }
    bool dragging() const { return drag_.has_value(); }

  private:
    struct Drag {
        int index = 0;
        float x = 0, y = 0;  // the dragged position, dots
    };
    void drag_to(quillet::Edit& edit, const Drag& d);
    float scale() const { return lcd_scale_ && *lcd_scale_ > 0.0f ? *lcd_scale_ : 1.0f; }

    Graph graph_;
    std::vector<uint32_t> params_;
    quillet::Rect rect_;
    quillet::LcdBitmap probe_;  // the LCD's size, for mapping the pointer to dots
    quillet::LcdStyle style_;
    std::shared_ptr<float> lcd_scale_;
    HandleHit pressed_;
    std::optional<Drag> drag_;
    std::optional<int> hovered_;
};

class OpLcdBinding final : public quillet::Binding {
  public:
    OpLcdBinding(int op, const ViewCells& cells, quillet::LcdStyle style = {});

    void on_event(const quillet::ControlEvent& event, quillet::Edit& edit) override;
    std::vector<uint32_t> params() const override;
    std::optional<std::string> describe(const quillet::Model& model) const override;
    quillet::Cursor cursor(const quillet::Model& model) const override;
    std::optional<std::string> attach(const quillet::ControlInfo& control,
                                      std::span<const quillet::bridge::ParamSpec> specs) override;

    GraphBinding& envelope() { return envelope_; }
    GraphBinding& key_scale() { return key_scale_; }

  private:
    GraphBinding& active() { return view_ && view_->key_scaling ? key_scale_ : envelope_; }
    const GraphBinding& active() const {
        return view_ && view_->key_scaling ? key_scale_ : envelope_;
    }

    GraphBinding envelope_;
    GraphBinding key_scale_;
    std::shared_ptr<OperatorView> view_;
};

// The bindings of the "peg" control and of operator k's display (op{k}_lcd).
std::unique_ptr<quillet::Binding> make_peg_binding(const ViewCells& cells);
std::unique_ptr<quillet::Binding> make_op_lcd_binding(int op, const ViewCells& cells);

}  // namespace ostrel
