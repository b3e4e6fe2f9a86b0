#pragma once
// The in-memory preset store: used when the environment names no data folder. Its
// presets last as long as the object. Main thread.

#include <map>
#include <optional>
#include <string>

#include "quillet-model/preset_store.h"

namespace quillet {

class MemoryStore final : public PresetStore {
  public:
    MemoryStore();

    std::vector<Folder> tree() override;
    std::optional<std::string> read(const PresetPath& path) override;
    StoreResult write(const PresetPath& path, std::string_view text) override;
    StoreResult remove(const PresetPath& path) override;
    StoreResult add_folder(std::string_view name) override;
    StoreResult rename_folder(std::string_view old_name, std::string_view new_name) override;
    StoreResult remove_folder(std::string_view name) override;

  private:
    // Folder (absent: the top level) -> preset name -> preset text.
    std::map<std::optional<std::string>, std::map<std::string, std::string>> folders_;
};

}  // namespace quillet
