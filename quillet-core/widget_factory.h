#pragma once
// Which widget draws a control, and which mouse cursor it shows by default, by control kind.
// Main thread only.

#include <cstdint>
#include <memory>

#include "quillet-core/layout.h"
#include "quillet-core/skin_cache.h"
#include "quillet-core/widget.h"

namespace quillet {

// The drawn widget of a kind: knob Knob, fader Fader, selector Selector, toggle Bat, button
// and radio Lamp, dropdown and preset Field, action Push, scope Scope, meter Meter (fresh
// levels, default configuration), canvas Blank, tab Tab; any other number Lamp.
std::unique_ptr<Widget> default_widget(uint16_t kind);

// The widget of a control: with a sprite, knobs get SpriteKnob, faders SpriteFader, selectors
// SpriteFader in selector mode, toggles, buttons and radios SpriteSwitch, tabs SpriteTab, their
// pictures shared through `skins`; every other control (or one without a sprite) gets its
// kind's drawn widget. A sprite with too few layers for its widget is a programming error.
std::unique_ptr<Widget> widget_for(const Control& control, SkinCache& skins);

// The cursor kind a control shows when its binding leaves the choice to its kind: 3 (vertical
// drag) for knobs, faders and selectors; 1 (clickable) for toggles, buttons, dropdowns,
// presets, actions, radios and tabs; 0 (the arrow) for scopes, meters, canvases and any
// other number.
uint8_t default_cursor(uint16_t kind);

}  // namespace quillet
