// Hostile hosts through the C ABI of the built file: thousands of blocks of random sizes with
// random parameter values over every id (in range, far out of range, NaN and infinities),
// random notes, raw MIDI, transport records and in-list transport events at random sample
// times, now and then a state load. Every output sample must be finite and bounded.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

#include "plugin/tests/render_rig.h"
#include "tests/support/event_lists.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

// The bound with the limiter free to be off, from the gain structure. A voice sums its lanes
// at 1/sqrt(density) and its carriers at 1/sqrt(carriers), so with every operator at full level
// it peaks at most sqrt(8 * 6) = 6.9 per channel; 20 voices give 139. The dynamics makeup
// (+24 dB, x15.8, with ratio 1 nothing is taken off) and master volume (+6 dB, x2) raise that by
// 31.7 to about 4400; the tanh drive only compresses. Delay, phaser and reverb feedback stay
// below 1, and on material as unaligned as this they add far less than the remaining margin. A
// runaway path (filter, feedback, an effect, a bad smoothing value) goes past 5000 or to
// infinity. (Measured through the plug-in in the limiter test: ten held keys of eight lanes and
// six carriers peak at 57 with master +6 dB, and at 899 with +24 dB makeup at ratio 1 on top.)
constexpr float kFreeBound = 5000.0f;
// With the limiter on and settled, nothing may leave full scale.
constexpr float kLimitedBound = 1.0f;

class Fuzz : public RenderRig {
  protected:
    struct Result {
        float peak = 0.0f;
        long blocks = 0;
        long samples = 0;
        long nonfinite = 0;
        long over_bound = 0;
        float after_reset = 0.0f;  // peak of the blocks rendered after a final reset
    };

    // Plays `blocks` random blocks. With `hold_limiter` the "Limiter" parameter is set on before
    // activation and never touched again; otherwise it is fuzzed like every other parameter.
    Result run(uint32_t seed, double sample_rate, int blocks, bool hold_limiter, float bound) {
        Result r;
        std::mt19937 rng(seed);
        auto& inst = make_instance();
        read_rows(inst);
        const clap_id limiter = id("Limiter");
        if (hold_limiter) {
            InputEvents on;
            on.param_value(0, limiter, 1.0);
            params_->flush(inst.plugin(), on.list(), &sink_.list);  // main thread, inactive
        }
        EXPECT_TRUE(inst.activate(sample_rate, 1, kMaxFrames));
        EXPECT_TRUE(inst.start_processing());

        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto chance = [&](double p) { return unit(rng) < p; };
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        const std::array<double, 9> hostile = {std::numeric_limits<double>::quiet_NaN(),
                                               std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               1e30,
                                               -1e30,
                                               1e300,
                                               -5e6,
                                               std::numeric_limits<double>::denorm_min(),
                                               -0.0};
        // Loud values for the gain stages are likelier than uniform picks would make them.
        const clap_id master = id("Master Vol");
        const clap_id makeup = id("Dyn Makeup");
        const clap_id density = id("Stack Density");

        InputEvents in;
        struct Ev {
            uint32_t time;
            int kind;
            clap_id id;
            double value;
            int16_t port, channel, key;
            uint8_t b0, b1, b2;
        };
        std::vector<Ev> evs;

        for (int block = 0; block < blocks; ++block) {
            // Block sizes 1..2048, spread evenly over octaves so short blocks are common; now
            // and then an empty block.
            const uint32_t frames =
                chance(0.01)
                    ? 0
                    : std::clamp<uint32_t>(static_cast<uint32_t>(std::exp2(unit(rng) * 11.0)), 1,
                                           kMaxFrames);
            const int count = pick(48);
            for (int k = 0; k < count; ++k) {
                Ev e{};
                // Now and then an event stamped past the block's end.
                const int span = static_cast<int>(std::max(frames, 1u));
                e.time = chance(0.02) ? frames + static_cast<uint32_t>(pick(100))
                                      : static_cast<uint32_t>(pick(span));
                e.kind = pick(10);
                switch (e.kind) {
                    case 0:
                    case 1:
                    case 2:
                    case 3: {  // parameter value
                        const int i = pick(static_cast<int>(kParamCount));
                        e.id =
                            chance(0.01) ? (chance(0.5) ? CLAP_INVALID_ID : 100000u) : rows_[i].id;
                        if (hold_limiter && e.id == limiter) e.id = master;
                        if (chance(0.1)) e.id = chance(0.5) ? master : makeup;
                        if (chance(0.02)) e.id = density;
                        e.value = chance(0.25) ? hostile[pick(hostile.size())]
                                               : rows_[i].at(chance(0.3) ? (chance(0.5) ? 0 : 1)
                                                                         : unit(rng));
                        if ((e.id == master || e.id == makeup) && chance(0.5))
                            e.value = e.id == master ? 6.0 : 24.0;
                        break;
                    }
                    case 4:
                    case 5:
                    case 6: {  // note on, off or choke
                        static constexpr uint16_t types[] = {CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_ON,
                                                             CLAP_EVENT_NOTE_OFF,
                                                             CLAP_EVENT_NOTE_CHOKE};
                        e.b0 = static_cast<uint8_t>(types[pick(4)] & 0xFF);
                        e.key = static_cast<int16_t>(chance(0.02) ? -1 : pick(128));
                        e.channel = static_cast<int16_t>(chance(0.02) ? -1 : pick(16));
                        e.port = static_cast<int16_t>(chance(0.02) ? 1 : 0);
                        e.value = chance(0.05) ? hostile[pick(hostile.size())] : unit(rng);
                        break;
                    }
                    case 7:
                    case 8: {  // raw MIDI: the controllers the synth reads, or anything
                        static constexpr uint8_t kinds[][2] = {{0xB0, 64}, {0xB0, 1}, {0xE0, 0},
                                                               {0xD0, 0},  {0x90, 0}, {0x80, 0}};
                        if (chance(0.7)) {
                            const auto& k = kinds[pick(6)];
                            e.b0 = static_cast<uint8_t>(k[0] | pick(16));
                            e.b1 = k[1] != 0 ? k[1] : static_cast<uint8_t>(pick(128));
                        } else {
                            e.b0 = static_cast<uint8_t>(pick(256));
                            e.b1 = static_cast<uint8_t>(pick(256));
                        }
                        e.b2 = static_cast<uint8_t>(chance(0.8) ? pick(128) : pick(256));
                        e.port = static_cast<int16_t>(chance(0.03) ? 2 : 0);
                        break;
                    }
                    default:  // a transport event inside the list
                        break;
                }
                evs.push_back(e);
            }
            std::stable_sort(evs.begin(), evs.end(),
                             [](const Ev& a, const Ev& b) { return a.time < b.time; });
            for (const Ev& e : evs) {
                switch (e.kind) {
                    case 0:
                    case 1:
                    case 2:
                    case 3:
                        in.param_value(e.time, e.id, e.value);
                        break;
                    case 4:
                    case 5:
                    case 6:
                        in.note(e.b0, e.time, e.port, e.channel, e.key, e.value);
                        break;
                    case 7:
                    case 8:
                        in.midi(e.time, static_cast<uint16_t>(e.port), e.b0, e.b1, e.b2);
                        break;
                    default: {
                        clap_event_transport_t t{};
                        t.header = {sizeof t, e.time, CLAP_CORE_EVENT_SPACE_ID,
                                    CLAP_EVENT_TRANSPORT, 0};
                        t.flags = static_cast<uint32_t>(rng());
                        t.tempo = hostile[pick(hostile.size())];
                        in.add(t);
                        // A note-on and a value event from another event space, to be ignored.
                        clap_event_note_t n{};
                        n.header = {sizeof n, e.time, 0x1234, CLAP_EVENT_NOTE_ON, 0};
                        n.channel = 0;
                        n.key = 60;
                        n.velocity = std::numeric_limits<double>::quiet_NaN();
                        in.add(n);
                        clap_event_param_value_t v{};
                        v.header = {sizeof v, e.time, 0x1234, CLAP_EVENT_PARAM_VALUE, 0};
                        v.param_id = master;
                        v.value = 1e30;
                        in.add(v);
                    }
                }
            }
            evs.clear();

            // The transport record: random flags, tempo and signature, hostile now and then.
            transport_.flags = static_cast<uint32_t>(rng()) & 0xFF;
            if (chance(0.7)) transport_.flags |= CLAP_TRANSPORT_IS_PLAYING;
            transport_.tempo =
                chance(0.1) ? hostile[pick(hostile.size())] : 20.0 + 280.0 * unit(rng);
            transport_.song_pos_beats = static_cast<clap_beattime>(rng()) << pick(24);
            transport_.tsig_num = static_cast<uint16_t>(pick(20));
            transport_.tsig_denom = static_cast<uint16_t>(pick(20));

            // A state load between blocks now and then, all values in range.
            if (chance(0.004)) {
                std::vector<double> v(rows_.size());
                for (std::size_t i = 0; i < rows_.size(); ++i) v[i] = rows_[i].at(unit(rng));
                if (hold_limiter) v[index("Limiter")] = 1.0;
                EXPECT_TRUE(load_state(inst, state_blob(v)));
            }
            if (chance(0.002)) inst->reset(inst.plugin());

            const bool stereo = !chance(0.05);
            const bool with_transport = !chance(0.05);
            EXPECT_EQ(process(inst, frames, in, stereo, with_transport), CLAP_PROCESS_CONTINUE);
            in.clear();
            for (uint32_t i = 0; i < frames; ++i) {
                for (float s : {left_[i], stereo ? right_[i] : 0.0f}) {
                    if (!std::isfinite(s)) {
                        ++r.nonfinite;
                        continue;
                    }
                    r.peak = std::max(r.peak, std::fabs(s));
                    if (std::fabs(s) > bound) ++r.over_bound;
                }
            }
            r.samples += frames;
            ++r.blocks;
        }
        // Whatever the session left behind, a reset returns the instance to silence: no voice,
        // tail or NaN survives in any state.
        inst->reset(inst.plugin());
        for (int block = 0; block < 40; ++block) {
            EXPECT_EQ(process(inst, 512, in), CLAP_PROCESS_CONTINUE);
            for (uint32_t i = 0; i < 512; ++i)
                r.after_reset =
                    std::max({r.after_reset, std::fabs(left_[i]), std::fabs(right_[i])});
        }
        inst.stop_processing();
        inst.deactivate();
        return r;
    }
};

TEST_F(Fuzz, RandomHostileSessionsStayFiniteAndBounded) {
    struct Case {
        uint32_t seed;
        double rate;
        int blocks;
        bool hold_limiter;
        float bound;
    };
    const Case cases[] = {
        {1, 48000.0, 1000, false, kFreeBound},
        {2, 44100.0, 700, false, kFreeBound},
        {3, 96000.0, 500, false, kFreeBound},
        {4, 48000.0, 800, true, kLimitedBound},
    };
    for (const Case& c : cases) {
        const Result r = run(c.seed, c.rate, c.blocks, c.hold_limiter, c.bound);
        std::cout << "seed " << c.seed << " at " << c.rate << " Hz, limiter "
                  << (c.hold_limiter ? "held on" : "fuzzed") << ": " << r.blocks << " blocks, "
                  << r.samples << " frames, peak " << r.peak << '\n';
        EXPECT_EQ(r.nonfinite, 0) << "seed " << c.seed;
        EXPECT_EQ(r.over_bound, 0) << "seed " << c.seed << " peak " << r.peak;
        EXPECT_LE(r.peak, c.bound) << "seed " << c.seed;
        EXPECT_GT(r.peak, 0.0f) << "seed " << c.seed << ": the session made no sound";
        EXPECT_EQ(r.after_reset, 0.0f) << "seed " << c.seed;
        instance.reset();
    }
}

}  // namespace
}  // namespace ostrel::testing
