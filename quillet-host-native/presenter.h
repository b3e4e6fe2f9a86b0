#pragma once
// Shows a buffer of 0x00RRGGBB words in an X window, whole or by damage rectangles. Presents
// through an MIT-SHM segment the X server reads in place when the server offers shared memory
// on this machine; otherwise (a remote display, or QUILLET_X11_NO_SHM set in the environment)
// through plain put-image requests cut to the server's request size. Main thread only; the
// connection and window belong to the caller and must outlive the presenter.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quillet-core/geom.h"

struct xcb_connection_t;

namespace quillet::native {

class Presenter {
  public:
    // allow_shm false forces the put-image path.
    static std::expected<std::unique_ptr<Presenter>, std::string> create(xcb_connection_t* c,
                                                                         uint32_t window,
                                                                         uint8_t depth,
                                                                         bool allow_shm);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // A new surface of w by h pixels (both above 0); its contents are undefined (age 0).
    std::expected<void, std::string> resize(uint32_t w, uint32_t h);

    struct Buffer {
        std::span<uint32_t> words;  // row-major, width words per row
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t age = 0;  // 0: contents undefined; else presents since they were written
    };
    Buffer buffer();

    std::expected<void, std::string> present_all();
    // Presents the rectangles (clipped to the surface; empty ones skipped).
    std::expected<void, std::string> present(std::span<const PhysRect> rects);

    bool uses_shm() const { return shm_seg_ != 0; }
    // Requests sent to the server since creation (put-image pieces), for tests and benchmarks.
    uint64_t requests() const { return requests_; }

  private:
    Presenter(xcb_connection_t* c, uint32_t window, uint8_t depth);
    std::expected<void, std::string> put(const PhysRect& r);
    void release_shm();
    std::expected<void, std::string> finish();

    xcb_connection_t* c_;
    uint32_t window_;
    uint32_t gc_ = 0;
    uint8_t depth_;
    bool shm_wanted_ = false;
    uint32_t shm_seg_ = 0;  // xcb shm segment id, 0 while none is attached
    int shm_id_ = -1;
    uint32_t* shm_words_ = nullptr;
    std::vector<uint32_t> plain_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t age_ = 0;
    uint64_t requests_ = 0;
    std::vector<uint8_t> scratch_;  // one put-image piece on the plain path
};

}  // namespace quillet::native
