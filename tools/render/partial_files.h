#pragma once
// Temporary files of a render in progress (".partial-<pid>" beside each output), removed when
// the program is stopped by SIGINT, SIGTERM or SIGHUP. The signal handler only unlinks the
// registered names and then dies of the same signal, so the exit status is the usual one.
// Register and unregister on the main thread; the handler may run on any thread.

#include <string>

namespace ostrel::render {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. Call once, early in main.
void remove_partial_files_on_signals();

// Adds a temporary file; returns false when the path is too long to keep or the table is full
// (the file is then not cleaned up on a signal, which is not an error).
bool register_partial_file(const std::string& path);
// Drops it again once it has been renamed or removed.
void unregister_partial_file(const std::string& path);

}  // namespace ostrel::render
