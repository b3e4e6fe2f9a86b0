// The preset browser over a real preset folder of 2,000 user presets in 50 folders: opening it
// (reading the store's tree, building both lists, drawing the first frame) and typing one
// search letter (filtering every entry and drawing again).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-host-native/dir_store.h"
#include "quillet/preset_browser.h"

namespace {

namespace fs = std::filesystem;
using namespace quillet;

// A single default parameter entry is enough for EditorState here.
const bridge::ParamSpec kTable[] = {bridge::ParamSpec{}};

struct Setup {
    // A fixed temporary path, cleared before and after each run, so a leftover folder cannot
    // change the preset count.
    fs::path root = fs::temp_directory_path() / "ostrel-bm-browser";
    std::unique_ptr<EditorState> state;
    Pixmap frame{520, 320};

    Setup() {
        fs::remove_all(root);
        for (int i = 0; i < 2000; ++i) {
            // i % 50 puts 40 presets in each folder. For example, Preset 107 lands in Folder 7
            // (107 % 50 = 7), which is the place and name selected below.
            const fs::path dir = root / ("Folder " + std::to_string(i % 50));
            fs::create_directories(dir);
            std::ofstream(dir / ("Preset " + std::to_string(i) + ".preset")) << "p0 = 0.5\n";
        }
        state = std::make_unique<EditorState>(std::make_unique<quillet::bridge::NullLink>(), kTable,
                                              "ostrel", "0.1.7");
        state->set_presets(SharedStore(std::make_unique<native::DirStore>(root)), {});
        state->presets().place = Place::folder("Folder 7");
        state->presets().name = "Preset 107";
    }
    ~Setup() { fs::remove_all(root); }
    void draw(PresetBrowser& b) {
        Canvas c(frame);
        const Rect r = b.rect();
        // Translating by -r.x and -r.y draws the browser's own rect at the frame's origin.
        b.draw(c, Transform::scale_translate(1.0, -r.x, -r.y));
    }
};

void BM_PresetBrowserOpen2000(benchmark::State& st) {
    Setup s;
    for (auto _ : st) {
        // A fresh browser opens each iteration, so reading the tree and building both lists are
        // timed every time.
        auto b = PresetBrowser::open(*s.state);
        s.draw(*b);
        benchmark::DoNotOptimize(b->listed().size());
    }
}
BENCHMARK(BM_PresetBrowserOpen2000)->Unit(benchmark::kMillisecond);

void BM_PresetBrowserSearchLetter2000(benchmark::State& st) {
    Setup s;
    auto b = PresetBrowser::open(*s.state);
    const RawInput letter = RawInput::key_input(0, Key::from_char('7'), true);
    const RawInput back = RawInput::key_input(0, Key::from_named(NamedKey::Backspace), true);
    for (auto _ : st) {
        b->input(letter, *s.state);
        s.draw(*b);
        benchmark::DoNotOptimize(b->listed().size());
        // The backspace runs untimed and restores the empty search, so each iteration types the
        // same letter against the full list.
        st.PauseTiming();
        b->input(back, *s.state);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_PresetBrowserSearchLetter2000)->Unit(benchmark::kMillisecond);

}  // namespace
