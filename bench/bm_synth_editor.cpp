// The synthesizer's editor with its real layout and artwork: one full frame (every control,
// page crops, sprites, meters and scope) at each zoom, after the first frame has rendered
// the pictures for that scale, with the controls' looks unchanged and with every knob, fader
// and key showing a new value; a page switch of the operator area; and the frame of a playing
// instrument: the meters, the scope and the readouts fed from the telemetry and one knob
// turning.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/synth_editor.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-bridge/telemetry.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"

namespace {

struct Rig {
    quillet::bridge::NullLink* link = nullptr;
    ostrel::SynthEditor editor = make_editor();
    quillet::EditorView view{*editor.state,
                             std::make_unique<quillet::EmbeddedRaster>(ostrel::FACEPLATE)};
    quillet::Pixmap frame;
    quillet::bridge::TelemetryTap tap{link->words};
    std::vector<std::vector<float>> blocks;  // 16 blocks of 256 samples at four levels
    uint64_t block = 0;
    double now = 0;

    explicit Rig(float zoom)
        : frame(static_cast<int32_t>(std::lround(1120 * zoom)),
                static_cast<int32_t>(std::lround(546 * zoom))) {
        view.set_scale(zoom);
        view.render(*editor.state, frame);
        for (int b = 0; b < 16; ++b) {
            const float level = 0.2f + 0.2f * static_cast<float>(b / 4);
            std::vector<float> v(256);
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = level * std::sin(0.05f * static_cast<float>(b * 256 + i));
            blocks.push_back(std::move(v));
        }
    }
    ostrel::SynthEditor make_editor() {
        auto l = std::make_unique<quillet::bridge::NullLink>();
        link = l.get();
        return ostrel::make_synth_editor(std::move(l), "ostrel", "0.1.7");
    }
    // About 16 ms of audio at 48 kHz, as the audio thread writes it: a sine whose level
    // changes so the meters move and the scope shows a new window.
    void feed() {
        for (int b = 0; b < 3; ++b, ++block) {
            const std::vector<float>& v = blocks[block % blocks.size()];
            const std::span<const float> ch[2] = {v, v};
            tap.write_block(ch, nullptr);
        }
    }
    // The parameters of every control drawn from a value (knobs, faders, keys).
    std::vector<uint32_t> valued_params() {
        std::vector<uint32_t> out;
        for (const quillet::Control& c : editor.state->layout().controls) {
            const auto k = static_cast<quillet::Kind>(c.kind);
            if (k != quillet::Kind::Knob && k != quillet::Kind::Fader && k != quillet::Kind::Button)
                continue;
            const auto params = editor.state->controller().binding(c.index).params();
            if (!params.empty()) out.push_back(params.front());
        }
        return out;
    }
};

void BM_SynthEditorFullFrame(benchmark::State& st) {
    float zoom = static_cast<float>(st.range(0)) / 100.0f;
    Rig rig(zoom);
    for (auto _ : st) {
        rig.view.compositor().damage_all();
        benchmark::DoNotOptimize(rig.view.render(*rig.editor.state, rig.frame).size());
    }
}
BENCHMARK(BM_SynthEditorFullFrame)
    ->Arg(75)
    ->Arg(100)
    ->Arg(150)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

// Every knob, fader and key shows a new value, then the whole frame is redrawn: the cost of a
// frame in which no control can reuse its last picture (a preset load seen whole).
void BM_SynthEditorFullFrameNewValues(benchmark::State& st) {
    float zoom = static_cast<float>(st.range(0)) / 100.0f;
    Rig rig(zoom);
    const std::vector<uint32_t> params = rig.valued_params();
    int step = 0;
    for (auto _ : st) {
        ++step;
        for (std::size_t i = 0; i < params.size(); ++i)
            rig.editor.state->set_param_normalized(
                params[i], static_cast<float>((step * 7 + i * 13) % 100) / 100.0f);
        rig.now += 16;
        rig.view.tick(*rig.editor.state, rig.now);
        rig.view.compositor().damage_all();
        benchmark::DoNotOptimize(rig.view.render(*rig.editor.state, rig.frame).size());
    }
    st.counters["controls_changed"] = static_cast<double>(params.size());
}
BENCHMARK(BM_SynthEditorFullFrameNewValues)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A playing instrument at zoom Z/100: 16 ms of audio written into the telemetry words, one
// knob (the filter cutoff) turned a step, then the 16 ms tick (telemetry read, meter
// ballistics, scope trigger, readouts) and the repaint of what changed.
void BM_SynthEditorLiveFrame(benchmark::State& st) {
    float zoom = static_cast<float>(st.range(0)) / 100.0f;
    Rig rig(zoom);
    uint32_t knob = 0;
    for (const quillet::Control& c : rig.editor.state->layout().controls)
        if (c.name == "filter_cutoff")
            knob = rig.editor.state->controller().binding(c.index).params().front();
    std::size_t rects = 0;
    int step = 0;
    for (auto _ : st) {
        rig.feed();
        rig.editor.state->set_param_normalized(knob, static_cast<float>(++step % 100) / 100.0f);
        rig.now += 16;
        rig.view.tick(*rig.editor.state, rig.now);
        rects += rig.view.render(*rig.editor.state, rig.frame).size();
    }
    st.counters["rects_per_frame"] =
        benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SynthEditorLiveFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SynthEditorOperatorPageSwitch(benchmark::State& st) {
    Rig rig(2.0f);
    uint16_t op = *rig.editor.state->page_group("op");
    for (uint16_t p = 0; p < 6; ++p) {  // every page's crop made once
        rig.editor.state->show_page(op, p);
        rig.view.tick(*rig.editor.state, 1000.0);
        rig.view.render(*rig.editor.state, rig.frame);
    }
    uint16_t page = 0;
    for (auto _ : st) {
        page = static_cast<uint16_t>((page + 1) % 6);
        rig.editor.state->show_page(op, page);
        rig.view.tick(*rig.editor.state, 1000.0);
        benchmark::DoNotOptimize(rig.view.render(*rig.editor.state, rig.frame).size());
    }
}
BENCHMARK(BM_SynthEditorOperatorPageSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
