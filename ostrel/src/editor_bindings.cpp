/*
 * Builds one binding per entry of CONTROL_SPECS, chosen by the control's kind and name, and holds
 * the helpers those bindings share. Knob, fader, button and radio controls find their parameter by
 * turning the name's underscores into dashes and looking that id up in the engine's table; a name
 * with no parameter stops with a programming error. Most bindings are wrapped in Shown, whose
 * tooltip text comes from display_text. The operator-dependent buttons read the shared
 * OperatorViewCell when each event or redraw happens, so one binding follows whichever operator is
 * in view.
 */
#include "ostrel/src/editor_bindings.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"
#include "ostrel/engine/tempo_sync.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/src/algo_lcd.h"
#include "ostrel/src/editor_controls.h"
#include "ostrel/src/graph_binding.h"
#include "ostrel/src/matrix_panel.h"
#include "ostrel/src/param_table.h"
#include "quillet-core/check.h"
#include "quillet-core/layout.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/param_fader.h"
#include "quillet-model/param_switch.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace ostrel {

namespace {

using quillet::Binding;
using quillet::ControlEvent;
using quillet::ControlState;
using quillet::Edit;
using quillet::Model;

// The engine's index enum is cast once to the uint32_t table indices that Model and Edit take.
constexpr uint32_t kAlgo = static_cast<uint32_t>(engine::idx::kAlgo);
constexpr uint32_t kModEnvShape = static_cast<uint32_t>(engine::idx::kModEnvShape);
constexpr uint32_t kCutoff = static_cast<uint32_t>(engine::idx::kFilterCutoff);
constexpr uint32_t kCutoffTuned = static_cast<uint32_t>(engine::idx::kFilterCutoffTuned);
constexpr uint32_t kQualityIndex = static_cast<uint32_t>(engine::idx::kQuality);
// display_text passes Integer values through from_table only for indices below this bound; higher
// indices reach the descriptor unconverted.
constexpr std::size_t kEngineStoreCount = 209;  // table indices the engine store describes

constexpr std::string_view kNoteNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};

// A note number with 440 Hz at 69, so 220 Hz gives 57 and 130.8 Hz about 48. hz is floored at 1e-6
// so that log2 is never given zero or a negative value.
double note_of(float hz) {
    return 69.0 + 12.0 * std::log2(std::max(hz, 0.000001f) / 440.0);
}

// "op3_fine" becomes "op3-fine", the spelling the parameter ids use.
std::string dashed(std::string_view name) {
    std::string id(name);
    std::replace(id.begin(), id.end(), '_', '-');
    return id;
}

// k counts operators from 1 while op_param counts from 0, so operator 1 reads entry 0's RatioMode.
uint32_t ratio_mode_of(int k) {
    return static_cast<uint32_t>(
        engine::op_param(static_cast<std::size_t>(k - 1), engine::OpField::RatioMode));
}

// A click that runs `fn` as one gesture on `param`.
void on_click(const ControlEvent& e, Edit& edit, uint32_t param, const std::function<void()>& fn) {
    // Only Click events act; presses, drags and wheel events on these buttons are ignored.
    if (e.get<ControlEvent::Click>() == nullptr) return;
    quillet::one_gesture(edit, param, [&] { fn(); });
}

// Each click adds delta to the algorithm and clamps it to 0..31, so 4 steps to 5, and 31 stays at
// 31 on next. display_fn returns a default ControlState, so these buttons show no value of their
// own.
std::unique_ptr<Binding> algorithm_step(int delta) {
    auto b = std::make_unique<quillet::FnBinding>();
    b->param_list = {kAlgo};
    b->on_event_fn = [delta](const ControlEvent& e, Edit& edit) {
        on_click(e, edit, kAlgo, [&] {
            float v = edit.model().get(kAlgo) + static_cast<float>(delta);
            edit.set(kAlgo, std::clamp(v, 0.0f, 31.0f));
        });
    };
    b->display_fn = [](const Model&) { return ControlState{}; };
    return b;
}

std::unique_ptr<Binding> mod_env_shape() {
    auto b = std::make_unique<quillet::FnBinding>();
    b->param_list = {kModEnvShape};
    b->on_event_fn = [](const ControlEvent& e, Edit& edit) {
        on_click(e, edit, kModEnvShape,
                 [&] { edit.set(kModEnvShape, 1.0f - edit.model().get(kModEnvShape)); });
    };
    b->display_fn = [](const Model& m) {
        ControlState s;
        s.value = m.get_normalized(kModEnvShape);
        s.steps = 2;
        return s;
    };
    return b;
}

// range_of(10, 3, 2) gives {10, 12, 14}; the default stride gives consecutive indices.
std::vector<uint32_t> range_of(std::size_t first, std::size_t count, std::size_t stride = 1) {
    std::vector<uint32_t> r;
    for (std::size_t i = 0; i < count; ++i) r.push_back(static_cast<uint32_t>(first + i * stride));
    return r;
}

// The operator in view is clamped to 1..6, so any value the view holds maps to one of the six
// curve parameters; operator 3 gives kEgCurveFirst + 2.
uint32_t eg_curve_of(const OperatorViewCell& view) {
    int k = std::clamp<int>(view->op, 1, 6);
    return static_cast<uint32_t>(engine::idx::kEgCurveFirst) + static_cast<uint32_t>(k - 1);
}

std::unique_ptr<Binding> curve_eg(OperatorViewCell view) {
    auto b = std::make_unique<quillet::FnBinding>();
    // All six curves are listed because which one the button addresses depends on the operator in
    // view at the time.
    b->param_list = range_of(engine::idx::kEgCurveFirst, 6);
    b->on_event_fn = [view](const ControlEvent& e, Edit& edit) {
        uint32_t p = eg_curve_of(view);
        on_click(e, edit, p, [&] { edit.set(p, 1.0f - edit.model().get(p)); });
    };
    b->display_fn = [view](const Model& m) {
        ControlState s;
        // The lit state is inverted: a stored 0 shows as 1, and any other value shows as 0.
        s.value = m.get(eg_curve_of(view)) == 0.0f ? 1.0f : 0.0f;
        s.steps = 2;
        return s;
    };
    return b;
}

std::unique_ptr<Binding> curve_side(OperatorViewCell view, bool right) {
    // Each operator has two key-scaling curve parameters, left then right, so operator 2's right
    // curve is kKsCurveFirst + 3.
    auto param = [view, right] {
        int k = std::clamp<int>(view->op, 1, 6);
        return static_cast<uint32_t>(engine::idx::kKsCurveFirst) +
               2u * static_cast<uint32_t>(k - 1) + (right ? 1u : 0u);
    };
    auto b = std::make_unique<quillet::FnBinding>();
    b->param_list = range_of(engine::idx::kKsCurveFirst, 12);
    b->on_event_fn = [param](const ControlEvent& e, Edit& edit) {
        uint32_t p = param();
        on_click(e, edit, p, [&] {
            // The stored value is rounded and bit 1 flipped, so 0 and 2 swap and 1 and 3 swap
            // while bit 0 is kept; the display is lit for values of 2 and up.
            auto v = static_cast<unsigned>(std::lround(edit.model().get(p)));
            edit.set(p, static_cast<float>(v ^ 2u));
        });
    };
    b->display_fn = [param](const Model& m) {
        ControlState s;
        s.value = m.get(param()) >= 2.0f ? 1.0f : 0.0f;
        s.steps = 2;
        return s;
    };
    return b;
}

std::unique_ptr<Binding> shown(std::unique_ptr<Binding> inner, uint32_t param) {
    return std::make_unique<Shown>(std::move(inner), param);
}

// The knobs drawn dimmed while they do not apply.
std::unique_ptr<Binding> knob_for(std::string_view name) {
    uint32_t p = param_of_control(name);
    auto knob = shown(std::make_unique<quillet::ParamKnob>(p), p);
    // The size check keeps name[3] and substr(4) in range; a name such as "filter_res" fails the
    // "op" test and stays a plain Shown knob.
    if (name.size() < 5 || !name.starts_with("op") || name[3] != '_') return knob;
    int k = name[2] - '0';
    std::string_view field = name.substr(4);
    // num, denom, fine and detune test RatioMode >= 0.5 while fixed_hz tests < 0.5, so the two
    // sets take opposite results for any mode value; the vector lists the parameter each predicate
    // reads.
    uint32_t mode = ratio_mode_of(k);
    if (field == "num" || field == "denom" || field == "fine" || field == "detune")
        return std::make_unique<quillet::Dimmed>(
            std::move(knob), [mode](const Model& m) { return m.get(mode) >= 0.5f; },
            std::vector<uint32_t>{mode});
    if (field == "fixed_hz")
        return std::make_unique<quillet::Dimmed>(
            std::move(knob), [mode](const Model& m) { return m.get(mode) < 0.5f; },
            std::vector<uint32_t>{mode});
    // Pan depends on the algorithm rather than on the operator's mode, so it reads kAlgo and asks
    // is_carrier.
    if (field == "pan")
        return std::make_unique<quillet::Dimmed>(
            std::move(knob), [k](const Model& m) { return !is_carrier(k, m.get(kAlgo)); },
            std::vector<uint32_t>{kAlgo});
    return knob;
}

}  // namespace

uint32_t param_index_of_id(std::string_view id) {
    std::size_t i = engine::param_index_of(id);
    // Any index at or past kParamCount counts as an unknown id.
    if (i >= kParamCount)
        quillet::programming_error("no parameter has the id \"" + std::string(id) + "\"");
    return static_cast<uint32_t>(i);
}

uint32_t param_of_control(std::string_view name) {
    return param_index_of_id(dashed(name));
}

uint32_t param_of_radio_group(std::string_view group) {
    // "quality" is matched by name before the id lookup, so it does not go through the dashed-name
    // lookup.
    if (group == "quality") return kQualityIndex;
    return param_index_of_id(dashed(group));
}

bool is_carrier(int k, float algo) {
    // The table value 0..31 becomes algorithm 1..32 for algorithm_record, and bit k-1 of
    // carrier_mask marks operator k; algo 4.0 reads record 5, and operator 3 tests bit 2.
    int a = std::clamp(static_cast<int>(std::lround(algo)) + 1, 1, 32);
    return ((engine::algorithm_record(a).carrier_mask >> (k - 1)) & 1u) != 0;
}

std::string display_text(std::span<const float> values, std::size_t index) {
    // The checks run in order: range, integer conversion, tuned cutoff, tempo sync, then the
    // descriptor's own text; an index past the values gives an empty string.
    if (index >= values.size()) return {};
    const engine::ParamDesc* desc = engine::param_desc(index);
    float v = values[index];
    if (index < kEngineStoreCount && desc != nullptr && desc->kind == engine::DescKind::Integer)
        v = desc->from_table(v);
    // With Cutoff Tuned on, the note is rounded and clamped to 12..60 and named from n % 12 with
    // octave n / 12 - 1: 130.8 Hz gives 48, "C3", and 440 Hz gives 69, clamped to 60, "C4".
    if (index == kCutoff && kCutoffTuned < values.size() && values[kCutoffTuned] >= 0.5f) {
        int n = std::clamp(static_cast<int>(std::lround(note_of(v))), 12, 60);
        return std::string(kNoteNames[n % 12]) + std::to_string(n / 12 - 1);
    }
    // When the parameter has a sync partner that is on, the label of the tempo division picked by
    // sync_index_for replaces the readout.
    if (auto partner = engine::sync_partner_clap_id(static_cast<uint32_t>(index));
        partner && *partner < values.size() && values[*partner] >= 0.5f) {
        uint8_t d = engine::sync_index_for(index, v);
        return std::string(tolvane::dsp::kTempoDivisions[d].label);
    }
    if (desc != nullptr) return desc->display(v);
    return {};
}

Shown::Shown(std::unique_ptr<Binding> inner, uint32_t param)
    : WrappingBinding(std::move(inner)), param_(param) {}

std::optional<std::string> Shown::describe(const Model& model) const {
    // A model without the parameter gives no tooltip; otherwise the text is the name, two spaces,
    // then the value text.
    if (!model.contains(param_)) return std::nullopt;
    return std::string(model.param_spec(param_).name) + "  " + display_text(model.values(), param_);
}

// plain_ is an ordinary knob on the cutoff; it handles events and display while Cutoff Tuned is
// off, and it serves attach.
CutoffKnob::CutoffKnob() : plain_(kCutoff) {}

float CutoffKnob::position_of(float hz) {
    // The knob spans notes 12..60: 130.8 Hz (note 48) sits at 0.75, and anything below note 12 or
    // above note 60 clamps to 0 or 1.
    return static_cast<float>(std::clamp((note_of(hz) - 12.0) / 48.0, 0.0, 1.0));
}

float CutoffKnob::cutoff_at(float position) {
    // Rounding to a whole note makes every position land on a semitone; position 0.5 gives note
    // 36, about 65.4 Hz.
    double n = std::round(48.0 * std::clamp(position, 0.0f, 1.0f) + 12.0);
    return static_cast<float>(440.0 * std::exp2((n - 69.0) / 12.0));
}

void CutoffKnob::on_event(const ControlEvent& e, Edit& edit) {
    bool tuned = edit.model().get(kCutoffTuned) >= 0.5f;
    // A tuned drag already under way stays here even if Cutoff Tuned is switched off mid-drag, so
    // the begin is matched by its end.
    if (!tuned && !running_) {
        plain_.on_event(e, edit);
        return;
    }
    const quillet::DragFeel feel;
    if (e.get<ControlEvent::DragStart>() != nullptr) {
        edit.begin(kCutoff);
        // The drag keeps its own position in double rather than re-deriving it from the stored Hz
        // on each move, so small moves add up until they cross a semitone instead of being lost to
        // rounding.
        running_ = position_of(edit.model().get(kCutoff));
    } else if (const auto* m = e.get<ControlEvent::DragMove>(); m && running_) {
        if (!std::isfinite(m->dy)) return;
        // A move of one full travel changes the position by 1 (the whole range), scaled by
        // feel.fine while shift is held; the position moves opposite to dy.
        double step = m->dy / feel.travel * (m->modifiers.shift ? feel.fine : 1.0f);
        running_ = std::clamp(*running_ - step, 0.0, 1.0);
        edit.set(kCutoff, cutoff_at(static_cast<float>(*running_)));
    } else if (e.get<ControlEvent::DragEnd>() != nullptr && running_) {
        running_.reset();
        edit.end(kCutoff);
    } else if (const auto* w = e.get<ControlEvent::Wheel>()) {
        if (!std::isfinite(w->dy) || w->dy == 0.0f) return;
        // Each wheel notch moves one semitone (1/48 of the range) whatever the size of dy;
        // cutoff_at clamps and rounds the result.
        float p = position_of(edit.model().get(kCutoff)) + (w->dy > 0 ? 1.0f : -1.0f) / 48.0f;
        quillet::one_gesture(edit, kCutoff, [&] { edit.set(kCutoff, cutoff_at(p)); });
    } else if (const auto* c = e.get<ControlEvent::Click>(); c && quillet::is_reset_click(*c)) {
        quillet::reset_to_default(edit, kCutoff);
    }
}

ControlState CutoffKnob::display(const Model& model) const {
    // While tuned, the shown position is the note position rather than plain_'s mapping.
    if (model.get(kCutoffTuned) < 0.5f) return plain_.display(model);
    ControlState s;
    s.value = position_of(model.get(kCutoff));
    return s;
}

std::vector<uint32_t> CutoffKnob::params() const {
    // Both parameters are listed because on_event and display read Cutoff Tuned as well as Cutoff.
    return {kCutoff, kCutoffTuned};
}

std::optional<std::string> CutoffKnob::attach(const quillet::ControlInfo& control,
                                              std::span<const quillet::bridge::ParamSpec> specs) {
    // attach is delegated so plain_ is set up against the specs for the untuned case.
    return plain_.attach(control, specs);
}

std::vector<std::unique_ptr<Binding>> controls_for(LcdScaleCell lcd_scale,
                                                   OperatorViewCell op_view) {
    // The cells hold shared pointers, so every binding given them sees the same operator view and
    // LCD scale.
    const ViewCells cells{op_view, lcd_scale};
    using quillet::PresetCommand;
    using quillet::PresetCommandKind;
    std::vector<std::unique_ptr<Binding>> out;
    out.reserve(kControlCount);
    // One binding is pushed per CONTROL_SPECS entry in the same order, so out[i] belongs to
    // control i.
    for (const ControlSpec& c : CONTROL_SPECS) {
        std::string_view n = c.name;
        std::unique_ptr<Binding> b;
        switch (static_cast<quillet::Kind>(c.kind)) {
            case quillet::Kind::Preset:
                b = std::make_unique<quillet::PresetButton>();
                break;
            case quillet::Kind::Action:
                if (n == "browse")
                    b = std::make_unique<PresetCommand>(PresetCommandKind::Browse);
                else if (n == "save")
                    b = std::make_unique<PresetCommand>(PresetCommandKind::Save);
                else if (n == "save_as")
                    b = std::make_unique<PresetCommand>(PresetCommandKind::SaveAs);
                else if (n == "random")
                    b = std::make_unique<quillet::Described>(
                        std::make_unique<PresetCommand>(PresetCommandKind::Random),
                        std::string("Random: a new sound from one of twelve flavours"));
                else if (n == "matrix")
                    b = make_matrix_button_binding();
                else if (n == "algo_pick")
                    b = std::make_unique<quillet::PanelButton>();
                else if (n == "algo_prev")
                    b = algorithm_step(-1);
                else if (n == "algo_next")
                    b = algorithm_step(+1);
                // An Action name not listed above leaves b empty, which the check after the switch
                // reports.
                break;
            case quillet::Kind::Knob:
                if (n == "filter_cutoff")
                    b = shown(std::make_unique<CutoffKnob>(), kCutoff);
                else
                    b = knob_for(n);
                break;
            case quillet::Kind::Fader: {
                uint32_t p = param_of_control(n);
                b = shown(std::make_unique<quillet::ParamFader>(p), p);
                break;
            }
            case quillet::Kind::Button:
                if (n == "mod_env_shape")
                    b = mod_env_shape();
                else if (n == "curve_eg")
                    b = curve_eg(op_view);
                else if (n == "curve_left" || n == "curve_right")
                    b = curve_side(op_view, n == "curve_right");
                else {
                    uint32_t p = param_of_control(n);
                    b = shown(std::make_unique<quillet::ParamToggle>(p), p);
                }
                break;
            case quillet::Kind::Radio: {
                uint32_t p = param_of_radio_group(c.group);
                auto radio = std::make_unique<quillet::ParamRadio>(p, c.group, c.item);
                // The quality radio gets no Shown wrapper, so it carries no name-and-value tooltip
                // of that kind.
                if (c.group == "quality")
                    b = std::move(radio);
                else
                    b = shown(std::move(radio), p);
                break;
            }
            case quillet::Kind::Tab:
                b = std::make_unique<quillet::TabButton>(c.group, c.item);
                break;
            default:
                if (n == "algo") {
                    b = std::make_unique<AlgoBinding>(lcd_scale);
                } else if (n == "peg") {
                    b = make_peg_binding(cells);
                } else if (n.size() == 7 && n.starts_with("op") && n.ends_with("_lcd")) {
                    b = make_op_lcd_binding(n[2] - '0', cells);
                } else {
                    // Display-only controls drawn by editor widgets (roles, readouts, scope,
                    // meters).
                    b = std::make_unique<quillet::Unbound>();
                }
                break;
        }
        // Every control must end with a binding; a null one stops with a programming error naming
        // the control.
        if (!b) quillet::programming_error("control \"" + std::string(n) + "\" has no binding");
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace ostrel
