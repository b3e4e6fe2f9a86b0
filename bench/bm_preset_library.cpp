// Library import into a real folder on disk: every preset is a safe write (exclusive
// temporary file, fsync, rename; each folder flushed once at the end of the import), so this
// measures mostly the disk. The second import flushes the folder after every preset instead,
// as a single save does, for comparison.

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

// The store on disk with batches turned off: every preset's folder is flushed right after
// its rename, as a single save does. For comparison with the batched import.
class UnbatchedStore final : public quillet::PresetStore {
  public:
    explicit UnbatchedStore(std::filesystem::path root) : disk_(std::move(root)) {}
    std::vector<quillet::Folder> tree() override { return disk_.tree(); }
    std::optional<std::string> read(const quillet::PresetPath& p) override { return disk_.read(p); }
    quillet::StoreResult write(const quillet::PresetPath& p, std::string_view text) override {
        return disk_.write(p, text);
    }
    quillet::StoreResult remove(const quillet::PresetPath& p) override { return disk_.remove(p); }
    quillet::StoreResult add_folder(std::string_view n) override { return disk_.add_folder(n); }
    quillet::StoreResult rename_folder(std::string_view a, std::string_view b) override {
        return disk_.rename_folder(a, b);
    }
    quillet::StoreResult remove_folder(std::string_view n) override {
        return disk_.remove_folder(n);
    }

  private:
    quillet::native::DirStore disk_;
};

template <class Store>
void import_2000(benchmark::State& state) {
    const auto lib = quillet::parse_library(library_of(2000, 50));
    const probe::TempDir home("ostrel-bm-library");
    const auto root = home.path() / "store";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(root);
        Store store(root);
        state.ResumeTiming();
        const auto report =
            quillet::import_library(store, *lib, quillet::AppVersion{"ostrel", "0.1.7"});
        benchmark::DoNotOptimize(report.imported);
    }
}

void BM_ImportLibrary2000(benchmark::State& state) {
    import_2000<quillet::native::DirStore>(state);
}
BENCHMARK(BM_ImportLibrary2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ImportLibrary2000FolderSyncEachPreset(benchmark::State& state) {
    import_2000<UnbatchedStore>(state);
}
BENCHMARK(BM_ImportLibrary2000FolderSyncEachPreset)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_ParseLibrary2000(benchmark::State& state) {
    const std::string text = library_of(2000, 50);
    for (auto _ : state) benchmark::DoNotOptimize(quillet::parse_library(text));
}
BENCHMARK(BM_ParseLibrary2000)->Unit(benchmark::kMillisecond);

}  // namespace
