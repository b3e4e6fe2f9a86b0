#pragma once
// The open editor window: the view, its pixel buffer and presenter inside an X child window of
// the host's window, driven from the host's main thread. `open_embedded` makes it; dropping
// the EmbeddedWindow closes the window and cancels a gesture in progress. Every entry point
// tests the in-use flags of the window's inner state and of the editor state first and skips
// its work when either is held (calls nest: a host call made while the view handles an event);
// nothing ever waits.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "quillet-core/raster_source.h"
#include "quillet-host-native/x_window.h"
#include "quillet/editor_state.h"

namespace quillet::clap {

struct EmbeddedOptions {
    std::string title;
    float base_width = 0.0f;  // layout units
    float base_height = 0.0f;
    float zoom = 1.0f;
    double scale = 1.0;  // the host's scale
    bool text_input = true;
};

struct Inner;

class EmbeddedWindow {
  public:
    ~EmbeddedWindow();
    EmbeddedWindow(const EmbeddedWindow&) = delete;
    EmbeddedWindow& operator=(const EmbeddedWindow&) = delete;

    void show();
    void hide();
    // The host timer's share: a view tick (at most one per 8 ms) and a redraw request when
    // there is something to draw.
    void tick();
    // Reads the window's pending events, runs its 16 ms timer when due and draws what is
    // requested. Returns false once the X connection is gone.
    bool pump();
    // Resizes the open window to the zoom's size; the buffer follows on `resized`.
    void set_zoom(float zoom);
    void set_badge(std::optional<std::string> text);
    // Repaints and presents the whole picture on the next draw.
    void damage_all();

    int fd() const { return window_->fd(); }
    bool alive() const { return window_->alive(); }
    native::XWindow& shell() { return *window_; }
    // The window's state while it is free (tests and benchmarks).
    Inner* inner();

  private:
    friend std::expected<std::unique_ptr<EmbeddedWindow>, std::string> open_embedded(
        uint64_t, const EmbeddedOptions&, const EditorHandle&, std::unique_ptr<RasterSource>,
        std::unique_ptr<RasterSource>);
    EmbeddedWindow() = default;
    std::unique_ptr<native::XWindow> window_;
    std::weak_ptr<Inner> inner_;
};

// Opens the editor as a child of X window `parent`. `raster` draws the view's background;
// `faceplate` is a second source of the same picture, shown whole while the layout is empty.
std::expected<std::unique_ptr<EmbeddedWindow>, std::string> open_embedded(
    uint64_t parent, const EmbeddedOptions& options, const EditorHandle& editor,
    std::unique_ptr<RasterSource> raster, std::unique_ptr<RasterSource> faceplate);

}  // namespace quillet::clap
