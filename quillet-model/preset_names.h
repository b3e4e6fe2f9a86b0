#pragma once
// Naming rules of user presets and folders, their sort order, and the file-name test
// for files offered for import. Pure functions; any thread.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The name under which the store's top level is shown; no folder may take it.
inline constexpr std::string_view kRootName = "Uncategorised";

// The trimmed name, or why it can't name a preset: empty, containing "/", "\", ":" or
// a control character (U+0000..U+001F, U+007F..U+009F), starting with ".", or not
// valid UTF-8.
std::expected<std::string, std::string> valid_name(std::string_view text);

// The same rules for folders, and the root's name (in any ASCII case) is refused.
std::expected<std::string, std::string> valid_folder_name(std::string_view text);

// Stable sort by the lower-cased names (full Unicode lower-casing, compared byte by
// byte), ties broken by the names themselves.
void sort_names(std::vector<std::string>& names);

// True when the name, lower-cased, ends with ".preset" or ".presetbank" with at
// least one character before that dot.
bool is_import_file(std::string_view file_name);

}  // namespace quillet
