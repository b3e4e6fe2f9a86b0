#include "quillet-clap/shared.h"

#include <cstdio>

namespace quillet::clap {

std::expected<std::unique_ptr<Shared>, std::string> new_shared(
    std::span<const bridge::ParamSpec> table, std::string_view plugin_id) {
    auto ids = ParamIds::build(table);
    if (!ids) {
        // One write, so the line is not interleaved with other output.
        const std::string line = std::string(plugin_id) + ": " + ids.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return std::unexpected(std::string(kInvalidTableError));
    }
    return std::make_unique<Shared>(std::move(*ids));
}

}  // namespace quillet::clap
