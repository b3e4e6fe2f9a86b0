// The output limiter of the built file holds full scale: with "Limiter" on, loud chords at
// master volume +6 dB never give a sample above 1.0 in magnitude, at any sample rate or block
// size. The same patch with the limiter off goes well past full scale, so the limiter is
// shown to be doing the work.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "plugin/tests/render_rig.h"
#include "tests/support/event_lists.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

class Limiter : public RenderRig {
  protected:
    struct Case {
        const char* what;
        double rate;
        uint32_t block;
        int dynamics;  // 1: Dyn On, +24 dB makeup, 12 dB drive; 2: +24 dB at ratio 1, no drive
        double switch_on_s;  // < 0: on from the start; else switched on by an event then
    };

    // Peak magnitude from `from_s` seconds on, over `seconds` of chords re-struck every
    // quarter second (the attacks are where a look-ahead limiter overshoots).
    float play(const Case& c, bool limiter_on, double seconds, double from_s) {
        auto& inst = make_instance();
        read_rows(inst);
        // A loud patch: every operator at full level, the last algorithm, eight lanes a voice.
        InputEvents patch;
        for (int op = 1; op <= 6; ++op)
            patch.param_value(0, id("Op " + std::to_string(op) + " Level"), 99);
        patch.param_value(0, id("Algorithm"), row("Algorithm").max);
        patch.param_value(0, id("Stack Density"), row("Stack Density").max);
        patch.param_value(0, id("Master Vol"), 6.0);
        patch.param_value(0, id("Limiter"), limiter_on && c.switch_on_s < 0 ? 1.0 : 0.0);
        if (c.dynamics > 0) {
            patch.param_value(0, id("Dyn On"), 1.0);
            patch.param_value(0, id("Dyn Makeup"), 24.0);
            patch.param_value(0, id("Dyn Drive"), c.dynamics == 1 ? 12.0 : 0.0);
            patch.param_value(0, id("Dyn Thresh"), 0.0);
            if (c.dynamics == 2) patch.param_value(0, id("Dyn Ratio"), 1.0);
        }
        params_->flush(inst.plugin(), patch.list(), &sink_.list);  // main thread, inactive
        EXPECT_TRUE(inst.activate(c.rate, 1, kMaxFrames));
        EXPECT_TRUE(inst.start_processing());

        // Chords of ten keys over four octaves, a new one each quarter second.
        const int chords[][10] = {{24, 31, 36, 40, 43, 48, 52, 55, 60, 64},
                                  {29, 36, 41, 45, 48, 53, 57, 60, 65, 69},
                                  {26, 33, 38, 42, 45, 50, 54, 57, 62, 66},
                                  {31, 38, 43, 47, 50, 55, 59, 62, 67, 71}};
        const auto total = static_cast<uint64_t>(seconds * c.rate);
        const auto quarter = static_cast<uint64_t>(0.25 * c.rate);
        const auto from = static_cast<uint64_t>(from_s * c.rate);
        const auto switch_at =
            c.switch_on_s < 0 ? UINT64_MAX : static_cast<uint64_t>(c.switch_on_s * c.rate);
        InputEvents in;
        float peak = 0.0f;
        long clipped = 0;  // samples at full scale, where the final clip caught the gain
        int struck = -1;
        for (uint64_t at = 0; at < total;) {
            const auto frames = static_cast<uint32_t>(std::min<uint64_t>(c.block, total - at));
            const int chord = static_cast<int>(at / quarter);
            if (chord != struck) {
                if (struck >= 0)
                    for (int key : chords[struck % 4])
                        in.note(CLAP_EVENT_NOTE_OFF, 0, 0, 0, static_cast<int16_t>(key), 0.0);
                for (int key : chords[chord % 4])
                    in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, static_cast<int16_t>(key), 1.0);
                struck = chord;
            }
            if (limiter_on && at <= switch_at && switch_at < at + frames)
                in.param_value(static_cast<uint32_t>(switch_at - at), id("Limiter"), 1.0);
            EXPECT_EQ(process(inst, frames, in), CLAP_PROCESS_CONTINUE);
            in.clear();
            for (uint32_t i = 0; i < frames; ++i) {
                if (at + i < from) continue;
                peak = std::max({peak, std::fabs(left_[i]), std::fabs(right_[i])});
                clipped += (std::fabs(left_[i]) >= 1.0f) + (std::fabs(right_[i]) >= 1.0f);
                EXPECT_TRUE(std::isfinite(left_[i]) && std::isfinite(right_[i]));
            }
            at += frames;
        }
        inst.stop_processing();
        inst.deactivate();
        instance.reset();
        if (limiter_on) std::cout << "  " << clipped << " samples at full scale\n";
        return peak;
    }
};

TEST_F(Limiter, LoudChordsAtPlusSixDecibelsNeverPassFullScale) {
    const Case cases[] = {
        {"48 kHz, 256-frame blocks", 48000.0, 256, 0, -1.0},
        {"44.1 kHz, 1-frame blocks", 44100.0, 1, 0, -1.0},
        {"96 kHz, 2048-frame blocks, dynamics +24 dB", 96000.0, 2048, 1, -1.0},
        {"48 kHz, 33-frame blocks, dynamics +24 dB", 48000.0, 33, 1, -1.0},
        // The loudest the gain structure allows: makeup +24 dB with nothing taken off.
        {"48 kHz, 64-frame blocks, +24 dB at ratio 1", 48000.0, 64, 2, -1.0},
        // Switched on mid-chord: the switch crossfades over about 10 ms (settled to 1e-6 within
        // 14 time constants), after which full scale holds.
        {"48 kHz, switched on at 0.3 s", 48000.0, 128, 1, 0.3},
    };
    for (const Case& c : cases) {
        const double from = c.switch_on_s < 0 ? 0.0 : c.switch_on_s + 0.15;
        const float limited = play(c, true, from + 0.8, from);
        const float free = play(c, false, from + 0.3, from);
        std::cout << c.what << ": peak " << limited << " limited, " << free << " without\n";
        EXPECT_LE(limited, 1.0f) << c.what;
        // Loud enough to be limited, and the limited output sits near its ceiling.
        EXPECT_GT(free, 1.5f) << c.what;
        EXPECT_GT(limited, 0.85f) << c.what;
    }
}

}  // namespace
}  // namespace ostrel::testing
