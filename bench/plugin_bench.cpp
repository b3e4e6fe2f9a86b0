// The whole plug-in through the C ABI, as a host drives it: the built ostrel.clap is loaded
// with dlopen, an instance is created, given the scenario's parameters by name and value text
// through "clap.params" (get_info, text_to_value, then flush while inactive, as a host restores a
// project), activated at 48 kHz with at most 256 frames per call, and `process` is timed on
// 256-frame stereo 32-bit float blocks with empty event lists. The plug-in sets flush-to-zero
// itself inside `process`; this host leaves the MXCSR as it finds it.
//   plain: 16 held notes, Stack Density 1, Quality "Standard", filter and effects off.
//   rich:  20 notes (16 keep sounding, a 17th note steals), Stack Density 8, Quality "High",
//          4-pole low-pass at 3 kHz, resonance 0.4, delay, reverb, phaser, dynamics (drive 6 dB)
//          and limiter on.
// Both use the initial patch with every operator's EG L3 at 90, so held notes keep all six
// operators sounding; notes run from key 40 upward in whole tones at velocity 0.8.
//
// The plug-in picks its kernel set at the first instance from the CPU and OSTREL_KERNELS (see
// ostrel/engine/voice/kernel_set.h); the set this process's instances run is printed in the
// context ("kernels"). The scenarios then run again in a child process for each narrower set
// (OSTREL_KERNELS=avx2-fma when the set is avx512, then OSTREL_KERNELS=baseline), so one run
// prints every set's figures.
//
// BM_PluginMemory measures resident memory per active instance. It runs in a fresh child
// process (this executable started again with --memory-probe) so that pages freed by earlier
// benchmarks and kept by the allocator cannot hide the instances' own pages.
//
// Every instance finds its preset folder under a fresh temporary XDG_DATA_HOME, so the figures
// do not depend on the user's preset tree and the benchmark writes nothing into the home folder.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/engine/voice/kernel_set.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/event_lists.h"
#include "tests/support/probe.h"

extern char** environ;

namespace {

using namespace quillet::clap;

constexpr char kPluginId[] = "labs.tolvane.ostrel";
constexpr double kRate = 48000.0;   // Hz
constexpr uint32_t kBlock = 256;    // frames per process call, also the activation's maximum
constexpr int kWarmupBlocks = 100;  // attacks, filter and effect fades, 2x crossfades done
// The allocator keeps at most 16 held or released voices (a 17th note steals), so both
// scenarios have 16 voices sounding in the steady state. The C ABI does not report the count.
constexpr int kSoundingVoices = 16;
constexpr int kMemoryInstances = 8;

// A parameter set the way a user types it into a host: display name and value text.
struct Setting {
    std::string_view name;
    std::string_view text;
};

constexpr std::array<Setting, 3> kPlainSettings{{
    {"Stack Density", "1"},
    {"Quality", "Standard"},
    {"Filter Enable", "Off"},
}};

constexpr std::array<Setting, 12> kRichSettings{{
    {"Stack Density", "8"},
    {"Quality", "High"},
    {"Filter Enable", "On"},
    {"Filter Slope", "4-Pole"},
    {"Filter Cutoff", "3000"},
    {"Filter Reso", "0.4"},
    {"Delay On", "On"},
    {"Reverb On", "On"},
    {"Phaser On", "On"},
    {"Dyn On", "On"},
    {"Dyn Drive", "6"},
    {"Limiter", "On"},
}};

// A loaded, initialised library shared by every instance of this process.
clap_test::ClapLibrary* library(std::string& error) {
    static std::optional<clap_test::ClapLibrary> lib;
    static std::string open_error;
    if (!lib && open_error.empty()) {
        auto opened = clap_test::ClapLibrary::open(OSTREL_CLAP_PATH);
        if (!opened)
            open_error = opened.error();
        else if (!opened->init())
            open_error = "clap_entry.init failed";
        else
            lib.emplace(std::move(*opened));
    }
    error = open_error;
    return lib ? &*lib : nullptr;
}

// One instance with its host and the fixed buffers of a stereo process call.
class Rig {
  public:
    Rig() {
        ptrs_[0] = left_.data();
        ptrs_[1] = right_.data();
        out_.data32 = ptrs_;
        out_.channel_count = 2;
        p_.steady_time = 0;
        p_.frames_count = kBlock;
        p_.transport = nullptr;  // free-running: no host transport, default tempo
        p_.audio_outputs = &out_;
        p_.audio_outputs_count = 1;
        p_.in_events = in_.list();
        p_.out_events = out_events_.list();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Creates and initialises the instance and applies `settings` (plus EG L3 at 90 on every
    // operator) while it is inactive. Empty on success.
    std::string create(std::span<const Setting> settings) {
        std::string error;
        clap_test::ClapLibrary* lib = library(error);
        if (lib == nullptr) return error;
        instance_ = clap_test::PluginInstance::create(*lib, host_, kPluginId);
        if (!instance_) return "the factory refused the plug-in id";
        if (!instance_->init()) return "plugin.init failed";
        return apply(settings);
    }

    // Activates at 48 kHz with at most kBlock frames per call and starts processing.
    std::string activate() {
        if (!instance_->activate(kRate, 1, kBlock)) return "plugin.activate failed";
        if (!instance_->start_processing()) return "plugin.start_processing failed";
        return {};
    }

    // Queues a note-on (note-off) at the start of the next process call.
    void note_on(int16_t key, double velocity) {
        in_.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, key, velocity);
    }
    void note_off(int16_t key) { in_.note(CLAP_EVENT_NOTE_OFF, 0, 0, 0, key, 0.0); }

    // The id and value of a parameter by display name and value text, for param_value.
    std::optional<std::pair<clap_id, double>> value_of(std::string_view name,
                                                       std::string_view text) {
        const auto* params = instance_->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        if (params == nullptr) return std::nullopt;
        const clap_plugin_t* plugin = instance_->plugin();
        for (uint32_t i = 0; i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            if (!params->get_info(plugin, i, &info) || name != info.name) continue;
            double v = 0.0;
            if (!params->text_to_value(plugin, info.id, std::string(text).c_str(), &v))
                return std::nullopt;
            return std::pair{info.id, v};
        }
        return std::nullopt;
    }
    // Queues a parameter change at the start of the next process call.
    void param_value(clap_id id, double v) { in_.param_value(0, id, v); }

    // One process call; the input events are consumed.
    clap_process_status process() noexcept {
        const clap_process_status s = (*instance_)->process(instance_->plugin(), &p_);
        p_.steady_time += kBlock;
        if (in_.size() != 0) in_.clear();
        return s;
    }

    float peak() const {
        float m = 0.0f;
        for (uint32_t i = 0; i < kBlock; ++i)
            m = std::max({m, std::abs(left_[i]), std::abs(right_[i])});
        return m;
    }

  private:
    std::string apply(std::span<const Setting> settings) {
        const auto* params = instance_->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        if (params == nullptr) return "no clap.params extension";
        const clap_plugin_t* plugin = instance_->plugin();

        std::vector<std::pair<std::string, clap_id>> ids;
        const uint32_t count = params->count(plugin);
        for (uint32_t i = 0; i < count; ++i) {
            clap_param_info_t info{};
            if (!params->get_info(plugin, i, &info)) return "get_info failed";
            ids.emplace_back(info.name, info.id);
        }
        auto find = [&](std::string_view name) -> std::optional<clap_id> {
            for (const auto& [n, id] : ids)
                if (n == name) return id;
            return std::nullopt;
        };

        std::vector<Setting> all(settings.begin(), settings.end());
        std::array<std::string, 6> eg_names;
        for (int k = 0; k < 6; ++k) {
            eg_names[k] = "Op " + std::to_string(k + 1) + " EG L3";
            all.push_back({eg_names[k], "90"});
        }

        clap_test::InputEvents events;
        std::vector<std::pair<clap_id, double>> wanted;
        for (const Setting& s : all) {
            const auto id = find(s.name);
            if (!id) return "no parameter named \"" + std::string(s.name) + "\"";
            double v = 0.0;
            const std::string text(s.text);
            if (!params->text_to_value(plugin, *id, text.c_str(), &v))
                return "\"" + std::string(s.name) + "\" does not take \"" + text + "\"";
            events.param_value(0, *id, v);
            wanted.emplace_back(*id, v);
        }
        clap_test::OutputEvents sink;
        params->flush(plugin, events.list(), sink.list());
        for (const auto& [id, v] : wanted) {
            double got = 0.0;
            if (!params->get_value(plugin, id, &got) || got != v)
                return "parameter " + std::to_string(id) + " did not take its value";
        }
        return {};
    }

    clap_test::TestHost host_;
    std::optional<clap_test::PluginInstance> instance_;
    std::array<float, kBlock> left_{}, right_{};
    float* ptrs_[2] = {};
    clap_audio_buffer_t out_{};
    clap_test::InputEvents in_;
    clap_test::OutputEvents out_events_;
    clap_process_t p_{};
};

// Starts the scenario and plays its notes from key 40 upward in whole tones, velocity 0.8.
std::string start_scenario(Rig& rig, bool rich) {
    std::string e = rich ? rig.create(kRichSettings) : rig.create(kPlainSettings);
    if (e.empty()) e = rig.activate();
    if (!e.empty()) return e;
    const int notes = rich ? 20 : 16;
    for (int k = 0; k < notes; ++k) rig.note_on(static_cast<int16_t>(40 + 2 * k), 0.8);
    return {};
}

// CPU time of this thread in seconds (not counting time the thread waited to be scheduled).
double thread_cpu_seconds() noexcept {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Per-block CPU times of the timed loop: the slowest against the mean and the deadline (the
// block's own duration at 48 kHz, 5.33 ms for 256 frames).
struct BlockTimes {
    double sum = 0.0, slowest = 0.0;
    std::int64_t blocks = 0;
    std::vector<double> each;  // every block's time, reserved before the timed loop

    explicit BlockTimes(benchmark::State& state) {
        each.reserve(static_cast<std::size_t>(
            std::min<benchmark::IterationCount>(state.max_iterations, std::int64_t{1} << 20)));
    }
    void add(double seconds) noexcept {
        sum += seconds;
        slowest = std::max(slowest, seconds);
        ++blocks;
        if (each.size() < each.capacity()) each.push_back(seconds);
    }
    void report(benchmark::State& state) const {
        if (blocks == 0) return;
        const double mean = sum / static_cast<double>(blocks);
        state.counters["mean_block_us"] = 1e6 * mean;
        state.counters["slowest_block_us"] = 1e6 * slowest;
        state.counters["slowest_over_mean"] = slowest / mean;
        state.counters["slowest_pct_of_deadline"] = 100.0 * slowest / (kBlock / kRate);
        // Share of blocks above twice the mean, in per mille.
        const auto over =
            std::count_if(each.begin(), each.end(), [&](double t) { return t > 2.0 * mean; });
        state.counters["over_twice_mean_permille"] =
            each.empty() ? 0.0
                         : 1000.0 * static_cast<double>(over) / static_cast<double>(each.size());
    }
};

void run(benchmark::State& state, bool rich) {
    Rig rig;
    if (const std::string e = start_scenario(rig, rich); !e.empty()) {
        state.SkipWithError(e.c_str());
        return;
    }
    for (int warm = 0; warm < kWarmupBlocks; ++warm) {
        if (rig.process() != CLAP_PROCESS_CONTINUE) {
            state.SkipWithError("process failed during warm-up");
            return;
        }
    }
    if (!(rig.peak() > 0.0f)) {
        state.SkipWithError("silent after warm-up");
        return;
    }
    // Throughput: nothing but process calls in the timed loop. Reading the thread's CPU clock is
    // a system call (about 1.6 us on this VM, 4 to 8 % of a plain block), so the per-block times
    // come from a second pass of as many blocks, after the timed loop.
    int failed = 0;
    for (auto _ : state) {
        failed += rig.process() != CLAP_PROCESS_CONTINUE;
        benchmark::ClobberMemory();
    }
    BlockTimes times(state);
    for (std::int64_t b = 0; b < static_cast<std::int64_t>(times.each.capacity()); ++b) {
        const double t0 = thread_cpu_seconds();
        const clap_process_status s = rig.process();
        times.add(thread_cpu_seconds() - t0);
        failed += s != CLAP_PROCESS_CONTINUE;
    }
    if (failed != 0) state.SkipWithError("process failed while timed");
    times.report(state);
    state.counters["voices"] = kSoundingVoices;
    // Seconds per sounding voice and host sample (printed with an SI prefix: "40n" is 40 ns).
    state.counters["per_voice_sample"] = benchmark::Counter(
        static_cast<double>(kBlock) * kSoundingVoices,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio rendered per second of CPU time on one core.
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PluginPlain(benchmark::State& state) {
    run(state, false);
}
void BM_PluginRich(benchmark::State& state) {
    run(state, true);
}

// The rich scenario as it is played: every kPlayedCycle (64) blocks (1/3 s) four held notes are
// released and four new ones start (stealing the oldest voices), and a few blocks later the
// algorithm and then the filter cutoff change. Each block is timed in thread CPU time; the counters
// give the slowest block against the mean and against the deadline.
constexpr int kPlayedCycle = 64;

void BM_PluginRichPlayed(benchmark::State& state) {
    Rig rig;
    if (const std::string e = start_scenario(rig, true); !e.empty()) {
        state.SkipWithError(e.c_str());
        return;
    }
    const auto algo_a = rig.value_of("Algorithm", "5");
    const auto algo_b = rig.value_of("Algorithm", "7");
    const auto cutoff_a = rig.value_of("Filter Cutoff", "3000");
    const auto cutoff_b = rig.value_of("Filter Cutoff", "1500");
    if (!algo_a || !algo_b || !cutoff_a || !cutoff_b) {
        state.SkipWithError("no Algorithm or Filter Cutoff parameter");
        return;
    }
    for (int warm = 0; warm < kWarmupBlocks; ++warm) rig.process();
    int failed = 0;
    std::int64_t block = 0;
    int round = 0;
    BlockTimes times(state);
    // Mean CPU time of each block position of the cycle over the rounds: single slow blocks on
    // a loaded machine are often another process's doing (cache, or a VM's stolen time), the
    // same position slow in every round is the plug-in's.
    std::array<double, kPlayedCycle> at_phase{};
    for (auto _ : state) {
        const int phase = static_cast<int>(block % kPlayedCycle);
        if (phase == 0) {
            // Keys 40.. in whole tones are held; release four and start four above them.
            const int16_t base = static_cast<int16_t>(40 + 2 * (4 * (round % 5)));
            for (int16_t k = 0; k < 4; ++k) {
                rig.note_off(static_cast<int16_t>(base + 2 * k));
                rig.note_on(static_cast<int16_t>(base + 2 * k + 1), 0.8);
            }
            ++round;
        } else if (phase == 16) {
            const auto& v = (round % 2) != 0 ? *algo_b : *algo_a;
            rig.param_value(v.first, v.second);
        } else if (phase == 32) {
            const auto& v = (round % 2) != 0 ? *cutoff_b : *cutoff_a;
            rig.param_value(v.first, v.second);
        }
        const double t0 = thread_cpu_seconds();
        const clap_process_status s = rig.process();
        const double t = thread_cpu_seconds() - t0;
        times.add(t);
        at_phase[static_cast<std::size_t>(phase)] += t;
        failed += s != CLAP_PROCESS_CONTINUE;
        ++block;
        benchmark::ClobberMemory();
    }
    if (failed != 0) state.SkipWithError("process failed while timed");
    times.report(state);
    if (block >= kPlayedCycle) {
        const auto worst = std::max_element(at_phase.begin(), at_phase.end());
        state.counters["worst_position"] = static_cast<double>(worst - at_phase.begin());
        state.counters["worst_position_over_mean"] = *worst / (times.sum / kPlayedCycle);
        state.counters["note_starts_over_mean"] = at_phase[0] / (times.sum / kPlayedCycle);
    }
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- Resident memory ------------------------------------------------------------------------

// Resident pages of this process in bytes: all of them, and the file-backed ones (the loaded
// libraries' code and data, which other processes mapping the same files share). Second and
// third fields of /proc/self/statm, in pages.
struct Resident {
    long all = 0;
    long file = 0;
};
Resident resident() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, all = 0, file = 0;
    statm >> size >> all >> file;
    const long page = sysconf(_SC_PAGESIZE);
    return {all * page, file * page};
}

// The child's side: loads the library, then creates `n` instances one after the other, each
// active at 48 kHz with the rich scenario's patch and notes and one block processed, so pages
// that are touched only when rendering count too. Prints one line of byte counts:
// "<library> <first instance> <all n instances> <activate and first block, all n instances>
//  <file-backed part of the first instance>".
int memory_probe(int n) {
    const Resident start = resident();
    std::string error;
    if (library(error) == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const Resident loaded = resident();
    std::vector<std::unique_ptr<Rig>> rigs;
    Resident first;
    long active_part = 0;  // growth during activate and the first block, summed
    for (int i = 0; i < n; ++i) {
        auto rig = std::make_unique<Rig>();
        std::string e = rig->create(kRichSettings);
        const long inactive = resident().all;
        if (e.empty()) e = rig->activate();
        if (e.empty()) {
            for (int k = 0; k < 20; ++k) rig->note_on(static_cast<int16_t>(40 + 2 * k), 0.8);
            if (rig->process() != CLAP_PROCESS_CONTINUE) e = "process failed";
        }
        if (!e.empty()) {
            std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
        active_part += resident().all - inactive;
        rigs.push_back(std::move(rig));
        if (i == 0) first = resident();
    }
    const long all = resident().all - loaded.all;
    std::printf("%ld %ld %ld %ld %ld\n", loaded.all - start.all, first.all - loaded.all, all,
                active_part, first.file - loaded.file);
    std::fflush(stdout);
    return 0;
}

// Runs memory_probe in a fresh process and returns its line, or an error text.
std::optional<std::array<long, 5>> spawn_probe(int n, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string count = std::to_string(n);
    char arg0[] = "ostrel_plugin_bench";
    char arg1[] = "--memory-probe";
    char* argv[] = {arg0, arg1, const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[256];
        ssize_t got = 0;
        while ((got = read(fds[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (rc != 0) {
        error = "cannot start the memory probe";
        return std::nullopt;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::array<long, 5> v{};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) {
        error = "the memory probe failed (details on stderr)";
        return std::nullopt;
    }
    return v;
}

void BM_PluginMemory(benchmark::State& state) {
    constexpr double kMiB = 1024.0 * 1024.0;
    std::array<long, 5> v{};
    for (auto _ : state) {
        std::string error;
        const auto got = spawn_probe(kMemoryInstances, error);
        if (!got) {
            state.SkipWithError(error.c_str());
            return;
        }
        v = *got;
    }
    const double library_mib = static_cast<double>(v[0]) / kMiB;
    const double first_mib = static_cast<double>(v[1]) / kMiB;
    const double per_mib = static_cast<double>(v[2]) / kMemoryInstances / kMiB;
    const double next_mib = static_cast<double>(v[2] - v[1]) / (kMemoryInstances - 1) / kMiB;
    const double active_mib = static_cast<double>(v[3]) / kMemoryInstances / kMiB;
    const double first_file_mib = static_cast<double>(v[4]) / kMiB;
    state.counters["instances"] = kMemoryInstances;
    state.counters["MiB_library"] = library_mib;
    state.counters["MiB_first"] = first_mib;
    state.counters["MiB_first_file_backed"] = first_file_mib;
    state.counters["MiB_per_instance"] = per_mib;
    state.counters["MiB_each_after_first"] = next_mib;
    state.counters["MiB_active_part"] = active_mib;
    std::printf(
        "resident memory at 48 kHz: library loaded %.2f MiB; first instance %.2f MiB "
        "(%.2f MiB of it file-backed: the library's code and data pages); %d instances "
        "%.2f MiB each (%.2f MiB each after the first; of each, %.2f MiB from activate "
        "and the first block)\n",
        library_mib, first_mib, first_file_mib, kMemoryInstances, per_mib, next_mib, active_mib);
    std::fflush(stdout);
}

BENCHMARK(BM_PluginPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginRich)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginRichPlayed)->Unit(benchmark::kMicrosecond)->Iterations(1280);
BENCHMARK(BM_PluginMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The plain and rich scenarios again in a child process whose instances run the set named
// (OSTREL_KERNELS's value).
void run_narrower_pass(const char* set) {
    std::fflush(stdout);
    setenv(ostrel::engine::kKernelSetEnv, set, 1);
    char arg0[] = "ostrel_plugin_bench";
    char arg1[] = "--benchmark_filter=BM_Plugin(Plain|Rich|RichPlayed)(/|$)";
    char arg2[] = "--single-pass";  // the parent starts every narrower pass itself
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "ostrel_plugin_bench: cannot start the %s pass\n", set);
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The probe child inherits XDG_DATA_HOME from the parent, which owns and removes it.
    if (argc == 3 && std::string_view(argv[1]) == "--memory-probe")
        return memory_probe(std::max(1, std::atoi(argv[2])));

    const probe::TempDir home("ostrel-bench");  // the data home, removed on exit
    if (home.path().empty()) {
        std::fprintf(stderr, "ostrel_plugin_bench: cannot make a temporary folder\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);

    // A narrower pass started by run_narrower_pass starts none of its own.
    const bool single_pass = argc >= 2 && std::string_view(argv[argc - 1]) == "--single-pass";
    if (single_pass) --argc;

    using ostrel::engine::KernelSet;
    const KernelSet kernels = ostrel::engine::choose_kernel_set(
        ostrel::engine::cpu_kernel_set(), std::getenv(ostrel::engine::kKernelSetEnv));
    benchmark::AddCustomContext("kernels", std::string(ostrel::engine::kernel_set_name(kernels)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!single_pass && kernels == KernelSet::Avx512) run_narrower_pass("avx2-fma");
    if (!single_pass && kernels != KernelSet::Baseline) run_narrower_pass("baseline");
    return 0;
}
