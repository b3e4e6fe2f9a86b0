/*
 * Maps a key name to a Key by trying, in order, a single code point, then the named keys, then the
 * modifier names; anything else is unidentified.
 */
#include "quillet-model/key.h"

#include <optional>
#include <utility>

#include "quillet-model/utf8.h"

namespace quillet {

namespace {

constexpr std::pair<std::string_view, NamedKey> kNamedKeys[] = {
    {"Enter", NamedKey::Enter},
    {"Escape", NamedKey::Escape},
    {"Backspace", NamedKey::Backspace},
    {"Delete", NamedKey::Delete},
    {"Tab", NamedKey::Tab},
    {"ArrowUp", NamedKey::ArrowUp},
    {"ArrowDown", NamedKey::ArrowDown},
    {"ArrowLeft", NamedKey::ArrowLeft},
    {"ArrowRight", NamedKey::ArrowRight},
    {"Home", NamedKey::Home},
    {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},
    {"PageDown", NamedKey::PageDown},
};

constexpr std::string_view kModifierKeys[] = {"Fn",      "Alt",  "AltGraph", "CapsLock",
                                              "Control", "Meta", "Shift"};

}  // namespace

Key Key::from_name(std::string_view name) {
    if (name.empty()) return unidentified();
    std::size_t pos = 0;
    // decode_utf8 moves pos past the first code point. The name counts as a character only when
    // that code point uses up the whole name, so "a" is a character while "Enter" goes on to the
    // tables.
    const std::optional<uint32_t> first = decode_utf8(name, pos);
    if (first && pos == name.size()) return from_char(static_cast<char32_t>(*first));
    // Matching is exact and case-sensitive, so "enter" ends up unidentified.
    for (const auto& [text, key] : kNamedKeys)
        if (name == text) return from_named(key);
    // All seven modifier names give the same Key, and no field tells them apart.
    for (std::string_view text : kModifierKeys)
        if (name == text) return modifier();
    return unidentified();
}

}  // namespace quillet
