#pragma once
// The algorithm display on the "algo" control: an LCD diagram of the current algorithm with
// the shown operator's box highlighted (AlgoLcd, an editor widget made per view), and its
// binding (AlgoBinding), through which a click on an operator box shows that operator's page.
// Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ostrel/src/algo_diagram.h"
#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet-model/binding.h"
#include "quillet/editor_widget.h"

namespace ostrel {

// The display's LCD, dots, and the diagram's region inside it.
inline constexpr uint16_t kAlgoLcdWidth = 92, kAlgoLcdHeight = 90;
inline constexpr DiagramStyle kAlgoLcdDiagram{11, 11, 0, 9, 88, 80};

// The tabs of page group "op", for operators 1..6.
inline constexpr std::array<quillet::ControlId, 6> kOpTabs{11, 16, 21, 26, 31, 36};

class AlgoLcd final : public quillet::EditorWidget {
  public:
    explicit AlgoLcd(std::shared_ptr<float> lcd_scale, quillet::LcdStyle style = {});

    // Redraws when the algorithm or the shown operator page changed (always the first time).
    bool update(quillet::EditorState& state) override;
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;

    const quillet::LcdBitmap& bitmap() const { return bitmap_; }

  private:
    quillet::LcdBitmap bitmap_{kAlgoLcdWidth, kAlgoLcdHeight};
    quillet::LcdStyle style_;
    std::shared_ptr<float> lcd_scale_;
    std::optional<std::pair<int, int>> drawn_;  // (algorithm number, shown operator page)
};

struct OpHit {
    bool hit = false;
    int op = 0;  // 1..6
};

class AlgoBinding final : public quillet::Binding {
  public:
    explicit AlgoBinding(std::shared_ptr<float> lcd_scale,
                         std::array<quillet::ControlId, 6> tabs = kOpTabs,
                         quillet::LcdStyle style = {});

    // A left press on an operator box asks the view to show that operator's page.
    void on_event(const quillet::ControlEvent& event, quillet::Edit& edit) override;
    std::vector<uint32_t> params() const override;
    // "Algorithm {n}".
    std::optional<std::string> describe(const quillet::Model& model) const override;
    quillet::Cursor cursor(const quillet::Model& model) const override;
    std::optional<std::string> attach(const quillet::ControlInfo& control,
                                      std::span<const quillet::bridge::ParamSpec> specs) override;

    // The first operator whose box centre is within 5 dots of the pointer in both directions.
    OpHit op_at(const quillet::Model& model, float x, float y) const;

  private:
    std::shared_ptr<float> lcd_scale_;
    std::array<quillet::ControlId, 6> tabs_;
    quillet::LcdStyle style_;
    quillet::Rect rect_;
    quillet::LcdBitmap probe_{kAlgoLcdWidth, kAlgoLcdHeight};
    bool hover_ = false;
};

// The algorithm number (1..32) of the model's Algorithm value; values outside clamp.
int current_algorithm(const quillet::Model& model);

}  // namespace ostrel
