/*
 * Keeps presets in a two-level map from optional folder to preset name to text, with the empty
 * optional standing for the top level. Every path and folder name goes through valid_path or
 * valid_folder_name first, and the validated result, not the argument, is used as the key. tree
 * lists the top level first, then the named folders in sort_names order, each with its preset
 * names sorted.
 */
#include "quillet-model/memory_store.h"

#include "quillet-model/preset_names.h"

namespace quillet {

MemoryStore::MemoryStore() {
    // Creates the top level, so tree lists it even when no presets exist.
    folders_[std::nullopt];
}

std::vector<Folder> MemoryStore::tree() {
    std::vector<Folder> out;
    std::vector<std::string> folder_names;
    // Only named folders are gathered here; the top level is added first below.
    for (const auto& [folder, presets] : folders_)
        if (folder) folder_names.push_back(*folder);
    sort_names(folder_names);
    const auto listing = [&](const std::optional<std::string>& folder) {
        Folder f{folder, {}};
        // Each folder passed in is already a key of folders_, so operator[] adds nothing.
        for (const auto& [name, text] : folders_[folder]) f.presets.push_back(name);
        sort_names(f.presets);
        return f;
    };
    out.push_back(listing(std::nullopt));
    for (const auto& name : folder_names) out.push_back(listing(name));
    return out;
}

std::optional<std::string> MemoryStore::read(const PresetPath& path) {
    const auto p = valid_path(path);
    if (!p) return std::nullopt;
    const auto folder = folders_.find(p->folder);
    // A folder not in the map reads as no preset, the same as a missing name.
    if (folder == folders_.end()) return std::nullopt;
    const auto preset = folder->second.find(p->name);
    if (preset == folder->second.end()) return std::nullopt;
    return preset->second;
}

StoreResult MemoryStore::write(const PresetPath& path, std::string_view text) {
    const auto p = valid_path(path);
    if (!p) return std::unexpected(p.error());
    // Writing creates the folder if it is missing and replaces any text already stored under the
    // name.
    folders_[p->folder][p->name] = std::string(text);
    return {};
}

StoreResult MemoryStore::remove(const PresetPath& path) {
    const auto p = valid_path(path);
    if (!p) return std::unexpected(p.error());
    const auto folder = folders_.find(p->folder);
    // An unknown folder and an unknown name give the same message.
    if (folder == folders_.end() || folder->second.erase(p->name) == 0)
        return std::unexpected("no preset \"" + p->display() + "\"");
    return {};
}

StoreResult MemoryStore::add_folder(std::string_view name) {
    const auto n = valid_folder_name(name);
    if (!n) return std::unexpected(n.error());
    if (folders_.contains(*n))
        return std::unexpected("a folder called \"" + *n + "\" already exists");
    folders_[*n];
    return {};
}

StoreResult MemoryStore::rename_folder(std::string_view old_name, std::string_view new_name) {
    // The new name is validated before the old one, so when both are invalid the new name's error
    // is returned.
    const auto to = valid_folder_name(new_name);
    if (!to) return std::unexpected(to.error());
    const auto from = valid_folder_name(old_name);
    if (!from) return std::unexpected(from.error());
    const auto it = folders_.find(*from);
    if (it == folders_.end()) return std::unexpected("no folder \"" + *from + "\"");
    // Renaming a folder to its own name succeeds without change, once the folder is known to
    // exist.
    if (*from == *to) return {};
    if (folders_.contains(*to))
        return std::unexpected("a folder called \"" + *to + "\" already exists");
    // The presets are moved out before the erase, since erasing the node would destroy them with
    // it.
    auto presets = std::move(it->second);
    folders_.erase(it);
    folders_[*to] = std::move(presets);
    return {};
}

StoreResult MemoryStore::remove_folder(std::string_view name) {
    const auto n = valid_folder_name(name);
    if (!n) return std::unexpected(n.error());
    // Removing a folder drops every preset in it. The validated name is a string, so it never
    // matches the top level's empty key.
    if (folders_.erase(*n) == 0) return std::unexpected("no folder \"" + *n + "\"");
    return {};
}

}  // namespace quillet
