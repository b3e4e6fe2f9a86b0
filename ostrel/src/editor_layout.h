#pragma once
// The synthesizer's editor layout: 191 controls on a 1120 by 546 faceplate, three page groups
// ("fx", "op", "show") and the embedded pictures. Static data, constant-initialised.

#include <array>

#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/editor_controls.h"
#include "quillet-core/layout.h"

namespace ostrel {

extern const std::array<quillet::Control, kControlCount> CONTROLS;
extern const std::array<quillet::PageGroupRecord, kPageGroupCount> PAGES;
extern const quillet::Layout LAYOUT;

// The sprite with that name, or null.
const quillet::Sprite* sprite_named(std::string_view name);

}  // namespace ostrel
