// Instance lifecycle, ports, latency and extension lookup of the built file.

#include <string>
#include <vector>

#include "plugin/tests/plugin_fixture.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

using Instance = PluginFile;

// The instance reports no audio input, one stereo main output and one note input, and asking for a
// port by a wrong index or the wrong direction returns false. The latency read before activation
// must equal the one read after activating at 22050, 44100 and 192000 Hz, so it does not follow
// the sample rate.
TEST_F(Instance, PortsAndLatency) {
    auto& inst = make_instance();
    const auto* audio = inst.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->count(inst.plugin(), true), 0u);
    EXPECT_EQ(audio->count(inst.plugin(), false), 1u);
    clap_audio_port_info_t a{};
    ASSERT_TRUE(audio->get(inst.plugin(), 0, false, &a));
    EXPECT_EQ(a.id, 0u);
    EXPECT_STREQ(a.name, "main");
    EXPECT_EQ(a.flags, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(a.channel_count, 2u);
    EXPECT_STREQ(a.port_type, CLAP_PORT_STEREO);
    EXPECT_EQ(a.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE(audio->get(inst.plugin(), 0, true, &a));
    EXPECT_FALSE(audio->get(inst.plugin(), 1, false, &a));

    const auto* notes = inst.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(inst.plugin(), true), 1u);
    EXPECT_EQ(notes->count(inst.plugin(), false), 0u);
    clap_note_port_info_t n{};
    ASSERT_TRUE(notes->get(inst.plugin(), 0, true, &n));
    EXPECT_EQ(n.id, 0u);
    EXPECT_EQ(n.supported_dialects, 3u);
    EXPECT_EQ(n.preferred_dialect, 1u);
    EXPECT_STREQ(n.name, "notes");
    EXPECT_FALSE(notes->get(inst.plugin(), 0, false, &n));
    EXPECT_FALSE(notes->get(inst.plugin(), 1, true, &n));

    const auto* latency = inst.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(inst.plugin()), 6u);
    for (double rate : {22050.0, 44100.0, 192000.0}) {
        ASSERT_TRUE(inst.activate(rate));
        EXPECT_EQ(latency->get(inst.plugin()), 6u) << rate;
        inst.deactivate();
    }
}

// Lookup must match ids exactly: a trailing space, a shortened name, a suffixed name, a change of
// case and ids the plug-in does not offer all give null.
TEST_F(Instance, UnknownExtensionsAreNull) {
    auto& inst = make_instance();
    const char* unknown[] = {"",
                             "clap.audio-ports ",
                             "clap.audio-port",
                             "clap.audio-ports-config",
                             "clap.note-ports/2",
                             "CLAP.LATENCY",
                             "clap.tail",
                             "clap.voice-info",
                             "clap.render",
                             "clap.log",
                             "clap.thread-check"};
    for (const char* id : unknown)
        EXPECT_EQ(inst->get_extension(inst.plugin(), id), nullptr) << '"' << id << '"';
    // A null id must also give null.
    EXPECT_EQ(inst->get_extension(inst.plugin(), nullptr), nullptr);
}

// The second activation goes straight through the C function table while already active, so the
// wrapper cannot stop it early.
TEST_F(Instance, ActivateTwiceFailsAndIsLogged) {
    auto& inst = make_instance();
    ASSERT_TRUE(inst.activate(48000.0));
    // Calls are cleared first, so only the log from the failed activation is counted.
    host.clear_calls();
    EXPECT_FALSE(inst->activate(inst.plugin(), 48000.0, 1, 512));
    const auto logs = host.calls("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].text, "activated twice");
    // Still active: deactivate and activate again work.
    inst.deactivate();
    // The failed call left the first activation intact: a single deactivate is enough before
    // activating again at another rate.
    EXPECT_TRUE(inst.activate(44100.0));
    inst.deactivate();
    EXPECT_TRUE(inst.activate(96000.0));
}

TEST_F(Instance, ProcessingCycle) {
    auto& inst = make_instance();
    // Processing cannot start before activation.
    EXPECT_FALSE(inst->start_processing(inst.plugin()));  // not active
    ASSERT_TRUE(inst.activate());
    EXPECT_TRUE(inst->start_processing(inst.plugin()));
    inst->reset(inst.plugin());
    inst->stop_processing(inst.plugin());
    // on_main_thread is called while active and processing has stopped, and must not disturb the
    // later deactivate.
    inst->on_main_thread(inst.plugin());
    inst.deactivate();
}

TEST_F(Instance, MisuseIsReportedThroughTheLogOnlyWhenOffered) {
    auto& inst = make_instance();
    // Deactivating an instance that was never activated is logged once, at the host-misbehaving
    // severity.
    inst->deactivate(inst.plugin());  // never activated
    auto logs = host.calls("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].a, static_cast<uint64_t>(CLAP_LOG_HOST_MISBEHAVING));

    host.offer({});  // a host without "clap.log": the same misuse is silent, not a crash
    host.clear_calls();
    inst->deactivate(inst.plugin());
    EXPECT_TRUE(host.calls("log").empty());
    // Without a log the misuse checks still run: a second activation is refused.
    EXPECT_TRUE(inst.activate());
    EXPECT_FALSE(inst->activate(inst.plugin(), 48000.0, 1, 512));
}

TEST_F(Instance, InstancesAreIndependent) {
    auto& first = make_instance();
    // The second instance is made directly from the same library and host, so the fixture's own
    // instance stays the first one.
    auto second = PluginInstance::create(*library, host, kPluginId);
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(second->init());
    ASSERT_TRUE(first.activate());
    EXPECT_TRUE(second->activate());  // the first being active does not block the second
    second->deactivate();
    // Deactivating the second did not touch the first, which is still active and so refuses a new
    // activation.
    EXPECT_FALSE(first->activate(first.plugin(), 48000.0, 1, 512));
}

TEST_F(Instance, DestroyWhileInitialisedButNeverActivated) {
    make_instance();
    // Destroying an instance that was initialised but never activated must leave the library
    // usable, shown by its factory still being reachable.
    instance.reset();
    EXPECT_NE(library->factory(), nullptr);
}

}  // namespace
}  // namespace ostrel::testing
