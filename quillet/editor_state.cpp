/*
 * Builds the editor state from a parameter table and, optionally, a layout with one binding per
 * control, and implements the handle that lends it out. At construction it validates the page
 * groups, derives each control's ControlInfo, attaches the bindings and records which controls
 * watch each parameter. Every editor edit and host message goes through the model's change log and
 * ends in flush_engine. flush_engine forwards new entries past engine_cursor_ to the engine link,
 * updates the host-flush and preset-modified flags, and compacts the log against the engine cursor
 * and the optional view cursor. EditorHandle counts shared and exclusive borrows in a Cell that
 * its copies share.
 */
#include "quillet/editor_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "quillet-core/check.h"
#include "quillet/preset_commands.h"

namespace quillet {

namespace {

// Model::create reports a bad table as an error value; rethrowing it here makes construction fail
// before any member uses the model.
Model make_model(std::span<const bridge::ParamSpec> table) {
    auto model = Model::create(table);
    if (!model) throw std::invalid_argument(model.error());
    return std::move(*model);
}

// The limit is 65536 groups, so the highest group index, 65535, still fits the uint16_t that
// show_page, page_group and page_shown use. For example, 65536 groups pass and 65537 throw.
std::vector<PageGroup> checked_groups(std::vector<PageGroup> groups) {
    if (groups.size() > std::numeric_limits<uint16_t>::max() + std::size_t{1})
        throw std::invalid_argument("page groups fit u16");
    return groups;
}

// A static empty layout keeps layout_ non-null for the constructor without a layout, so layout()
// and describe see zero controls.
const Layout kNoLayout{};

// Page counts are clamped to 1..65535, so a group listing no pages still has the page 0 that every
// group starts on. For example, 0 pages become 1 and 70000 become 65535.
std::vector<PageGroup> groups_of(const Layout& layout) {
    std::vector<PageGroup> groups;
    for (const PageGroupRecord& g : layout.page_groups)
        groups.push_back({std::string(g.name), static_cast<uint16_t>(std::clamp<std::size_t>(
                                                   g.pages.size(), 1, 65535))});
    return groups;
}

// What a binding may check of its control.
std::vector<ControlInfo> control_infos(const Layout& layout) {
    std::vector<ControlInfo> infos;
    infos.reserve(layout.controls.size());
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const Control& c = layout.controls[i];
        ControlInfo info;
        // A control's id is its position in layout.controls; bindings are attached in the same
        // order.
        info.id = static_cast<ControlId>(i);
        info.kind = c.kind;
        info.name = c.name;
        info.group = c.group;
        info.item = c.item;
        info.x = c.rect.x;
        info.y = c.rect.y;
        info.width = c.rect.w;
        info.height = c.rect.h;
        if (c.sprite)
            info.sprite =
                SpriteInfo{c.sprite->name, static_cast<uint32_t>(c.sprite->layers.size())};
        // Counts every Radio control sharing this control's group name, the control itself
        // included when it is a radio. For example, three radios in one group each get 3. The scan
        // is quadratic in the control count.
        if (!c.group.empty())
            for (const Control& o : layout.controls)
                if (o.kind == static_cast<uint16_t>(Kind::Radio) && o.group == c.group)
                    ++info.group_buttons;
        infos.push_back(info);
    }
    return infos;
}

}  // namespace

// Without a layout the controller keeps its empty binding list, so every watcher list stays empty
// and describe returns nothing. engine_cursor_ starts at the log's end, so nothing logged while
// the model was built is forwarded.
EditorState::EditorState(std::unique_ptr<bridge::EngineLink> link,
                         std::span<const bridge::ParamSpec> table, std::string display_name,
                         std::string version, std::vector<PageGroup> page_groups)
    : link_(std::move(link)),
      model_(make_model(table)),
      layout_(&kNoLayout),
      display_name_(std::move(display_name)),
      version_(std::move(version)),
      page_groups_(checked_groups(std::move(page_groups))),
      shown_pages_(page_groups_.size(), 0),
      engine_cursor_(model_.log().end()) {
    watchers_.resize(model_.size());
    presets_.app = AppVersion{display_name_, version_};
    commands_ = std::make_unique<PresetCommands>();
    // Matches shown_pages_, which starts at 0 for every group, so the engine and the editor agree
    // before the first show_page.
    for (std::size_t g = 0; g < page_groups_.size(); ++g)
        link_->send(bridge::EngineEvent::page_shown(static_cast<uint16_t>(g), 0));
}

// Only a pointer to `layout` is kept, so the layout must outlive this state.
EditorState::EditorState(std::unique_ptr<bridge::EngineLink> link,
                         std::span<const bridge::ParamSpec> table, std::string display_name,
                         std::string version, const Layout& layout,
                         std::vector<std::unique_ptr<Binding>> bindings)
    : link_(std::move(link)),
      model_(make_model(table)),
      layout_(&layout),
      display_name_(std::move(display_name)),
      version_(std::move(version)),
      page_groups_(checked_groups(groups_of(layout))),
      shown_pages_(page_groups_.size(), 0),
      engine_cursor_(model_.log().end()) {
    build_controls(std::move(bindings));
    presets_.app = AppVersion{display_name_, version_};
    commands_ = std::make_unique<PresetCommands>();
    for (std::size_t g = 0; g < page_groups_.size(); ++g)
        link_->send(bridge::EngineEvent::page_shown(static_cast<uint16_t>(g), 0));
}

void EditorState::build_controls(std::vector<std::unique_ptr<Binding>> bindings) {
    controller_ = Controller(std::move(bindings));
    const std::vector<ControlInfo> infos = control_infos(*layout_);
    // attach checks the bindings against the control infos and the parameter specs; a refusal goes
    // to programming_error.
    if (const auto attached = controller_.attach(infos, model_.specs()); !attached)
        programming_error(attached.error());
    // Rebuilt from empty because the first constructor's resize and any earlier call would
    // otherwise leave stale entries.
    watchers_.assign(model_.size(), {});
    for (std::size_t c = 0; c < layout_->controls.size(); ++c) {
        const ControlId id = static_cast<ControlId>(c);
        // Controls are visited in id order, so each watcher list is ascending. A binding that
        // names a parameter twice adds its control twice.
        for (uint32_t p : controller_.binding(id).params()) watchers_[p].push_back(id);
        // One meter record per Meter control, in control order; set_meter_source relies on finding
        // these records.
        if (layout_->controls[c].kind == static_cast<uint16_t>(Kind::Meter))
            live_.meters.push_back(MeterRecord{id});
    }
}

std::span<const ControlId> EditorState::watchers(uint32_t index) const {
    // An index past the table yields an empty span instead of throwing.
    if (index >= watchers_.size()) return {};
    return watchers_[index];
}

void EditorState::set_widget(ControlId control, WidgetMaker maker) {
    // Linear search keeps one entry per control; a replacement keeps the entry's position.
    for (auto& [c, m] : widget_makers_)
        if (c == control) {
            m = std::move(maker);
            return;
        }
    widget_makers_.emplace_back(control, std::move(maker));
}

const WidgetMaker* EditorState::widget_maker(ControlId control) const {
    // The returned pointer points into widget_makers_, so a later set_widget that appends may
    // invalidate it.
    for (const auto& [c, m] : widget_makers_)
        if (c == control) return &m;
    return nullptr;
}

void EditorState::set_panel_maker(ControlId control, PanelMaker maker) {
    for (auto& [c, m] : panel_makers_)
        if (c == control) {
            m = std::move(maker);
            return;
        }
    panel_makers_.emplace_back(control, std::move(maker));
}

// Same rule as widget_maker: a later set_panel_maker may invalidate the pointer.
const PanelMaker* EditorState::panel_maker(ControlId control) const {
    for (const auto& [c, m] : panel_makers_)
        if (c == control) return &m;
    return nullptr;
}

std::optional<std::string> EditorState::describe(ControlId control) const {
    // With the layout-less constructor the controller has no bindings, so every control returns
    // nothing here.
    if (control >= controller_.size()) return std::nullopt;
    const Binding& b = controller_.binding(control);
    if (auto text = b.describe(model_)) return text;
    if (control < layout_->controls.size() &&
        layout_->controls[control].kind == static_cast<uint16_t>(Kind::Preset) && presets_.name)
        return presets_.name;
    // Fallback text is the first parameter's spec name, two spaces, then the spec's formatting of
    // its current value. It is absent when the binding names no parameter or the first one is
    // outside the model.
    const std::vector<uint32_t> params = b.params();
    if (params.empty() || !model_.contains(params.front())) return std::nullopt;
    const bridge::ParamSpec& spec = model_.param_spec(params.front());
    return std::string(spec.name) + "  " + spec.format(model_.get(params.front()));
}

void EditorState::match_level(uint8_t meter, uint32_t index, float target_db) {
    if (meter >= live_.engine_pairs.size() || !model_.contains(index)) return;
    const auto& pair = live_.engine_pairs[meter];
    // Uses the louder channel of the pair. The negated comparison also rejects NaN, and any level
    // at or below 0.001 is refused.
    const float level = std::max(pair[0], pair[1]);
    if (std::isnan(pair[0]) || std::isnan(pair[1]) || !(level > 0.001f)) return;
    // Converts dB to linear and divides by the measured level. For example, target -6 dB gives
    // about 0.501; with a level of 0.25 the gain is about 2.0.
    const float gain = std::pow(10.0f, target_db / 20.0f) / level;
    if (!std::isfinite(gain)) return;
    // set_param makes it one begin/set/end gesture, so it is undoable and forwarded to the engine.
    set_param(index, gain);
}

void EditorState::set_meter_source(ControlId control, MeterSource source) {
    MeterRecord* m = live_.meter(control);
    if (!m) programming_error("control " + std::to_string(control) + " has no meter record");
    m->source = source;
    // Ballistics and displayed levels restart from their default state. version is incremented so
    // a changed record can be told apart.
    m->ballistics = Ballistics{};
    m->display = MeterLevels{};
    ++m->version;
}

void EditorState::set_commands(std::unique_ptr<EditorCommands> commands) {
    // A null argument restores the do-nothing base commands, not PresetCommands, so commands_ is
    // never null.
    commands_ = commands ? std::move(commands) : std::make_unique<EditorCommands>();
}

void EditorState::first_tick(double now) {
    // Later calls do nothing; the time is mixed in once.
    if (ticked_) return;
    ticked_ = true;
    // The multiplication wraps modulo 2^64. XOR keeps any seed already set through set_random_seed
    // instead of replacing it.
    const uint64_t bits = std::bit_cast<uint64_t>(now);
    random_seed_ ^= bits * 0x9E3779B97F4A7C15ull;
}

EditorState::~EditorState() = default;

// ---- host and engine ----

std::size_t EditorState::pump() {
    std::size_t drained = 0;
    link_->poll_host([&](uint32_t index, float value) {
        model_.handle_host_value(index, value);
        ++drained;
    });
    // A single flush follows all drained host values. Host changes themselves are not forwarded,
    // but the flush still compacts the log.
    flush_engine();
    return drained;
}

void EditorState::flush_engine() {
    const Forwarded sent = forward_edits(model_.log(), engine_cursor_,
                                         [&](const bridge::EngineEvent& e) { link_->send(e); });
    // Any forwarded event, gesture begin or end included, means the host has something new to
    // collect.
    if (sent.events > 0) host_flush_needed_ = true;
    // Only values mark the preset modified, and not during load_preset, which sets
    // presets_.loading around its edits.
    if (sent.values > 0 && !presets_.loading) presets_.modified = true;
    compact_log();
}

void EditorState::handle_host_value(uint32_t index, float value) {
    model_.handle_host_value(index, value);
    flush_engine();
}

void EditorState::handle_host(std::span<const std::pair<uint32_t, float>> whole_patch) {
    model_.handle_host_patch(whole_patch);
    flush_engine();
    // The flush runs first, so logged editor entries go out before the engine receives the full
    // value set.
    link_->load(model_.values());
    host_flush_needed_ = true;
}

// ---- edits ----

void EditorState::begin_gesture(uint32_t index) {
    model_.edit(Source::Editor).begin(index);
    flush_engine();
}

void EditorState::end_gesture(uint32_t index) {
    model_.edit(Source::Editor).end(index);
    flush_engine();
}

void EditorState::set_param(uint32_t index, float value) {
    // Begin, set and end inside one Edit, so a single value is a complete gesture with one flush.
    Edit e = model_.edit(Source::Editor);
    e.begin(index);
    e.set(index, value);
    e.end(index);
    flush_engine();
}

void EditorState::set_param_normalized(uint32_t index, float normalized) {
    Edit e = model_.edit(Source::Editor);
    e.begin(index);
    e.set_normalized(index, normalized);
    e.end(index);
    flush_engine();
}

void EditorState::reset_param(uint32_t index) {
    model_.edit(Source::Editor).reset(index);
    flush_engine();
}

void EditorState::edit_group(bridge::FnRef<void(Edit&)> fn) {
    Edit e = model_.edit(Source::Editor);
    // Everything fn does falls between begin_group and end_group and becomes one undo entry; the
    // flush runs once, after the group.
    e.begin_group();
    fn(e);
    e.end_group();
    flush_engine();
}

bool EditorState::undo() {
    // The flush runs even when undo is refused; with nothing new logged it sends nothing.
    const bool done = model_.undo();
    flush_engine();
    return done;
}

bool EditorState::redo() {
    const bool done = model_.redo();
    flush_engine();
    return done;
}

// ---- pages ----

std::optional<uint16_t> EditorState::page_group(std::string_view name) const {
    for (std::size_t g = 0; g < page_groups_.size(); ++g)
        if (page_groups_[g].name == name) return static_cast<uint16_t>(g);
    return std::nullopt;
}

void EditorState::show_page(uint16_t group, uint16_t page) {
    if (group >= page_groups_.size() || page >= page_groups_[group].pages)
        throw std::out_of_range("page group " + std::to_string(group) + " has no page " +
                                std::to_string(page));
    // Showing the page already shown sends no event and leaves pages_changed_ unset.
    if (shown_pages_[group] == page) return;
    shown_pages_[group] = page;
    pages_changed_ = true;
    link_->send(bridge::EngineEvent::page_shown(group, page));
}

// ---- plug-in state ----

UiState EditorState::ui_state() const {
    UiState ui;
    ui.pages.reserve(page_groups_.size());
    for (std::size_t g = 0; g < page_groups_.size(); ++g)
        ui.pages.emplace_back(page_groups_[g].name, shown_pages_[g]);
    ui.preset_name = presets_.name;
    ui.preset_comment = presets_.comment;
    ui.preset_place = presets_.place;
    ui.modified = presets_.modified;
    return ui;
}

void EditorState::restore_ui_state(const UiState& ui) {
    presets_.name = ui.preset_name;
    presets_.comment = ui.preset_comment;
    // The place is reset first so a stale place cannot survive when `ui` has none or its factory
    // category no longer exists.
    presets_.place.reset();
    if (ui.preset_place &&
        (ui.preset_place->is_user() || presets_.has_factory_category(ui.preset_place->name)))
        presets_.place = ui.preset_place;
    presets_.modified = ui.modified;
    for (const auto& [name, page] : ui.pages) {
        const auto group = page_group(name);
        // Unknown group names and out-of-range pages are skipped instead of reaching show_page's
        // throw.
        if (group && page < page_groups_[*group].pages) show_page(*group, page);
    }
}

// ---- presets ----

void EditorState::set_presets(SharedStore store, std::span<const FactoryPreset> factory) {
    presets_.store.emplace(std::move(store));
    // Only the span is stored; the factory presets must outlive this state.
    presets_.factory = factory;
}

void EditorState::load_preset_from_host(const Preset& preset, std::optional<Place> place) {
    const std::vector<float> values = values_for(preset, table());
    std::vector<std::pair<uint32_t, float>> patch;
    patch.reserve(values.size());
    // Every parameter index is listed, so handle_host overwrites the whole patch and clears undo.
    for (uint32_t i = 0; i < values.size(); ++i) patch.emplace_back(i, values[i]);
    handle_host(patch);
    presets_.name = preset.name;
    presets_.comment = preset.comment;
    presets_.place = std::move(place);
    // Set after handle_host, so the preset loads unmodified even if the flush inside it had set
    // the mark.
    presets_.modified = false;
}

void EditorState::load_preset(const Preset& preset) {
    presets_.comment = preset.comment;
    presets_.suggested_folder.reset();
    const std::vector<float> values = values_for(preset, model_.specs());
    // While loading is true, flush_engine does not mark the preset modified.
    presets_.loading = true;
    // The engine starts its patch change before the first new value arrives, so every value,
    // the late ones (Quality, envelope delays) included, lands inside the fade.
    link_->send(bridge::EngineEvent::patch_loaded());
    {
        Edit e = model_.edit(Source::Editor);
        e.begin_group();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto index = static_cast<uint32_t>(i);
            // Unchanged values send nothing: the engine and the host already have them.
            if (model_.get(index) == model_.param_spec(index).clamp(values[i])) continue;
            e.begin(index);
            e.set(index, values[i]);
            e.end(index);
        }
        e.end_group();
    }
    flush_engine();
    // Set even when no value changed, along with state_changed_, so the host still learns of the
    // load.
    host_flush_needed_ = true;
    presets_.loading = false;
    presets_.name = preset.name;
    state_changed_ = true;
    presets_.modified = false;
}

// ---- log ----

std::span<const LogEntry> EditorState::read_view_log() {
    // Without a view reader there is no cursor to read from.
    if (!view_cursor_) return {};
    return model_.log().read(*view_cursor_);
}

void EditorState::compact_log() {
    // Entries stay until both the engine cursor and an open view cursor have passed them.
    if (view_cursor_) {
        const LogCursor readers[2] = {engine_cursor_, *view_cursor_};
        model_.log().compact(readers);
    } else {
        const LogCursor readers[1] = {engine_cursor_};
        model_.log().compact(readers);
    }
}

// ---- handle ----

EditorHandle::EditorHandle(std::unique_ptr<EditorState> state)
    : cell_(std::make_shared<Cell>(Cell{std::move(state)})) {}

void EditorHandle::Borrow::release() noexcept {
    // A null cell makes a moved-from Borrow, or a second call, do nothing.
    if (cell_ == nullptr) return;
    if (mut_)
        cell_->modifying = false;
    else
        --cell_->readers;
    cell_ = nullptr;
}

// Refused for an empty handle or while an exclusive hold exists; otherwise the reader count rises.
// The Borrow keeps only a raw Cell pointer, so some handle must keep the cell alive while it
// exists.
std::optional<EditorHandle::Borrow> EditorHandle::try_borrow() const noexcept {
    if (!*this || cell_->modifying) return std::nullopt;
    ++cell_->readers;
    return Borrow(cell_.get(), false);
}

std::optional<EditorHandle::Borrow> EditorHandle::try_borrow_mut() const noexcept {
    // An exclusive hold needs no readers and no other modifier.
    if (!*this || cell_->modifying || cell_->readers > 0) return std::nullopt;
    cell_->modifying = true;
    return Borrow(cell_.get(), true);
}

}  // namespace quillet
