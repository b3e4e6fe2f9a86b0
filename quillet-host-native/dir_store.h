#pragma once
// User presets on disk: one text file per preset, root/name.preset at the top level and
// root/folder/name.preset in a folder, folders one level deep. Nothing is created until
// something is written. Every change first checks that the directory it changes lies
// inside the preset root once symbolic links are resolved, so links inside the folder
// can't lead a write, rename or removal elsewhere. Main thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "quillet-model/preset_store.h"

namespace quillet::native {

class DirStore final : public PresetStore {
  public:
    explicit DirStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    std::vector<Folder> tree() override;
    std::optional<std::string> read(const PresetPath& path) override;
    StoreResult write(const PresetPath& path, std::string_view text) override;
    StoreResult remove(const PresetPath& path) override;
    StoreResult add_folder(std::string_view name) override;
    StoreResult rename_folder(std::string_view old_name, std::string_view new_name) override;
    StoreResult remove_folder(std::string_view name) override;
    // Writes between these flush each folder they wrote into once, at end_batch (also when
    // the store is destroyed inside a batch); each file is flushed before its rename.
    void begin_batch() override;
    void end_batch() override;
    ~DirStore() override;

  protected:
    StoreResult relocate(const PresetPath& from, const PresetPath& to) override;

  private:
    std::filesystem::path file_of(const PresetPath& checked) const;
    StoreResult create_root() const;
    // The path, resolved, must lie inside the resolved root (creating the root first).
    StoreResult ensure_within(const std::filesystem::path& path) const;
    // root/name: it must exist, be a real directory (not a link) and lie inside the root.
    std::expected<std::filesystem::path, std::string> existing_folder(
        const std::string& name) const;
    std::vector<std::string> presets_in(const std::filesystem::path& dir) const;

    std::filesystem::path root_;
    // Inside a batch: the folders written into whose entries are not flushed yet.
    std::optional<std::set<std::filesystem::path>> unsynced_;
};

// data-home/maker/product/"presets", where data-home is XDG_DATA_HOME when it is set,
// not empty and absolute, else HOME/.local/share under the same rule; none otherwise.
std::optional<std::filesystem::path> default_root(std::string_view maker, std::string_view product);

// A DirStore at default_root, or a fresh MemoryStore when the environment names no
// data folder (its presets then last as long as the store).
std::unique_ptr<PresetStore> default_for(std::string_view maker, std::string_view product);

}  // namespace quillet::native
