// Random patches through the built plug-in: one seed of every flavour (the first of each in a
// new editor's sequence) handed to the plug-in as a host restoring its values would, then
// played on a note of the flavour's range with the plug-in's own process call. Each one is
// finite, audible and below full scale. The engine-level checks of 1,000 patches are in
// ostrel/src/random/tests.

#include <algorithm>
#include <cmath>
#include <vector>

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/audition.h"
#include "ostrel/src/random/random_sound.h"
#include "plugin/tests/plugin_fixture.h"
#include "quillet/random_preset.h"
#include "tests/support/event_lists.h"
#include "tests/support/probe.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;
using randomiser::Flavour;

// The rate and block size given to activate and used to turn seconds into frames.
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

using RandomPatches = PluginFile;

// Seeds are drawn as a new editor would draw them, starting from word 0, and each flavour is
// played on its first appearance. The loop stops at 400 draws or once every flavour is done, and
// the final check fails if some flavour never appeared.
TEST_F(RandomPatches, OneOfEachFlavourPlaysThroughThePlugin) {
    std::vector<float> defaults(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) defaults[i] = PARAMS[i].default_value;
    std::vector<bool> done(randomiser::kFlavourCount, false);
    uint64_t word = 0;
    int played = 0;
    for (int press = 0; press < 400 && played < static_cast<int>(done.size()); ++press) {
        const quillet::SeedDraw d = quillet::draw_seed(word);
        // Each draw returns the word for the next one, which reproduces the editor's sequence.
        word = d.next_word;
        const Flavour f = randomiser::flavour_of(d.seed);
        if (done[static_cast<std::size_t>(f)]) continue;
        done[static_cast<std::size_t>(f)] = true;
        ++played;
        quillet::Rng rng = d.seed.rng();
        const quillet::RandomSound sound = randomiser::random_sound(rng, defaults, defaults);
        SCOPED_TRACE(d.seed.text() + " " + sound.comment);

        // A fresh instance for each flavour. It is released at the end of the iteration so the
        // next make_instance starts clean.
        auto& inst = make_instance();
        {
            InputEvents values_in;
            OutputEvents values_out;
            for (std::size_t i = 0; i < kParamCount; ++i)
                values_in.param_value(0, PARAMS[i].clap_id, sound.values[i]);
            const auto* params = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            ASSERT_NE(params, nullptr);
            // flush on the inactive instance applies all values at time 0, as a host restoring a
            // patch does.
            params->flush(inst.plugin(), values_in.list(), values_out.list());
        }
        ASSERT_TRUE(inst.activate(kRate, 1, kBlock));
        ASSERT_TRUE(inst->start_processing(inst.plugin()));

        const randomiser::Playing how = randomiser::playing_for(f);
        // The hold is capped at one second and followed by a 0.5 s tail. For example, hold_s 2.5
        // gives hold 48000 and total 72000 frames.
        const auto hold = static_cast<uint64_t>(std::min(how.hold_s, 1.0) * kRate);
        const uint64_t total = hold + static_cast<uint64_t>(0.5 * kRate);
        std::vector<float> left(kBlock), right(kBlock);
        float* ptrs[2] = {left.data(), right.data()};
        clap_audio_buffer_t out{};
        out.data32 = ptrs;
        out.channel_count = 2;
        InputEvents in;
        OutputEvents outs;
        bool finite = true;
        double peak = 0, loudest = 0, frame_sum = 0;
        uint32_t in_frame = 0;
        for (uint64_t frame = 0; frame < total; frame += kBlock) {
            in.clear();
            if (frame == 0)
                in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, static_cast<int16_t>(how.key), how.velocity);
            // The note-off goes in the block that contains frame hold, at offset hold - frame. For
            // example, hold 48000 falls in the block at 47872, at offset 128.
            if (frame <= hold && hold < frame + kBlock)
                in.note(CLAP_EVENT_NOTE_OFF, static_cast<uint32_t>(hold - frame), 0, 0,
                        static_cast<int16_t>(how.key), 0.0);
            clap_process_t p{};
            p.steady_time = static_cast<int64_t>(frame);
            p.frames_count = kBlock;
            p.audio_outputs = &out;
            p.audio_outputs_count = 1;
            p.in_events = in.list();
            p.out_events = outs.list();
            ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
            outs.clear();
            for (uint32_t i = 0; i < kBlock; ++i) {
                const double l = left[i], r = right[i];
                if (!std::isfinite(l) || !std::isfinite(r)) finite = false;
                peak = std::max({peak, std::abs(l), std::abs(r)});
                frame_sum += 0.5 * (l * l + r * r);
                // Every 480 frames (10 ms) the mean power of the two channels becomes one RMS
                // window. loudest keeps the largest window, so a short burst counts as audible.
                if (++in_frame == 480) {  // 10 ms
                    loudest = std::max(loudest, std::sqrt(frame_sum / 480));
                    frame_sum = 0;
                    in_frame = 0;
                }
            }
        }
        inst->stop_processing(inst.plugin());
        inst.deactivate();
        instance.reset();

        EXPECT_TRUE(finite);
        EXPECT_GT(probe::db(loudest), randomiser::kAudibleDb) << "silent";
        EXPECT_LT(peak, randomiser::kFullScale) << "clips";
    }
    EXPECT_EQ(played, static_cast<int>(done.size()));
}

}  // namespace
}  // namespace ostrel::testing
