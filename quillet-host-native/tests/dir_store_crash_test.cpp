// Saving is crash-safe: a writer process killed at random moments during many saves
// leaves either the old preset or the new one, never a partial or empty file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "quillet-host-native/dir_store.h"
#include "quillet-model/preset.h"
#include "tests/support/probe.h"

namespace quillet::native {
namespace {

std::string preset_text(const std::string& name, uint32_t count, std::mt19937& rng) {
    Preset p;
    p.name = name;
    p.comment = std::string(rng() % 2000, 'c');
    for (uint32_t id = 0; id < count; ++id)
        p.values.push_back({id, static_cast<float>(rng() % 100000) / 7.0f});
    return to_text(p, {});
}

// Saves without end; after each finished save it writes one byte to `done_fd`, so the parent
// can choose to kill it only once a save has gone through.
[[noreturn]] void write_forever(const std::filesystem::path& root, unsigned seed, int done_fd) {
    std::mt19937 rng(seed);
    DirStore store(root);
    for (unsigned i = 0;; ++i) {
        const uint32_t count = 50 + rng() % 400;
        const auto text =
            preset_text("Round " + std::to_string(i) + " of " + std::to_string(count), count, rng);
        if (!store.write({"Crash", "Folder"}, text)) ::_exit(3);
        const char one = 1;
        (void)!::write(done_fd, &one, 1);
    }
}

TEST(DirStoreCrash, KilledWritersNeverLeaveABrokenPreset) {
    probe::TempDir tmp;
    const auto root = tmp.path() / "presets";
    std::mt19937 rng(77);
    DirStore store(root);
    ASSERT_TRUE(store.write({"Crash", "Folder"}, preset_text("Initial", 335, rng)));

    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    int replaced = 0;  // rounds in which the killed writer had finished at least one save
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3) && rounds < 500) {
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(done[0]);
            write_forever(root, static_cast<unsigned>(rounds), done[1]);
        }
        ::close(done[1]);
        // Odd rounds wait for a finished save, then kill within the next few milliseconds, so
        // kills land inside later saves however loaded the machine is; even rounds kill at
        // once, usually inside the first save.
        if (rounds % 2 == 1) {
            char byte = 0;
            ASSERT_EQ(::read(done[0], &byte, 1), 1);
            const timespec pause{0, static_cast<long>(rng() % 5'000'000)};
            ::nanosleep(&pause, nullptr);
        }
        ::kill(pid, SIGKILL);
        ::close(done[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
        ++rounds;

        const auto text = store.read({"Crash", "Folder"});
        ASSERT_TRUE(text) << "round " << rounds;
        ASSERT_FALSE(text->empty());
        const auto preset = parse(*text);
        ASSERT_TRUE(preset) << preset.error();
        ASSERT_TRUE(preset->name == "Initial" || preset->name.starts_with("Round "))
            << preset->name;
        // The next writer starts again from "Initial" so every round shows whether it got through.
        if (preset->name != "Initial") {
            ++replaced;
            ASSERT_TRUE(store.write({"Crash", "Folder"}, preset_text("Initial", 335, rng)));
        }
        ASSERT_TRUE(text->ends_with("\n"));
        // A save cut short could still parse; its value count would then fall short.
        const size_t expected_count =
            preset->name == "Initial"
                ? 335
                : std::stoul(preset->name.substr(preset->name.rfind(' ') + 1));
        ASSERT_EQ(preset->values.size(), expected_count);
        ASSERT_EQ(store.tree(), (std::vector<Folder>{{std::nullopt, {}}, {"Folder", {"Crash"}}}));
    }
    std::printf("%d writers killed, %d of them after at least one save\n", rounds, replaced);
    EXPECT_GT(rounds, 20);
    EXPECT_GT(replaced, 5);
    EXPECT_LT(replaced, rounds);  // and some were killed before their first save finished
    // A save after all those interrupted ones still works and replaces the preset.
    ASSERT_TRUE(store.write({"Crash", "Folder"}, "name = Final\n"));
    EXPECT_EQ(store.read({"Crash", "Folder"}), "name = Final\n");
}

}  // namespace
}  // namespace quillet::native
