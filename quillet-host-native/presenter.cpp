/*
 * Shows a CPU-side buffer of 32-bit pixels in an X11 window through xcb. It uses an MIT-SHM
 * segment when the server can attach it, and otherwise put-image requests split into pieces. The
 * caller must call resize before buffer or present, fill the words from buffer, then call present
 * or present_all; these call put for each rectangle, then finish. age_ is 0 after resize and 1
 * after each finished present. The shared segment is reused every frame, so finish waits for the
 * server with a round trip before the next frame may write.
 */
#include "quillet-host-native/presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillet::native {

namespace {

// xcb only reports that the connection has an error, so the text can't be more specific.
std::string x_error(const char* what) {
    return std::string(what) + ": the X connection broke";
}

}  // namespace

Presenter::Presenter(xcb_connection_t* c, uint32_t window, uint8_t depth)
    : c_(c), window_(window), depth_(depth) {}

std::expected<std::unique_ptr<Presenter>, std::string> Presenter::create(xcb_connection_t* c,
                                                                         uint32_t window,
                                                                         uint8_t depth,
                                                                         bool allow_shm) {
    // Constructed with new because the constructor is private.
    std::unique_ptr<Presenter> p(new Presenter(c, window, depth));
    p->gc_ = xcb_generate_id(c);
    const uint32_t no_exposures = 0;
    // Graphics exposures are turned off, so drawing with this GC asks for no GraphicsExposure or
    // NoExposure events.
    xcb_create_gc(c, p->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    const char* no_shm = std::getenv("QUILLET_X11_NO_SHM");
    // Shared memory is skipped when the variable is set to anything that is neither empty nor
    // starts with '0'. "1" or "yes" disable it; "0" leaves it on.
    if (allow_shm && !(no_shm != nullptr && no_shm[0] != '\0' && no_shm[0] != '0')) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (ext != nullptr && ext->present) {
            xcb_shm_query_version_reply_t* v =
                xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
            // This only records that the server has the extension. Whether attaching really works
            // is learned in resize.
            p->shm_wanted_ = v != nullptr;
            std::free(v);
        }
    }
    // The requests above are queued, and a broken connection is checked once here.
    if (xcb_connection_has_error(c)) return std::unexpected(x_error("presenter"));
    return p;
}

Presenter::~Presenter() {
    release_shm();
    if (gc_ != 0 && !xcb_connection_has_error(c_)) {
        xcb_free_gc(c_, gc_);
        xcb_flush(c_);
    }
}

void Presenter::release_shm() {
    if (shm_seg_ != 0) {
        if (!xcb_connection_has_error(c_)) {
            xcb_shm_detach(c_, shm_seg_);
            // The server must have let go before the memory goes.
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        }
        // shm_seg_ is cleared even when the connection is broken, since no detach can be sent
        // then.
        shm_seg_ = 0;
    }
    if (shm_words_ != nullptr) {
        shmdt(shm_words_);
        shm_words_ = nullptr;
    }
    if (shm_id_ >= 0) {
        shmctl(shm_id_, IPC_RMID, nullptr);
        shm_id_ = -1;
    }
}

std::expected<void, std::string> Presenter::resize(uint32_t w, uint32_t h) {
    // Widths and heights above 32767 are refused.
    if (w == 0 || h == 0) return std::unexpected(std::string("presenter: empty surface"));
    if (w > 32767 || h > 32767)
        return std::unexpected(std::string("presenter: surface larger than X allows"));
    release_shm();
    plain_.clear();
    // For example, 800 by 600 pixels needs 1,920,000 bytes.
    const std::size_t bytes = std::size_t{w} * h * 4;
    if (shm_wanted_) {
        shm_id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm_id_ >= 0) {
            void* at = shmat(shm_id_, nullptr, 0);
            if (at != reinterpret_cast<void*>(-1)) {
                shm_words_ = static_cast<uint32_t*>(at);
                const uint32_t seg = xcb_generate_id(c_);
                xcb_generic_error_t* err =
                    xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, shm_id_, 0));
                if (err == nullptr) shm_seg_ = seg;
                std::free(err);
            }
            // Marked for removal now: it goes away with the last detach, even after a crash.
            shmctl(shm_id_, IPC_RMID, nullptr);
            shm_id_ = -1;
        }
        if (shm_seg_ == 0) {
            // A server that cannot reach our memory (another machine): put-image from now on.
            release_shm();
            shm_wanted_ = false;
        }
    }
    // plain_ is allocated only without a segment. buffer() spans whichever one exists.
    if (shm_seg_ == 0) plain_.assign(std::size_t{w} * h, 0);
    width_ = w;
    height_ = h;
    // Age 0: the buffer holds no presented frame yet.
    age_ = 0;
    if (xcb_connection_has_error(c_)) return std::unexpected(x_error("presenter"));
    return {};
}

Presenter::Buffer Presenter::buffer() {
    Buffer b;
    const std::size_t n = std::size_t{width_} * height_;
    b.words =
        shm_words_ != nullptr ? std::span<uint32_t>(shm_words_, n) : std::span<uint32_t>(plain_);
    b.width = width_;
    b.height = height_;
    b.age = age_;
    return b;
}

// With a segment, the server reads the rectangle straight out of the full shared image in one
// request. Otherwise the rows are copied into scratch_ and sent in pieces.
std::expected<void, std::string> Presenter::put(const PhysRect& r) {
    if (shm_seg_ != 0) {
        xcb_shm_put_image(
            c_, window_, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
            static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w),
            static_cast<uint16_t>(r.h), static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
            depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm_seg_, 0);
        ++requests_;
        return {};
    }
    // Pieces of whole rows that fit one request (24 bytes of header).
    const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
    const std::size_t row_bytes = std::size_t(r.w) * 4;
    if (max_bytes <= 24 + row_bytes) return std::unexpected(std::string("presenter: row too wide"));
    const int32_t rows_per = static_cast<int32_t>((max_bytes - 24) / row_bytes);
    for (int32_t y0 = r.y; y0 < r.y + r.h; y0 += rows_per) {
        const int32_t rows = std::min(rows_per, r.y + r.h - y0);
        // scratch_ is reused across calls, so it only grows.
        scratch_.resize(row_bytes * rows);
        for (int32_t k = 0; k < rows; ++k) {
            // The source offset counts in 32-bit words: row (y0 + k) times the surface width, plus
            // r.x.
            std::memcpy(scratch_.data() + row_bytes * k,
                        plain_.data() + std::size_t(y0 + k) * width_ + r.x, row_bytes);
        }
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(r.w),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(r.x),
                      static_cast<int16_t>(y0), 0, depth_, static_cast<uint32_t>(scratch_.size()),
                      scratch_.data());
        ++requests_;
    }
    return {};
}

std::expected<void, std::string> Presenter::finish() {
    if (shm_seg_ != 0) {
        // Wait until the server has read the segment, so the next frame may write into it.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    } else {
        // put-image copies the pixels into the request, so a flush is enough here.
        xcb_flush(c_);
    }
    if (xcb_connection_has_error(c_)) return std::unexpected(x_error("present"));
    age_ = 1;
    return {};
}

std::expected<void, std::string> Presenter::present_all() {
    // Fails until a successful resize has set a size.
    if (width_ == 0 || height_ == 0) return std::unexpected(std::string("presenter: no surface"));
    if (auto r = put({0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)}); !r)
        return r;
    return finish();
}

std::expected<void, std::string> Presenter::present(std::span<const PhysRect> rects) {
    if (width_ == 0 || height_ == 0) return std::unexpected(std::string("presenter: no surface"));
    const PhysRect all{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    for (const PhysRect& r : rects) {
        // Only the part of each rectangle inside the surface is sent, and rectangles with nothing
        // left are skipped.
        const PhysRect c = r.intersect(all);
        if (c.empty()) continue;
        if (auto e = put(c); !e) return e;
    }
    return finish();
}

}  // namespace quillet::native
