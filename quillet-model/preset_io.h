#pragma once
// Moving preset text between the program and files the user picks in a file dialog
// (import and export). The editor calls take_event on every tick of its window.
// Main thread.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet {

// The outcome of a finished file dialog.
struct IoEvent {
    enum class Kind { Imported, Exported, Failed };
    Kind kind;
    // Imported: the text of the chosen file. Exported: the written file's name without
    // directories. Failed: a message for the user.
    std::string text;

    bool operator==(const IoEvent&) const = default;
};

class PresetIo {
  public:
    virtual ~PresetIo() = default;
    // Asks the user where to save, offering file_name, and writes the bytes there.
    virtual void export_file(std::string_view file_name, std::string_view bytes) = 0;
    // Asks the user for a file to read.
    virtual void import_file() = 0;
    // Takes dropped files itself; false when the editor should handle them.
    virtual bool import_dropped(std::span<const std::string> paths) = 0;
    virtual bool can_share() const = 0;
    virtual std::expected<void, std::string> share(std::string_view text) = 0;
    // The oldest queued event, or none.
    virtual std::optional<IoEvent> take_event() = 0;
};

}  // namespace quillet
