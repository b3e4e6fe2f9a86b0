/*
 * Provides a shared gtest fixture that builds an EditorState over a RecordingLink, binding the
 * layout's two controls to dropdown bindings for the Shape and Wave parameters. SetUp keeps a raw
 * pointer to the link before the state takes ownership of it, so tests can read everything that
 * reached the engine. It then clears that record, so each test starts from an empty log. The Param
 * enum must match the order in which dialog_table returns its specs. The key and chr helpers build
 * pressed-key inputs at time 0 for tests to feed to panels or to the view.
 */
#pragma once
// A small editor for driving panels as the view drives them: an editor state over a test engine
// link that records what reaches the engine, four parameters (a continuous level, a 40-label
// list, an on/off switch, a 4-label list) and a 1120 by 546 layout with two dropdown controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "quillet-bridge/engine_link.h"
#include "quillet-model/binding.h"
#include "quillet/editor_state.h"
#include "quillet/panel.h"

namespace quillet::test {

// Both arrays are function-local statics, so the views point into storage that lasts for the whole
// program run. The names array is built first because each view refers into it. Index i gives the
// label "Shape " followed by i + 1, so the labels run from Shape 1 to Shape 40.
inline std::span<const std::string_view> forty_labels() {
    static const auto names = [] {
        std::array<std::string, 40> n;
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = "Shape " + std::to_string(i + 1);
        return n;
    }();
    static const auto views = [] {
        std::array<std::string_view, 40> v;
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = names[i];
        return v;
    }();
    return views;
}

inline constexpr std::string_view kWaves[] = {"Sine", "Triangle", "Saw", "Square"};

// Indices into the vector that dialog_table returns; kShape and kWave are also the params given to
// the two dropdown bindings in SetUp.
enum Param : uint32_t { kLevel = 0, kShape = 1, kOn = 2, kWave = 3 };

inline std::vector<bridge::ParamSpec> dialog_table() {
    bridge::ParamSpec level;
    level.name = "Level";
    level.default_value = 0.5f;
    level.decimals = 2;
    bridge::ParamSpec shape;
    shape.kind = bridge::ParamKind::Choices;
    shape.name = "Shape";
    shape.labels = forty_labels();
    // The maximum is the last label index, since 40 labels take indexes 0 to 39.
    shape.max = 39.0f;
    bridge::ParamSpec on;
    on.kind = bridge::ParamKind::Toggle;
    on.name = "On";
    on.default_value = 1.0f;
    bridge::ParamSpec wave;
    wave.kind = bridge::ParamKind::Choices;
    wave.name = "Wave";
    wave.labels = kWaves;
    // Four wave labels give indexes 0 to 3, so the maximum is 3.
    wave.max = 3.0f;
    return {level, shape, on, wave};
}

inline const SkinSet kDialogFace{1120, 546, {}};
// Control 0 sits at y 500, 20 units tall, near the bottom of the 546-unit layout. Control 1 sits
// near the top at (400, 40). SetUp binds control 0 to kShape and control 1 to kWave.
inline const Control kDialogControls[] = {
    {{100, 500, 120, 20}, "shape", nullptr, 5, 0, "", 0, std::nullopt},
    {{400, 40, 120, 20}, "wave", nullptr, 5, 0, "", 1, std::nullopt},
};
inline const Layout kDialogLayout{kDialogControls, {}, 1120, 546};

// Records every event sent to it, in order, and ignores host polling and loads. Its telemetry is a
// reader over a fresh shared word buffer.
class RecordingLink final : public bridge::EngineLink {
  public:
    std::vector<bridge::EngineEvent> sent;
    std::shared_ptr<bridge::TelemetryWords> words = std::make_shared<bridge::TelemetryWords>(0);
    // Declared after words so that words is initialised first, because the reader is built over
    // it.
    bridge::TelemetryReader reader = bridge::TelemetryReader::over(words, 0);

    void send(const bridge::EngineEvent& e) override { sent.push_back(e); }
    void poll_host(bridge::FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    bridge::TelemetryReader& telemetry() override { return reader; }

    // Counts the recorded events of one kind; for example, a single chosen menu row gives 1
    // GestureBegin.
    std::size_t count(bridge::EventKind k) const {
        return static_cast<std::size_t>(
            std::count_if(sent.begin(), sent.end(), [k](auto& e) { return e.kind == k; }));
    }
};

// A dropdown control's binding: a click asks the view for the parameter's menu.
inline std::unique_ptr<Binding> dropdown_binding(ControlId control, uint32_t param) {
    auto b = std::make_unique<FnBinding>();
    b->param_list = {param};
    b->on_event_fn = [control, param](const ControlEvent& e, Edit& edit) {
        // Only events whose tag is 4 make a request; the captured control and param tell the view
        // which menu to open.
        if (e.tag() == 4) edit.request(ViewRequest::open_dropdown(control, param));
    };
    return b;
}

class DialogTest : public ::testing::Test {
  protected:
    std::vector<bridge::ParamSpec> specs = dialog_table();
    RecordingLink* link = nullptr;
    std::unique_ptr<EditorState> state;

    void SetUp() override {
        auto l = std::make_unique<RecordingLink>();
        // The state owns the link after the move below, and this pointer stays valid for as long
        // as state lives.
        link = l.get();
        std::vector<std::unique_ptr<Binding>> b;
        b.push_back(dropdown_binding(0, kShape));
        b.push_back(dropdown_binding(1, kWave));
        state = std::make_unique<EditorState>(std::move(l), specs, "ostrel", "0.1.7", kDialogLayout,
                                              std::move(b));
        // Drops whatever the constructor sent, so tests see only the events they cause themselves.
        link->sent.clear();
    }

    static RawInput key(NamedKey k, Modifiers m = {}) {
        return RawInput::key_input(0, Key::from_named(k), true, m);
    }
    static RawInput chr(char32_t c, Modifiers m = {}) {
        return RawInput::key_input(0, Key::from_char(c), true, m);
    }
};

}  // namespace quillet::test
