#pragma once
// The user preset store as the editor and the preset browser see it: presets named by
// an optional folder (one level deep) and a name, each holding one preset text.
// Stores belong to the host's main thread, which owns the editor state.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct PresetPath {
    std::string name;
    std::optional<std::string> folder;  // absent: the top level of the store

    // "folder/name", or just the name at the top level.
    std::string display() const;
    bool operator==(const PresetPath&) const = default;
};

struct Folder {
    std::optional<std::string> name;   // absent: the top level
    std::vector<std::string> presets;  // in sort_names order

    bool operator==(const Folder&) const = default;
};

using StoreResult = std::expected<void, std::string>;

// The path with its folder (if any) and its name checked and trimmed, or the first error.
std::expected<PresetPath, std::string> valid_path(const PresetPath& path);

class PresetStore {
  public:
    virtual ~PresetStore() = default;

    // The top level first (always present), then the folders in sort_names order.
    // Never fails: what can't be read lists as empty.
    virtual std::vector<Folder> tree() = 0;
    // The preset's text; absent when the path is invalid or the preset can't be read.
    virtual std::optional<std::string> read(const PresetPath& path) = 0;
    // Stores the text, replacing any preset at that path; creates a missing folder.
    virtual StoreResult write(const PresetPath& path, std::string_view text) = 0;
    virtual StoreResult remove(const PresetPath& path) = 0;
    virtual StoreResult add_folder(std::string_view name) = 0;
    virtual StoreResult rename_folder(std::string_view old_name, std::string_view new_name) = 0;
    // Removes the folder with every preset in it.
    virtual StoreResult remove_folder(std::string_view name) = 0;
    // A store-wide problem to show; none for the stores here.
    virtual std::optional<std::string> problem();
    // True when read(path) gives a text.
    virtual bool exists(const PresetPath& path);
    // Same folder, new (trimmed) name.
    virtual StoreResult rename(const PresetPath& path, std::string_view new_name);
    // Same name, another folder (absent: the top level).
    virtual StoreResult move_to(const PresetPath& path, std::optional<std::string_view> folder);
    // Adds "New Folder", or "New Folder 2", 3, ... (the first name free in any letter
    // case) and returns the name added.
    virtual std::expected<std::string, std::string> create_folder();
    // Many writes in a row (a library import) between these two: a store on disk may then
    // flush each folder's entries once, at end_batch, instead of after every file. Every
    // file's bytes are still flushed before it takes its name, so no preset is ever half
    // written. Nothing for stores in memory.
    virtual void begin_batch() {}
    virtual void end_batch() {}

  protected:
    // Moves one preset; both paths are already checked with valid_path. This shared
    // form copies through read and write, then removes the source.
    virtual StoreResult relocate(const PresetPath& from, const PresetPath& to);

    friend class SharedStore;
};

// A shared handle to one store. Every call takes exclusive access to the store for its
// duration and forwards; the editor state and the preset browser hold copies of it.
class SharedStore final : public PresetStore {
  public:
    explicit SharedStore(std::unique_ptr<PresetStore> store);

    std::vector<Folder> tree() override;
    std::optional<std::string> read(const PresetPath& path) override;
    StoreResult write(const PresetPath& path, std::string_view text) override;
    StoreResult remove(const PresetPath& path) override;
    StoreResult add_folder(std::string_view name) override;
    StoreResult rename_folder(std::string_view old_name, std::string_view new_name) override;
    StoreResult remove_folder(std::string_view name) override;
    std::optional<std::string> problem() override;
    bool exists(const PresetPath& path) override;
    StoreResult rename(const PresetPath& path, std::string_view new_name) override;
    StoreResult move_to(const PresetPath& path, std::optional<std::string_view> folder) override;
    std::expected<std::string, std::string> create_folder() override;
    void begin_batch() override;
    void end_batch() override;

  protected:
    StoreResult relocate(const PresetPath& from, const PresetPath& to) override;

  private:
    struct Inner {
        std::mutex mutex;
        std::unique_ptr<PresetStore> store;
    };
    std::shared_ptr<Inner> inner_;
};

}  // namespace quillet
