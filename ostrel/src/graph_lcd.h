#pragma once
// The editor widgets of the envelope and key-scaling graphs: GraphLcd keeps one graph's LCD
// bitmap and redraws it only when one of the graph's parameters changed; OpLcd is the
// operator display, holding the envelope and the key-scaling graph of one operator and
// showing the one page group "show" selects. Made per editor view; main thread only.

#include <memory>
#include <vector>

#include "ostrel/src/graph.h"
#include "ostrel/src/view_cells.h"
#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet/editor_widget.h"

namespace ostrel {

class GraphLcd final : public quillet::EditorWidget {
  public:
    GraphLcd(Graph graph, uint16_t width, uint16_t height, std::shared_ptr<float> lcd_scale,
             quillet::LcdStyle style = {});

    bool update(quillet::EditorState& state) override;
    // Stores the transform's scale in the LCD-scale cell and shows the bitmap.
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;

    const Graph& graph() const { return graph_; }
    const quillet::LcdBitmap& bitmap() const { return bitmap_; }

  private:
    Graph graph_;
    std::vector<uint32_t> params_;
    quillet::LcdBitmap bitmap_;
    std::vector<float> drawn_;  // the parameter values last drawn, one per params_ entry
    bool has_drawn_ = false;
    quillet::LcdStyle style_;
    std::shared_ptr<float> lcd_scale_;
};

class OpLcd final : public quillet::EditorWidget {
  public:
    OpLcd(int op, const ViewCells& cells, quillet::LcdStyle style = {});

    // Keeps the operator-view cell current while this operator's page is shown, updates both
    // graphs and picks the one "show" selects; true when the shown picture changed.
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;

    bool shows_key_scaling() const { return key_scaling_; }
    const GraphLcd& shown() const { return key_scaling_ ? key_scale_ : envelope_; }

  private:
    int op_;
    GraphLcd envelope_;
    GraphLcd key_scale_;
    bool key_scaling_ = false;
    std::shared_ptr<OperatorView> view_;
};

}  // namespace ostrel
