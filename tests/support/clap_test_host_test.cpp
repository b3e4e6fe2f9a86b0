// The test host's options for tools, exercised by calling into it as a plug-in does.

#include "tests/support/clap_test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace clap_test {
namespace {

template <class T>
const T* host_extension(const TestHost& host, const char* id) {
    return static_cast<const T*>(host.host()->get_extension(host.host(), id));
}

TEST(TestHost, GivesTheIdentityItWasMadeWith) {
    const TestHost plain;
    EXPECT_STREQ(plain.host()->name, "clap-test-host");
    const TestHost tool(HostIdentity{"a-tool", "Someone", "2.3.4"});
    EXPECT_STREQ(tool.host()->name, "a-tool");
    EXPECT_STREQ(tool.host()->vendor, "Someone");
    EXPECT_STREQ(tool.host()->version, "2.3.4");
}

TEST(TestHost, WithoutRecordingTheLogStillReachesTheSinkAndNothingIsKept) {
    TestHost host;
    host.offer({CLAP_EXT_LOG, CLAP_EXT_PARAMS});
    host.set_recording(false);
    std::vector<std::pair<clap_log_severity, std::string>> got;
    host.set_log_sink(
        [&](clap_log_severity s, const char* m) { got.emplace_back(s, m ? m : "(null)"); });

    EXPECT_EQ(host_extension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT), nullptr);
    EXPECT_EQ(host_extension<clap_host_state_t>(host, CLAP_EXT_STATE), nullptr);
    const auto* params = host_extension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    params->request_flush(host.host());
    host.host()->request_callback(host.host());
    const auto* log = host_extension<clap_host_log_t>(host, CLAP_EXT_LOG);
    ASSERT_NE(log, nullptr);
    log->log(host.host(), CLAP_LOG_WARNING, "first\nline");
    // From another thread, as an audio thread logs; a null message arrives as null.
    std::thread([&] { log->log(host.host(), CLAP_LOG_ERROR, nullptr); }).join();

    const std::vector<std::pair<clap_log_severity, std::string>> want{
        {CLAP_LOG_WARNING, "first\nline"}, {CLAP_LOG_ERROR, "(null)"}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(host.calls().empty());

    // Turned back on, calls are recorded again and the sink keeps receiving.
    host.set_recording(true);
    log->log(host.host(), CLAP_LOG_INFO, "kept");
    EXPECT_EQ(host.log_messages(), std::vector<std::string>{"kept"});
    EXPECT_EQ(got.size(), 3u);
}

}  // namespace
}  // namespace clap_test
