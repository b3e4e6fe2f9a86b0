#pragma once
// The CLAP parameter id index: (CLAP id, table index) pairs sorted by id, built from the
// parameter table at instance init and searched by binary search. Read-only after init, so
// any thread may use it.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quillet-bridge/param_spec.h"

namespace quillet::clap {

class ParamIds {
  public:
    // Fails with a message naming the offending parameters when an entry has no id or two
    // entries share one.
    static std::expected<ParamIds, std::string> build(std::span<const bridge::ParamSpec> table);

    // The table index of a CLAP id, if the table has it.
    std::optional<uint32_t> index(uint32_t clap_id) const noexcept;
    std::size_t size() const noexcept { return pairs_.size(); }

  private:
    std::vector<std::pair<uint32_t, uint32_t>> pairs_;  // (clap id, table index), sorted by id
};

}  // namespace quillet::clap
