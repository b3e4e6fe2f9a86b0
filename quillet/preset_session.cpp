/*
 * Answers whether any factory preset's category matches exactly, by scanning the whole factory
 * table.
 */
#include "quillet/preset_session.h"

#include <algorithm>

namespace quillet {

bool PresetSession::has_factory_category(std::string_view category) const {
    return std::ranges::any_of(factory,
                               [&](const FactoryPreset& p) { return p.category == category; });
}

}  // namespace quillet
