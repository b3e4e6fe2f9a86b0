// process and flush of the built file, through the C ABI.

#include <cmath>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/event_lists.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

using Process = PluginFile;

// The buffers start at 7.0, above the 4.0 bound checked later, so any output sample the plug-in
// leaves unwritten fails the test. p and out point at this object's own members, so a Block must
// not be copied or moved.
struct Block {
    explicit Block(uint32_t frames) : left(frames, 7.0f), right(frames, 7.0f) {
        ptrs[0] = left.data();
        ptrs[1] = right.data();
        out.data32 = ptrs;
        out.channel_count = 2;
        p.steady_time = 0;
        p.frames_count = frames;
        p.audio_outputs = &out;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        p.out_events = events.list();
    }
    std::vector<float> left, right;
    float* ptrs[2];
    clap_audio_buffer_t out{};
    InputEvents in;
    OutputEvents events;
    clap_process_t p{};
};

TEST_F(Process, PlaysNotesIntoFiniteOutput) {
    auto& inst = make_instance();
    ASSERT_TRUE(inst.activate(48000.0, 1, 512));
    ASSERT_TRUE(inst->start_processing(inst.plugin()));
    Block b(512);
    b.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.8);
    // A raw MIDI note-on (status 0x90, key 64, velocity 100) at frame 100, and then a value of 5.0
    // for parameter 0 at frame 200, mix the CLAP and MIDI event paths in one list.
    b.in.midi(100, 0, 0x90, 64, 100);
    b.in.param_value(200, 0, 5.0);
    // The events are in the first call only; the three calls after it check the sound keeps
    // running finite.
    for (int call = 0; call < 4; ++call) {
        ASSERT_EQ(inst->process(inst.plugin(), &b.p), CLAP_PROCESS_CONTINUE);
        for (uint32_t i = 0; i < 512; ++i) {
            ASSERT_TRUE(std::isfinite(b.left[i]) && std::abs(b.left[i]) <= 4.0f) << i;
            ASSERT_TRUE(std::isfinite(b.right[i]) && std::abs(b.right[i]) <= 4.0f) << i;
        }
        b.in.clear();
    }
    inst->stop_processing(inst.plugin());
}

// Only 64-bit buffers are given and the 32-bit pointer is null. Every call must fail rather than
// write.
TEST_F(Process, SixtyFourBitOnlyHostGetsErrors) {
    auto& inst = make_instance();
    ASSERT_TRUE(inst.activate());
    ASSERT_TRUE(inst->start_processing(inst.plugin()));
    Block b(64);
    std::vector<double> l(64), r(64);
    double* p64[] = {l.data(), r.data()};
    b.out.data32 = nullptr;
    b.out.data64 = p64;
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(inst->process(inst.plugin(), &b.p), CLAP_PROCESS_ERROR);
    inst->stop_processing(inst.plugin());
}

// process before activate must return an error.
TEST_F(Process, ProcessWhileInactiveFails) {
    auto& inst = make_instance();
    Block b(16);
    EXPECT_EQ(inst->process(inst.plugin(), &b.p), CLAP_PROCESS_ERROR);
}

TEST_F(Process, HostAutomationWhileProcessingReachesGetValue) {
    auto& inst = make_instance();
    ASSERT_TRUE(inst.activate());
    ASSERT_TRUE(inst->start_processing(inst.plugin()));
    Block b(64);
    // Sets parameter id 1 to 3.0 at frame 10; after the call get_value must return that exact
    // value.
    b.in.param_value(10, 1, 3.0);
    ASSERT_EQ(inst->process(inst.plugin(), &b.p), CLAP_PROCESS_CONTINUE);
    const auto* params = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double v = 0.0;
    ASSERT_TRUE(params->get_value(inst.plugin(), 1, &v));
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(b.events.size(), 0u);  // host values are not echoed back
    inst->stop_processing(inst.plugin());
}

}  // namespace
}  // namespace ostrel::testing
