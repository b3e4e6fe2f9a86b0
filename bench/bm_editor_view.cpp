// One editor view tick, as the window's 16 ms timer runs it: with the meters and the scope
// fed new telemetry every tick, and idle with nothing changing. The repaint that follows a
// busy tick is timed separately.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "quillet-bridge/engine_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-model/binding.h"
#include "quillet-model/param_knob.h"
#include "quillet/editor_view.h"

namespace {

using namespace quillet;

bridge::ParamSpec spec(float max) {
    bridge::ParamSpec s;
    s.name = "Level";
    s.max = max;
    return s;
}

const bridge::ParamSpec kTable[] = {spec(1), spec(1), spec(1), spec(1)};
const SkinSet kFaceplate{1120, 546, {}};

// 40 knobs, two meters and a scope over a 1120 by 546 editor.
std::vector<Control> make_controls() {
    std::vector<Control> c;
    for (int i = 0; i < 40; ++i)
        c.push_back({{20.0f + 50.0f * (i % 20), 20.0f + 60.0f * (i / 20), 40, 40},
                     "knob",
                     nullptr,
                     0,
                     0,
                     "",
                     static_cast<ControlId>(c.size()),
                     std::nullopt});
    c.push_back(
        {{1060, 20, 12, 120}, "meter", nullptr, 9, 0, "", static_cast<ControlId>(c.size())});
    c.push_back({{1080, 20, 12, 120}, "gr", nullptr, 9, 0, "", static_cast<ControlId>(c.size())});
    c.push_back(
        {{700, 300, 328, 108}, "scope", nullptr, 8, 0, "", static_cast<ControlId>(c.size())});
    return c;
}
const std::vector<Control> kControls = make_controls();
const Layout kLayout{kControls, {}, 1120, 546};

class Link final : public bridge::EngineLink {
  public:
    std::shared_ptr<bridge::TelemetryWords> words = std::make_shared<bridge::TelemetryWords>(0);
    bridge::TelemetryReader reader = bridge::TelemetryReader::over(words, 0);
    void send(const bridge::EngineEvent&) override {}
    void poll_host(bridge::FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    bridge::TelemetryReader& telemetry() override { return reader; }
};

struct Rig {
    Link* link;
    std::unique_ptr<EditorState> state;
    std::unique_ptr<EditorView> view;
    Pixmap frame{2240, 1092};
    bridge::TelemetryTap tap;
    std::vector<std::vector<float>> blocks;  // 16 blocks of 256 samples at four levels
    double now = 0;
    uint64_t block = 0;

    Rig() : tap(nullptr) {
        auto l = std::make_unique<Link>();
        link = l.get();
        tap = bridge::TelemetryTap(link->words);
        std::vector<std::unique_ptr<Binding>> b;
        for (std::size_t i = 0; i < kControls.size(); ++i) {
            if (kControls[i].kind == 0)
                b.push_back(std::make_unique<ParamKnob>(static_cast<uint32_t>(i % 4)));
            else
                b.push_back(std::make_unique<Unbound>());
        }
        state = std::make_unique<EditorState>(std::move(l), kTable, "bench", "1", kLayout,
                                              std::move(b));
        view = std::make_unique<EditorView>(*state, std::make_unique<EmbeddedRaster>(kFaceplate));
        view->set_scale(2.0f);
        view->render(*state, frame);
        for (int b = 0; b < 16; ++b) {
            const float level = 0.2f + 0.2f * static_cast<float>(b / 4);
            std::vector<float> v(256);
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = level * std::sin(0.05f * static_cast<float>(b * 256 + i));
            blocks.push_back(std::move(v));
        }
    }
    // About 16 ms of audio at 48 kHz: a sine whose level changes so the meters move.
    void feed() {
        for (int b = 0; b < 3; ++b, ++block) {
            const std::vector<float>& v = blocks[block % blocks.size()];
            const std::span<const float> ch[2] = {v, v};
            tap.write_block(ch, nullptr);
        }
    }
};

// The audio side's part (three 256-sample blocks into the telemetry words), timed alone so
// it can be taken off the tick figures below, which include it.
void BM_ViewFeedOnly(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) rig.feed();
}
BENCHMARK(BM_ViewFeedOnly)->Unit(benchmark::kMicrosecond);

// Feed, then one tick (telemetry read, scope trigger, meter ballistics, sync); the repaint is
// left to the next benchmark.
void BM_ViewTickLive(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) {
        rig.feed();
        rig.now += 16;
        rig.view->tick(*rig.state, rig.now);
        rig.view->compositor().damage_list();  // damage stays queued; render drops it below
        if (rig.block % 64 == 0) rig.view->render(*rig.state, rig.frame);
    }
}
BENCHMARK(BM_ViewTickLive)->Unit(benchmark::kMicrosecond);

void BM_ViewRepaintAfterLiveTick(benchmark::State& st) {
    Rig rig;
    // Feed, tick and repaint; take off the tick figure for the repaint alone.
    for (auto _ : st) {
        rig.feed();
        rig.now += 16;
        rig.view->tick(*rig.state, rig.now);
        benchmark::DoNotOptimize(rig.view->render(*rig.state, rig.frame).size());
    }
}
BENCHMARK(BM_ViewRepaintAfterLiveTick)->Unit(benchmark::kMicrosecond);

void BM_ViewTickIdle(benchmark::State& st) {
    Rig rig;
    rig.view->tick(*rig.state, 0);
    rig.view->render(*rig.state, rig.frame);
    std::size_t repainted = 0;
    for (auto _ : st) {
        rig.now += 16;
        rig.view->tick(*rig.state, rig.now);
        repainted += rig.view->render(*rig.state, rig.frame).size();
    }
    st.counters["rects_repainted"] = static_cast<double>(repainted);
}
BENCHMARK(BM_ViewTickIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
