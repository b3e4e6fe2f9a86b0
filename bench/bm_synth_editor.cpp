// The synthesizer's editor with its real layout and artwork: one full frame (every control,
// page crops, sprites, meters and scope) at each zoom, after the first frame has rendered
// the pictures for that scale; and a page switch of the operator area.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/synth_editor.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"

namespace {

class NullLink final : public quillet::bridge::EngineLink {
  public:
    std::shared_ptr<quillet::bridge::TelemetryWords> words =
        std::make_shared<quillet::bridge::TelemetryWords>(0);
    quillet::bridge::TelemetryReader reader = quillet::bridge::TelemetryReader::over(words, 0);
    void send(const quillet::bridge::EngineEvent&) override {}
    void poll_host(quillet::bridge::FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    quillet::bridge::TelemetryReader& telemetry() override { return reader; }
};

struct Rig {
    ostrel::SynthEditor editor =
        ostrel::make_synth_editor(std::make_unique<NullLink>(), "ostrel", "0.1.7");
    quillet::EditorView view{*editor.state,
                             std::make_unique<quillet::EmbeddedRaster>(ostrel::FACEPLATE)};
    quillet::Pixmap frame;

    explicit Rig(float zoom)
        : frame(static_cast<int32_t>(std::lround(1120 * zoom)),
                static_cast<int32_t>(std::lround(546 * zoom))) {
        view.set_scale(zoom);
        view.render(*editor.state, frame);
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
