#pragma once
// A keyboard key as the editor sees it, named after the key values of the W3C UI Events
// standard ("a", "Enter", "ArrowUp", "Shift"). Pure data; any thread.

#include <cstdint>
#include <string_view>

namespace quillet {

enum class NamedKey : uint8_t {
    Enter,
    Escape,
    Backspace,
    Delete,
    Tab,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Home,
    End,
    PageUp,
    PageDown,
};

struct Key {
    enum class Type : uint8_t {
        Character,     // one Unicode code point
        Named,         // one of NamedKey
        Modifier,      // Fn, Alt, AltGraph, CapsLock, Control, Meta or Shift
        Unidentified,  // anything else, and the empty name
    };

    Type type = Type::Unidentified;
    char32_t character = 0;            // Character only
    NamedKey named = NamedKey::Enter;  // Named only

    static Key from_char(char32_t c) { return {Type::Character, c, NamedKey::Enter}; }
    static Key from_named(NamedKey k) { return {Type::Named, 0, k}; }
    static Key modifier() { return {Type::Modifier, 0, NamedKey::Enter}; }
    static Key unidentified() { return {}; }

    // The key a name stands for: a name of exactly one code point (well-formed UTF-8) is that
    // character; the named and modifier key names are matched exactly (case matters); every
    // other name, the empty one and ill-formed UTF-8 included, is the unidentified key.
    static Key from_name(std::string_view name);

    bool is(NamedKey k) const { return type == Type::Named && named == k; }
    bool is_char(char32_t c) const { return type == Type::Character && character == c; }
    // Whether the editor knows the key; the window drops input for unknown ones.
    bool known() const { return type != Type::Unidentified; }

    bool operator==(const Key&) const = default;
};

}  // namespace quillet
