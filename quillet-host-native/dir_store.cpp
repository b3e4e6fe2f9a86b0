/*
 * Keeps presets as text files ending in ".preset" under a root directory, either loose in the root
 * or one folder deep. Every name is checked by the naming rules before a path is built from it.
 * Operations that change the tree first confirm, through ensure_within, that the resolved
 * directory lies inside the resolved root. Afterwards they sync the directory whose entries
 * changed. Between begin_batch and end_batch, writes record their directories instead, and those
 * are synced once at the end or on destruction. default_for chooses a directory under the user's
 * data home, or an in-memory store when none can be found.
 */
#include "quillet-host-native/dir_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "quillet-host-native/file_io.h"
#include "quillet-model/memory_store.h"
#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"
#include "quillet-model/utf8.h"

namespace quillet::native {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".preset";

std::string in_quotes(std::string_view s) {
    std::string out = "\"";
    out.append(s).append("\"");
    return out;
}

std::unexpected<std::string> failure(const fs::path& path, const std::error_code& ec) {
    return std::unexpected(path.string() + ": " + ec.message());
}

std::unexpected<std::string> failure(const fs::path& path, int error) {
    return std::unexpected(path.string() + ": " + system_error_text(error));
}

// The directory entry itself (links not followed), if there is one.
std::optional<struct stat> entry_of(const fs::path& p) {
    // lstat reports a link itself, so a dangling link still counts as an existing entry.
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Device plus inode identifies one file even when it is reached by two spellings of its name.
bool same_entry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames without replacing anything that appeared at the target in the meantime,
// where the kernel and file system support it.
int rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    // With RENAME_NOREPLACE the call fails with EEXIST if the target exists. EINVAL and ENOSYS
    // mean the flag is unsupported, so only those fall through to a plain rename, which would
    // replace the target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    return ::rename(from.c_str(), to.c_str());
}

// A name as listed must pass the naming rules unchanged, so that the path built from
// it later addresses the same file.
bool listable(std::string_view name, bool folder) {
    // A name the validator would alter is left out of listings rather than shown under a path that
    // resolves elsewhere.
    if (!valid_utf8(name)) return false;
    const auto checked = folder ? valid_folder_name(name) : valid_name(name);
    return checked && *checked == name;
}

}  // namespace

DirStore::DirStore(fs::path root) : root_(std::move(root)) {}

fs::path DirStore::file_of(const PresetPath& p) const {
    // A preset with no folder lives directly in the root.
    const fs::path dir = p.folder ? root_ / *p.folder : root_;
    return dir / (p.name + std::string(kExtension));
}

StoreResult DirStore::create_root() const {
    std::error_code ec;
    // Missing parents are created as well, and an existing directory is not an error.
    fs::create_directories(root_, ec);
    if (ec) return failure(root_, ec);
    return {};
}

StoreResult DirStore::ensure_within(const fs::path& path) const {
    if (auto r = create_root(); !r) return r;
    std::error_code ec;
    // canonical resolves links and "..", and fails when the path does not exist, so callers must
    // check existing directories.
    const fs::path real_root = fs::canonical(root_, ec);
    if (ec) return failure(root_, ec);
    const fs::path real_path = fs::canonical(path, ec);
    if (ec) return failure(path, ec);
    // The comparison is by path component. With root /d/presets, /d/presets/x passes, and so does
    // the root itself, but /d/presets2 fails because "presets2" differs from "presets".
    const auto [root_end, path_at] =
        std::mismatch(real_root.begin(), real_root.end(), real_path.begin(), real_path.end());
    if (root_end != real_root.end())
        return std::unexpected(path.string() + " is outside the preset folder " + root_.string());
    return {};
}

std::expected<fs::path, std::string> DirStore::existing_folder(const std::string& name) const {
    const fs::path p = root_ / name;
    const auto st = entry_of(p);
    if (!st) return std::unexpected("no folder " + in_quotes(name));
    // A link to a directory is not S_ISDIR under lstat, so it is reported as not a folder.
    if (!S_ISDIR(st->st_mode)) return std::unexpected(in_quotes(name) + " is not a folder");
    if (auto r = ensure_within(p); !r) return std::unexpected(r.error());
    return p;
}

std::vector<std::string> DirStore::presets_in(const fs::path& dir) const {
    std::vector<std::string> names;
    std::error_code ec;
    // Iteration stops at the first error, so an unreadable entry can cut the listing short without
    // reporting it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The name must be longer than the extension, so a file called just ".preset" is skipped.
        if (file.size() <= kExtension.size() || !std::string_view(file).ends_with(kExtension))
            continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;  // follows links: a link to a file counts
        std::string stem = file.substr(0, file.size() - kExtension.size());
        if (listable(stem, false)) names.push_back(std::move(stem));
    }
    sort_names(names);
    return names;
}

std::vector<Folder> DirStore::tree() {
    // The root's own presets always come first, under no folder name, followed by the folders in
    // sorted order.
    std::vector<Folder> out{{std::nullopt, presets_in(root_)}};
    std::vector<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // is_directory follows links, so the is_symlink check is what keeps linked directories
        // out.
        if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (listable(name, true)) folders.push_back(std::move(name));
    }
    sort_names(folders);
    for (std::string& name : folders) {
        auto presets = presets_in(root_ / name);
        out.push_back({std::move(name), std::move(presets)});
    }
    return out;
}

// An invalid path and an unreadable file both give nullopt, so callers cannot tell them apart.
std::optional<std::string> DirStore::read(const PresetPath& path) {
    const auto p = valid_path(path);
    if (!p) return std::nullopt;
    auto text = read_text_file(file_of(*p));
    if (!text) return std::nullopt;
    return std::move(*text);
}

StoreResult DirStore::write(const PresetPath& path, std::string_view text) {
    const auto p = valid_path(path);
    if (!p) return std::unexpected(p.error());
    if (auto r = create_root(); !r) return r;
    const fs::path dir = p->folder ? root_ / *p->folder : root_;
    // A named folder that does not exist yet is created on demand; an existing entry of any type
    // is left to ensure_within.
    if (p->folder && !entry_of(dir)) {
        if (auto r = add_folder(*p->folder); !r) return r;
    }
    if (auto r = ensure_within(dir); !r) return r;
    // Outside a batch, replace_file runs with its default behaviour. Inside one, the call passes
    // false and the directory joins unsynced_ only if the write succeeded.
    if (!unsynced_) return replace_file(dir, p->name + std::string(kExtension), text);
    auto written = replace_file(dir, p->name + std::string(kExtension), text, false);
    if (written) unsynced_->insert(dir);
    return written;
}

void DirStore::begin_batch() {
    // Batches do not nest: a second begin keeps the same set, and the first end_batch flushes
    // everything.
    if (!unsynced_) unsynced_.emplace();
}

void DirStore::end_batch() {
    if (!unsynced_) return;
    for (const fs::path& dir : *unsynced_) sync_directory(dir);
    unsynced_.reset();
}

// Syncs any directories left over from a batch that was never ended.
DirStore::~DirStore() {
    end_batch();
}

StoreResult DirStore::remove(const PresetPath& path) {
    const auto p = valid_path(path);
    if (!p) return std::unexpected(p.error());
    const fs::path file = file_of(*p);
    const auto st = entry_of(file);
    // A directory named like a preset is reported as missing. A link is unlinked itself, never its
    // target.
    if (!st || S_ISDIR(st->st_mode)) return std::unexpected("no preset " + in_quotes(p->display()));
    if (auto r = ensure_within(file.parent_path()); !r) return r;
    if (::unlink(file.c_str()) != 0) return failure(file, errno);
    // Syncing the parent makes the removal of the entry durable.
    sync_directory(file.parent_path());
    return {};
}

StoreResult DirStore::add_folder(std::string_view name) {
    const auto n = valid_folder_name(name);
    if (!n) return std::unexpected(n.error());
    if (auto r = create_root(); !r) return r;
    const fs::path p = root_ / *n;
    // Any entry blocks the name, including a file or a dangling link.
    if (entry_of(p)) return std::unexpected("a folder called " + in_quotes(*n) + " already exists");
    // The permission bits are still reduced by the process umask.
    if (::mkdir(p.c_str(), 0777) != 0) return failure(p, errno);
    sync_directory(root_);  // the new entry survives a power loss with the presets saved into it
    return {};
}

StoreResult DirStore::rename_folder(std::string_view old_name, std::string_view new_name) {
    const auto to = valid_folder_name(new_name);
    if (!to) return std::unexpected(to.error());
    const auto from = valid_folder_name(old_name);
    if (!from) return std::unexpected(from.error());
    const auto source = existing_folder(*from);
    if (!source) return std::unexpected(source.error());
    // Renaming a folder to the same name succeeds only after existing_folder has confirmed that it
    // exists.
    if (*from == *to) return {};
    const fs::path target = root_ / *to;
    const auto target_entry = entry_of(target);
    if (target_entry) {
        // Only a change of letter case on a file system that ignores case finds the
        // folder itself under the new name; anything else there is another entry.
        const auto source_entry = entry_of(*source);
        // Example: "Bass" to "bass" on a case-insensitive file system finds the source's own inode
        // at the target, so the rename goes ahead. On a case-sensitive file system, a separate
        // "bass" has another inode and is refused.
        if (!equal_ignoring_ascii_case(*from, *to) || !source_entry ||
            !same_entry(*source_entry, *target_entry))
            return std::unexpected("a folder called " + in_quotes(*to) + " already exists");
    }
    if (auto r = ensure_within(root_); !r) return r;
    // When the target entry is the source itself, a no-replace rename would fail with EEXIST, so a
    // plain rename is used instead.
    const int r = target_entry ? ::rename(source->c_str(), target.c_str())
                               : rename_no_replace(*source, target);
    if (r != 0) return failure(*source, errno);
    sync_directory(root_);
    return {};
}

StoreResult DirStore::remove_folder(std::string_view name) {
    const auto n = valid_folder_name(name);
    if (!n) return std::unexpected(n.error());
    const auto folder = existing_folder(*n);
    if (!folder) return std::unexpected(folder.error());
    // remove_all deletes links inside the folder, never what they point to.
    std::error_code ec;
    // remove_all deletes the folder and everything in it; failures are reported through ec rather
    // than thrown.
    fs::remove_all(*folder, ec);
    if (ec) return failure(*folder, ec);
    sync_directory(root_);
    return {};
}

StoreResult DirStore::relocate(const PresetPath& from, const PresetPath& to) {
    if (from == to) return {};
    const fs::path source = file_of(from);
    const fs::path target = file_of(to);
    std::error_code ec;
    // is_regular_file follows links, so a link to a preset file counts as a preset here.
    if (!fs::is_regular_file(source, ec))
        return std::unexpected("no preset " + in_quotes(from.display()));
    const auto target_entry = entry_of(target);
    if (target_entry) {
        // The target may be the source itself: a change of letter case on a file
        // system that ignores case.
        const auto source_entry = entry_of(source);
        if (!source_entry || !same_entry(*source_entry, *target_entry))
            return std::unexpected("a preset called " + in_quotes(to.display()) +
                                   " already exists");
    }
    // Unlike write, relocate never creates the destination folder; that folder must already exist.
    if (to.folder) {
        if (auto folder = existing_folder(*to.folder); !folder)
            return std::unexpected(folder.error());
    }
    if (auto r = ensure_within(source.parent_path()); !r) return r;
    if (auto r = ensure_within(target.parent_path()); !r) return r;
    const int r =
        target_entry ? ::rename(source.c_str(), target.c_str()) : rename_no_replace(source, target);
    if (r != 0) return failure(source, errno);
    sync_directory(target.parent_path());
    // A move between two directories changes both of them, so each is synced.
    if (source.parent_path() != target.parent_path()) sync_directory(source.parent_path());
    return {};
}

std::optional<fs::path> default_root(std::string_view maker, std::string_view product) {
    const auto usable = [](const char* value) {
        // Unset, empty and relative values are all ignored.
        return value && *value && fs::path(value).is_absolute();
    };
    fs::path data_home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); usable(xdg)) {
        data_home = xdg;
    } else if (const char* home = std::getenv("HOME"); usable(home)) {
        // Example: with HOME set to /h, maker M and product P, the root is
        // /h/.local/share/M/P/presets.
        data_home = fs::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return data_home / maker / product / "presets";
}

std::unique_ptr<PresetStore> default_for(std::string_view maker, std::string_view product) {
    if (auto root = default_root(maker, product))
        return std::make_unique<DirStore>(std::move(*root));
    // With no usable environment, presets live only in memory for the life of the store.
    return std::make_unique<MemoryStore>();
}

}  // namespace quillet::native
