/*
 * Implements PresetStore's shared defaults on top of its abstract calls, and the SharedStore
 * handle. rename and move_to check both ends with the naming rules, then pass trimmed paths to
 * relocate, which refuses to overwrite, copies the text and then removes the source. create_folder
 * picks the first default name not taken in the current tree. SharedStore forwards each call to
 * the wrapped store under one mutex shared by all its copies.
 */
#include "quillet-model/preset_store.h"

#include <algorithm>

#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"

namespace quillet {

std::string PresetPath::display() const {
    return folder ? *folder + "/" + name : name;
}

// Builds a new path from the trimmed forms; the folder is checked first, so its error wins when
// both parts are bad.
std::expected<PresetPath, std::string> valid_path(const PresetPath& path) {
    PresetPath out;
    if (path.folder) {
        auto folder = valid_folder_name(*path.folder);
        if (!folder) return std::unexpected(folder.error());
        out.folder = std::move(*folder);
    }
    auto name = valid_name(path.name);
    if (!name) return std::unexpected(name.error());
    out.name = std::move(*name);
    return out;
}

std::optional<std::string> PresetStore::problem() {
    return std::nullopt;
}

// A preset that can't be read counts as absent.
bool PresetStore::exists(const PresetPath& path) {
    return read(path).has_value();
}

StoreResult PresetStore::rename(const PresetPath& path, std::string_view new_name) {
    auto from = valid_path(path);
    if (!from) return std::unexpected(from.error());
    auto name = valid_name(new_name);
    if (!name) return std::unexpected(name.error());
    // The checked source folder is kept; a new name equal to the old one after trimming reaches
    // relocate's same-path return.
    return relocate(*from, PresetPath{*name, from->folder});
}

StoreResult PresetStore::move_to(const PresetPath& path, std::optional<std::string_view> folder) {
    auto from = valid_path(path);
    if (!from) return std::unexpected(from.error());
    // An absent folder means the top level; a given folder passes the folder rules, so the root's
    // name is refused.
    PresetPath to{from->name, std::nullopt};
    if (folder) {
        auto checked = valid_folder_name(*folder);
        if (!checked) return std::unexpected(checked.error());
        to.folder = std::move(*checked);
    }
    return relocate(*from, to);
}

// The destination is tested first so nothing is overwritten, and the source is removed only after
// the write succeeds, so a failed write leaves it in place. If remove then fails, its error is
// returned and the text exists at both paths.
StoreResult PresetStore::relocate(const PresetPath& from, const PresetPath& to) {
    if (from == to) return {};
    if (read(to)) return std::unexpected("a preset called \"" + to.display() + "\" already exists");
    const auto text = read(from);
    if (!text) return std::unexpected("no preset \"" + from.display() + "\"");
    if (auto r = write(to, *text); !r) return r;
    return remove(from);
}

// Lower-cased names of existing folders; the unnamed top level is skipped. With "new folder" and
// "New Folder 2" present, "New Folder" and "New Folder 2" are taken and "New Folder 3" is
// returned.
std::expected<std::string, std::string> PresetStore::create_folder() {
    std::vector<std::string> taken;
    for (const Folder& f : tree())
        if (f.name) taken.push_back(lower_case(*f.name));
    const auto is_taken = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), lower_case(name)) != taken.end();
    };
    std::string name = "New Folder";
    for (unsigned n = 2; is_taken(name); ++n) name = "New Folder " + std::to_string(n);
    if (auto r = add_folder(name); !r) return std::unexpected(r.error());
    return name;
}

// Copies of this handle share Inner, so they lock the same mutex and keep the store alive until
// the last copy goes.
SharedStore::SharedStore(std::unique_ptr<PresetStore> store) : inner_(std::make_shared<Inner>()) {
    inner_->store = std::move(store);
}

// std::mutex is not recursive; the forwarded call runs on the inner store, whose defaults (rename
// calling relocate) dispatch on that object, so the lock is taken once.
#define QUILLET_FORWARD(call)                        \
    std::lock_guard<std::mutex> lock(inner_->mutex); \
    return inner_->store->call

std::vector<Folder> SharedStore::tree() {
    QUILLET_FORWARD(tree());
}
std::optional<std::string> SharedStore::read(const PresetPath& p) {
    QUILLET_FORWARD(read(p));
}
StoreResult SharedStore::write(const PresetPath& p, std::string_view t) {
    QUILLET_FORWARD(write(p, t));
}
StoreResult SharedStore::remove(const PresetPath& p) {
    QUILLET_FORWARD(remove(p));
}
StoreResult SharedStore::add_folder(std::string_view n) {
    QUILLET_FORWARD(add_folder(n));
}
StoreResult SharedStore::rename_folder(std::string_view o, std::string_view n) {
    QUILLET_FORWARD(rename_folder(o, n));
}
StoreResult SharedStore::remove_folder(std::string_view n) {
    QUILLET_FORWARD(remove_folder(n));
}
std::optional<std::string> SharedStore::problem() {
    QUILLET_FORWARD(problem());
}
bool SharedStore::exists(const PresetPath& p) {
    QUILLET_FORWARD(exists(p));
}
StoreResult SharedStore::rename(const PresetPath& p, std::string_view n) {
    QUILLET_FORWARD(rename(p, n));
}
StoreResult SharedStore::move_to(const PresetPath& p, std::optional<std::string_view> f) {
    QUILLET_FORWARD(move_to(p, f));
}
std::expected<std::string, std::string> SharedStore::create_folder() {
    QUILLET_FORWARD(create_folder());
}
// Calling the inner store's protected relocate relies on the friend declaration in PresetStore.
StoreResult SharedStore::relocate(const PresetPath& f, const PresetPath& t) {
    QUILLET_FORWARD(relocate(f, t));
}
// begin_batch and end_batch each lock only for their own call; other copies may write in between.
void SharedStore::begin_batch() {
    QUILLET_FORWARD(begin_batch());
}
void SharedStore::end_batch() {
    QUILLET_FORWARD(end_batch());
}

#undef QUILLET_FORWARD

}  // namespace quillet
