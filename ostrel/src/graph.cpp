/*
 * Draws the LCD graphs for an operator envelope, the pitch envelope and operator key scaling from
 * a span of parameter values. A Graph holds either a Segments or a KeyScale and dispatches on it:
 * params lists the parameter indices the graph reads, handles gives the handle positions, moves
 * maps a handle to the parameters it edits, and draw renders the plot. Handles and drawing share
 * the same point maths, so the squares drawn always sit where handles reports them. Missing,
 * non-finite or out-of-range values are clamped or replaced before use, so any span can be drawn.
 */
#include "ostrel/src/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ostrel/engine/param_index.h"
#include "ostrel/engine/voice/key_scaling.h"
#include "ostrel/src/param_table.h"
#include "ostrel/src/readout_text.h"
#include "quillet-core/lcd_font.h"

namespace ostrel {

using quillet::FONT;
using quillet::LcdBitmap;
using quillet::Point;

namespace {

// dB per unit of the engine's output-level scale.
constexpr float kDbPerLevelUnit = 0.752575f;

// An index past the end of the span reads as 0 instead of reading out of bounds.
float value_at(std::span<const float> values, uint32_t index) {
    return index < values.size() ? values[index] : 0.0f;
}

// A parameter's normalised value 0..1.
float norm(std::span<const float> values, uint32_t index) {
    // An index with no PARAMS entry gives 0. The result is clamped so a plot never leaves its box.
    if (index >= PARAMS.size()) return 0.0f;
    return std::clamp(PARAMS[index].normalize(value_at(values, index)), 0.0f, 1.0f);
}

// Rounds to the nearest integer, then clamps. NaN or infinity gives lo. For example, 99.6 rounds
// to 100 and clamps to 99 when hi is 99.
int as_int(std::span<const float> values, uint32_t index, int lo, int hi) {
    const float v = value_at(values, index);
    if (!std::isfinite(v)) return lo;
    return static_cast<int>(std::clamp(std::lround(v), long{lo}, long{hi}));
}

// Rounds a plot coordinate to the nearest pixel, with halves rounded away from zero.
int dot(float v) {
    return static_cast<int>(std::lround(v));
}

// One dot every `step` columns along a row, from x0 to x1 inclusive.
void dotted_row(LcdBitmap& b, int x0, int x1, int y, int step) {
    // x1 gets a dot only when x1 - x0 is a multiple of step. For example, from 6 to 157 in steps
    // of 3 the last dot is at 156.
    for (int x = x0; x <= x1; x += step) b.set(x, y, true);
}

// Same spacing rule as dotted_row, down a column.
void dotted_column(LcdBitmap& b, int x, int y0, int y1, int step) {
    for (int y = y0; y <= y1; y += step) b.set(x, y, true);
}

// Draws a 3 × 3 block centred on the rounded point.
void handle_square(LcdBitmap& b, Point p) {
    b.fill_rect(dot(p.x) - 1, dot(p.y) - 1, 3, 3, true);
}

// Puts the text's right edge at the bitmap's right edge. Text wider than the bitmap starts at a
// negative x.
void right_aligned(LcdBitmap& b, int y, const std::string& text) {
    b.text(FONT, b.width() - FONT.text_width(text), y, text, true);
}

// Changes only the ASCII letters a to z. Other bytes pass through unchanged.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ks_curve_label(std::span<const float> values, uint32_t index) {
    // The curve value is clamped to 0..3 before it indexes the label list.
    return upper(engine::kKsCurveLabels[static_cast<std::size_t>(as_int(values, index, 0, 3))]);
}

// Draws a baseline at the start level, the four segment lines through the five points, handles on
// points 1 to 4 only, and the optional title, curve or depth label and number rows.
void draw_segments(const Segments& s, LcdBitmap& b, std::span<const float> values) {
    const auto p = s.points(values);
    const int base = dot(s.row(s.start_level));
    // A start above 0 (the pitch envelope's middle) gets a dotted baseline. A start of 0 gets a
    // solid one.
    if (s.start_level > 0.0f)
        dotted_row(b, dot(s.x0), b.width() - 3, base, 3);
    else
        b.line(dot(s.x0), base, b.width() - 3, base, true);
    for (int i = 0; i < 4; ++i)
        b.line(dot(p[i].x), dot(p[i].y), dot(p[i + 1].x), dot(p[i + 1].y), true);
    for (int i = 1; i <= 4; ++i) handle_square(b, p[i]);
    if (s.title) b.text(FONT, 1, 0, *s.title, true);
    if (s.curve_param) {
        // Clamped to 0..1 so it can index the envelope curve labels.
        const int c = as_int(values, *s.curve_param, 0, 1);
        right_aligned(b, 0, upper(engine::kEgCurveLabels[static_cast<std::size_t>(c)]));
    }
    if (s.depth_param) {
        std::string t = value_text(values, *s.depth_param);
        // Spaces are removed so the depth text takes less room at the top right.
        std::erase(t, ' ');
        right_aligned(b, 0, t);
    }
    if (s.numbers) {
        // The number rows sit 7 pixels above the bottom edge.
        const int row = b.height() - 7;
        auto numbers = [&](char letter, const std::array<uint32_t, 4>& ids) {
            char buf[32];
            // Each value is clamped to -99..99, so the longest string, "R -99 -99 -99 -99", is 17
            // characters and fits the 32-byte buffer.
            std::snprintf(buf, sizeof buf, "%c %2d %2d %2d %2d", letter,
                          as_int(values, ids[0], -99, 99), as_int(values, ids[1], -99, 99),
                          as_int(values, ids[2], -99, 99), as_int(values, ids[3], -99, 99));
            return std::string(buf);
        };
        b.text(FONT, 1, row, numbers('R', s.rates), true);
        right_aligned(b, row, numbers('L', s.levels));
    }
}

void draw_key_scale(const KeyScale& k, LcdBitmap& b, std::span<const float> values) {
    // Draws the 0 dB line, a fixed dotted column, the break-point column and then the level curve
    // across all 128 keys.
    const int mid = dot((k.y0 + k.y1) / 2.0f);
    const int top = dot(k.y0), bottom = dot(k.y1);
    dotted_row(b, dot(k.x0), dot(k.x1), mid, 3);
    dotted_column(b, dot(k.x0 + 0.4488189f * (k.x1 - k.x0)), top, bottom, 6);
    // The break point is clamped to 0..127 here so its column stays inside the plot.
    const int bp = as_int(values, k.break_point, 0, 127);
    dotted_column(b, dot(k.column(static_cast<float>(bp))), top, bottom, 3);
    int px = 0, py = 0;
    // Joins each key's point to the previous one. Key 0 only sets the starting point.
    for (int key = 0; key < 128; ++key) {
        const int x = dot(k.column(static_cast<float>(key)));
        const int y = dot(k.row(k.db(values, key)));
        if (key > 0) b.line(px, py, x, y, true);
        px = x;
        py = y;
    }
    // The squares come from handles(), so the drawing and the handle positions agree.
    for (const Point& h : Graph(k).handles(values)) handle_square(b, h);
    b.text(FONT, 1, 0, "KEY SCALING", true);
    const int row = b.height() - 7;
    b.text(FONT, 1, row, "BP " + note_name(bp), true);
    b.text(FONT, (b.width() - 24) / 2, row, ks_curve_label(values, k.left_curve), true);
    right_aligned(b, row, ks_curve_label(values, k.right_curve));
}

}  // namespace

float Segments::row(float level) const {
    // NaN counts as 0. Levels 0..1 map from y_bottom up to y_top, so in the pitch graph (9 to 34)
    // level 0.5 maps to 34 - 25 × 0.5 = 21.5.
    const float v = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    return y_bottom - (y_bottom - y_top) * v;
}

std::array<Point, 5> Segments::points(std::span<const float> values) const {
    std::array<float, 4> w{};
    float total = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // A lower rate gives a longer segment. Normalised rate 1 gives width 10 and rate 0 gives
        // 110, so no segment shrinks to zero. Four segments of width 10 spread over 152 pixels get
        // 38 pixels each.
        w[i] = (1.0f - norm(values, rates[i])) * 100.0f + 10.0f;
        total += w[i];
    }
    const float u = (x1 - x0) / total;
    std::array<Point, 5> p{};
    p[0] = {x0, row(start_level)};
    float x = x0;
    for (int i = 0; i < 4; ++i) {
        x += w[i] * u;
        p[i + 1] = {x, row(norm(values, levels[i]))};
    }
    // The last x is set to x1 because summing float widths can land just short of it.
    p[4].x = x1;  // the segments fill the plot exactly
    return p;
}

float KeyScale::db_of(int key, int break_point, int left_depth, int left_curve, int right_depth,
                      int right_curve) {
    // Curves are capped at 3 before the engine call. The engine's level units are converted to dB.
    const int units = engine::ks_level_offset(key, break_point, left_depth, std::min(left_curve, 3),
                                              right_depth, std::min(right_curve, 3));
    return static_cast<float>(units) * kDbPerLevelUnit;
}

float KeyScale::db(std::span<const float> values, int key) const {
    // Reads the five key-scaling values, each rounded and clamped to the range shown.
    return db_of(key, as_int(values, break_point, 0, 255), as_int(values, left_depth, 0, 255),
                 as_int(values, left_curve, 0, 3), as_int(values, right_depth, 0, 255),
                 as_int(values, right_curve, 0, 3));
}

float KeyScale::row(float db) const {
    // The middle row is 0 dB, and ±48 dB reaches the top or bottom edge. Higher dB is drawn
    // higher. With y0 9 and y1 44, -24 dB maps to 26.5 + 17.5 × 0.5 = 35.25.
    const float d = std::isfinite(db) ? std::clamp(db, -48.0f, 48.0f) : 0.0f;
    return (y0 + y1) / 2.0f - (y1 - y0) / 2.0f * d / 48.0f;
}

float KeyScale::column(float key) const {
    // Key 0 maps to x0 and key 127 maps to x1. With 3 and 160, key 64 lands at about 82.1.
    return x0 + (x1 - x0) * key / 127.0f;
}

// Envelope graphs list rates, then levels, then the curve and depth parameters when present.
// Key-scaling graphs list five parameters.
std::vector<uint32_t> Graph::params() const {
    if (const auto* s = std::get_if<Segments>(&v_)) {
        std::vector<uint32_t> p(s->rates.begin(), s->rates.end());
        p.insert(p.end(), s->levels.begin(), s->levels.end());
        if (s->curve_param) p.push_back(*s->curve_param);
        if (s->depth_param) p.push_back(*s->depth_param);
        return p;
    }
    const auto& k = std::get<KeyScale>(v_);
    return {k.break_point, k.left_depth, k.right_depth, k.left_curve, k.right_curve};
}

// An envelope graph has four handles at points 1 to 4. A key-scaling graph has three: the break
// point on the middle row, and the curve ends at keys 0 and 127.
std::vector<Point> Graph::handles(std::span<const float> values) const {
    if (const auto* s = std::get_if<Segments>(&v_)) {
        const auto p = s->points(values);
        return {p[1], p[2], p[3], p[4]};
    }
    const auto& k = std::get<KeyScale>(v_);
    const float bp = static_cast<float>(as_int(values, k.break_point, 0, 127));
    return {{k.column(bp), (k.y0 + k.y1) / 2.0f},
            {k.x0, k.row(k.db(values, 0))},
            {k.x1, k.row(k.db(values, 127))}};
}

// Handle numbers follow the order of handles(). Any other number moves nothing.
std::vector<uint32_t> Graph::moves(int handle) const {
    if (const auto* s = std::get_if<Segments>(&v_)) {
        if (handle < 0 || handle > 3) return {};
        return {s->rates[static_cast<std::size_t>(handle)],
                s->levels[static_cast<std::size_t>(handle)]};
    }
    const auto& k = std::get<KeyScale>(v_);
    switch (handle) {
        case 0:
            return {k.break_point};
        case 1:
            return {k.left_depth, k.left_curve};
        case 2:
            return {k.right_depth, k.right_curve};
        default:
            return {};
    }
}

void Graph::draw(LcdBitmap& bitmap, std::span<const float> values) const {
    if (const auto* s = std::get_if<Segments>(&v_))
        draw_segments(*s, bitmap, values);
    else
        draw_key_scale(std::get<KeyScale>(v_), bitmap, values);
}

// k is clamped to 1..6, so 0 selects operator 1 and 9 selects operator 6. Rates and levels are
// taken as four consecutive indices from EgR1 and EgL1.
Graph op_envelope_graph(int k) {
    const std::size_t op = static_cast<std::size_t>(std::clamp(k, 1, 6) - 1);
    Segments s;
    s.title = "OP " + std::to_string(op + 1) + " ENVELOPE";
    s.curve_param = static_cast<uint32_t>(engine::idx::kEgCurveFirst + op);
    for (std::size_t i = 0; i < 4; ++i) {
        s.rates[i] = static_cast<uint32_t>(engine::op_param(op, engine::OpField::EgR1) + i);
        s.levels[i] = static_cast<uint32_t>(engine::op_param(op, engine::OpField::EgL1) + i);
    }
    s.x0 = 6;
    s.x1 = 158;
    s.y_top = 10;
    s.y_bottom = 43;
    // A start level of 0 draws a solid baseline under the attack.
    s.start_level = 0;
    s.numbers = true;
    return Graph(s);
}

Graph op_key_scaling_graph(int k) {
    const std::size_t op = static_cast<std::size_t>(std::clamp(k, 1, 6) - 1);
    KeyScale g;
    g.x0 = 3;
    g.x1 = 160;
    g.y0 = 9;
    g.y1 = 44;
    g.break_point = static_cast<uint32_t>(engine::op_param(op, engine::OpField::KsBreak));
    g.left_depth = static_cast<uint32_t>(engine::op_param(op, engine::OpField::KsLDepth));
    g.right_depth = static_cast<uint32_t>(engine::op_param(op, engine::OpField::KsRDepth));
    // The key-scaling curves are stored in pairs per operator. Operator 3 (op 2) uses
    // kKsCurveFirst + 4 for the left curve and + 5 for the right.
    g.left_curve = static_cast<uint32_t>(engine::idx::kKsCurveFirst + 2 * op);
    g.right_curve = static_cast<uint32_t>(engine::idx::kKsCurveFirst + 2 * op + 1);
    return Graph(g);
}

Graph pitch_envelope_graph() {
    Segments s;
    s.depth_param = static_cast<uint32_t>(engine::idx::kPegDepth);
    for (std::size_t i = 0; i < 4; ++i) {
        s.rates[i] = static_cast<uint32_t>(engine::idx::kPegR1 + i);
        s.levels[i] = static_cast<uint32_t>(engine::idx::kPegL1 + i);
    }
    s.x0 = 3;
    s.x1 = 59;
    s.y_top = 9;
    s.y_bottom = 34;
    // The envelope starts at half height over a dotted baseline. There is no number row, and the
    // depth text is shown at the top right instead.
    s.start_level = 0.5f;
    s.numbers = false;
    return Graph(s);
}

std::string db_text(float db) {
    // Values at or below -90 give "off", and so does NaN, because the comparison fails. Other
    // values keep their sign, so 3 gives "+3.0 dB".
    if (!(db > -90.0f)) return "off";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f dB", static_cast<double>(db));
    return buf;
}

}  // namespace ostrel
