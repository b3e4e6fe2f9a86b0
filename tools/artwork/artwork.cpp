// ostrel-artwork: draws the editor's pictures (the faceplate, the 12 page backgrounds and every
// sprite layer) with Cairo at the scales 1.0, 1.5 and 2.0, each scale drawn natively from one
// vector description, and writes a C++ source that embeds the PNGs. Run by the build.
//
//   ostrel-artwork <generated.cpp> [<png directory>]

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/editor_controls.h"
#include "ostrel/src/knob_look.h"
#include "quillet-text/jost_medium.h"

namespace {

using namespace ostrel;

constexpr float kScales[] = {1.0f, 1.5f, 2.0f};

struct Rgb {
    double r, g, b, a = 1.0;
};
constexpr Rgb rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// Palette: the theme's panel colour and the accent of the scope trace.
constexpr Rgb kPanelTop = rgb(27, 27, 31);
constexpr Rgb kPanelBottom = rgb(21, 21, 24);
constexpr Rgb kFrameFill = rgb(30, 30, 35);
constexpr Rgb kFrameLine = rgb(62, 62, 70);
constexpr Rgb kTitle = rgb(160, 160, 170);
constexpr Rgb kLabel = rgb(212, 212, 218);
constexpr Rgb kAccent = rgb(226, 38, 46);
constexpr Rgb kKeyBody = rgb(52, 52, 58);
constexpr Rgb kKeyEdge = rgb(74, 74, 82);
constexpr Rgb kLcd = rgb(168, 180, 140);
constexpr Rgb kLcdInk = rgb(32, 40, 30);

cairo_font_face_t* g_font = nullptr;

void set(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
}

// Width of a text with extra letter spacing (layout units).
double text_width(cairo_t* cr, std::string_view s, double size, double spacing) {
    cairo_set_font_face(cr, g_font);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    std::string str(s);
    cairo_text_extents(cr, str.c_str(), &e);
    return e.x_advance + spacing * (s.empty() ? 0 : static_cast<double>(s.size() - 1));
}

enum class Align { Left, Centre, Right };

// Draws a line of text with its baseline at y; letter spacing in layout units.
void text(cairo_t* cr, std::string_view s, double size, double x, double y, const Rgb& c,
          Align align = Align::Centre, double spacing = 0.0) {
    if (s.empty()) return;
    double w = text_width(cr, s, size, spacing);
    if (align == Align::Centre) x -= w / 2;
    if (align == Align::Right) x -= w;
    set(cr, c);
    for (char ch : s) {
        char buf[2] = {ch, 0};
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, buf);
        cairo_text_extents_t e;
        cairo_text_extents(cr, buf, &e);
        x += e.x_advance + spacing;
    }
}

void title(cairo_t* cr, std::string_view s, double x, double y, const Rgb& c = kTitle) {
    text(cr, s, 8.0, x, y, c, Align::Left, 1.3);
}

void label(cairo_t* cr, std::string_view s, double cx, double y) {
    text(cr, s, 7.5, cx, y, kLabel, Align::Centre, 0.4);
}

struct Box {
    double x, y, w, h;
};

// A section: rounded frame in the border colour, a faint fill, and its title at the top left.
void section(cairo_t* cr, Box b, std::string_view name) {
    rounded(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1, 4);
    set(cr, kFrameFill);
    cairo_fill_preserve(cr);
    set(cr, kFrameLine);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (!name.empty()) title(cr, name, b.x + 8, b.y + 12);
}

// A recessed LCD window: a dark bezel with a lit lower edge, then the glass. The glass runs
// kLcdMargin units past the dot matrix on every side, so that text on a display's first row
// or column does not touch the bezel.
constexpr double kLcdMargin = 3.0;
void lcd_bezel(cairo_t* cr, Box dots) {
    const Box b{dots.x - kLcdMargin, dots.y - kLcdMargin, dots.w + 2 * kLcdMargin,
                dots.h + 2 * kLcdMargin};
    rounded(cr, b.x - 4, b.y - 4, b.w + 8, b.h + 8, 4);
    set(cr, rgb(12, 12, 14));
    cairo_fill(cr);
    rounded(cr, b.x - 3.5, b.y - 3.5, b.w + 7, b.h + 7, 3.5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.y - 4, 0, b.y + b.h + 4);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.10);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    set(cr, kLcd);
    cairo_fill(cr);
}

// A key's printed body and its label; the sprite over it adds the lamp.
void key_body(cairo_t* cr, const ControlSpec& c) {
    rounded(cr, c.x, c.y, c.w, c.h, std::min(3.0, c.h * 0.25));
    cairo_pattern_t* p = cairo_pattern_create_linear(0, c.y, 0, c.y + c.h);
    cairo_pattern_add_color_stop_rgb(p, 0, 60 / 255.0, 60 / 255.0, 67 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 44 / 255.0, 44 / 255.0, 50 / 255.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The label fits between the lamp and the right edge.
    double size = c.h <= 15 ? 7.0 : 7.4;
    double room = c.w - (c.w >= 40 ? 14.0 : 4.0);
    double w = text_width(cr, c.label, size, 0.4);
    if (w > room) size *= room / w;
    text(cr, c.label, size, c.x + c.w / 2 + (c.w >= 40 ? 2.5 : 0), c.y + c.h / 2 + size * 0.36,
         kLabel, Align::Centre, 0.4);
}

// An action button printed on the faceplate (the view draws only its hover highlight).
void action_body(cairo_t* cr, const ControlSpec& c) {
    rounded(cr, c.x + 0.5, c.y + 0.5, c.w - 1, c.h - 1, 4);
    set(cr, kKeyBody);
    cairo_fill_preserve(cr);
    set(cr, kKeyEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (c.label == "<" || c.label == ">") {
        double cx = c.x + c.w / 2, cy = c.y + c.h / 2, a = 3.5;
        double d = c.label == "<" ? -1 : 1;
        cairo_move_to(cr, cx - d * a * 0.6, cy - a);
        cairo_line_to(cr, cx + d * a * 0.6, cy);
        cairo_line_to(cr, cx - d * a * 0.6, cy + a);
        set(cr, kLabel);
        cairo_set_line_width(cr, 1.4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        return;
    }
    text(cr, c.label, 7.0, c.x + c.w / 2, c.y + c.h / 2 + 2.6, kLabel, Align::Centre, 0.7);
}

// The printed scale around a knob: a dim 270-degree track with end ticks.
void knob_scale(cairo_t* cr, const ControlSpec& c) {
    double cx = c.x + c.w / 2, cy = c.y + c.h / 2, r = c.w / 2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double deg : {-135.0, 135.0}) {
        double a = (deg - 90) * std::numbers::pi / 180;
        cairo_move_to(cr, cx + std::cos(a) * (r + 0.8), cy + std::sin(a) * (r + 0.8));
        cairo_line_to(cr, cx + std::cos(a) * (r + 2.6), cy + std::sin(a) * (r + 2.6));
    }
    set(cr, rgb(90, 90, 98));
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
}

// Where a control's label goes: below it (knobs and faders); column headers for the
// operator rows; inside keys.
bool label_below(const ControlSpec& c) {
    if (c.kind != 0 && c.kind != 1) return false;
    std::string_view n = c.name;
    if (n.size() > 3 && n[0] == 'o' && n[1] == 'p' && n[3] == '_' &&
        (n.ends_with("_level") || n.ends_with("_pan") || n.ends_with("_phase")))
        return false;
    return true;
}

// Draws the printed parts of the controls of one page (page_group -1: the faceplate's own),
// optionally only those that meet a region.
void draw_controls(cairo_t* cr, int page_group, int page, const PageGroupSpec* within = nullptr) {
    for (const ControlSpec& c : CONTROL_SPECS) {
        if (c.page_group != page_group || (page_group >= 0 && c.page != page)) continue;
        if (within != nullptr && (c.x + c.w <= within->x || c.x >= within->x + within->w ||
                                  c.y + c.h <= within->y || c.y >= within->y + within->h))
            continue;
        switch (c.kind) {
            case 0:  // knob
                knob_scale(cr, c);
                break;
            case 1: {  // fader: printed slot ticks
                for (int i = 0; i <= 4; ++i) {
                    double y = c.y + 5.4 + i * (c.h - 10.8) / 4;
                    cairo_move_to(cr, c.x - 2.5, y);
                    cairo_line_to(cr, c.x, y);
                    cairo_move_to(cr, c.x + c.w, y);
                    cairo_line_to(cr, c.x + c.w + 2.5, y);
                }
                set(cr, rgb(90, 90, 98));
                cairo_set_line_width(cr, 0.8);
                cairo_stroke(cr);
                break;
            }
            case 4:
            case 11:
            case 12:
                key_body(cr, c);
                break;
            case 7:
                action_body(cr, c);
                break;
            case 10:
                if (c.name == "algo" || c.name.ends_with("_lcd") || c.name.ends_with("_read") ||
                    c.name == "peg")
                    lcd_bezel(cr, {c.x, c.y, c.w, c.h});
                else {
                    rounded(cr, c.x - 1, c.y - 1, c.w + 2, c.h + 2, 2);
                    set(cr, rgb(12, 12, 14));
                    cairo_fill(cr);
                    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
                    set(cr, kLcd);
                    cairo_fill(cr);
                }
                break;
            case 8:
                lcd_bezel(cr, {c.x, c.y, c.w, c.h});
                break;
            case 9:
                rounded(cr, c.x - 2, c.y - 2, c.w + 4, c.h + 4, 2);
                set(cr, rgb(10, 10, 12));
                cairo_fill(cr);
                break;
            case 6:
                break;
        }
        if (label_below(c) && !c.label.empty()) label(cr, c.label, c.x + c.w / 2, c.y + c.h + 8.0);
    }
}

void panel_background(cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kEditorHeight);
    cairo_pattern_add_color_stop_rgb(p, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
    cairo_pattern_add_color_stop_rgb(p, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void draw_faceplate(cairo_t* cr) {
    panel_background(cr);
    // Header: product name, preset field and commands.
    cairo_move_to(cr, 0, 46.5);
    cairo_line_to(cr, kEditorWidth, 46.5);
    set(cr, kFrameLine);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    text(cr, "OSTREL", 17.0, 16, 33, rgb(232, 232, 236), Align::Left, 3.0);
    cairo_rectangle(cr, 16, 37, 8, 2);
    set(cr, kAccent);
    cairo_fill(cr);
    text(cr, "FM SYNTHESIZER", 6.5, 110, 31, kTitle, Align::Left, 1.2);
    text(cr, "TOLVANE LABS", 6.5, 1012, 31, kTitle, Align::Right, 1.2);

    section(cr, {8, 54, 206, 264}, "ALGORITHM");
    section(cr, {220, 54, 224, 264}, "OPERATORS");
    section(cr, {914, 54, 198, 124}, "PITCH ENV");
    section(cr, {914, 182, 198, 136}, "");
    title(cr, "MOD ENV", 922, 304);
    section(cr, {8, 326, 122, 104}, "VOICE");
    section(cr, {134, 326, 310, 104}, "UNISON");
    section(cr, {448, 326, 152, 104}, "LFO 1");
    section(cr, {604, 326, 300, 104}, "LFO 2");
    section(cr, {914, 326, 198, 214}, "OUTPUT");
    section(cr, {8, 434, 436, 106}, "");
    title(cr, "FILTER", 16, 451);
    section(cr, {448, 434, 456, 106}, "");
    section(cr, {448, 54, 456, 266}, "");

    // Operator columns.
    label(cr, "OP", 259, 90);
    label(cr, "LEVEL", 306, 90);
    label(cr, "PAN", 350, 90);
    label(cr, "PHASE", 394, 90);
    label(cr, "ROLE", 426, 90);
    label(cr, "MODE", 39, 352);
    text(cr, "ON", 6.0, 114, 450, kTitle, Align::Left, 0.5);
    label(cr, "MODE", 388, 462);
    label(cr, "METERS", 1064, 533);
    draw_controls(cr, -1, 0);
}

const char* const kFxNames[] = {"DYNAMICS", "PHASER", "DELAY", "REVERB"};

// A page: only its group's region is used; the rest stays transparent.
void draw_page(cairo_t* cr, int group, int page) {
    const PageGroupSpec& g = PAGE_GROUP_SPECS[static_cast<std::size_t>(group)];
    // The whole picture is opaque so that rescaling leaves no seam at the region's edge; only
    // the region (and a margin) carries content.
    panel_background(cr);
    cairo_rectangle(cr, g.x - 2, g.y - 2, g.w + 4, g.h + 4);
    cairo_clip(cr);
    if (g.name == "fx") {
        section(cr, {448, 434, 456, 106}, "");
        title(cr, "EFFECTS", 526, 454);
        title(cr, kFxNames[page], 586, 454, kLabel);
    } else if (g.name == "op") {
        section(cr, {448, 54, 456, 266}, "");
        std::string name = "OPERATOR " + std::to_string(page + 1);
        title(cr, name, 468, 68, kLabel);
        label(cr, "FREQUENCY", 757, 220);
    } else {
        // The show pages sit inside the operator area: its frame's fill, also around the region
        // so that rescaled pictures blend into the same colour at the edge.
        cairo_rectangle(cr, g.x - 2, g.y - 2, g.w + 4, g.h + 4);
        set(cr, kFrameFill);
        cairo_fill(cr);
    }
    // Faceplate controls inside the region (tabs that select these pages) are drawn again,
    // since the page replaces the faceplate there.
    draw_controls(cr, -1, 0, &g);
    draw_controls(cr, group, page);
}

// ---- sprites ----

void knob_layer(cairo_t* cr, double size, int layer) {
    namespace look = knob_look;
    const double c = size / 2, r = size / 2;
    auto colour = [](const look::Rgba& k) { return rgb(k.r, k.g, k.b, k.a / 255.0); };
    if (layer == 1) {  // the fixed body: shadow, dark body with a soft edge, dim track
        const double body = r * look::kBodyRadius;
        cairo_arc(cr, c, c + 0.6, body + r * 0.06, 0, 2 * std::numbers::pi);
        set(cr, rgb(0, 0, 0, 0.45));
        cairo_fill(cr);
        cairo_pattern_t* p =
            cairo_pattern_create_radial(c - r * 0.25, c - r * 0.3, r * 0.1, c, c, body + r * 0.02);
        cairo_pattern_add_color_stop_rgb(p, 0, 70 / 255.0, 70 / 255.0, 78 / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, 34 / 255.0, 34 / 255.0, 39 / 255.0);
        cairo_arc(cr, c, c, body, 0, 2 * std::numbers::pi);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_arc(cr, c, c, body - 0.3, 0, 2 * std::numbers::pi);
        set(cr, rgb(110, 110, 120, 0.5));
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        // The track the knob widget draws the value arc over, at the arc's radius and width.
        const double half = look::kSweep / 2;
        const double a0 = (-half - 90) * std::numbers::pi / 180,
                     a1 = (half - 90) * std::numbers::pi / 180;
        cairo_arc(cr, c, c, r * look::kTrackRadius, a0, a1);
        set(cr, colour(look::kTrack));
        cairo_set_line_width(cr, r * look::kTrackWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        return;
    }
    // The turning part, drawn pointing up (value 0.5): the pointer line alone; the value arc is
    // the knob widget's.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, c, c - r * look::kPointerFrom);
    cairo_line_to(cr, c, c - r * look::kPointerTo);
    set(cr, colour(look::kPointer));
    cairo_set_line_width(cr, std::max<double>(look::kPointerMinWidth, r * look::kPointerWidth));
    cairo_stroke(cr);
}

void fader_layer(cairo_t* cr, int layer) {
    const double w = 18, h = 68, cap = 10.8;
    if (layer == 0 || layer == 1) {
        double g = 3.2;
        rounded(cr, w / 2 - g / 2, cap / 2, g, h - cap, g / 2);
        set(cr, layer == 0 ? rgb(12, 12, 14) : kAccent);
        cairo_fill(cr);
        return;
    }
    rounded(cr, 1, 0.6, w - 2, cap - 1.2, 2.0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, cap);
    cairo_pattern_add_color_stop_rgb(p, 0, 96 / 255.0, 96 / 255.0, 106 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 52 / 255.0, 52 / 255.0, 58 / 255.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 3, cap / 2 - 0.6, w - 6, 1.2);
    set(cr, rgb(236, 236, 236));
    cairo_fill(cr);
}

void key_layer(cairo_t* cr, double w, double h, int layer) {
    double r = std::min(3.0, h * 0.25);
    bool on = layer == 1;
    if (w < 30) {  // a small lamp key: the whole key lights
        rounded(cr, 0.5, 0.5, w - 1, h - 1, r);
        set(cr, on ? kAccent : rgb(0, 0, 0, 0.0));
        cairo_fill_preserve(cr);
        set(cr, on ? rgb(255, 120, 120, 0.8) : kKeyEdge);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        return;
    }
    if (on) {
        rounded(cr, 0, 0, w, h, r);
        set(cr, rgb(226, 38, 46, 0.20));
        cairo_fill(cr);
    }
    rounded(cr, 0.5, 0.5, w - 1, h - 1, r);
    set(cr, on ? rgb(226, 38, 46, 0.85) : kKeyEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // The lamp at the left.
    double lh = h * 0.5, lx = 4.0, ly = (h - lh) / 2;
    rounded(cr, lx, ly, 2.4, lh, 1.2);
    set(cr, on ? rgb(255, 70, 70) : rgb(24, 24, 28));
    cairo_fill(cr);
}

// ---- output ----

struct Picture {
    std::string symbol;
    float scale;
    std::string png;
};

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

template <class Draw>
Picture draw_picture(std::string symbol, float base_w, float base_h, float scale, Draw&& draw) {
    int w = std::max(1, static_cast<int>(std::lround(base_w * scale)));
    int h = std::max(1, static_cast<int>(std::lround(base_h * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Picture p{std::move(symbol), scale, {}};
    cairo_surface_write_to_png_stream(s, append_png, &p.png);
    cairo_surface_destroy(s);
    return p;
}

void write_literal(std::ostream& out, const std::string& bytes) {
    out << "\"";
    int col = 0;
    for (unsigned char b : bytes) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\%o", b);
        // Octal escapes take at most three digits; pad so the next digit cannot join.
        if (b < 64) std::snprintf(buf, sizeof buf, "\\%03o", b);
        out << buf;
        if (++col == 40) {
            out << "\"\n\"";
            col = 0;
        }
    }
    out << "\"";
}

// A float literal for the generated source.
std::string fl(float v) {
    return std::to_string(v) + "f";
}

std::string scale_tag(float s) {
    return s == 1.0f ? "1_0" : s == 1.5f ? "1_5" : "2_0";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostrel-artwork <generated.cpp> [<png directory>]\n");
        return 2;
    }
    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) != 0 ||
        FT_New_Memory_Face(ft, quillet::text::JOST_MEDIUM.data(),
                           static_cast<FT_Long>(quillet::text::JOST_MEDIUM.size()), 0,
                           &face) != 0) {
        std::fprintf(stderr, "ostrel-artwork: the embedded font won't load\n");
        return 1;
    }
    g_font = cairo_ft_font_face_create_for_ft_face(face, 0);

    // skin set name -> pictures at each scale
    struct Set {
        std::string name;
        float w, h;
        std::vector<Picture> pictures;
    };
    std::vector<Set> sets;
    auto add_set = [&](std::string name, float w, float h, auto draw) {
        Set set{name, w, h, {}};
        for (float s : kScales)
            set.pictures.push_back(draw_picture(name + "_" + scale_tag(s), w, h, s, draw));
        sets.push_back(std::move(set));
    };
    add_set("faceplate", kEditorWidth, kEditorHeight, [](cairo_t* cr) { draw_faceplate(cr); });
    for (int g = 0; g < static_cast<int>(kPageGroupCount); ++g)
        for (int p = 0; p < PAGE_GROUP_SPECS[static_cast<std::size_t>(g)].pages; ++p)
            add_set(std::string(PAGE_GROUP_SPECS[static_cast<std::size_t>(g)].name) + "_page_" +
                        std::to_string(p),
                    kEditorWidth, kEditorHeight, [g, p](cairo_t* cr) { draw_page(cr, g, p); });
    for (const SpriteSpec& sp : SPRITE_SPECS)
        for (int l = 0; l < sp.layers; ++l) {
            LayerSize sz = sp.sizes[static_cast<std::size_t>(l)];
            std::string name = std::string(sp.name) + "_layer_" + std::to_string(l);
            add_set(name, sz.w, sz.h, [sp, sz, l](cairo_t* cr) {
                if (sp.name.starts_with("knob"))
                    knob_layer(cr, sz.w, l);
                else if (sp.name.starts_with("fader"))
                    fader_layer(cr, l);
                else
                    key_layer(cr, sz.w, sz.h, l);
            });
        }

    if (argc > 2) {
        for (const Set& set : sets)
            for (const Picture& p : set.pictures) {
                std::ofstream f(std::string(argv[2]) + "/" + p.symbol + ".png", std::ios::binary);
                f << p.png;
            }
    }

    std::ostringstream out;
    out << "// Generated at build time by ostrel-artwork; do not edit.\n"
           "#include \"ostrel/src/editor_artwork.h\"\n\nnamespace ostrel {\nnamespace {\n\n";
    for (const Set& set : sets) {
        for (const Picture& p : set.pictures) {
            out << "alignas(8) constexpr uint8_t " << p.symbol << "[" << p.png.size() + 1
                << "] = \n";
            write_literal(out, p.png);
            out << ";\n";
        }
        out << "constexpr quillet::SkinEntry " << set.name << "_entries[] = {\n";
        for (const Picture& p : set.pictures)
            out << "    {" << fl(p.scale) << ", {" << p.symbol << ", " << p.png.size() << "}},\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\n";
    auto set_ref = [&](const std::string& name, float w, float h) {
        out << "{" << fl(w) << ", " << fl(h) << ", " << name << "_entries}";
    };
    out << "constinit const quillet::SkinSet FACEPLATE = ";
    set_ref("faceplate", kEditorWidth, kEditorHeight);
    out << ";\n\nconstinit const quillet::SkinSet PAGE_SKINS[kPageSkinCount] = {\n";
    for (const Set& set : sets)
        if (set.name.find("_page_") != std::string::npos) {
            out << "    ";
            set_ref(set.name, set.w, set.h);
            out << ",\n";
        }
    out << "};\n\nnamespace {\n";
    for (const SpriteSpec& sp : SPRITE_SPECS) {
        out << "constexpr quillet::SkinSet " << sp.name << "_layers[] = {\n";
        for (int l = 0; l < sp.layers; ++l) {
            LayerSize sz = sp.sizes[static_cast<std::size_t>(l)];
            out << "    ";
            set_ref(std::string(sp.name) + "_layer_" + std::to_string(l), sz.w, sz.h);
            out << ",\n";
        }
        out << "};\n";
    }
    out << "}  // namespace\n\nconstinit const quillet::Sprite SPRITES[kSpriteCount] = {\n";
    for (const SpriteSpec& sp : SPRITE_SPECS)
        out << "    {\"" << sp.name << "\", " << sp.name << "_layers, " << fl(sp.sweep) << ", "
            << fl(sp.period) << "},\n";
    out << "};\n\n}  // namespace ostrel\n";

    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << out.str();
        if (!f) {
            std::fprintf(stderr, "ostrel-artwork: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::rename(tmp.c_str(), argv[1]);
    cairo_font_face_destroy(g_font);
    return 0;
}
