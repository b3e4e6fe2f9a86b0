/*
 * Builds the fixtures shared by the binding tests. binding_specs is the one parameter table every
 * test attaches against. A Rig creates a Model from that table and a Controller holding a single
 * binding at control 0. It attaches that binding to the given ControlInfo and then moves its log
 * cursor to the end, so take_log returns only entries caused by later calls to send or to the
 * model.
 */
#pragma once
// A small parameter table, control records and event makers for the binding tests, and a rig
// that attaches one binding to one control and feeds it events through the controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-model/binding.h"
#include "quillet-model/controller.h"
#include "quillet-model/model.h"

namespace quillet::testing {

using bridge::ParamKind;
using bridge::ParamSpec;
using bridge::Taper;

// The enumerators serve as table indices and clap ids alike. kParamCount is 7, the size the attach
// error messages report.
enum : uint32_t { kLevel, kPan, kMode, kOn, kSteps, kGain, kFreq, kParamCount };

// All tables are function-local statics, so the returned span and the string_views inside the
// specs stay valid for the whole run. step_labels views the strings in step_text, which is
// declared first and so is built first.
inline std::span<const ParamSpec> binding_specs() {
    static constexpr std::string_view kModes[] = {"LP", "HP", "BP", "Notch"};
    // Labels "0" to "99" give kSteps, whose max is 99, one label per position.
    static const std::vector<std::string> step_text = [] {
        std::vector<std::string> t;
        for (int i = 0; i < 100; ++i) t.push_back(std::to_string(i));
        return t;
    }();
    static const std::vector<std::string_view> step_labels(step_text.begin(), step_text.end());
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> s(kParamCount);
        s[kLevel] = {.name = "Level", .max = 1.0f, .default_value = 0.2f, .clap_id = kLevel};
        s[kPan] = {.taper = Taper::Bipolar, .name = "Pan", .min = -1.0f, .clap_id = kPan};
        s[kMode] = {.kind = ParamKind::Choices,
                    .labels = kModes,
                    .name = "Filter Mode",
                    .max = 3.0f,
                    .clap_id = kMode};
        s[kOn] = {.kind = ParamKind::Toggle, .name = "Delay On", .clap_id = kOn};
        s[kSteps] = {.kind = ParamKind::Choices,
                     .labels = step_labels,
                     .name = "Op 1 Level",
                     .max = 99.0f,
                     .default_value = 98.0f,
                     .clap_id = kSteps};
        s[kGain] = {.name = "Gain", .max = 2.0f, .default_value = 1.0f, .clap_id = kGain};
        // Cutoff runs from 20 to 20000 Hz, skewed around 1000, so its range lies far outside 0..1.
        s[kFreq] = {.taper = Taper::Skewed,
                    .centre = 1000.0f,
                    .name = "Cutoff",
                    .unit = "Hz",
                    .min = 20.0f,
                    .max = 20000.0f,
                    .default_value = 440.0f,
                    .clap_id = kFreq};
        return s;
    }();
    return specs;
}

// The box defaults to 30 by 30 at the origin. Tests that depend on position or width, such as the
// preset button's arrow zones, pass their own.
inline ControlInfo control(ControlKind kind, std::string_view name, float x = 0.0f, float y = 0.0f,
                           float w = 30.0f, float h = 30.0f) {
    ControlInfo c;
    c.kind = static_cast<uint16_t>(kind);
    c.name = name;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    return c;
}

// Attach compares the group name, the item position and the group's button count against the
// param's labels and the binding's own group and position.
inline ControlInfo radio(std::string_view group, uint16_t item, uint32_t buttons) {
    ControlInfo c = control(ControlKind::Radio, "");
    c.group = group;
    c.item = item;
    c.group_buttons = buttons;
    return c;
}

// ---- events ----

inline Modifiers shift() {
    return {.shift = true};
}
inline Modifiers command() {
    return {.control = true, .command = true};
}
inline ControlEvent press(float x, float y, MouseButton b = MouseButton::Left) {
    // Only position and button are set; the modifiers are empty.
    return ControlEvent::Press{{}, x, y, b, 0};
}
inline ControlEvent click(uint8_t count = 1, Modifiers m = {}) {
    return ControlEvent::Click{m, count};
}
inline ControlEvent drag_start() {
    return ControlEvent::DragStart{};
}
inline ControlEvent drag_move(float dy, Modifiers m = {}) {
    // Only the vertical delta is set. In the knob tests, a negative dy raises the value.
    return ControlEvent::DragMove{m, 0.0f, dy, 0.0f, 0.0f};
}
inline ControlEvent drag_end() {
    return ControlEvent::DragEnd{};
}
inline ControlEvent wheel(float dy, Modifiers m = {}) {
    return ControlEvent::Wheel{m, 0.0f, dy};
}
inline ControlEvent key(std::string_view name) {
    return ControlEvent::KeyInput{Key::from_name(name), true};
}

// ---- the rig ----

struct Rig {
    Model model;
    Controller controller;
    LogCursor cursor;

    // Attach failures are reported with EXPECT_TRUE, so the test keeps running and shows later
    // failures too. Moving the cursor to the end hides the entries written while the model and
    // controller were set up.
    Rig(std::unique_ptr<Binding> binding, const ControlInfo& info)
        : model(*Model::create(binding_specs())), controller(one(std::move(binding))) {
        const auto attached = controller.attach(std::span(&info, 1), binding_specs());
        EXPECT_TRUE(attached.has_value()) << attached.error();
        cursor = model.log().end();
    }

    static std::vector<std::unique_ptr<Binding>> one(std::unique_ptr<Binding> b) {
        std::vector<std::unique_ptr<Binding>> v;
        v.push_back(std::move(b));
        return v;
    }

    // Puts a parameter at a value without leaving a trace in the log or the history.
    void preset(uint32_t index, float value) {
        // The value is written as a host edit, and moving the cursor past it keeps that entry out
        // of take_log.
        model.edit(Source::Host).set(index, value);
        cursor = model.log().end();
    }

    // Every event goes to control 0, the rig's only binding.
    void send(const ControlEvent& e) { controller.handle_control(0, e, model); }
    void send(std::initializer_list<ControlEvent> events) {
        for (const ControlEvent& e : events) send(e);
    }

    std::vector<LogEntry> take_log() {
        // The entries are copied, so a test can keep them while the model goes on logging.
        const auto s = model.log().read(cursor);
        return {s.begin(), s.end()};
    }
    // The display state is read fresh from the model, so a preset value shows up at once, for
    // example a lit tab.
    ControlState display() const { return controller.binding(0).display(model); }
};

// The log of one editor gesture: begin, the values, end, as (kind, value) for compact tables.
inline std::vector<std::pair<LogKind, float>> kinds(const std::vector<LogEntry>& log) {
    // Keeping only kind and value lets a test compare a whole gesture against a short literal
    // table.
    std::vector<std::pair<LogKind, float>> out;
    for (const LogEntry& e : log) out.emplace_back(e.kind, e.value);
    return out;
}

}  // namespace quillet::testing
