#pragma once
// The thread-shared half of an instance: the parameter id index and the processing flag.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "quillet-clap/param_ids.h"

namespace quillet::clap {

inline constexpr char kInvalidTableError[] = "invalid parameter table (details on stderr)";

struct Shared {
    explicit Shared(ParamIds ids) : param_ids(std::move(ids)) {}

    const ParamIds param_ids;
    // 1 between start_processing and stop_processing. Written on the audio thread, read on the
    // main thread to decide whether to ask the host for a parameter flush.
    std::atomic<uint8_t> processing{0};
};

// Builds the shared half from the parameter table. On an invalid table, writes one line
// "<plugin id>: <details>" to standard error and fails with kInvalidTableError.
std::expected<std::unique_ptr<Shared>, std::string> new_shared(
    std::span<const bridge::ParamSpec> table, std::string_view plugin_id);

}  // namespace quillet::clap
