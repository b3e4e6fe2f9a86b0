#include "quillet-text/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstring>

namespace quillet::text {

namespace {

// FreeType's own message for an error code (Debian's build leaves FT_Error_String empty), from
// the error list fterrors.h expands on request.
const char* error_message(FT_Error e) {
#undef FTERRORS_H_
#define FT_ERRORDEF(code, value, text) \
    case value:                        \
        return text;
#define FT_ERROR_START_LIST switch (FT_ERROR_BASE(e)) {
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return nullptr;
}

std::string error_text(FT_Error e) {
    if (const char* s = error_message(e)) return s;
    return "FreeType error " + std::to_string(e);
}

}  // namespace

struct Face::Impl {
    std::vector<uint8_t> bytes;  // FreeType reads the font from here for the face's life
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The size the face is set to, in 26.6 pixels; 0 before the first rasterisation.
    FT_F26Dot6 size_26_6 = 0;

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::expected<std::shared_ptr<Face>, std::string> Face::create(std::span<const uint8_t> bytes,
                                                               uint32_t id) {
    const std::string prefix = "embedded font " + std::to_string(id) + " won't parse: ";
    auto impl = std::make_unique<Impl>();
    if (FT_Error e = FT_Init_FreeType(&impl->library)) {
        impl->library = nullptr;
        return std::unexpected(prefix + error_text(e));
    }
    impl->bytes.assign(bytes.begin(), bytes.end());
    if (impl->bytes.empty()) return std::unexpected(prefix + "no font data");
    if (FT_Error e = FT_New_Memory_Face(impl->library, impl->bytes.data(),
                                        static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face)) {
        impl->face = nullptr;
        return std::unexpected(prefix + error_text(e));
    }
    if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0) {
        return std::unexpected(prefix + "not a scalable font");
    }
    if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0) {
        return std::unexpected(prefix + "no Unicode character map");
    }

    std::shared_ptr<Face> face(new Face(std::move(impl), id));
    return face;
}

Face::Face(std::unique_ptr<Impl> impl, uint32_t id) : impl_(std::move(impl)), id_(id) {
    const FT_Face f = impl_->face;
    units_per_em_ = f->units_per_EM;
    // FreeType fills ascender and descender from hhea (or OS/2 when hhea has none); both 0 means
    // the font carries no horizontal line metrics.
    if (f->ascender != 0 || f->descender != 0) {
        font_metrics_ =
            FontMetrics{f->ascender, f->descender, f->height - f->ascender + f->descender};
    }
}

Face::~Face() = default;

uint32_t Face::glyph_count() const {
    return static_cast<uint32_t>(impl_->face->num_glyphs);
}

LineMetrics Face::line_metrics(float size) const {
    LineMetrics m;
    if (font_metrics_) {
        const float k = size / static_cast<float>(units_per_em_);
        m.ascent = static_cast<float>(font_metrics_->ascent) * k;
        m.descent = static_cast<float>(font_metrics_->descent) * k;
        m.line_gap = static_cast<float>(font_metrics_->line_gap) * k;
    } else {
        m.ascent = 0.8f * size;
        m.descent = -0.2f * size;
    }
    m.new_line_size = m.ascent - m.descent + m.line_gap;
    return m;
}

uint32_t Face::glyph_index(char32_t ch) const {
    return FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(ch));
}

int32_t Face::kerning(uint32_t left, uint32_t right) const {
    if (!FT_HAS_KERNING(impl_->face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return static_cast<int32_t>(k.x);
}

int32_t Face::advance_units(uint32_t glyph) const {
    FT_Fixed a = 0;
    if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &a) != 0) return 0;
    return static_cast<int32_t>(a);
}

Glyph Face::rasterize(uint32_t glyph, float pixels) {
    Glyph g;
    g.index = glyph;
    if (!(pixels > 0.0f) || !std::isfinite(pixels)) return g;
    g.advance =
        static_cast<float>(advance_units(glyph)) * pixels / static_cast<float>(units_per_em_);

    FT_Face f = impl_->face;
    const auto size = static_cast<FT_F26Dot6>(std::lround(static_cast<double>(pixels) * 64.0));
    if (size != impl_->size_26_6) {
        // At 72 dpi a point is a pixel, so the 26.6 char size is the pixel size.
        if (FT_Set_Char_Size(f, 0, size, 72, 72) != 0) {
            impl_->size_26_6 = 0;
            return g;
        }
        impl_->size_26_6 = size;
    }
    // Jost carries no hinting instructions, so FreeType's own TrueType path leaves stems and
    // the x-height between pixel rows (grey, soft text at 7 to 9 pixels). Light auto-hinting
    // snaps only vertically: baseline, x-height and cap height land on whole rows while the
    // horizontal shapes and advances stay those of the outline.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT) != 0) return g;
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_LIGHT) != 0) return g;

    const FT_Bitmap& bm = f->glyph->bitmap;
    // Outlines rendered in normal mode come out as 8-bit grey rows flowing down.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch <= 0 || bm.width == 0 || bm.rows == 0) {
        return g;
    }
    g.left = f->glyph->bitmap_left;
    g.bottom = f->glyph->bitmap_top - static_cast<int32_t>(bm.rows);
    g.width = static_cast<int32_t>(bm.width);
    g.height = static_cast<int32_t>(bm.rows);
    g.coverage.resize(static_cast<size_t>(bm.width) * bm.rows);
    for (unsigned r = 0; r < bm.rows; ++r) {
        std::memcpy(g.coverage.data() + static_cast<size_t>(r) * bm.width,
                    bm.buffer + static_cast<size_t>(r) * static_cast<unsigned>(bm.pitch), bm.width);
    }
    return g;
}

}  // namespace quillet::text
