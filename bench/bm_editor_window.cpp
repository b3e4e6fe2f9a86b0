// The embedded editor window under Xvfb at zoom 2.0 (2240 by 1092 pixels): from a value change
// to the presented frame for one knob and for a whole redraw, both including the copy to the X
// server (MIT-SHM, waited for), and an open editor with nothing changing driven by a host main
// loop (16 ms timer and the X connection's fd) for 10 s: frames presented and CPU used.
// The layout is 40 vector knobs on a plain 1120 by 546 faceplate.
// BM_SynthEditorIdle10s does the same idle measurement with the built ostrel.clap loaded as a
// host loads it, its own editor open at zoom 2.0; with processing:1 a host audio thread plays
// silence in 256-frame blocks at 48 kHz meanwhile, as a DAW does with a project open, so the
// meters and scope see telemetry arrive on every tick.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "quillet-clap/clap.h"
#include "quillet-clap/gui_ext.h"
#include "quillet-model/param_knob.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/event_lists.h"
#include "tests/support/x_display.h"

namespace {

using namespace quillet;
using namespace quillet::clap;

constexpr int kKnobs = 40;

std::vector<Control> knob_controls() {
    std::vector<Control> c;
    for (int i = 0; i < kKnobs; ++i) {
        Control k;
        k.rect = Rect{40.0f + 100.0f * (i % 10), 40.0f + 120.0f * (i / 10), 60.0f, 60.0f};
        k.name = "knob";
        k.kind = static_cast<uint16_t>(Kind::Knob);
        k.index = static_cast<ControlId>(i);
        c.push_back(k);
    }
    return c;
}

const std::vector<Control> kControls = knob_controls();
const Layout kLayout{kControls, {}, 1120.0f, 546.0f};

class BenchDef final : public QuilletPlugin {
  public:
    BenchDef() {
        for (uint32_t i = 0; i < kKnobs; ++i) {
            bridge::ParamSpec s;
            s.name = "Knob";
            s.clap_id = i;
            s.min = 0.0f;
            s.max = 1.0f;
            table_.push_back(s);
        }
    }
    PluginInfo info() const override {
        PluginInfo i;
        i.id = "labs.tolvane.bench";
        i.name = "bench";
        i.version = "0.1.7";
        return i;
    }
    std::span<const bridge::ParamSpec> params() const override { return table_; }
    std::unique_ptr<bridge::Engine> make_engine(float) const override { return nullptr; }
    std::unique_ptr<EditorState> make_editor_state(std::unique_ptr<bridge::EngineLink> link,
                                                   std::string_view name,
                                                   std::string_view version) const override {
        std::vector<std::unique_ptr<Binding>> b;
        for (uint32_t i = 0; i < kKnobs; ++i) b.push_back(std::make_unique<ParamKnob>(i));
        return std::make_unique<EditorState>(std::move(link), table_, std::string(name),
                                             std::string(version), kLayout, std::move(b));
    }

  private:
    std::vector<bridge::ParamSpec> table_;
};

// An instance with its editor open at zoom 2.0 in a top-level window of the test server.
struct OpenEditor {
    BenchDef def;
    clap_test::TestHost host;
    clap_plugin_descriptor_t desc{
        CLAP_VERSION, "labs.tolvane.bench", "bench", "", "", "", "", "0.1.7", "", nullptr};
    const clap_plugin_t* plugin = nullptr;
    clap_test::XDisplay* x = nullptr;
    uint32_t parent = 0;

    bool open() {
        x = clap_test::XDisplay::get();
        if (x == nullptr) return false;
        parent = x->make_parent(2300, 1150);
        plugin = (new Clap(def, &desc, host.host()))->plugin();
        if (!plugin->init(plugin)) return false;
        const auto* gui =
            static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        gui->create(plugin, CLAP_WINDOW_API_X11, false);
        gui->set_scale(plugin, 1.0);
        gui->set_size(plugin, 2240, 1092);
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent;
        if (!gui->set_parent(plugin, &w)) return false;
        gui->show(plugin);
        host.run_main_loop(plugin, 100);
        return true;
    }
    ~OpenEditor() {
        if (plugin != nullptr) plugin->destroy(plugin);
        if (x != nullptr && parent != 0) x->destroy_window(parent);
    }
    MainThread& main() { return *Clap::from(plugin)->main_thread(); }
    EmbeddedWindow& window() { return *main().window; }
};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_EditorWindowKnobChangeToPresent(benchmark::State& state) {
    OpenEditor ed;
    if (!ed.open()) {
        state.SkipWithError("no X server");
        return;
    }
    float v = 0.0f;
    for (auto _ : state) {
        v = v > 0.9f ? 0.0f : v + 0.05f;
        if (auto e = ed.main().editor.try_borrow_mut()) (*e)->handle_host_value(7, v);
        ed.window().shell().request_redraw();
        ed.window().pump();
    }
}
BENCHMARK(BM_EditorWindowKnobChangeToPresent)->Unit(benchmark::kMillisecond);

void BM_EditorWindowFullRedrawToPresent(benchmark::State& state) {
    OpenEditor ed;
    if (!ed.open()) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        ed.window().damage_all();
        ed.window().pump();
    }
}
BENCHMARK(BM_EditorWindowFullRedrawToPresent)->Unit(benchmark::kMillisecond);

void BM_EditorWindowIdle10s(benchmark::State& state) {
    OpenEditor ed;
    if (!ed.open()) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        const uint64_t draws = ed.window().shell().draws();
        const double cpu = cpu_seconds();
        const double in_plugin = ed.host.plugin_cpu_seconds();
        ed.host.run_main_loop(ed.plugin, 10000.0);
        state.counters["presents"] = static_cast<double>(ed.window().shell().draws() - draws);
        // The whole process (host loop and wake-ups included) and the editor's own callbacks.
        state.counters["cpu_percent"] = (cpu_seconds() - cpu) / 10.0 * 100.0;
        state.counters["editor_cpu_percent"] =
            (ed.host.plugin_cpu_seconds() - in_plugin) / 10.0 * 100.0;
    }
}
BENCHMARK(BM_EditorWindowIdle10s)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SynthEditorIdle10s(benchmark::State& state) {
    clap_test::XDisplay* x = clap_test::XDisplay::get();
    if (x == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    auto lib = clap_test::ClapLibrary::open(OSTREL_CLAP_PATH);
    if (!lib || !lib->init()) {
        state.SkipWithError("cannot load ostrel.clap");
        return;
    }
    clap_test::TestHost host;
    auto inst = clap_test::PluginInstance::create(*lib, host, "labs.tolvane.ostrel");
    if (!inst || !inst->init() || !inst->activate(48000.0, 1, 256)) {
        state.SkipWithError("cannot start an instance");
        return;
    }
    const clap_plugin_t* p = inst->plugin();
    const auto* gui = inst->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    const uint32_t parent = x->make_parent(2300, 1150);
    clap_window_t w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = parent;
    if (gui == nullptr || !gui->create(p, CLAP_WINDOW_API_X11, false) ||
        !gui->set_size(p, 2240, 1092) || !gui->set_parent(p, &w) || !gui->show(p)) {
        state.SkipWithError("the editor did not open");
        x->destroy_window(parent);
        return;
    }
    host.run_main_loop(p, 200);

    // The host's audio thread: silence in real-time-paced blocks while the main loop runs.
    std::atomic<bool> stop{false};
    std::thread audio;
    if (state.range(0) != 0) {
        audio = std::thread([&] {
            constexpr uint32_t kFrames = 256;
            std::vector<float> left(kFrames), right(kFrames);
            float* ptrs[2] = {left.data(), right.data()};
            clap_audio_buffer_t out{};
            out.data32 = ptrs;
            out.channel_count = 2;
            clap_test::InputEvents in;
            clap_test::OutputEvents sink;
            clap_process_t proc{};
            proc.frames_count = kFrames;
            proc.audio_outputs = &out;
            proc.audio_outputs_count = 1;
            proc.in_events = in.list();
            proc.out_events = sink.list();
            inst->start_processing();
            const auto period = std::chrono::microseconds(5333);
            auto next = std::chrono::steady_clock::now();
            while (!stop.load(std::memory_order_relaxed)) {
                p->process(p, &proc);
                proc.steady_time += kFrames;
                next += period;
                std::this_thread::sleep_until(next);
            }
            inst->stop_processing();
        });
    }
    for (auto _ : state) {
        const double in_plugin = host.plugin_cpu_seconds();
        host.run_main_loop(p, 10000.0);
        state.counters["editor_cpu_percent"] =
            (host.plugin_cpu_seconds() - in_plugin) / 10.0 * 100.0;
    }
    stop.store(true);
    if (audio.joinable()) audio.join();
    gui->destroy(p);
    x->destroy_window(parent);
}
BENCHMARK(BM_SynthEditorIdle10s)
    ->ArgName("processing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
