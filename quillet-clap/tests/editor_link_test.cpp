// Editor edits on their way to the engine and the host: through the editor state's
// flush_engine, the link's ring and the drain at the start of the next block or flush.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillet-clap/tests/editor_fixture.h"

namespace quillet::clap {
namespace {

using testing::EditorInstance;
using testing::kIdOffset;
using testing::kParamCount;

// The output events as text: "begin id", "value id v", "end id"; every one must be at time 0.
std::vector<std::string> host_events(const clap_test::OutputEvents& events) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& h = events.header(i);
        EXPECT_EQ(h.time, 0u);
        EXPECT_EQ(h.space_id, CLAP_CORE_EVENT_SPACE_ID);
        switch (h.type) {
            case CLAP_EVENT_PARAM_VALUE: {
                const auto e = events.as<clap_event_param_value_t>(i);
                out.push_back("value " + std::to_string(e.param_id) + " " +
                              std::to_string(e.value));
                break;
            }
            case CLAP_EVENT_PARAM_GESTURE_BEGIN:
                out.push_back("begin " +
                              std::to_string(events.as<clap_event_param_gesture_t>(i).param_id));
                break;
            case CLAP_EVENT_PARAM_GESTURE_END:
                out.push_back("end " +
                              std::to_string(events.as<clap_event_param_gesture_t>(i).param_id));
                break;
            default:
                out.push_back("type " + std::to_string(h.type));
        }
    }
    return out;
}

TEST(EditorLink, EditReachesEngineAndHostAtTheStartOfTheNextBlock) {
    EditorInstance inst;
    inst.activate();
    inst.with_editor([](EditorState& s) {
        s.set_param(7, 12.5f);
        return 0;
    });
    inst.process();
    EXPECT_EQ(host_events(inst.events),
              (std::vector<std::string>{"begin 107", "value 107 12.500000", "end 107"}));
    ASSERT_EQ(inst.def.log.set_params.size(), 1u);
    EXPECT_EQ(inst.def.log.set_params[0], (std::pair<uint32_t, float>{7, 12.5f}));
    EXPECT_EQ(inst.get_value(7), 12.5);

    // A drag: one begin, each value as it happens, the end when the drag ends; a second begin
    // while the gesture is open produces nothing.
    inst.events.clear();
    inst.with_editor([](EditorState& s) {
        s.begin_gesture(2);
        s.edit_group([](Edit& e) { e.set(2, 20.0f); });
        return 0;
    });
    inst.process();
    inst.with_editor([](EditorState& s) {
        s.model().edit(Source::Editor).begin(2);  // already open: no second begin
        s.flush_engine();
        s.edit_group([](Edit& e) { e.set(2, 21.0f); });
        s.end_gesture(2);
        return 0;
    });
    inst.process();
    EXPECT_EQ(host_events(inst.events),
              (std::vector<std::string>{"begin 102", "value 102 20.000000", "value 102 21.000000",
                                        "end 102"}));
}

TEST(EditorLink, AFullRingWhileStalledResendsEveryValueOnceAndClosesGestures) {
    EditorInstance inst;
    inst.activate();
    inst.with_editor([](EditorState& s) {
        s.begin_gesture(4);
        return 0;
    });
    inst.process();
    ASSERT_EQ(host_events(inst.events), std::vector<std::string>{"begin 104"});
    inst.events.clear();
    inst.def.log.set_params.clear();

    // 1025 values on the open gesture's parameter while the audio side does not run.
    inst.with_editor([](EditorState& s) {
        for (int k = 0; k < 1025; ++k)
            s.edit_group([&](Edit& e) { e.set(4, static_cast<float>(k % 50)); });
        s.set_param(9, -3.0f);
        return 0;
    });
    inst.process();

    const auto events = host_events(inst.events);
    ASSERT_EQ(events.size(), kParamCount + 1);
    std::vector<float> editor(kParamCount);
    inst.with_editor([&](EditorState& s) {
        for (uint32_t i = 0; i < kParamCount; ++i) editor[i] = s.value(i);
        return 0;
    });
    EXPECT_EQ(editor[4], 1024 % 50);
    EXPECT_EQ(editor[9], -3.0f);
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const auto e = inst.events.as<clap_event_param_value_t>(i);
        ASSERT_EQ(inst.events.header(i).type, CLAP_EVENT_PARAM_VALUE) << i;
        EXPECT_EQ(e.param_id, i + kIdOffset);
        EXPECT_EQ(e.value, editor[i]) << i;
        EXPECT_EQ(inst.def.log.set_params[i], (std::pair<uint32_t, float>{i, editor[i]}));
    }
    EXPECT_EQ(events.back(), "end 104");

    // The editor's own end of the gesture finds it closed towards the host: nothing more.
    inst.events.clear();
    inst.with_editor([](EditorState& s) {
        s.end_gesture(4);
        return 0;
    });
    inst.process();
    EXPECT_TRUE(host_events(inst.events).empty());
}

TEST(EditorLink, WhileInactiveTheHostIsAskedToFlushAndTheFlushCarriesTheEdit) {
    EditorInstance inst;
    inst.with_editor([](EditorState& s) {
        s.set_param(11, 6.5f);
        return 0;
    });
    EXPECT_TRUE(request_host_flush(inst.main()));
    EXPECT_EQ(inst.host.calls("params.request_flush").size(), 1u);
    inst.params->flush(inst.plugin, inst.in.list(), inst.events.list());
    EXPECT_EQ(host_events(inst.events),
              (std::vector<std::string>{"begin 111", "value 111 6.500000", "end 111"}));
    EXPECT_FALSE(request_host_flush(inst.main()));  // nothing new

    // A host value in the same flush reaches the editor at once and is not echoed back.
    inst.events.clear();
    inst.in.param_value(0, 12 + kIdOffset, 30.0);
    inst.params->flush(inst.plugin, inst.in.list(), inst.events.list());
    EXPECT_EQ(inst.get_value(12), 30.0);
    EXPECT_TRUE(host_events(inst.events).empty());
    EXPECT_FALSE(request_host_flush(inst.main()));
}

}  // namespace
}  // namespace quillet::clap
