/*
 * Live readouts for the editor: the output meter's look, a gain-reduction bar, each operator's
 * carrier or modulator tag, each operator's frequency text and an oscilloscope LCD. Each widget's
 * update reads the editor state, keeps what it last showed and returns true only when its picture
 * changes, so an idle editor repaints nothing. Draw then paints that kept picture with cairo or
 * through an LCD bitmap.
 */
#include "ostrel/src/live_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/src/algo_lcd.h"
#include "ostrel/src/readout_text.h"
#include "quillet-core/lcd_font.h"
#include "quillet-core/shapes.h"
#include "quillet/editor_state.h"

namespace ostrel {

using quillet::Color;

quillet::MeterConfig readout_meter_config() {
    quillet::MeterConfig c;
    c.off = Color::rgb8(20, 18, 19);
    c.peak_hold_ms = 1500.0;
    // The meter spans -60 to 0 dB in 22 segments, and the colour stops at -30, -6 and -0.1 dB lie
    // inside that range.
    c.floor_db = -60.0f;
    c.ceiling_db = 0.0f;
    c.gap = 1.0f;
    c.stops = {quillet::ColorStop{-30.0f, Color::rgb8(122, 52, 34)},
               quillet::ColorStop{-6.0f, Color::rgb8(217, 71, 43)},
               quillet::ColorStop{-0.1f, Color::rgb8(255, 106, 58)}};
    c.ghost = 0.18f;
    c.fall = 24.0f;
    c.peak_fall = 24.0f;
    c.segments = 22;
    return c;
}

// ---- gain reduction ----

bool GrMeter::update(quillet::EditorState& state) {
    const float v = state.live().engine_values[0];
    // The value is negated, so a negative value becomes a positive reduction to show; positive or
    // non-finite values show nothing.
    const float g = std::isfinite(v) ? std::max(-v, 0.0f) : 0.0f;
    const double now = state.last_input_ms();
    const double dt = previous_ms_ ? std::max(now - *previous_ms_, 0.0) / 1000.0 : 0.0;
    previous_ms_ = now;
    // The bar jumps up at once and falls at 60 dB per second of input-clock time: showing 12 dB,
    // then 0.1 s later with 3 dB of reduction, it shows max(3, 12 - 6) = 6. The first update has
    // no previous time and does not fall.
    displayed_ = std::max(g, displayed_ - static_cast<float>(60.0 * dt));
    displayed_ = std::max(displayed_, 0.0f);
    // Report a move of 0.05 dB or more, and always the bar emptying.
    const bool moved =
        std::fabs(displayed_ - shown_) >= 0.05f || (displayed_ == 0.0f && shown_ > 0.0f);
    if (moved) shown_ = displayed_;
    return moved;
}

void GrMeter::draw(quillet::Canvas& target, const quillet::Rect& r, const quillet::Transform& t) {
    if (!(shown_ > 0.0f)) return;
    // 20 dB fills the rectangle from its top, so 5 dB fills a quarter of it.
    const float h = std::min(shown_ / 20.0f, 1.0f) * r.h;
    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    cairo_rectangle(cr, r.x, r.y, r.w, h);
    cairo_set_source_rgba(cr, 217 / 255.0, 71 / 255.0, 43 / 255.0, 1.0);
    cairo_fill(cr);
}

// ---- operator role ----

bool Role::update(quillet::EditorState& state) {
    const int a = current_algorithm(state.model());
    // Reads bit op - 1 of the algorithm's carrier mask, so operator 3 reads bit 2.
    const bool carrier = (engine::algorithm_record(a).carrier_mask >> (op_ - 1)) & 1;
    const Kind k = carrier ? Kind::Carrier : Kind::Modulator;
    if (k == role_) return false;
    role_ = k;
    return true;
}

void Role::draw(quillet::Canvas& target, const quillet::Rect& r, const quillet::Transform& t) {
    if (role_ == Kind::Unknown) return;
    const bool carrier = role_ == Kind::Carrier;
    quillet::LcdBitmap tag(18, 7);
    tag.text(quillet::FONT, 0, 0, carrier ? "CAR" : "MOD", true);
    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const float left = r.x + 4.0f;
    const float top = r.y + std::floor((r.h - 7.0f) / 2.0f);
    // Each lit dot of the 18 by 7 tag becomes a one-unit square, and all of them are filled
    // together without antialiasing so the dots keep hard edges.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 18; ++x)
            if (tag.get(x, y)) cairo_rectangle(cr, left + x, top + y, 1.0, 1.0);
    if (carrier)
        cairo_set_source_rgba(cr, 168 / 255.0, 58 / 255.0, 34 / 255.0, 1.0);
    else
        cairo_set_source_rgba(cr, 95 / 255.0, 91 / 255.0, 80 / 255.0, 1.0);
    cairo_fill(cr);
}

// ---- operator readout ----

namespace {

float engine_value(std::span<const float> values, std::size_t index) {
    const float v = index < values.size() ? values[index] : 0.0f;
    const engine::ParamDesc* d = engine::param_desc(index);
    // Values outside the array read as 0. The parameter's description, when there is one, converts
    // the value, and a non-finite result reads as 0.
    const float e = d ? d->from_table(v) : v;
    return std::isfinite(e) ? e : 0.0f;
}

std::string signed_text(double v, int decimals) {
    char buf[32];
    // Anything that would print as zero prints without a sign: with two decimals, 0.004 and -0.004
    // both give 0.00, while 0.25 gives +0.25.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;  // no "-0.00"
    std::snprintf(buf, sizeof buf, v > 0.0 ? "+%.*f" : "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::pair<std::string, std::string> op_readout(std::span<const float> values, int k) {
    const std::size_t op = static_cast<std::size_t>(std::clamp(k, 1, 6) - 1);
    using engine::OpField;
    const float mode = engine_value(values, engine::op_param(op, OpField::RatioMode));
    // In fixed mode the second text is empty.
    if (mode >= 0.5f) {
        const auto fixed = static_cast<uint32_t>(engine::op_param(op, OpField::FixedHz));
        return {"FIXED " + value_text(values, fixed), {}};
    }
    const long num = std::lround(engine_value(values, engine::op_param(op, OpField::Num)));
    const long den = std::lround(engine_value(values, engine::op_param(op, OpField::Denom)));
    // For example num 3, den 2, fine 50 and detune -7 give "3/2 +0.50" and "-7c".
    const double fine = engine_value(values, engine::op_param(op, OpField::Fine)) / 100.0;
    const double detune = std::round(engine_value(values, engine::op_param(op, OpField::Detune)));
    return {std::to_string(num) + "/" + std::to_string(den) + " " + signed_text(fine, 2),
            signed_text(detune, 0) + "c"};
}

bool Readout::update(quillet::EditorState& state) {
    // The texts depend on the parameter values alone: formatting them again on every tick
    // of an idle editor would cost more than the rest of its tick together.
    const std::span<const float> values = state.model().values();
    // Bytes are compared rather than floats, so an unchanged NaN still counts as unchanged. A
    // change elsewhere in the values still returns false when the texts come out the same.
    if (texts_ && values.size() == values_.size() &&
        std::memcmp(values.data(), values_.data(), values.size_bytes()) == 0)
        return false;
    values_.assign(values.begin(), values.end());
    auto texts = op_readout(values, op_);
    if (texts_ && *texts_ == texts) return false;
    bitmap_.clear();
    bitmap_.text(quillet::FONT, 1, 1, texts.first, true);
    // This right-aligns the second text.
    bitmap_.text(quillet::FONT, kWidth - quillet::FONT.text_width(texts.second), 1, texts.second,
                 true);
    texts_ = std::move(texts);
    return true;
}

void Readout::draw(quillet::Canvas& target, const quillet::Rect& rect,
                   const quillet::Transform& t) {
    bitmap_.draw(target, rect, t, style_);
}

// ---- oscilloscope ----

bool ScopeLcd::update(quillet::EditorState& state) {
    const quillet::Live& live = state.live();
    // A new capture count is the only sign that new samples have arrived.
    if (seen_ && *seen_ == live.scope_captures) return false;
    seen_ = live.scope_captures;
    trace(live.scope_history);
    // New samples that trace the same picture (silence while the host plays, a steady
    // tone caught at the same phase) need no repaint, so an idle editor presents nothing.
    if (shown_ == bitmap_.dots()) return false;
    shown_ = bitmap_.dots();
    return true;
}

void ScopeLcd::trace(std::span<const float> history) {
    // Every fourth sample of the newest 1533.
    for (std::size_t j = 0; j < kPoints; ++j) {
        const std::size_t i = 2563 + 4 * j;
        const float v = i < history.size() ? history[i] : 0.0f;
        points_[j] = std::isfinite(v) ? v : 0.0f;
    }
    // The trace begins at the first rising zero crossing among the first 96 points, so a steady
    // wave is drawn at the same phase each time; with no crossing it begins at point 96.
    std::size_t e = 96;
    for (std::size_t j = 0; j <= 94; ++j) {
        if (points_[j] <= 0.0f && points_[j + 1] > 0.0f) {
            e = j + 1;
            break;
        }
    }
    // The remaining m points are stretched over 84 columns, so column c reads point e + c * m /
    // 84.
    const std::size_t m = kPoints - e;
    auto row = [&](int c) {
        const float v =
            std::clamp(points_[e + static_cast<std::size_t>(c) * m / 84], -1.25f, 1.25f);
        // Samples clamp to +-1.25 and map to rows 0..31 with positive values up: 1.25 is row 0, 0
        // is 15.5 rounded to 16, and -1.25 is row 31.
        return static_cast<int>(std::lround((1.0f - v / 1.25f) * 0.5f * 31.0f));
    };
    bitmap_.clear();
    // 83 line segments join the 84 columns.
    for (int c = 0; c <= 82; ++c) bitmap_.line(c, row(c), c + 1, row(c + 1), true);
}

void ScopeLcd::draw(quillet::Canvas& target, const quillet::Rect& rect,
                    const quillet::Transform& t) {
    bitmap_.draw(target, rect, t, style_);
}

}  // namespace ostrel
