/*
 * Turns a skin set into a pixmap at a pixel scale. render picks the entry made for the smallest
 * scale at or above the wanted one, else the largest. It decodes that PNG through Cairo's stream
 * reader and rescales bilinearly when the size differs; a set without entries becomes a solid
 * fill. at keeps the two most recently used results, moving a hit to the back and dropping the
 * front when a third arrives.
 */
#include "quillet-core/skin_set_raster.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "quillet-core/check.h"

namespace quillet {

namespace {

struct PngReader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // Compares the bytes left against the request instead of adding at and length, so a read past
    // the end fails without overflow.
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

int32_t scaled_size(float base, float scale) {
    // Halves round away from zero: 546 at 1.25 is 683 pixels.
    const double v = std::round(double{base} * scale);
    // Never below 1 pixel: a base of 0.3 at scale 1 rounds to 0 and becomes 1.
    return std::max(saturate_i32(v), 1);
}

}  // namespace

bool decode_png(std::span<const uint8_t> png, Pixmap& out, std::string& error) {
    PngReader reader{png};
    cairo_surface_t* img = cairo_image_surface_create_from_png_stream(read_png, &reader);
    const cairo_status_t status = cairo_surface_status(img);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        // A failed decode still returns a surface object, which has to be destroyed.
        cairo_surface_destroy(img);
        return false;
    }
    const int w = cairo_image_surface_get_width(img);
    const int h = cairo_image_surface_get_height(img);
    Pixmap p(w, h);
    // Draw rather than copy words, so any format Cairo decoded to ends up as ARGB32.
    {
        Canvas c(p);
        // SOURCE replaces the new pixmap's pixels instead of blending over them.
        cairo_set_operator(c.cr(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(c.cr(), img, 0, 0);
        cairo_paint(c.cr());
    }
    cairo_surface_destroy(img);
    out = std::move(p);
    return true;
}

SkinSetRaster::SkinSetRaster(const SkinSet& set, Color fill, std::string source)
    : set_(set), fill_(fill), source_(std::move(source)) {}

const Pixmap& SkinSetRaster::at(float scale) {
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].scale == scale) {
            // Moves the hit to the back, keeping the most recent last: cache [1.0, 2.0] asked for
            // 1.0 becomes [2.0, 1.0].
            if (i + 1 != cache_.size())
                std::rotate(cache_.begin() + i, cache_.begin() + i + 1, cache_.end());
            return cache_.back().picture;
        }
    }
    cache_.push_back({scale, render(scale)});
    // A third scale drops the front, the least recently used entry, which invalidates any
    // reference to its picture.
    if (cache_.size() > 2) cache_.erase(cache_.begin());
    return cache_.back().picture;
}

Pixmap SkinSetRaster::render(float scale) const {
    const int32_t w = scaled_size(set_.width, scale);
    const int32_t h = scaled_size(set_.height, scale);
    if (set_.entries.empty()) {
        Pixmap p(w, h);
        p.fill(p.bounds(), fill_);
        return p;
    }
    const SkinEntry* pick = nullptr;
    for (const SkinEntry& e : set_.entries)
        if (e.scale >= scale && (!pick || e.scale < pick->scale)) pick = &e;
    if (!pick)
        for (const SkinEntry& e : set_.entries)
            if (!pick || e.scale > pick->scale) pick = &e;

    Pixmap img;
    std::string error;
    if (!decode_png(pick->png, img, error)) {
        char num[32];
        const auto end = std::to_chars(num, num + sizeof num, scale).ptr;
        programming_error("faceplate PNG for scale " + std::string(num, end) + " (" + source_ +
                          ") is corrupt: " + error);
    }
    if (img.width() == w && img.height() == h) return img;

    Pixmap out(w, h);
    {
        Canvas c(out);
        // Each axis is scaled separately, so an entry whose aspect differs is stretched to fit
        // exactly.
        cairo_scale(c.cr(), double(w) / img.width(), double(h) / img.height());
        cairo_set_source_surface(c.cr(), img.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c.cr()), CAIRO_FILTER_BILINEAR);
        // PAD repeats the edge pixels, so bilinear sampling at the border does not fade towards
        // transparency.
        cairo_pattern_set_extend(cairo_get_source(c.cr()), CAIRO_EXTEND_PAD);
        cairo_set_operator(c.cr(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(c.cr());
    }
    return out;
}

}  // namespace quillet
