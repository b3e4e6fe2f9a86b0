#pragma once
// Import and export of preset and library files through the platform's file dialog.
// Created with the editor window and dropped with it (a dialog still open is then
// abandoned). Main thread: the dialog runs as a separate process and take_event only
// polls it, never waiting.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "quillet-host-native/file_dialog.h"
#include "quillet-model/preset_io.h"

namespace quillet::native {

class NativePresetIo final : public PresetIo {
  public:
    // parent_window: the editor's X11 window (0: none). search_path: where to look for
    // the dialog programs, ":"-separated like PATH; the process's PATH when absent.
    explicit NativePresetIo(uint64_t parent_window,
                            std::optional<std::string> search_path = std::nullopt);

    // Offers file_name in a save dialog ("Export User Presets" for a .presetbank name,
    // else "Export Preset") and writes a copy of the bytes to the chosen file. Ignored
    // while a dialog is open.
    void export_file(std::string_view file_name, std::string_view bytes) override;
    // Opens "Import Presets" for .preset and .presetbank files. Ignored while a dialog
    // is open.
    void import_file() override;
    bool import_dropped(std::span<const std::string> paths) override;
    bool can_share() const override;
    std::expected<void, std::string> share(std::string_view text) override;
    // Polls an open dialog once, handles its result, then returns the oldest event.
    std::optional<IoEvent> take_event() override;

    bool dialog_open() const { return pending_.has_value(); }

  private:
    struct Pending {
        FileDialog dialog;
        bool is_export;
        std::string bytes;  // export only
    };

    void open(FileDialogRequest request, bool is_export, std::string bytes);
    void finish(const Pending& pending, const DialogOutcome& outcome);

    uint64_t parent_window_;
    std::string search_path_;
    std::optional<Pending> pending_;
    std::deque<IoEvent> events_;
};

}  // namespace quillet::native
