/*
 * Exercises the shell's lifecycle through its C function table: init, activate, deactivate, start
 * and stop processing, reset, host flush requests and destroy. A FakePlugin records what the
 * engine receives. A minimal host records log messages and counts flush requests. The tests follow
 * the link: it sits in the main thread while the instance is inactive, moves into the processor on
 * activation, and comes back on deactivation still carrying published values and gesture flags.
 */
#include "quillet-clap/clap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillet-clap/tests/fake_plugin.h"

namespace quillet::clap {
namespace {

using testing::FakePlugin;
using testing::param_spec;

// A host offering only "clap.log", recording every message.
struct LogHost {
    // host_data holds `this` so the capture-free lambdas can find the object; a LogHost must
    // therefore stay at one address while its host struct is in use.
    LogHost() {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "test";
        host.version = "1";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<LogHost*>(h->host_data);
            if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &self->log_ext;
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params_ext;
            return nullptr;
        };
        // Restart, process and callback requests are accepted and ignored.
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
        log_ext.log = [](const clap_host_t* h, clap_log_severity sev, const char* msg) {
            static_cast<LogHost*>(h->host_data)->messages.emplace_back(sev, msg);
        };
        // Of the params requests, only request_flush has an effect: it counts calls, which the
        // flush test checks.
        params_ext.rescan = [](const clap_host_t*, uint32_t) {};
        params_ext.clear = [](const clap_host_t*, clap_id, uint32_t) {};
        params_ext.request_flush = [](const clap_host_t* h) {
            ++static_cast<LogHost*>(h->host_data)->flush_requests;
        };
    }
    clap_host_t host{};
    clap_host_log_t log_ext{};
    clap_host_params_t params_ext{};
    int flush_requests = 0;
    std::vector<std::pair<clap_log_severity, std::string>> messages;
};

clap_plugin_descriptor_t descriptor() {
    // The feature list holds only its terminating null.
    static const char* const features[] = {nullptr};
    return {CLAP_VERSION, "labs.tolvane.ostrel", "ostrel", "", "", "", "", "0.1.7", "", features};
}

struct Instance {
    explicit Instance(FakePlugin& def) : desc(descriptor()) {
        // The Clap is allocated here and owned through the plugin struct; the destructor's destroy
        // call releases it. `host` is already constructed when the body runs, so &host.host is
        // valid.
        plugin = (new Clap(def, &desc, &host.host))->plugin();
    }
    ~Instance() { plugin->destroy(plugin); }
    Clap& shell() { return *Clap::from(plugin); }
    clap_plugin_descriptor_t desc;
    LogHost host;
    const clap_plugin_t* plugin;
};

// Defaults 1, 2 and 3 at indices 0 to 2, so seeded values can be told apart from zero and from
// each other.
FakePlugin three_params() {
    return FakePlugin(
        {param_spec("A", 0, 1.0f), param_spec("B", 1, 2.0f), param_spec("C", 2, 3.0f)});
}

TEST(Clap, ActivateSeedsEveryParameterThenResets) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    ASSERT_NE(inst.shell().main_thread(), nullptr);
    EXPECT_TRUE(inst.shell().main_thread()->link.has_value());
    EXPECT_EQ((*inst.shell().main_thread()->editor.try_borrow())->display_name(), "ostrel");

    // Activation seeds each parameter with its default in index order, calls reset once, and takes
    // the link from the main thread into the processor.
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    EXPECT_EQ(def.log.last_sample_rate, 48000.0f);
    const std::vector<std::pair<uint32_t, float>> want{{0, 1.0f}, {1, 2.0f}, {2, 3.0f}};
    EXPECT_EQ(def.log.set_params, want);
    EXPECT_EQ(def.log.resets, 1);
    EXPECT_FALSE(inst.shell().main_thread()->link.has_value());
    ASSERT_NE(inst.shell().processor(), nullptr);
}

TEST(Clap, SecondActivateFailsAndLeavesTheProcessorAlone) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 44100.0, 1, 512));
    Processor* before = inst.shell().processor();
    // A second activate builds no engine and keeps the same processor; the only log message is the
    // short misuse text.
    EXPECT_FALSE(inst.plugin->activate(inst.plugin, 96000.0, 1, 512));
    EXPECT_EQ(inst.shell().processor(), before);
    EXPECT_EQ(def.log.engines_built, 1);
    ASSERT_EQ(inst.host.messages.size(), 1u);
    EXPECT_EQ(inst.host.messages[0].second, "activated twice");
}

// The Link crosses activations: host values published while active seed the next engine, and
// the open-gesture flags are still there.
TEST(Clap, LinkSurvivesDeactivateAndReactivate) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    // Index 1 gets -7 and gesture 2 is opened on the processor's side; after deactivate both must
    // appear in the main thread's link.
    inst.shell().processor()->link().end().publish_host(1, -7.0f);
    inst.shell().processor()->link().set_gesture(2, 1);
    inst.plugin->deactivate(inst.plugin);
    EXPECT_EQ(inst.shell().processor(), nullptr);
    ASSERT_TRUE(inst.shell().main_thread()->link.has_value());
    EXPECT_EQ(inst.shell().main_thread()->link->gesture(2), 1);

    def.log.set_params.clear();
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    // Index 1 is seeded with the published -7 instead of its default of 2, which shows that host
    // values survive the round trip.
    const std::vector<std::pair<uint32_t, float>> want{{0, 1.0f}, {1, -7.0f}, {2, 3.0f}};
    EXPECT_EQ(def.log.set_params, want);
    EXPECT_EQ(inst.shell().processor()->link().gesture(2), 1);
    EXPECT_EQ(def.log.engines_built, 2);
}

TEST(Clap, PendingEditorLoadSeedsTheEngine) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    {
        auto editor = inst.shell().main_thread()->editor.try_borrow_mut();
        const float values[] = {10.0f, 20.0f, 30.0f};
        (*editor)->engine_link().load(values);
    }
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    const std::vector<std::pair<uint32_t, float>> want{{0, 10.0f}, {1, 20.0f}, {2, 30.0f}};
    EXPECT_EQ(def.log.set_params, want);
}

TEST(Clap, FailedEngineKeepsTheLinkForTheNextActivate) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    def.fail_engine = true;
    // A failed engine build must leave the link in the main thread; otherwise the retry below
    // would have nothing to seed from.
    EXPECT_FALSE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    EXPECT_TRUE(inst.shell().main_thread()->link.has_value());
    EXPECT_FALSE(inst.host.messages.empty());
    def.fail_engine = false;
    EXPECT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
}

TEST(Clap, ProcessingFlagFollowsStartAndStop) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    // start_processing fails while inactive and does not touch the processing flag.
    EXPECT_FALSE(inst.plugin->start_processing(inst.plugin));  // not active
    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    EXPECT_TRUE(inst.plugin->start_processing(inst.plugin));
    EXPECT_EQ(inst.shell().shared()->processing.load(), 1);
    inst.plugin->reset(inst.plugin);
    // The reset count is 2: one from activate and one from this explicit reset. The reset after
    // deactivate is not counted.
    EXPECT_EQ(def.log.resets, 2);
    inst.plugin->stop_processing(inst.plugin);
    EXPECT_EQ(inst.shell().shared()->processing.load(), 0);
    inst.plugin->deactivate(inst.plugin);
    inst.plugin->reset(inst.plugin);  // inactive: nothing to reset
    EXPECT_EQ(def.log.resets, 2);
}

TEST(Clap, InvalidTableFailsInitAndLogsTheShortText) {
    // Parameter B has no CLAP id, so table validation fails during init.
    FakePlugin def({param_spec("A", 0), param_spec("B", bridge::kNoClapId)});
    Instance inst(def);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(inst.plugin->init(inst.plugin));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Exactly one stderr line, beginning with the plugin id and naming the parameter's index and
    // name, while the host log receives only the short text.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(err.rfind("labs.tolvane.ostrel: param 1 (\"B\") has no id.", 0), 0u);
    ASSERT_EQ(inst.host.messages.size(), 1u);
    EXPECT_EQ(inst.host.messages[0].first, CLAP_LOG_ERROR);
    EXPECT_EQ(inst.host.messages[0].second, "invalid parameter table (details on stderr)");
    // After a failed init, activate must fail as well.
    EXPECT_FALSE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
}

TEST(Clap, DeactivateWhileInactiveIsReportedMisuse) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    // Deactivate on an inactive instance is logged as host misbehaviour and leaves the link where
    // it is.
    inst.plugin->deactivate(inst.plugin);
    ASSERT_EQ(inst.host.messages.size(), 1u);
    EXPECT_EQ(inst.host.messages[0].first, CLAP_LOG_HOST_MISBEHAVING);
    EXPECT_TRUE(inst.shell().main_thread()->link.has_value());
}

TEST(Clap, FlushIsRequestedOnlyForPendingChangesWhileNotProcessing) {
    FakePlugin def = three_params();
    Instance inst(def);
    ASSERT_TRUE(inst.plugin->init(inst.plugin));
    MainThread& main = *inst.shell().main_thread();
    auto mark = [&] { (*main.editor.try_borrow_mut())->mark_host_flush_needed(); };

    // Traced sequence: with nothing marked there is no request. A mark produces one request, and
    // the flag is then taken. While processing, a mark requests nothing because process drains it,
    // and stopping clears it. A mark under a shared borrow is skipped but kept, so it is sent once
    // the borrow ends, which makes the total 2.
    EXPECT_FALSE(request_host_flush(main));  // nothing pending
    mark();
    EXPECT_TRUE(request_host_flush(main));
    EXPECT_FALSE(request_host_flush(main));  // taken
    EXPECT_EQ(inst.host.flush_requests, 1);

    ASSERT_TRUE(inst.plugin->activate(inst.plugin, 48000.0, 1, 512));
    ASSERT_TRUE(inst.plugin->start_processing(inst.plugin));
    mark();
    EXPECT_FALSE(request_host_flush(main));  // process drains it anyway
    inst.plugin->stop_processing(inst.plugin);
    EXPECT_FALSE(request_host_flush(main));  // and the flag was cleared
    EXPECT_EQ(inst.host.flush_requests, 1);

    mark();
    {
        auto held = main.editor.try_borrow();
        EXPECT_FALSE(request_host_flush(main));  // held: skipped, not lost
    }
    EXPECT_TRUE(request_host_flush(main));
    EXPECT_EQ(inst.host.flush_requests, 2);
    inst.plugin->deactivate(inst.plugin);
}

TEST(Clap, DestroyWhileActiveReleasesEverything) {
    FakePlugin def = three_params();
    auto* inst = new Instance(def);
    ASSERT_TRUE(inst->plugin->init(inst->plugin));
    ASSERT_TRUE(inst->plugin->activate(inst->plugin, 48000.0, 1, 512));
    // Deleting the Instance calls destroy while still active and processing was never started; the
    // instance must release the engine and link itself.
    delete inst;  // destroy without deactivate: must not crash or leak under sanitizers
}

}  // namespace
}  // namespace quillet::clap
