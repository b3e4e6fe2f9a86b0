#pragma once
// The editor's pictures, drawn at build time by tools/artwork and embedded as PNGs at the
// scales 1.0, 1.5 and 2.0. Static data, constant-initialised.

#include "ostrel/src/editor_controls.h"
#include "quillet-core/layout.h"

namespace ostrel {

// The faceplate: the whole editor with everything that does not switch.
extern const quillet::SkinSet FACEPLATE;
// Page backgrounds in group order: "fx" 0..3, "op" 0..5, "show" 0..1.
extern const quillet::SkinSet PAGE_SKINS[kPageSkinCount];
// The sprites, in SPRITE_SPECS order.
extern const quillet::Sprite SPRITES[kSpriteCount];

}  // namespace ostrel
