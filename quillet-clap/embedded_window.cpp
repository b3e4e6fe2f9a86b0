/*
 * Opens an editor view inside an X child window and drives it from both the host and the window
 * shell. `open_embedded` parks the editor, raster sources and options in a thread-local and opens
 * the window. The shell's build callback, running on that same thread, takes them and creates the
 * shared Inner with its view and presenter. It applies the scale, draws once, and leaves the Inner
 * in a second thread-local, which `open_embedded` keeps as a weak pointer. From then on,
 * EditorWindow (shell callbacks) and EmbeddedWindow (host calls) both reach that Inner. Each wraps
 * its work in a Hold, so nested calls skip their work rather than re-enter; a draw skipped this
 * way becomes a full redraw on the next timer.
 */
#include "quillet-clap/embedded_window.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "quillet-host-native/presenter.h"
#include "quillet-host-native/translate.h"
#include "quillet-host-native/zoom.h"
#include "quillet/editor_view.h"

namespace quillet::clap {

// None leaves drawing to compositor damage. Expose copies the damaged rects but presents the whole
// buffer. Full copies and presents everything. Only Full counts in `wants_draw`.
enum class Redraw : uint8_t { None, Expose, Full };

// One per open window. Main thread; `busy` is its in-use flag.
struct Inner {
    EditorHandle editor;
    std::unique_ptr<EditorView> view;
    std::unique_ptr<RasterSource> faceplate;  // shown whole while the layout is empty
    std::unique_ptr<native::Presenter> presenter;
    Pixmap pixels{1, 1};
    native::Translator translator;
    bool ticked = false;
    double last_tick = 0.0;
    float base_width = 0.0f;
    float base_height = 0.0f;
    float zoom = 1.0f;
    bool text_input = true;
    bool faceplate_only = false;  // the layout is empty: nothing for the compositor to draw
    Redraw redraw = Redraw::Full;
    Cursor cursor = Cursor::Default;
    bool busy = false;
    bool missed_draw = false;
    std::vector<PhysRect> converted;

    ~Inner() {
        // Ends a gesture in progress (its drag end reaches the bindings) and stops the view's
        // reading of the change log; skipped when the state is held (the view goes anyway).
        if (auto state = editor.try_borrow_mut()) {
            if (view) view->cancel(**state);
            view.reset();
            (*state)->close_view_reader();
        }
    }

    bool view_damaged() const { return view && !view->compositor().damage_list().empty(); }
    bool wants_draw() const { return redraw == Redraw::Full || view_damaged(); }

    // Pixel scale is zoom times the host scale, so zoom 1.5 at host scale 2 gives 3. The pixmap is
    // reallocated (at least 1x1), the presenter is resized, and a Full redraw is forced. If the
    // presenter fails, the error is returned with the new pixmap already in place and `redraw`
    // unchanged.
    std::expected<void, std::string> apply_scale(double scale) {
        const double pixel_scale = zoom * scale;
        translator.pixel_scale = pixel_scale;
        translator.scale = scale;
        translator.last_x = translator.last_y = -1.0f;
        view->set_scale(static_cast<float>(pixel_scale));
        // The compositor's frame when there is a layout; the faceplate's size otherwise.
        uint32_t w = view->compositor().frame_size().width;
        uint32_t h = view->compositor().frame_size().height;
        // With no layout, the compositor has no frame size, so the size comes from the base
        // dimensions at the pixel scale.
        if (faceplate_only) {
            w = native::scaled_length(base_width, pixel_scale);
            h = native::scaled_length(base_height, pixel_scale);
        }
        w = std::max<uint32_t>(1, w);
        h = std::max<uint32_t>(1, h);
        pixels = Pixmap(static_cast<int32_t>(w), static_cast<int32_t>(h));
        if (auto r = presenter->resize(w, h); !r) return r;
        redraw = Redraw::Full;
        return {};
    }

    // If the editor state is held, nothing is rendered and `rects` stays empty. In that case the
    // current pixmap is copied and presented whole, exactly as in faceplate mode.
    std::expected<void, std::string> draw() {
        std::span<const PhysRect> rects;
        if (auto state = editor.try_borrow_mut()) {
            if (faceplate_only) {
                // No layout yet: the faceplate alone, drawn whole on a full redraw.
                if (redraw == Redraw::Full) {
                    const Pixmap& face =
                        faceplate->faceplate(static_cast<float>(translator.pixel_scale));
                    pixels.copy_from(face, face.bounds(), 0, 0);
                }
            } else {
                rects = view->render(**state, pixels);
            }
        }
        auto buffer = presenter->buffer();
        // A buffer of age 0 is rewritten whole, and so is any frame with no damaged rects.
        const bool whole = redraw == Redraw::Full || rects.empty() || buffer.age == 0;
        // Copying is clipped to the smaller of pixmap and buffer in each dimension, so a size
        // mismatch between a resize and the next `apply_scale` stays inside both.
        const int32_t w = std::min<int32_t>(pixels.width(), static_cast<int32_t>(buffer.width));
        const int32_t h = std::min<int32_t>(pixels.height(), static_cast<int32_t>(buffer.height));
        auto convert = [&](const PhysRect& r) {
            const PhysRect c = r.intersect({0, 0, w, h});
            for (int32_t y = c.y; y < c.y + c.h; ++y) {
                const uint32_t* src = pixels.row(y) + c.x;
                uint32_t* dst = buffer.words.data() + std::size_t(y) * buffer.width + c.x;
                // Only the low 24 bits of each pixel are copied; the top byte is cleared.
                for (int32_t x = 0; x < c.w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
            }
        };
        std::expected<void, std::string> r;
        if (whole) {
            convert({0, 0, w, h});
            r = presenter->present_all();
        } else {
            // Holds just the non-empty rects actually copied, for `present`. It is cleared each
            // frame, and its storage is reused.
            converted.clear();
            for (const PhysRect& rect : rects) {
                if (rect.empty()) continue;
                convert(rect);
                converted.push_back(rect);
            }
            // On Expose, only damaged rects are refreshed, but the whole buffer is presented.
            r = redraw == Redraw::Expose ? presenter->present_all() : presenter->present(converted);
        }
        // `redraw` is cleared only on success, so a failed present keeps its Full or Expose level
        // for the next draw.
        if (r) redraw = Redraw::None;
        return r;
    }

    // Throttled to one view tick per 8 ms. With the last tick at 100 ms, a call at 105 returns
    // early and one at 108 runs. If the state is held, `last_tick` is not updated, so the next
    // call tries again.
    void tick() {
        const double now = native::now_ms();
        if (ticked && now - last_tick < 8.0) return;
        auto state = editor.try_borrow_mut();
        if (!state) return;
        ticked = true;
        last_tick = now;
        view->tick(**state, now);
    }
};

namespace {

// Marks an Inner in use for a scope; empty when it already was.
class Hold {
  public:
    // A nested Hold on an already busy Inner is empty. It leaves `busy` for the outer Hold to
    // clear.
    explicit Hold(Inner& inner) : inner_(inner.busy ? nullptr : &inner) {
        if (inner_ != nullptr) inner_->busy = true;
    }
    ~Hold() {
        if (inner_ != nullptr) inner_->busy = false;
    }
    explicit operator bool() const { return inner_ != nullptr; }

  private:
    Inner* inner_;
};

void log_error(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
}

// The handler the window shell calls.
class EditorWindow final : public native::WindowHandler {
  public:
    EditorWindow(native::XWindow& window, std::shared_ptr<Inner> inner)
        : window_(window), inner_(std::move(inner)) {}

    // A draw skipped while busy sets `missed_draw`; `on_timer` turns that into a Full redraw.
    std::expected<void, std::string> draw() override {
        Hold hold(*inner_);
        if (!hold) {
            inner_->missed_draw = true;
            return {};
        }
        return inner_->draw();
    }

    // Only raises None to Expose, so a pending Full is never downgraded. It is dropped while busy.
    void damage() override {
        Hold hold(*inner_);
        if (hold && inner_->redraw == Redraw::None) inner_->redraw = Redraw::Expose;
    }

    // While busy, the scale is stored for `on_timer`; a later resize overwrites an earlier pending
    // one.
    void resized(const native::WindowInfo& info) override {
        Hold hold(*inner_);
        if (!hold) {
            pending_scale_ = info.scale;
            return;
        }
        if (auto r = inner_->apply_scale(info.scale); !r) {
            log_error(r.error());
            return;
        }
        if (inner_->wants_draw()) window_.request_redraw();
    }

    // Keys the view will not take as text are returned Ignored before translation, leaving them to
    // the host. Every other event is Captured, or AcceptDrop for drag enter and move, even when
    // translation yields nothing or the editor state is held. The cursor is pushed to the window
    // only when it changes.
    native::EventStatus on_event(const native::WindowEvent& event) override {
        Hold hold(*inner_);
        if (!hold) return native::EventStatus::Ignored;
        Inner& in = *inner_;
        const double now = native::now_ms();
        if (event.kind == native::WindowEvent::Kind::Key) {
            const Key k = Key::from_name(event.key_name);
            const RawInput probe = RawInput::key_input(now, k, event.pressed, event.modifiers);
            if (!in.text_input || !in.view->takes_text(probe)) return native::EventStatus::Ignored;
        }
        if (auto input = in.translator.translate(event, now)) {
            if (auto state = in.editor.try_borrow_mut()) {
                in.view->handle(**state, *input, now);
                const Cursor c = in.view->cursor(**state);
                if (c != in.cursor) {
                    window_.set_cursor(c);
                    in.cursor = c;
                }
            }
        }
        if (in.wants_draw()) window_.request_redraw();
        using K = native::WindowEvent::Kind;
        if (event.kind == K::DragEntered || event.kind == K::DragMoved)
            return native::EventStatus::AcceptDrop;
        return native::EventStatus::Captured;
    }

    // Order matters: the pending scale is applied first, so the missed-draw Full and the tick work
    // at the new size. The redraw request comes last, so it sees both.
    void on_timer() override {
        Hold hold(*inner_);
        if (!hold) return;
        Inner& in = *inner_;
        if (pending_scale_) {
            if (auto r = in.apply_scale(*std::exchange(pending_scale_, std::nullopt)); !r)
                log_error(r.error());
        }
        if (std::exchange(in.missed_draw, false)) in.redraw = Redraw::Full;
        in.tick();
        if (in.wants_draw()) window_.request_redraw();
    }

    // Reads the flags without taking a Hold and probes the view with a pressed "a" at time 0. It
    // answers false while the Inner is busy.
    bool wants_keyboard() override {
        if (inner_->busy) return false;
        const RawInput probe = RawInput::key_input(0.0, Key::from_name("a"), true);
        return inner_->text_input && inner_->view->takes_text(probe);
    }

  private:
    native::XWindow& window_;
    std::shared_ptr<Inner> inner_;
    std::optional<double> pending_scale_;
};

// What the opening thread hands to the builder, and what the builder leaves behind.
struct HandOff {
    EditorHandle editor;
    std::unique_ptr<RasterSource> raster;
    std::unique_ptr<RasterSource> faceplate;
    EmbeddedOptions options;
};
// Being thread-local, this is visible to `build` only on the thread that called `open_embedded`.
// Any other thread gets the error below.
thread_local std::optional<HandOff> t_handoff;
thread_local std::shared_ptr<Inner> t_ticker;

// The handoff is consumed on entry. A held editor state, an EditorView constructor exception, or a
// presenter, scale or draw failure each returns an error, and `t_ticker` is left unset.
std::expected<std::unique_ptr<native::WindowHandler>, std::string> build(native::XWindow& window) {
    if (!t_handoff)
        return std::unexpected(std::string(
            "quillet: the window builder ran on another thread; embedded editors are not "
            "supported on this platform yet"));
    HandOff h = std::move(*t_handoff);
    t_handoff.reset();

    auto inner = std::make_shared<Inner>();
    inner->editor = h.editor;
    inner->faceplate = std::move(h.faceplate);
    inner->base_width = h.options.base_width;
    inner->base_height = h.options.base_height;
    inner->zoom = h.options.zoom;
    inner->text_input = h.options.text_input;
    {
        auto state = h.editor.try_borrow_mut();
        if (!state) return std::unexpected(std::string("editor state is busy"));
        const Layout& layout = (*state)->layout();
        // Faceplate-only when the layout's width or height is not positive.
        inner->faceplate_only = !(layout.width > 0.0f && layout.height > 0.0f);
        try {
            inner->view = std::make_unique<EditorView>(**state, std::move(h.raster));
        } catch (const std::exception& e) {
            return std::unexpected(std::string(e.what()));
        }
    }
    auto presenter =
        native::Presenter::create(window.connection(), window.id(), window.depth(), true);
    if (!presenter) return std::unexpected(presenter.error());
    inner->presenter = std::move(*presenter);

    // A non-positive window scale falls back to 1.
    const double scale = window.info().scale > 0.0 ? window.info().scale : 1.0;
    // Held so the initial scale and draw run with the Inner marked busy.
    Hold hold(*inner);
    if (auto r = inner->apply_scale(scale); !r) return std::unexpected(r.error());
    if (auto r = inner->draw(); !r) return std::unexpected(r.error());
    t_ticker = inner;
    return std::make_unique<EditorWindow>(window, std::move(inner));
}

}  // namespace

// The window is sized base times zoom, so 400 at zoom 1.5 opens 600 wide. The Inner is owned by
// the handler, and the returned EmbeddedWindow keeps only a weak pointer. If `build` never ran,
// that pointer never locks and every entry point does nothing.
std::expected<std::unique_ptr<EmbeddedWindow>, std::string> open_embedded(
    uint64_t parent, const EmbeddedOptions& options, const EditorHandle& editor,
    std::unique_ptr<RasterSource> raster, std::unique_ptr<RasterSource> faceplate) {
    t_handoff = HandOff{editor, std::move(raster), std::move(faceplate), options};
    // Cleared first so a ticker left from an earlier open is not picked up.
    t_ticker.reset();
    auto window =
        native::XWindow::open(parent, options.title, double(options.base_width) * options.zoom,
                              double(options.base_height) * options.zoom, options.scale, &build);
    // Reset whether or not `build` consumed it, so nothing lingers on this thread.
    t_handoff.reset();
    std::shared_ptr<Inner> ticker = std::exchange(t_ticker, nullptr);
    if (!window) return std::unexpected(window.error());
    std::unique_ptr<EmbeddedWindow> w(new EmbeddedWindow());
    w->window_ = std::move(*window);
    w->inner_ = ticker;
    return w;
}

EmbeddedWindow::~EmbeddedWindow() = default;

// Null when the Inner is gone or busy.
Inner* EmbeddedWindow::inner() {
    auto in = inner_.lock();
    return in && !in->busy ? in.get() : nullptr;
}

void EmbeddedWindow::show() {
    window_->show();
}
void EmbeddedWindow::hide() {
    window_->hide();
}
bool EmbeddedWindow::pump() {
    return window_->pump();
}

void EmbeddedWindow::tick() {
    auto in = inner_.lock();
    if (!in) return;
    Hold hold(*in);
    if (!hold) return;
    in->tick();
    if (in->wants_draw()) window_->request_redraw();
}

// An unchanged zoom is ignored. The pixel buffer is rebuilt when the shell reports the new size
// through `resized`.
void EmbeddedWindow::set_zoom(float zoom) {
    auto in = inner_.lock();
    if (!in) return;
    Hold hold(*in);
    if (!hold || zoom == in->zoom) return;
    in->zoom = zoom;
    window_->resize(double(in->base_width) * zoom, double(in->base_height) * zoom);
    window_->request_redraw();
}

// Marks the whole compositor damaged and forces Full, so every pixel is copied and presented.
void EmbeddedWindow::damage_all() {
    auto in = inner_.lock();
    if (!in) return;
    Hold hold(*in);
    if (!hold) return;
    in->view->compositor().damage_all();
    in->redraw = Redraw::Full;
    window_->request_redraw();
}

void EmbeddedWindow::set_badge(std::optional<std::string> text) {
    auto in = inner_.lock();
    if (!in) return;
    Hold hold(*in);
    // The badge text is dropped if the Inner is busy.
    if (hold) in->view->set_badge(std::move(text));
}

}  // namespace quillet::clap
