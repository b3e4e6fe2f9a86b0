/*
 * Drives a full Clap instance built on FakePlugin through process, flush and the transport
 * conversion. The engine's call log shows how events split an audio block and what reaches the
 * engine, the editor and the host. Fixture creates, inits, activates and starts the instance, then
 * points one output port at 4096-frame channels prefilled with 9.0 so untouched samples stand out.
 * It clears the log so each test sees only its own calls, and its destructor undoes those steps in
 * reverse order. Tests queue input events on in, call run, then read calls(), data and events_out.
 */
#include "quillet-clap/processor.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <string>
#include <vector>

#include "quillet-clap/clap.h"
#include "quillet-clap/tests/fake_plugin.h"
#include "tests/support/event_lists.h"
#include "tolvane-dsp/denormal_guard.h"

namespace quillet::clap {
namespace {

using testing::FakePlugin;
using testing::param_spec;

// Six labels match the Choice parameter's range of 0 to 5 set in table.
constexpr std::string_view kChoiceLabels[] = {"a", "b", "c", "d", "e", "f"};

// Ids 10, 20 and 30 sit at positions 0, 1 and 2. Engine calls such as "set 2 7" name positions,
// while host events carry ids.
std::vector<bridge::ParamSpec> table() {
    auto choice = param_spec("Choice", 20, 0.0f);
    choice.kind = bridge::ParamKind::Choices;
    choice.labels = kChoiceLabels;
    choice.min = 0;
    choice.max = 5;
    return {param_spec("A", 10, 1.0f), choice, param_spec("C", 30, 3.0f)};
}

clap_host_t bare_host() {
    clap_host_t h{};
    h.clap_version = CLAP_VERSION;
    // Every extension query answers null, so the host offers no extensions.
    h.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
    return h;
}

// An active instance of the fake definition and one block's buffers.
struct Fixture {
    explicit Fixture(uint32_t channels = 2) : def(table()), host(bare_host()) {
        desc = {CLAP_VERSION, "labs.tolvane.ostrel", "ostrel", "", "", "", "", "0.1.7", "",
                nullptr};
        // No delete follows; the destructor releases the instance through plugin->destroy.
        plugin = (new Clap(def, &desc, &host))->plugin();
        EXPECT_TRUE(plugin->init(plugin));
        EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 4096));
        EXPECT_TRUE(plugin->start_processing(plugin));
        set_channels(channels);
        def.log.calls.clear();
        def.log.set_params.clear();
    }
    ~Fixture() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    void set_channels(uint32_t channels) {
        // Every sample starts at 9.0, so any frame that neither the engine nor the silencing wrote
        // keeps that value.
        data.assign(channels, std::vector<float>(4096, 9.0f));
        ptrs.clear();
        for (auto& d : data) ptrs.push_back(d.data());
        out = {};
        out.data32 = ptrs.data();
        out.channel_count = channels;
    }
    clap_process_status run(uint32_t frames, const clap_event_transport_t* transport = nullptr) {
        clap_process_t p{};
        // In CLAP a steady_time of -1 means the steady time is not available.
        p.steady_time = -1;
        p.frames_count = frames;
        p.transport = transport;
        p.audio_outputs = &out;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        p.out_events = events_out.list();
        return plugin->process(plugin, &p);
    }
    // The calls the engine got, without the per-block transport.
    std::vector<std::string> calls() const {
        std::vector<std::string> c;
        for (const auto& s : def.log.calls)
            if (s != "transport") c.push_back(s);
        return c;
    }

    FakePlugin def;
    clap_host_t host;
    clap_plugin_descriptor_t desc;
    const clap_plugin_t* plugin;
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    clap_audio_buffer_t out{};
    clap_test::InputEvents in;
    clap_test::OutputEvents events_out;
};

TEST(Process, RendersBetweenEventTimes) {
    Fixture f;
    f.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.5);
    f.in.param_value(0, 30, 7.0);
    f.in.note(CLAP_EVENT_NOTE_OFF, 100, 0, 0, 60, 0.0);
    f.in.note(CLAP_EVENT_NOTE_ON, 300, 0, 0, 62, 0.5);
    ASSERT_EQ(f.run(256), CLAP_PROCESS_CONTINUE);
    // Events at frame 0 apply before any audio, and the value for id 30 lands on position 2. The
    // note off at 100 splits the block into 100 + 156 frames. The note on at 300 lies past the
    // 256-frame block, yet it is still applied after the last render.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"on 60", "set 2 7", "process 100 2", "off 60",
                                                   "process 156 2", "on 62"}));
    // Both channels hold the engine's output from the first frame of the block to the last.
    EXPECT_EQ(f.data[0][0], 0.25f);
    EXPECT_EQ(f.data[1][255], 0.25f);
    EXPECT_EQ(f.data[0][256], 9.0f);  // beyond the block: untouched
}

TEST(Process, FirstEventAfterSampleZero) {
    Fixture f;
    f.in.midi(64, 0, 0x90, 60, 100);
    ASSERT_EQ(f.run(128), CLAP_PROCESS_CONTINUE);
    // A raw MIDI note-on at frame 64 splits the 128 frames into 64 + 64, just like a note event.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"process 64 2", "on 60", "process 64 2"}));
}

TEST(Process, HostValuesReachEngineAndEditor) {
    Fixture f;
    f.in.param_value(10, 20, 3.6);   // a list: applied as 4
    f.in.param_value(10, 999, 1.0);  // not in the table: dropped
    ASSERT_EQ(f.run(32), CLAP_PROCESS_CONTINUE);
    // Both events sit at frame 10, so the block splits once, into 10 + 22 frames, and only the
    // known id produces a set.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"process 10 2", "set 1 4", "process 22 2"}));
    // The engine side holds the rounded value right away. The editor sees it only after pump,
    // which reports one pending update.
    auto& end = Clap::from(f.plugin)->processor()->link().end();
    EXPECT_EQ(end.engine_value(1), 4.0f);
    auto editor = Clap::from(f.plugin)->main_thread()->editor.try_borrow_mut();
    EXPECT_EQ((*editor)->pump(), 1u);
    EXPECT_EQ((*editor)->value(1), 4.0f);
}

TEST(Process, MonoOutputPassesOneChannel) {
    Fixture f(1);
    ASSERT_EQ(f.run(16), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"process 16 1"}));
}

TEST(Process, KeepsAtMostTwoChannelsAndSilencesTheRest) {
    Fixture f(3);
    ASSERT_EQ(f.run(16), CLAP_PROCESS_CONTINUE);
    // With three output channels the engine renders two. The third is zeroed over the block's 16
    // frames instead of keeping the 9.0 fill.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"process 16 2"}));
    EXPECT_EQ(f.data[2][0], 0.0f);
    EXPECT_EQ(f.data[2][15], 0.0f);
}

TEST(Process, SixtyFourBitOnlyOutputIsAnErrorAndAppliesNoEvents) {
    Fixture f;
    std::vector<double> d0(64), d1(64);
    double* p64[] = {d0.data(), d1.data()};
    f.out.data32 = nullptr;
    f.out.data64 = p64;
    f.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.5);
    // Repeated calls keep failing and the queued note is never applied, so a 32-bit buffer is
    // required before any event is consumed.
    for (int call = 0; call < 3; ++call) EXPECT_EQ(f.run(64), CLAP_PROCESS_ERROR);
    EXPECT_EQ(f.calls(), std::vector<std::string>{});
}

TEST(Process, MissingChannelPointerIsAnError) {
    Fixture f;
    f.ptrs[1] = nullptr;
    // One null channel pointer is enough to fail the whole block.
    EXPECT_EQ(f.run(64), CLAP_PROCESS_ERROR);
}

TEST(Process, NoPortsStillAppliesEvents) {
    Fixture f;
    f.in.note(CLAP_EVENT_NOTE_ON, 5, 0, 0, 61, 0.5);
    clap_process_t p{};
    p.frames_count = 64;
    p.in_events = f.in.list();
    p.out_events = f.events_out.list();
    // With no audio buffers the events are still applied but nothing is rendered, hence no process
    // entry in the log.
    EXPECT_EQ(f.plugin->process(f.plugin, &p), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"on 61"}));
}

TEST(Process, DenormalsFlushedInsideAndRestoredAfter) {
    Fixture f;
    const unsigned before = _mm_getcsr();
    // Clearing the guard's bits first means the flag FakePlugin records can only come from process
    // setting them. The check after the call shows process clears them again.
    _mm_setcsr(before & ~tolvane::dsp::DenormalGuard::kBoth);
    ASSERT_EQ(f.run(8), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(f.def.log.denormals_flushed);
    EXPECT_EQ(_mm_getcsr() & tolvane::dsp::DenormalGuard::kBoth, 0u);
    // Restores the caller's MXCSR so later tests run in the mode they started with.
    _mm_setcsr(before);
}

TEST(Process, TelemetrySeesTheWholeBlock) {
    Fixture f;
    // FakePlugin fills the block with -0.5 and the peaks read back as 0.5 per channel, so
    // telemetry records magnitudes across the whole block.
    f.def.log.fill = -0.5f;
    ASSERT_EQ(f.run(64), CLAP_PROCESS_CONTINUE);
    auto editor = Clap::from(f.plugin)->main_thread()->editor.try_borrow_mut();
    const auto peaks = (*editor)->engine_link().telemetry().take_peaks();
    EXPECT_EQ(peaks.count, 2u);
    EXPECT_EQ(peaks.levels[0], 0.5f);
    EXPECT_EQ(peaks.levels[1], 0.5f);
}

TEST(Process, EditorEditsReachEngineAndHostBeforeAnyAudio) {
    Fixture f;
    {
        auto editor = Clap::from(f.plugin)->main_thread()->editor.try_borrow_mut();
        auto& link = (*editor)->engine_link();
        // These editor events are queued before the block. The values for position 2 reach the
        // engine before the note at frame 0 and before rendering. The host receives the gesture
        // begin and both values, all stamped at time 0 and carrying id 30 rather than position 2.
        link.send(bridge::EngineEvent::gesture_begin(2));
        link.send(bridge::EngineEvent::param_value(2, 5.0f));
        link.send(bridge::EngineEvent::param_value(2, 6.0f));
    }
    f.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.5);
    ASSERT_EQ(f.run(16), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"set 2 5", "set 2 6", "on 60", "process 16 2"}));
    ASSERT_EQ(f.events_out.size(), 3u);
    EXPECT_EQ(f.events_out.header(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(f.events_out.as<clap_event_param_gesture_t>(0).param_id, 30u);
    EXPECT_EQ(f.events_out.as<clap_event_param_value_t>(2).value, 6.0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.events_out.header(i).time, 0u);

    {
        // Gesture end is sent on its own, and the next block emits only that event, so nothing
        // from the earlier block is sent again.
        auto editor = Clap::from(f.plugin)->main_thread()->editor.try_borrow_mut();
        (*editor)->engine_link().send(bridge::EngineEvent::gesture_end(2));
    }
    f.in.clear();
    f.events_out.clear();
    ASSERT_EQ(f.run(16), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(f.events_out.size(), 1u);
    EXPECT_EQ(f.events_out.header(0).type, CLAP_EVENT_PARAM_GESTURE_END);
}

TEST(Transport, FromHostFields) {
    // A null transport yields the defaults, including 120 BPM.
    EXPECT_EQ(transport_from(nullptr).tempo, 120.0);
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 98.5;
    // This is 3.5 beats in CLAP's fixed-point beat time.
    t.song_pos_beats = 3 * CLAP_BEATTIME_FACTOR + CLAP_BEATTIME_FACTOR / 2;
    t.tsig_num = 7;
    t.tsig_denom = 8;
    auto r = transport_from(&t);
    EXPECT_EQ(r.tempo, 98.5);
    EXPECT_EQ(r.song_position, 3.5);
    EXPECT_EQ(r.tsig_num, 7);
    EXPECT_EQ(r.tsig_denom, 8);
    EXPECT_TRUE(r.playing);

    // Unusable or unflagged fields keep the defaults.
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    // Tempos that are zero, negative, NaN or infinite fall back to 120 even though the tempo flag
    // is set.
    for (double bad : {0.0, -10.0, std::nan(""), double(INFINITY)}) {
        t.tempo = bad;
        EXPECT_EQ(transport_from(&t).tempo, 120.0) << bad;
    }
    // A zero denominator sends the whole signature back to 4/4. With the timeline and playing
    // flags cleared, the position is 0 and playing is false.
    t.tsig_denom = 0;
    r = transport_from(&t);
    EXPECT_EQ(r.tsig_num, 4);
    EXPECT_EQ(r.tsig_denom, 4);
    EXPECT_EQ(r.song_position, 0.0);
    EXPECT_FALSE(r.playing);
}

TEST(Process, TransportReachesTheEngineOncePerCall) {
    Fixture f;
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO;
    t.tempo = 140.0;
    // The MIDI event at frame 3 splits the block, yet transport is logged once and first, so it is
    // sent once per call, not once per sub-block.
    f.in.midi(3, 0, 0x90, 1, 1);
    ASSERT_EQ(f.run(8, &t), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.def.log.calls.front(), "transport");
    EXPECT_EQ(std::count(f.def.log.calls.begin(), f.def.log.calls.end(), "transport"), 1);
    EXPECT_EQ(f.def.log.transport.tempo, 140.0);
}

TEST(Flush, AudioFormAppliesNotesAndValuesWithoutRendering) {
    Fixture f;
    // Processing is stopped first and restarted at the end, so the stop in the fixture's
    // destructor is paired with a start.
    f.plugin->stop_processing(f.plugin);
    f.in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 0.5);
    f.in.param_value(0, 10, 50.0);
    const auto* params = static_cast<const clap_plugin_params_t*>(
        f.plugin->get_extension(f.plugin, CLAP_EXT_PARAMS));
    ASSERT_NE(params, nullptr);
    params->flush(f.plugin, f.in.list(), f.events_out.list());
    // The events are applied in order and no process entry appears, so flush renders no audio.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"on 60", "set 0 50"}));
    f.plugin->start_processing(f.plugin);
}

}  // namespace
}  // namespace quillet::clap
