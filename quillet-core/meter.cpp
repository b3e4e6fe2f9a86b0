/*
 * Colours, draws and animates the segmented level meter. `stop_color` maps a dB value onto the
 * three ascending colour stops. `Meter::draw` reads the shared `MeterLevels` and fills two columns
 * of segments through Cairo. `Ballistics::update` turns each tick's peak amplitudes into falling
 * levels and held peaks, which `levels()` packs for the widget. The owner calls `update` first and
 * `levels()` after it.
 */
#include "quillet-core/meter.h"

#include <algorithm>
#include <cmath>

#include "quillet-core/shapes.h"

namespace quillet {

namespace {

// a + (b - a) k, written so that k = 1 gives b exactly.
Color mix(const Color& a, const Color& b, float k) {
    const float j = 1.0f - k;
    return {a.r * j + b.r * k, a.g * j + b.g * k, a.b * j + b.b * k, a.a * j + b.a * k};
}

// Whether a shown value moved enough to repaint: silence to sound counts, silence to silence
// does not.
bool moved(float before, float after) {
    // The equality test comes first because minus infinity minus minus infinity is NaN; that keeps
    // silence to silence unchanged. A NaN difference otherwise counts as moved.
    if (before == after) return false;
    return !(std::fabs(after - before) < 0.05f);
}

}  // namespace

Color stop_color(const std::array<ColorStop, 3>& stops, float db) {
    // This also catches a NaN `db`, which compares false both ways.
    if (!(db > stops.front().db)) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (db <= stops[i].db) {
            const float span = stops[i].db - stops[i - 1].db;
            // Two stops at the same dB give k = 1, the upper stop's colour. With stops at -18 and
            // -6, db -12 gives k = 6 / 12 = 0.5.
            const float k = span > 0.0f ? (db - stops[i - 1].db) / span : 1.0f;
            return mix(stops[i - 1].color, stops[i].color, k);
        }
    }
    return stops.back().color;
}

void Meter::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState&) {
    const MeterConfig& cfg = config;
    const MeterLevels lv = levels ? *levels : MeterLevels{};
    const int n = std::max<int>(cfg.segments, 1);
    const float gap = cfg.gap;
    // With h 100, 27 segments and gap 1: sh = (100 - 26) / 27 ≈ 2.74. With the default range, st =
    // 54 / 27 = 2 dB per segment.
    const float sh = (r.h - static_cast<float>(n - 1) * gap) / static_cast<float>(n);
    const float st = (cfg.ceiling_db - cfg.floor_db) / static_cast<float>(n);
    const float cw = (r.w - gap) / 2.0f;
    if (!(sh > 0.0f && cw > 0.0f)) return;
    const float ghost = unit(cfg.ghost);

    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    for (int column = 0; column < 2; ++column) {
        // A mono meter reads channel 0 in both columns.
        const uint32_t c = (column == 1 && lv.channels == 1) ? 0u : static_cast<uint32_t>(column);
        const float cx = column == 0 ? r.x : r.x + gap + cw;
        for (int i = 0; i < n; ++i) {
            const float lo = cfg.floor_db + static_cast<float>(i) * st;
            const float mid = lo + st / 2.0f;
            // Lit below the level, or where the peak falls in (lo, lo + st]. With no channels,
            // nothing is lit.
            const bool lit =
                c < lv.channels && (lo < lv.level[c] || (lo < lv.peak[c] && lv.peak[c] <= lo + st));
            const Color g = stop_color(cfg.stops, mid);
            const Color col = lit ? g : mix(cfg.off, g, ghost);
            cairo_new_path(cr);
            // Segment 0 sits at the bottom edge; each further segment moves up one height plus one
            // gap.
            cairo_rectangle(
                cr, cx, r.y + r.h - static_cast<float>(i + 1) * sh - static_cast<float>(i) * gap,
                cw, sh);
            cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a);
            cairo_fill(cr);
        }
    }
}

bool Ballistics::update(uint32_t count, std::array<float, 2> peaks, double now_ms,
                        const MeterConfig& cfg) {
    // A clock that steps back counts as no time passing, so nothing rises on its own.
    const double dt = has_previous_ ? std::max((now_ms - previous_ms_) / 1000.0, 0.0) : 0.0;
    has_previous_ = true;
    previous_ms_ = now_ms;

    bool changed = false;
    // The channel count only grows, capped at 2.
    const uint32_t seen = std::max(channels_, std::min(count, 2u));
    if (seen > channels_) changed = true;
    channels_ = seen;

    const float silence_below = cfg.floor_db - 1.0f;
    for (uint32_t c = 0; c < channels_; ++c) {
        const float amp = peaks[c];
        // A negative amplitude gives NaN, and the level then only falls.
        const float x = amp == 0.0f ? kSilenceDb : 20.0f * std::log10(amp);
        const float fallen = static_cast<float>(level_[c] - cfg.fall * dt);
        float level = std::isnan(x) ? fallen : std::max(x, fallen);

        float peak = peak_[c];
        if (peak <= x) {
            peak = x;
            peak_ms_[c] = now_ms;
        } else if (now_ms - peak_ms_[c] > cfg.peak_hold_ms) {
            const double since_hold = (now_ms - peak_ms_[c] - cfg.peak_hold_ms) / 1000.0;
            peak = std::max(level,
                            static_cast<float>(peak - std::min(dt, since_hold) * cfg.peak_fall));
        }

        // Snapping to minus infinity ends the fall, so silence stops reporting changes.
        if (level < silence_below) level = kSilenceDb;
        if (peak < silence_below) peak = kSilenceDb;
        if (moved(level_[c], level) || moved(peak_[c], peak)) changed = true;
        level_[c] = level;
        peak_[c] = peak;
    }
    return changed;
}

MeterLevels Ballistics::levels() const {
    return {channels_, level_, peak_};
}

}  // namespace quillet
