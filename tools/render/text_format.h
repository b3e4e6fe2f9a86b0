#pragma once
// format_text("{} of {}", a, b): fills each "{}" in order with the next argument
// (text, integers, or floating point in shortest round-trip form). This compiler's
// library has no <format>; messages need nothing more than this.

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel::render {
namespace detail {

inline void append_arg(std::string& out, std::string_view s) {
    out += s;
}
inline void append_arg(std::string& out, const char* s) {
    out += s ? s : "(null)";
}
inline void append_arg(std::string& out, const std::string& s) {
    out += s;
}

template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) void append_arg(std::string& out,
                                                                              T v) {
    char buf[64];
    std::to_chars_result r;
    if constexpr (std::is_integral_v<T>)
        r = std::to_chars(
            buf, buf + sizeof buf,
            static_cast<std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void format_rest(std::string& out, std::string_view pattern) {
    out += pattern;
}

template <class A, class... Rest>
void format_rest(std::string& out, std::string_view pattern, const A& a, const Rest&... rest) {
    const std::size_t at = pattern.find("{}");
    if (at == std::string_view::npos) {
        out += pattern;
        return;
    }
    out += pattern.substr(0, at);
    append_arg(out, a);
    format_rest(out, pattern.substr(at + 2), rest...);
}

}  // namespace detail

template <class... A>
std::string format_text(std::string_view pattern, const A&... args) {
    std::string out;
    detail::format_rest(out, pattern, args...);
    return out;
}

}  // namespace ostrel::render
