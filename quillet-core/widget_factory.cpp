/*
 * Maps a control's numeric kind to the widget object that draws it and to a default cursor number.
 * widget_for is the entry point for a control: when the control names a sprite and its kind has a
 * sprite variant, the picture is fetched from the shared SkinCache and handed to that widget.
 * Every other case goes to default_widget. Both switches cast the raw number to Kind, so a number
 * matching no enumerator skips every case and reaches the fallback after the switch.
 */
#include "quillet-core/widget_factory.h"

#include "quillet-core/meter.h"
#include "quillet-core/scope.h"
#include "quillet-core/sprite_widgets.h"
#include "quillet-core/vector_widgets.h"

namespace quillet {

// A kind outside the enumerators matches no case and falls through to the Lamp at the end.
std::unique_ptr<Widget> default_widget(uint16_t kind) {
    switch (static_cast<Kind>(kind)) {
        case Kind::Knob:
            return std::make_unique<Knob>();
        case Kind::Fader:
            return std::make_unique<Fader>();
        case Kind::Selector:
            return std::make_unique<Selector>();
        case Kind::Toggle:
            return std::make_unique<Bat>();
        case Kind::Button:
            return std::make_unique<Lamp>();
        case Kind::Dropdown:
        // Dropdown and Preset share one look, so both fall into the same Field case.
        case Kind::Preset:
            return std::make_unique<Field>();
        case Kind::Action:
            return std::make_unique<Push>();
        case Kind::Scope:
            return std::make_unique<Scope>();
        case Kind::Meter:
            return std::make_unique<Meter>();
        case Kind::Canvas:
            return std::make_unique<Blank>();
        // Radio reuses the button's Lamp; only its binding differs.
        case Kind::Radio:
            return std::make_unique<Lamp>();
        case Kind::Tab:
            return std::make_unique<Tab>();
    }
    // Reached only for numbers that are not a Kind.
    return std::make_unique<Lamp>();
}

std::unique_ptr<Widget> widget_for(const Control& control, SkinCache& skins) {
    // The skin is fetched only inside a matching case, so a sprite on an unsupported kind never
    // touches the cache.
    if (control.sprite) {
        switch (static_cast<Kind>(control.kind)) {
            case Kind::Knob:
                return std::make_unique<SpriteKnob>(skins.get(*control.sprite));
            case Kind::Fader:
                return std::make_unique<SpriteFader>(skins.get(*control.sprite), false);
            case Kind::Selector:
                // The second argument is what separates a selector from a plain fader; both use
                // SpriteFader.
                return std::make_unique<SpriteFader>(skins.get(*control.sprite), true);
            case Kind::Toggle:
            case Kind::Button:
            case Kind::Radio:
                return std::make_unique<SpriteSwitch>(skins.get(*control.sprite));
            case Kind::Tab:
                return std::make_unique<SpriteTab>(skins.get(*control.sprite));
            // Dropdowns, presets, actions, scopes, meters and canvases have no sprite form and
            // fall back to their drawn widget.
            default:
                break;
        }
    }
    return default_widget(control.kind);
}

uint8_t default_cursor(uint16_t kind) {
    switch (static_cast<Kind>(kind)) {
        case Kind::Knob:
        case Kind::Fader:
        case Kind::Selector:
            return 3;
        case Kind::Toggle:
        case Kind::Button:
        case Kind::Dropdown:
        case Kind::Preset:
        case Kind::Action:
        case Kind::Radio:
        case Kind::Tab:
            return 1;
        case Kind::Scope:
        case Kind::Meter:
        case Kind::Canvas:
            return 0;
    }
    // Unknown numbers get 0, the same as scopes, meters and canvases.
    return 0;
}

}  // namespace quillet
