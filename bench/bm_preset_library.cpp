// Library import into a real folder on disk: every preset is a safe write (exclusive
// temporary file, fsync, rename, folder fsync), so this measures mostly the disk.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "quillet-host-native/dir_store.h"
#include "quillet/preset_library.h"
#include "tests/support/probe.h"

namespace {

std::string library_of(int presets, int folders) {
    std::string text = "# quillet preset library\nlibrary = 1\nproduct = ostrel\nversion = 0.1.7\n";
    for (int i = 0; i < presets; ++i) {
        const std::string name = "Preset " + std::to_string(i);
        text += "\n[Folder " + std::to_string(i % folders) + "/" + name + "]\n";
        text += "# quillet preset\nformat = 1\nproduct = ostrel\nversion = 0.1.7\nname = " + name +
                "\n";
        for (int p = 0; p < 335; ++p) text += "p" + std::to_string(p) + " = 0.25\n";
    }
    return text;
}

void BM_ImportLibrary2000(benchmark::State& state) {
    const auto lib = quillet::parse_library(library_of(2000, 50));
    const probe::TempDir home("ostrel-bm-library");
    const auto root = home.path() / "store";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(root);
        quillet::native::DirStore store(root);
        state.ResumeTiming();
        const auto report =
            quillet::import_library(store, *lib, quillet::AppVersion{"ostrel", "0.1.7"});
        benchmark::DoNotOptimize(report.imported);
    }
}
BENCHMARK(BM_ImportLibrary2000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ParseLibrary2000(benchmark::State& state) {
    const std::string text = library_of(2000, 50);
    for (auto _ : state) benchmark::DoNotOptimize(quillet::parse_library(text));
}
BENCHMARK(BM_ParseLibrary2000)->Unit(benchmark::kMillisecond);

}  // namespace
