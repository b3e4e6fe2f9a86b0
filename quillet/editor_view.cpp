/*
 * Runs the editor window while it is open: it builds one compositor widget per layout control,
 * turns raw window input into gesture events, feeds them to the controller and repaints only what
 * changed. Input goes from handle into gestures_, which appends events to pending_; dispatch then
 * hands them to the controller, carries out the model's view requests (often opening panels) and
 * calls sync. sync turns new log entries, page switches, hover, press and focus changes, editor
 * widget updates and panel replies into compositor damage, then refreshes the tooltip. render
 * fills per-control states and has the compositor draw the damage. While any panel is open, only
 * the top panel receives input and gestures are bypassed.
 */
#include "quillet/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quillet-core/check.h"
#include "quillet-core/skin_cache.h"
#include "quillet-core/widget_factory.h"
#include "quillet/dropdown.h"
#include "quillet/live_widgets.h"
#include "quillet/preset_field.h"

namespace quillet {

namespace {

// How long a new status message stays, in ms, counted from the last input time: a message first
// seen at 2000 expires at 3500.
constexpr double kStatusMs = 1500.0;

// Shows an open panel as one of the compositor's overlays.
class PanelOverlay final : public Overlay {
  public:
    // Holds a second shared reference to a panel in panels_; rect, draw and opaque forward to it,
    // so the overlay follows the panel's moves without being rebuilt.
    explicit PanelOverlay(std::shared_ptr<Panel> p) : panel_(std::move(p)) {}
    Rect rect() const override { return panel_->rect(); }
    void draw(Canvas& target, const Transform& t) override { panel_->draw(target, t); }
    std::optional<Rect> opaque() const override { return panel_->opaque(); }

  private:
    std::shared_ptr<Panel> panel_;
};

// Declared here so build can call it; besides returning the widgets, it fills `drawn` with each
// editor-drawn control and its widget.
std::vector<std::unique_ptr<Widget>> make_widgets(
    EditorState& state, std::vector<std::pair<ControlId, std::shared_ptr<EditorWidget>>>& drawn);

std::optional<ControlId> pressed_of(const GestureRecognizer& g) {
    return g.pressed();
}

}  // namespace

// Runs before the delegating constructor's member initialisers, so the compositor's widget list
// and editor_widgets_ both come from a single pass over the layout.
EditorView::Built EditorView::build(EditorState& state) {
    Built b;
    b.widgets = make_widgets(state, b.drawn);
    return b;
}

EditorView::EditorView(EditorState& state, std::unique_ptr<RasterSource> raster)
    : EditorView(state, std::move(raster), build(state)) {}

namespace {

// Makes widgets in control order, so each vector index equals its ControlId. A registered,
// non-empty widget maker wins; otherwise scope, preset and meter kinds get built-in editor
// widgets, and a canvas with no maker is a programming error.
std::vector<std::unique_ptr<Widget>> make_widgets(
    EditorState& state, std::vector<std::pair<ControlId, std::shared_ptr<EditorWidget>>>& drawn) {
    const Layout& layout = state.layout();
    // One skin cache is shared by every widget_for call in this pass.
    SkinCache skins;
    std::vector<std::unique_ptr<Widget>> widgets;
    widgets.reserve(layout.controls.size());
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const Control& c = layout.controls[i];
        const ControlId id = static_cast<ControlId>(i);
        std::shared_ptr<EditorWidget> ew;
        // A maker that is registered but empty (*maker is false) counts as no maker.
        if (const WidgetMaker* maker = state.widget_maker(id); maker && *maker) {
            ew = (*maker)(state);
        } else if (c.kind == static_cast<uint16_t>(Kind::Scope)) {
            ew = std::make_shared<LiveScope>(state.live().scope_config);
        } else if (c.kind == static_cast<uint16_t>(Kind::Preset)) {
            ew = std::make_shared<PresetField>();
        } else if (c.kind == static_cast<uint16_t>(Kind::Meter)) {
            ew = std::make_shared<LiveMeter>(id, state.live().meter_config);
        } else if (c.kind == static_cast<uint16_t>(Kind::Canvas)) {
            programming_error(std::string("control \"canvas.") + std::string(c.name) +
                              "\" has nothing to paint it: give it a widget with "
                              "EditorState::set_widget");
        }
        // A control gets exactly one widget: its editor widget, a dropdown field when it is a
        // dropdown bound to at least one parameter, or else the kind's widget from widget_for,
        // which also covers a dropdown with no parameters.
        if (ew) {
            // drawn takes its own reference before ew is moved into the Drawn wrapper, so the view
            // can still ask the widget for updates.
            drawn.emplace_back(id, ew);
            widgets.push_back(std::make_unique<widget::Drawn>(std::move(ew)));
        } else if (const auto params = state.controller().binding(id).params();
                   c.kind == static_cast<uint16_t>(Kind::Dropdown) && !params.empty()) {
            // The field edits only the binding's first parameter.
            widgets.push_back(std::make_unique<DropDownField>(state.model(), params.front()));
        } else {
            // Dropdown and preset controls draw their box here; their text comes with the
            // dropdown field and the preset name box.
            widgets.push_back(widget_for(c, skins));
        }
    }
    return widgets;
}

}  // namespace

// states_ starts with one default ControlState per control, matching the indexes render writes.
EditorView::EditorView(EditorState& state, std::unique_ptr<RasterSource> raster, Built built)
    : editor_widgets_(std::move(built.drawn)),
      compositor_(Compositor::with_widgets(state.layout(), std::move(built.widgets))),
      raster_(std::move(raster)),
      states_(state.layout().controls.size()),
      theme_(state.theme()) {
    // The new view draws everything: what the log holds is already in the picture.
    state.open_view_reader();
    state.compact_log();
    // Applies the state's shown pages before the first render, so the compositor and the gestures
    // agree with the state.
    sync_pages(state);
    // Primes each editor widget with the current state; the changed result is not needed here.
    for (auto& [id, w] : editor_widgets_) w->update(state);
}

EditorView::~EditorView() = default;

void EditorView::set_scale(float scale) {
    compositor_.set_scale(scale);
    // The tooltip was laid out for the old scale; update_tooltip builds a new one on the next
    // sync.
    remove_tooltip();
}

void EditorView::set_badge(std::optional<std::string> text) {
    compositor_.set_badge(std::move(text));
}

std::optional<std::string> EditorView::tooltip() const {
    if (!tip_) return std::nullopt;
    return tip_->text();
}

void EditorView::damage_layout(const Rect& r) {
    // Layout units become physical pixels at the current scale before damage is recorded.
    compositor_.damage(r.to_physical(compositor_.scale()));
}

// Pointer events with non-finite coordinates keep the last position. A drop that the commands
// import ends here. With a panel open, only the top panel reacts: a press outside closes it, a
// wheel outside is swallowed, Escape closes it, leave, focus loss and drops are ignored, and
// anything else goes to the panel with its reply applied. Otherwise the gestures turn the input
// into pending_ events for dispatch.
void EditorView::handle(EditorState& state, const RawInput& in, double now) {
    state.set_last_input_ms(now);
    Pointer& p = state.pointer();
    if (in.kind == RawKind::Down || in.kind == RawKind::Up || in.kind == RawKind::Move) {
        if (std::isfinite(in.x) && std::isfinite(in.y)) {
            p.inside = true;
            p.x = in.x;
            p.y = in.y;
        }
    } else if (in.kind == RawKind::Leave) {
        p.inside = false;
    }

    const bool drop = in.kind == RawKind::DropPaths || in.kind == RawKind::DropText;
    // A drop that is not imported continues below like other input.
    if (drop && state.commands().import_drop(state, in)) {
        sync(state);
        return;
    }

    if (!panels_.empty()) {
        // A shared_ptr copy keeps the panel alive for the whole block even if close_top or the
        // reply pops it from panels_.
        const std::shared_ptr<Panel> top = panels_.back();
        // Read before the input so apply_reply can damage where the panel was if the input moves
        // or resizes it.
        const Rect r = top->rect();
        const bool inside = r.contains({in.x, in.y});
        if (in.kind == RawKind::Down && !inside) {
            // The press that closes the panel never reaches the controls below, because this
            // branch returns.
            close_top();
        } else if (in.kind == RawKind::Wheel && !inside) {
            // absorbed
        } else if (in.kind == RawKind::Key && in.pressed && in.key.is(NamedKey::Escape)) {
            close_top();
        } else if (in.kind == RawKind::Leave || in.kind == RawKind::FocusLost || drop) {
            // nothing for a panel
        } else {
            apply_reply(state, r, top->input(in, state));
        }
        sync(state);
        return;
    }

    // Any new input ends a hover-hold tooltip; force makes dispatch sync even when no event
    // results, so the tip is taken down.
    bool force = false;
    if (hold_tip_) {
        hold_tip_.reset();
        force = true;
    }
    gestures_.handle(state.layout(), in, pending_);
    dispatch(state, force);
}

// pending_ is swapped out first, so a nested dispatch from open_panel works on a fresh list
// instead of the one being iterated.
void EditorView::dispatch(EditorState& state, bool force_sync) {
    std::vector<AddressedEvent> events;
    events.swap(pending_);
    bool any = force_sync;
    // If any event writes to the model, the log's end moves past this position and forces a sync.
    const uint64_t log_before = state.model().log().end().position;
    for (const AddressedEvent& e : events) {
        const uint8_t tag = e.event.tag();
        // Every event except tag 10 marks the view for a sync.
        if (tag != 10) any = true;
        switch (tag) {
            case 2:   // press
            case 11:  // hover leave
                hold_tip_.reset();
                break;
            case 12:  // hover hold
                hold_tip_ = e.control;
                break;
            case 5:  // drag start
                drag_tip_ = e.control;
                break;
            case 7:  // drag end
                drag_tip_.reset();
                break;
            default:
                break;
        }
        // Each event reaches the controller and the engine is flushed before the next event is
        // handled.
        state.controller().handle_control(e.control, e.event, state.model());
        state.flush_engine();
    }
    // Requests the model queued during these events, carried out in order; they may open panels.
    std::vector<ViewRequest> requests = state.model().take_requests();
    for (const ViewRequest& r : requests) carry_out(state, r);
    if (!requests.empty() || state.model().log().end().position != log_before) any = true;
    if (any) sync(state);
}

// Turns a model request into a panel or a state change; when a command returns a panel it is
// pushed on top, and a null result opens nothing.
void EditorView::carry_out(EditorState& state, const ViewRequest& r) {
    EditorCommands& commands = state.commands();
    std::shared_ptr<Panel> opened;
    switch (r.kind) {
        case ViewRequestKind::OpenDropdown:
            opened = dropdown::menu(state, r.control, r.param);
            break;
        case ViewRequestKind::OpenBrowser:
            opened = commands.open_browser(state, r.control);
            break;
        case ViewRequestKind::OpenPanel:
            if (const PanelMaker* maker = state.panel_maker(r.control); maker && *maker)
                opened = (*maker)(r.control, state);
            break;
        case ViewRequestKind::ShowPage: {
            const Layout& layout = state.layout();
            // ShowPage acts only on an in-range Tab control whose group is a known page group; any
            // other target is ignored.
            if (r.control >= layout.controls.size()) break;
            const Control& c = layout.controls[r.control];
            if (c.kind != static_cast<uint16_t>(Kind::Tab)) break;
            if (const auto g = state.page_group(c.group)) state.show_page(*g, c.item);
            break;
        }
        case ViewRequestKind::StepPreset:
            opened = commands.step_preset(state, r.direction);
            break;
        case ViewRequestKind::SavePreset:
            opened = commands.save_preset(state);
            break;
        case ViewRequestKind::SavePresetAs:
            opened = commands.save_preset_as(state);
            break;
        case ViewRequestKind::InitPatch:
            opened = commands.init_patch(state);
            break;
        case ViewRequestKind::RandomPatch:
            opened = commands.random_patch(state);
            break;
        case ViewRequestKind::MatchLevel:
            state.match_level(r.meter, r.param, r.level_db);
            break;
    }
    if (opened) open_panel(state, std::move(opened));
}

// Panels stack and only the top one gets input. The first panel cancels the gesture in progress;
// cancel may queue closing events, which are dispatched right away so the controller sees the
// gesture end before input switches to panels.
void EditorView::open_panel(EditorState& state, std::shared_ptr<Panel> panel) {
    if (!panel) return;
    if (panels_.empty()) {
        gestures_.cancel(pending_);
        hold_tip_.reset();
        drag_tip_.reset();
        if (!pending_.empty()) dispatch(state, false);
    }
    panels_.push_back(panel);
    // The overlay shares the panel, so the compositor draws it above the controls and any earlier
    // panels.
    compositor_.push_overlay(std::make_shared<PanelOverlay>(std::move(panel)));
    remove_tooltip();
}

// Pops the panel and its overlay together, keeping panels_ and the compositor's overlay stack in
// step; does nothing without a panel.
void EditorView::close_top() {
    if (panels_.empty()) return;
    panels_.pop_back();
    compositor_.pop_overlay();
    remove_tooltip();
}

// Redraw damages both the old rect and the top panel's current one, covering a move or resize.
// Open damages the old rect and stacks a new panel; Replace closes the top and opens the new one
// in its place. Replies matching none of these branches change nothing.
void EditorView::apply_reply(EditorState& state, const Rect& old_rect, Reply reply) {
    if (reply.is<Reply::Redraw>()) {
        damage_layout(old_rect);
        if (!panels_.empty()) damage_layout(panels_.back()->rect());
    } else if (auto* d = std::get_if<Reply::Damage>(&reply.kind)) {
        for (const Rect& r : d->rects) damage_layout(r);
    } else if (reply.is<Reply::Close>()) {
        close_top();
    } else if (auto* o = std::get_if<Reply::Open>(&reply.kind)) {
        damage_layout(old_rect);
        open_panel(state, std::move(o->panel));
    } else if (auto* rp = std::get_if<Reply::Replace>(&reply.kind)) {
        close_top();
        open_panel(state, std::move(rp->panel));
    }
}

// Order matters: gesture timers fire first and are dispatched, then commands poll, the top panel's
// poll and update merge into one reply, status expiry and the state pump run, telemetry is read,
// and a single sync repaints everything that changed in the tick.
void EditorView::tick(EditorState& state, double now) {
    state.first_tick(now);
    // Moving the last-input time to each frame makes a status set during this tick expire
    // kStatusMs from now.
    state.set_last_input_ms(now);
    gestures_.tick(now, pending_);
    dispatch(state, false);
    state.commands().poll(state);
    if (!panels_.empty()) {
        const std::shared_ptr<Panel> top = panels_.back();
        const Rect r = top->rect();
        apply_reply(state, r, Reply::and_(top->poll(now), top->update(state, compositor_.scale())));
    }
    // Expiry clears the shown text and the state's message, so the next sync does not pick it up
    // again.
    if (status_ && now >= status_expiry_) {
        status_.reset();
        state.set_message(std::nullopt);
    }
    state.pump();
    read_telemetry(state, now);
    sync(state);
}

// Copies engine telemetry into Live and bumps a version counter only when a value changed, so what
// watches those versions repaints only then.
void EditorView::read_telemetry(EditorState& state, double now) {
    Live& live = state.live();
    bridge::TelemetryReader& reader = state.engine_link().telemetry();
    // After the first capture, samples that repeat the history bit for bit (silence while
    // the host plays) change nothing a scope shows: they are not a capture, so nothing
    // retraces or repaints.
    if (reader.scope_changed() && reader.scope(scope_read_) &&
        (live.scope_captures == 0 ||
         std::memcmp(scope_read_.data(), live.scope_history.data(), sizeof scope_read_) != 0)) {
        live.scope_history = scope_read_;
        ++live.scope_captures;
        // trigger picks the start s of a kScopeWindow-sample window, which is clipped to what
        // remains: if the history held 1024 samples, s were 900 and kScopeWindow 256, only 124
        // samples would be taken.
        const std::size_t s =
            trigger(live.scope_history, kScopeWindow, live.scope_config.threshold);
        const auto first = live.scope_history.begin() + static_cast<std::ptrdiff_t>(s);
        const auto last = first + static_cast<std::ptrdiff_t>(
                                      std::min(kScopeWindow, live.scope_history.size() - s));
        // The version moves only when the window's samples differ, so a capture giving the same
        // trace does not repaint.
        if (!std::equal(first, last, live.scope_window.begin(), live.scope_window.end())) {
            live.scope_window.assign(first, last);
            ++live.scope_version;
        }
    }
    const auto values = reader.engine_values();
    if (values != live.engine_values) {
        live.engine_values = values;
        ++live.engine_version;
    }
    const bridge::Peaks out = reader.take_peaks();
    // Each pair's peaks are taken once per tick before any meter reads them, so several meters on
    // one pair share the same reading.
    for (uint32_t m = 0; m < live.engine_pairs.size(); ++m)
        live.engine_pairs[m] = reader.take_engine_peaks(m);
    for (MeterRecord& rec : live.meters) {
        // Output meters read the output peaks with their channel count; other meters read a
        // two-channel pair whose index wraps modulo 4. display and version change only when the
        // ballistics report a change.
        const bool changed =
            rec.source.output ? rec.ballistics.update(out.count, out.levels, now, live.meter_config)
                              : rec.ballistics.update(2, live.engine_pairs[rec.source.pair % 4],
                                                      now, live.meter_config);
        if (changed) {
            rec.display = rec.ballistics.levels();
            ++rec.version;
        }
    }
}

// For each page group, shows the state's page in the compositor and damages that group's tabs when
// it switched, so their selected look repaints. A group beyond the compositor's shown_pages is
// left untouched there but still passed to the gestures.
void EditorView::sync_pages(EditorState& state) {
    const Layout& layout = state.layout();
    std::vector<uint16_t> pages(layout.page_groups.size(), 0);
    for (uint16_t g = 0; g < pages.size(); ++g) {
        pages[g] = state.shown_page(g);
        const auto shown = compositor_.shown_pages();
        if (g < shown.size() && shown[g] != pages[g]) {
            compositor_.show_page(g, pages[g]);
            for (ControlId t : layout.tabs(g)) compositor_.damage_control(t);
        }
    }
    gestures_.set_shown_pages(layout, pages);
}

void EditorView::sync(EditorState& state) {
    // Status text.
    const auto& status = state.message();
    // A new message restarts the expiry from the last input time, an unchanged one keeps its
    // deadline and a cleared one is dropped at once.
    if (status && status != status_) {
        status_ = status;
        status_expiry_ = state.last_input_ms() + kStatusMs;
    } else if (!status) {
        status_.reset();
    }
    // Theme.
    if (state.theme() != theme_) {
        theme_ = state.theme();
        // Overlays are rebuilt from panels_ in order, so the stack keeps matching panels_, and
        // everything is damaged for the new theme.
        std::vector<std::shared_ptr<Overlay>> overlays;
        for (const auto& p : panels_) overlays.push_back(std::make_shared<PanelOverlay>(p));
        compositor_.set_overlays(std::move(overlays));
        compositor_.damage_all();
    }
    // Parameter changes repaint the controls that watch them.
    for (const LogEntry& e : state.read_view_log())
        for (ControlId c : state.watchers(e.index)) compositor_.damage_control(c);
    state.compact_log();
    // The flag is cleared before sync_pages, so each page change is applied once.
    if (state.pages_changed()) {
        state.clear_pages_changed();
        sync_pages(state);
    }
    // Hover, press and focus looks.
    const auto track = [&](std::optional<ControlId>& last, std::optional<ControlId> now) {
        if (last == now) return;
        if (last) compositor_.damage_control(*last);
        if (now) compositor_.damage_control(*now);
        last = now;
    };
    track(last_hovered_, gestures_.hovered());
    track(last_pressed_, pressed_of(gestures_));
    track(last_focused_, gestures_.focused());
    // Editor widgets.
    for (auto& [id, w] : editor_widgets_) {
        if (!w->update(state)) continue;
        compositor_.damage_control(id);
        // A widget whose picture changed may now describe itself differently, so the tooltip over
        // it is rebuilt.
        if (tip_control_ == id) tip_dirty_ = true;
    }
    // Panels.
    for (const auto& p : panels_) {
        const Reply r = p->update(state, compositor_.scale());
        if (r.is<Reply::Redraw>()) damage_layout(p->rect());
        if (const auto* d = std::get_if<Reply::Damage>(&r.kind))
            for (const Rect& rect : d->rects) damage_layout(rect);
    }
    update_tooltip(state);
    // Lets render know a sync has run, so it does not run one itself.
    synced_ = true;
}

// No tooltip shows while a panel is open. A drag tooltip wins over hover hold, and hover hold
// shows only while the pointer still hovers that control. A control without a description removes
// the tip.
void EditorView::update_tooltip(EditorState& state) {
    if (!panels_.empty()) {
        remove_tooltip();
        return;
    }
    std::optional<ControlId> control;
    if (drag_tip_)
        control = drag_tip_;
    else if (hold_tip_ && gestures_.hovered() == hold_tip_)
        control = hold_tip_;
    std::optional<std::string> text;
    if (control) text = state.describe(*control);
    if (!control || !text) {
        remove_tooltip();
        return;
    }
    const float scale = compositor_.scale();
    // The tip is kept unless its control, text or scale changed or its widget marked it dirty, so
    // it is not rebuilt on every sync.
    if (tip_ && tip_control_ == control && tip_->text() == *text && tip_scale_ == scale &&
        !tip_dirty_)
        return;
    const Layout& layout = state.layout();
    tip_ = std::make_shared<Tip>(*text, layout.controls[*control].rect, layout.width, layout.height,
                                 scale);
    tip_control_ = control;
    tip_scale_ = scale;
    tip_dirty_ = false;
    compositor_.set_top(tip_);
}

void EditorView::remove_tooltip() {
    if (!tip_) return;
    tip_.reset();
    tip_control_.reset();
    tip_dirty_ = false;
    compositor_.set_top(nullptr);
}

// Only controls the compositor will redraw get fresh states; the others keep their last one. The
// binding's display state gains hover, press and focus from the gestures, and a tab is selected
// when its item is the shown page of its group.
const std::vector<PhysRect>& EditorView::render(EditorState& state, Pixmap& target) {
    if (!synced_) sync(state);
    compositor_.prepare();
    const Layout& layout = state.layout();
    const Model& model = state.model();
    const auto hovered = gestures_.hovered();
    const auto pressed = pressed_of(gestures_);
    const auto focused = gestures_.focused();
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const ControlId id = static_cast<ControlId>(i);
        if (!compositor_.will_draw(id)) continue;
        ControlState s = state.controller().binding(id).display(model);
        s.hovered = hovered == id;
        s.pressed = pressed == id;
        s.focused = focused == id;
        const Control& c = layout.controls[i];
        if (c.kind == static_cast<uint16_t>(Kind::Tab)) {
            const auto g = layout.page_group(c.group);
            s.selected = g && *g < compositor_.shown_pages().size() &&
                         compositor_.shown_pages()[*g] == c.item;
        }
        states_[i] = s;
    }
    // Drawing runs with the state's theme as current, which drawing code reads through
    // theme::current.
    return theme::with(state.theme(), [&]() -> const std::vector<PhysRect>& {
        return compositor_.render(target, *raster_, states_);
    });
}

// With a panel open, the top panel picks the cursor while the pointer is inside it, and Default
// otherwise. Else a pressed control wins over the hovered one; its binding's cursor is used unless
// it is KindDefault, in which case the control kind's default applies.
Cursor EditorView::cursor(const EditorState& state) const {
    const Pointer& p = state.pointer();
    if (!panels_.empty()) {
        const auto& top = panels_.back();
        if (p.inside && top->rect().contains({p.x, p.y})) return top->cursor(p.x, p.y);
        return Cursor::Default;
    }
    std::optional<ControlId> c = pressed_of(gestures_);
    if (!c) c = gestures_.hovered();
    if (!c) return Cursor::Default;
    const Cursor answer = state.controller().binding(*c).cursor(state.model());
    if (answer != Cursor::KindDefault) return answer;
    return static_cast<Cursor>(default_cursor(state.layout().controls[*c].kind));
}

bool EditorView::takes_text(const RawInput& input) const {
    return !panels_.empty() && panels_.back()->takes_text(input);
}

// cancel may queue closing events; dispatching delivers them to the controller at once.
void EditorView::cancel(EditorState& state) {
    gestures_.cancel(pending_);
    dispatch(state, false);
}

}  // namespace quillet
