#pragma once
// The algorithm picker: a panel over the operator area showing all 32 algorithms as LCD
// thumbnails, the current one inverted; a click on a thumbnail sets "Algorithm" as one gesture
// and closes the picker. The thumbnails show the algorithm current when it opened. Made when
// "algo_pick" is pressed; main thread only.

#include <memory>
#include <optional>

#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet-model/model.h"
#include "quillet/panel.h"

namespace ostrel {

inline constexpr uint16_t kPickerWidth = 444, kPickerHeight = 133;
inline constexpr quillet::Rect kPickerRect{226, 54, 888, 266};

class AlgoPicker final : public quillet::Panel {
  public:
    explicit AlgoPicker(const quillet::Model& model, quillet::LcdStyle style = {});

    quillet::Rect rect() const override { return kPickerRect; }
    void draw(quillet::Canvas& target, const quillet::Transform& t) override;
    quillet::Cursor cursor(float x, float y) const override;
    quillet::Reply input(const quillet::RawInput& input, quillet::EditorState& state) override;
    std::optional<quillet::Rect> opaque() const override { return kPickerRect; }

    // The algorithm index (0..31) whose cell holds the layout point, if any.
    std::optional<int> cell_at(float x, float y) const;
    const quillet::LcdBitmap& bitmap() const { return bitmap_; }

  private:
    quillet::LcdBitmap bitmap_{kPickerWidth, kPickerHeight};
    quillet::LcdStyle style_;
    std::optional<float> scale_;  // the pixel scale it was last drawn with
};

// Makes the picker for the "algo_pick" control.
std::shared_ptr<quillet::Panel> make_algo_picker(const quillet::Model& model);

}  // namespace ostrel
