#pragma once
// The synthesizer's knob: the two-layer knob sprite (fixed body with a dim track, turning
// pointer) with the value drawn as an arc in the accent colour over the track. Like the
// framework's drawn knob, the arc runs from the origin to the value, so a bipolar parameter
// (origin 0.5) lights from 12 o'clock toward its value; a hovered or pressed knob has a lighter
// cap and a pressed one shows its pointer in the accent. Main thread only.

#include <memory>

#include "quillet-core/skin_cache.h"
#include "quillet-core/sprite_widgets.h"
#include "quillet-core/widget_picture.h"
#include "quillet/editor_state.h"
#include "quillet/editor_widget.h"

namespace ostrel {

class ArcKnob final : public quillet::EditorWidget {
  public:
    // `skins` holds the sprite's pictures for every knob of a view; the sprite needs the two
    // layers of a turning knob.
    ArcKnob(std::shared_ptr<quillet::SkinCache> skins, const quillet::Sprite& sprite);

    // The knob's look follows its control state alone, which the compositor hands over.
    bool update(quillet::EditorState&) override { return false; }
    void draw(quillet::Canvas& target, const quillet::Rect& rect,
              const quillet::Transform& t) override;
    // Draws through the kept picture of the last draw while the look is unchanged.
    void draw_with_state(quillet::Canvas& target, const quillet::Rect& rect,
                         const quillet::Transform& t, const quillet::ControlState& state) override;
    // Draws body, arc and pointer straight into `target`.
    void paint(quillet::Canvas& target, const quillet::Rect& rect, const quillet::Transform& t,
               const quillet::ControlState& state);
    const quillet::WidgetPicture& picture() const { return picture_; }

  private:
    std::shared_ptr<quillet::SkinCache> skins_;
    quillet::SpriteKnob sprite_;
    quillet::WidgetPicture picture_;
};

// Gives every knob of the layout drawn from a turning knob sprite an ArcKnob. The knobs of one
// view share one skin cache, which goes with the view.
void install_arc_knobs(quillet::EditorState& state);

}  // namespace ostrel
