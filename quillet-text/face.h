#pragma once
// A parsed TrueType font: character-to-glyph mapping, pair kerning, line metrics and glyph
// rasterisation, through FreeType. Each face owns its FreeType library instance and a copy of
// the font bytes, so faces on different threads share nothing. A face is used by one thread
// (the one that owns the editor window); it is not safe to share across threads.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillet::text {

// Horizontal line metrics in the unit of the size asked for (layout units or pixels); y up, so
// the descent is negative.
struct LineMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float line_gap = 0.0f;
    // Baseline to baseline: ascent - descent + line gap.
    float new_line_size = 0.0f;
};

// One rasterised glyph. Offsets in whole pixels from the pen on the baseline, y up.
struct Glyph {
    uint32_t index = 0;  // glyph index in the face (for kerning)
    int32_t left = 0;    // pen to the bitmap's left column
    int32_t bottom = 0;  // baseline to the bitmap's bottom edge (negative below the baseline)
    int32_t width = 0;
    int32_t height = 0;
    float advance = 0.0f;           // pixels, fractional
    std::vector<uint8_t> coverage;  // width * height, rows top to bottom, 0..255
};

class Face {
  public:
    // Parses a font file (the bytes are copied). The error text is "embedded font <id> won't
    // parse: <reason>".
    static std::expected<std::shared_ptr<Face>, std::string> create(std::span<const uint8_t> bytes,
                                                                    uint32_t id);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The id that tells this face's entries apart in a glyph cache.
    uint32_t id() const { return id_; }
    uint32_t units_per_em() const { return units_per_em_; }
    uint32_t glyph_count() const;
    // The font's own ascent, descent and line gap in font units (hhea); none when it has no
    // horizontal line metrics.
    struct FontMetrics {
        int32_t ascent, descent, line_gap;
    };
    std::optional<FontMetrics> font_metrics() const { return font_metrics_; }

    // Line metrics at `size`: the font's scaled by size / units per em, or 0.8 and -0.2 times
    // the size (no line gap) for a font without horizontal line metrics.
    LineMetrics line_metrics(float size) const;

    // The glyph index of a character; 0 (the missing-glyph shape) when the font lacks it.
    uint32_t glyph_index(char32_t ch) const;
    // Horizontal kerning between two glyphs in font units (negative pulls them together).
    int32_t kerning(uint32_t left, uint32_t right) const;
    // The advance of a glyph in font units.
    int32_t advance_units(uint32_t glyph) const;

    // Rasterises a glyph at `pixels` per em into an 8-bit coverage bitmap. The advance is the
    // font's advance scaled exactly (not rounded to whole pixels). A size of 0 or less, or one the
    // rasteriser refuses, gives an empty bitmap.
    Glyph rasterize(uint32_t glyph, float pixels);

  private:
    struct Impl;
    explicit Face(std::unique_ptr<Impl> impl, uint32_t id);

    std::unique_ptr<Impl> impl_;
    uint32_t id_ = 0;
    uint32_t units_per_em_ = 0;
    std::optional<FontMetrics> font_metrics_;
};

}  // namespace quillet::text
