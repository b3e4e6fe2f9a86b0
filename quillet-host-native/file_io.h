#pragma once
// Whole-file reads and writes for presets and exported files. Main thread; blocking
// file-system calls on small files.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillet::native {

// Preset and library files are small; anything larger is refused instead of filling
// memory (a mistaken pick in the import dialog, a link to a huge file).
inline constexpr size_t kMaxTextFileBytes = 64u << 20;

// The content of a regular file as UTF-8 text, or the system's error text. Devices,
// pipes and directories are refused without blocking on them.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       size_t max_bytes = kMaxTextFileBytes);

// Replaces dir/file_name in one step: the bytes go to the temporary file
// dir/.file_name.tmp, which is flushed to the disk and then renamed over the target;
// the directory is flushed after the rename unless the caller flushes it later
// (sync_dir false: many files written into one directory). A crash or power loss leaves
// the old file or the new one, never a partial one. Errors read "{path}: {system error}"
// with the temporary path (writing) or the final path (renaming); a failed write removes
// its temporary file.
std::expected<void, std::string> replace_file(const std::filesystem::path& dir,
                                              const std::string& file_name, std::string_view bytes,
                                              bool sync_dir = true);

// Writes the bytes to the file in place (created or truncated) and flushes them to the
// disk; for files the user picked. Error: the system's error text.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::string_view bytes);

// Flushes a directory's entries to the disk; best effort (some file systems refuse).
void sync_directory(const std::filesystem::path& dir);

// The text of an errno value.
std::string system_error_text(int error);

}  // namespace quillet::native
