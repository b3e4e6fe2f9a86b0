#pragma once
// The running program's identity, stamped into the presets it writes and used to check
// presets that arrive from outside the store (imports, drops, pastes, libraries).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillet {

struct AppVersion {
    std::string product;  // e.g. "ostrel"
    std::string version;  // "major.minor.patch"

    // Accepts a preset whose product (when present) matches ours ignoring ASCII case
    // and whose version (absent counts as "0.1.0") has our major and minor numbers.
    // Otherwise returns the reason, for the caller to embed in its own message.
    std::expected<void, std::string> accepts(std::optional<std::string_view> preset_product,
                                             std::optional<std::string_view> preset_version) const;
};

// (major, minor) of a "major.minor.patch" text; ".", "-" and "+" all separate, and
// whatever follows the separator after the third number is ignored.
std::optional<std::pair<uint64_t, uint64_t>> major_minor(std::string_view text);

}  // namespace quillet
