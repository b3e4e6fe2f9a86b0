#pragma once
// Checks on static data (layouts, skins, tables): a violation is a programming error, thrown as
// std::logic_error with the message so a test can see it. Nothing the user or the host sends
// reaches these checks. The editor's CLAP entry points catch what escapes and fail the call.

#include <stdexcept>
#include <string>

namespace quillet {

[[noreturn]] inline void programming_error(const std::string& message) {
    throw std::logic_error(message);
}

inline void check(bool condition, const char* message) {
    if (!condition) programming_error(message);
}

}  // namespace quillet
