#pragma once
// The 52 factory presets compiled into the program, in table order (category, then name).
// Each text is a complete preset: header, format, name, category, author, comment and the
// values of parameters 0..333. The table is static data; any thread.

#include <span>

#include "quillet-model/preset.h"

namespace ostrel {

inline constexpr std::size_t kFactoryPresetCount = 52;

std::span<const quillet::FactoryPreset> factory_presets();

}  // namespace ostrel
