#include "quillet-bridge/param_spec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillet::bridge {
namespace {

constexpr std::string_view kDefaultToggleLabels[] = {"Off", "On"};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The factor that brings a number written in `written` into the parameter's `unit`: 1000 for
// "kHz" on a Hz parameter and for "s" on a millisecond one, 1/1000 for "ms" on a second one,
// else 1 (a unit that does not convert, or plain words, leave the number as written).
double unit_scale(std::string_view written, std::string_view unit) {
    if (unit == "Hz" && equals_ignoring_ascii_case(written, "kHz")) return 1000.0;
    if (unit == "ms" && equals_ignoring_ascii_case(written, "s")) return 1000.0;
    if (unit == "s" && equals_ignoring_ascii_case(written, "ms")) return 0.001;
    return 1.0;
}

// Parameters of the skew form used by skewed tapers whose minimum is not above zero:
// normalised n = ln(1 + v·(e − 1)/c) / (2·ln e) with e = max/centre − 1, so the centre sits at
// mid travel and max at the top.
struct SkewForm {
    double c;
    double e;
    double two_ln_e;
};

// The two-segment logarithmic form applies when 0 < min < centre < max.
bool uses_two_segments(double a, double b, double c) {
    return c < b && a > 0.0 && a < c;
}

std::optional<SkewForm> skew_form(double b, double c) {
    if (!(c > 0.0)) return std::nullopt;
    const double e = b / c - 1.0;
    if (!(e > 0.0) || e == 1.0) return std::nullopt;
    const double two_ln_e = 2.0 * std::log(e);
    if (!std::isfinite(two_ln_e) || two_ln_e == 0.0) return std::nullopt;
    return SkewForm{c, e, two_ln_e};
}

}  // namespace

std::span<const std::string_view> ParamSpec::value_labels() const {
    if (kind == ParamKind::Toggle && labels.empty()) return kDefaultToggleLabels;
    return labels;
}

float ParamSpec::clamp(float v) const {
    // A NaN from a host or a damaged preset becomes the default rather than poisoning the value.
    if (std::isnan(v)) v = default_value;
    v = std::clamp(v, min, max);
    if (kind != ParamKind::Continuous) v = std::round(v);
    return v;
}

float ParamSpec::normalize(float v) const {
    const double a = min;
    const double b = max;
    if (!(b - a > 0.0)) return 0.0f;
    const double x = clamp(v);
    double n = (x - a) / (b - a);
    if (taper == Taper::Skewed) {
        const double c = centre;
        if (uses_two_segments(a, b, c)) {
            n = x <= c ? 0.5 * std::log(x / a) / std::log(c / a)
                       : 0.5 + 0.5 * std::log(x / c) / std::log(b / c);
        } else if (const auto s = skew_form(b, c)) {
            n = std::log(1.0 + x * (s->e - 1.0) / s->c) / s->two_ln_e;
        }
    }
    if (!std::isfinite(n)) n = 0.0;
    return static_cast<float>(std::clamp(n, 0.0, 1.0));
}

float ParamSpec::denormalize(float n) const {
    const double a = min;
    const double b = max;
    const double t = std::isnan(n) ? 0.0 : std::clamp(static_cast<double>(n), 0.0, 1.0);
    double v = a + (b - a) * t;
    if (taper == Taper::Skewed) {
        const double c = centre;
        if (uses_two_segments(a, b, c)) {
            v = t <= 0.5 ? a * std::pow(c / a, 2.0 * t) : c * std::pow(b / c, 2.0 * t - 1.0);
        } else if (const auto s = skew_form(b, c)) {
            v = s->c / (s->e - 1.0) * (std::pow(s->e, 2.0 * t) - 1.0);
        }
    }
    float out = static_cast<float>(v);
    if (std::isnan(out)) out = min;
    out = std::clamp(out, min, max);
    if (kind != ParamKind::Continuous) out = std::round(out);
    return out;
}

std::string ParamSpec::format(float v) const {
    if (kind != ParamKind::Continuous) {
        const float index = clamp(v);
        const auto list = value_labels();
        if (index >= 0.0f && index < static_cast<float>(list.size())) {
            return std::string(list[static_cast<std::size_t>(index)]);
        }
    }
    if (!std::isfinite(v)) v = clamp(v);
    // Fixed notation with `decimals` digits; to_chars is independent of the C locale.
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                                   static_cast<int>(decimals));
    std::string text = ec == std::errc{} ? std::string(buf.data(), end) : std::string("0");
    // A value that rounds to zero is shown without a minus sign ("-0.0" reads as a glitch).
    if (!text.empty() && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

std::optional<float> ParamSpec::parse(std::string_view text) const {
    text = trim(text);
    if (kind != ParamKind::Continuous) {
        const auto list = value_labels();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (equals_ignoring_ascii_case(text, list[i])) return clamp(static_cast<float>(i));
        }
    }
    // The number: an optional sign, digits and points, then an optional exponent ("1e4",
    // "2.5E-3"). What follows it is a unit or a word: ignored, except a unit that scales the
    // number into the parameter's own unit ("2.5 kHz" for Hz, "1.5 s" for ms, "20 ms" for s).
    std::size_t len = 0;
    if (len < text.size() && (text[len] == '+' || text[len] == '-')) ++len;
    while (len < text.size() && (is_digit(text[len]) || text[len] == '.')) ++len;
    if (len < text.size() && (text[len] == 'e' || text[len] == 'E')) {
        std::size_t exp_end = len + 1;
        if (exp_end < text.size() && (text[exp_end] == '+' || text[exp_end] == '-')) ++exp_end;
        const std::size_t digits_start = exp_end;
        while (exp_end < text.size() && is_digit(text[exp_end])) ++exp_end;
        if (exp_end > digits_start) len = exp_end;  // "2e" alone: the "e" belongs to the word
    }
    std::string_view number = text.substr(0, len);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                     std::chars_format::general);
    if (ptr != number.data() + number.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Beyond double range: too small a magnitude reads as zero, too large fails below.
        const std::size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        if (!tiny) return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    value *= unit_scale(trim(text.substr(len)), unit);
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::nullopt;
    return clamp(static_cast<float>(value));
}

}  // namespace quillet::bridge
