/*
 * Runs imports and exports through one FileDialog at a time. import_file and export_file build a
 * request, and open starts the dialog into pending_ or queues a Failed event. take_event polls the
 * pending dialog. Once it reports, finish reads or writes the chosen file and queues one event.
 * Events are returned oldest first. While a dialog is pending, new import or export requests are
 * ignored.
 */
#include "quillet-host-native/native_preset_io.h"

#include <cstdlib>
#include <filesystem>

#include "quillet-host-native/file_io.h"
#include "quillet-model/unicode_text.h"
#include "quillet-model/utf8.h"

namespace quillet::native {

namespace {

// An unset variable reads as an empty string.
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Matches any case, so "Bank.PRESETBANK" counts as a library name.
bool ends_with_ascii_nocase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           equal_ignoring_ascii_case(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

NativePresetIo::NativePresetIo(uint64_t parent_window, std::optional<std::string> search_path)
    : parent_window_(parent_window),
      search_path_(search_path ? std::move(*search_path) : environment("PATH")) {}

void NativePresetIo::import_file() {
    if (pending_) return;
    FileDialogRequest request;
    request.title = "Import Presets";
    request.filter_name = "Preset or library";
    request.extensions = {"preset", "presetbank"};
    open(std::move(request), false, {});
}

void NativePresetIo::export_file(std::string_view file_name, std::string_view bytes) {
    if (pending_) return;
    FileDialogRequest request;
    request.save = true;
    request.suggested_name = std::string(file_name);
    if (ends_with_ascii_nocase(file_name, ".presetbank")) {
        request.title = "Export User Presets";
        request.filter_name = "Preset library";
        request.extensions = {"presetbank"};
    } else {
        request.title = "Export Preset";
        request.filter_name = "Preset";
        request.extensions = {"preset"};
    }
    // The bytes are copied, because the caller's string_view need not outlive the dialog.
    open(std::move(request), true, std::string(bytes));
}

void NativePresetIo::open(FileDialogRequest request, bool is_export, std::string bytes) {
    const std::string prefix = is_export ? "Couldn't export: " : "Couldn't import: ";
    request.parent_window = parent_window_;
    // An empty HOME leaves start_dir empty, so each program falls back to its own start: none for
    // zenity, "." for kdialog.
    request.start_dir = environment("HOME");
    // Any value containing "KDE", for example a colon-separated list, makes kdialog preferred.
    const bool kde = environment("XDG_CURRENT_DESKTOP").find("KDE") != std::string::npos;
    const auto program = find_dialog_program(search_path_, kde);
    if (!program) {
        events_.push_back({IoEvent::Kind::Failed,
                           prefix + "no file dialog program found (install zenity or kdialog)"});
        return;
    }
    auto dialog = FileDialog::start(*program, request);
    if (!dialog) {
        events_.push_back({IoEvent::Kind::Failed, prefix + dialog.error()});
        return;
    }
    pending_.emplace(Pending{std::move(*dialog), is_export, std::move(bytes)});
}

void NativePresetIo::finish(const Pending& pending, const DialogOutcome& outcome) {
    const std::string prefix = pending.is_export ? "Couldn't export: " : "Couldn't import: ";
    switch (outcome.kind) {
        // A cancel queues no event.
        case DialogOutcome::Kind::Cancelled:
            return;
        case DialogOutcome::Kind::Failed:
            events_.push_back({IoEvent::Kind::Failed, prefix + outcome.text});
            return;
        case DialogOutcome::Kind::Chosen:
            break;
    }
    const std::filesystem::path path(outcome.text);
    if (pending.is_export) {
        if (auto written = write_file(path, pending.bytes); !written) {
            events_.push_back({IoEvent::Kind::Failed, prefix + written.error()});
        } else {
            events_.push_back(
                {IoEvent::Kind::Exported, replace_invalid_utf8(path.filename().string())});
        }
    } else {
        if (auto text = read_text_file(path); !text) {
            events_.push_back({IoEvent::Kind::Failed, prefix + text.error()});
        } else {
            // An import event carries the file's whole text, not its path.
            events_.push_back({IoEvent::Kind::Imported, std::move(*text)});
        }
    }
}

std::optional<IoEvent> NativePresetIo::take_event() {
    if (pending_) {
        if (auto outcome = pending_->dialog.poll()) {
            // The pending dialog is taken out and cleared before finish runs. Its child is already
            // reaped, so the local copy's destructor has nothing to stop.
            const Pending done = std::move(*pending_);
            pending_.reset();
            finish(done, *outcome);
        }
    }
    if (events_.empty()) return std::nullopt;
    IoEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

// Dropped files are not handled here: always returns false.
bool NativePresetIo::import_dropped(std::span<const std::string>) {
    return false;
}

bool NativePresetIo::can_share() const {
    return false;
}

std::expected<void, std::string> NativePresetIo::share(std::string_view) {
    return std::unexpected("sharing isn't available here");
}

}  // namespace quillet::native
