/*
 * Builds a sorted index of (CLAP id, table index) pairs from the parameter table and answers id
 * lookups against it. build adds one pair per entry and stable-sorts the pairs by id, refusing any
 * entry without an id and the first duplicate it finds. index binary-searches those pairs, so it
 * relies on build having sorted them.
 */
#include "quillet-clap/param_ids.h"

#include <algorithm>

namespace quillet::clap {

std::expected<ParamIds, std::string> ParamIds::build(std::span<const bridge::ParamSpec> table) {
    ParamIds ids;
    ids.pairs_.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& param_spec = table[i];
        // This check runs before the sort, so the entry it names is the first one in table order
        // that has no id.
        if (param_spec.clap_id == bridge::kNoClapId)
            return std::unexpected("param " + std::to_string(i) + " (\"" +
                                   std::string(param_spec.name) +
                                   "\") has no id. Give every ParamSpec a stable `.id(n)`; hosts "
                                   "save automation and projects against it");
        ids.pairs_.emplace_back(param_spec.clap_id, static_cast<uint32_t>(i));
    }
    // Stable, so that equal ids keep table order and the message names them in that order.
    std::stable_sort(ids.pairs_.begin(), ids.pairs_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting puts equal ids next to each other, so one pass over neighbours finds any duplicate.
    // For example, ids 7, 3, 7 sort to 3, 7, 7, and k = 2 reports table entries 0 and 2.
    for (std::size_t k = 1; k < ids.pairs_.size(); ++k) {
        if (ids.pairs_[k - 1].first != ids.pairs_[k].first) continue;
        return std::unexpected("params \"" + std::string(table[ids.pairs_[k - 1].second].name) +
                               "\" and \"" + std::string(table[ids.pairs_[k].second].name) +
                               "\" share id " + std::to_string(ids.pairs_[k].first) +
                               ". Param ids must be unique");
    }
    return ids;
}

std::optional<uint32_t> ParamIds::index(uint32_t clap_id) const noexcept {
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), clap_id,
                                     [](const auto& p, uint32_t id) { return p.first < id; });
    // lower_bound returns the first pair whose id is not below clap_id. The id is absent when no
    // such pair exists or that pair's id differs.
    if (it == pairs_.end() || it->first != clap_id) return std::nullopt;
    return it->second;
}

}  // namespace quillet::clap
