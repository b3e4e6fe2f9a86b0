/*
 * Drives Link::ui_to_host, the drain that moves events queued by a bridge::UiLink to the host's
 * output list and, when one is given, to an engine. Drain builds both ends over kN parameters
 * whose CLAP ids are 1000 + index. Each test sends editor events, runs the drain once or more, and
 * compares the host events with the engine log. The tests cover gesture bookkeeping, queue
 * overflow, patch loads, a missing engine and a refusing output list.
 */
#include "quillet-clap/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillet-clap/tests/fake_plugin.h"
#include "tests/support/event_lists.h"

namespace quillet::clap {
namespace {

using bridge::EngineEvent;
using testing::param_spec;

constexpr std::size_t kN = 335;

// Table whose CLAP ids differ from the indices, so the events must carry the ids.
std::vector<bridge::ParamSpec> table() {
    std::vector<bridge::ParamSpec> t;
    for (std::size_t i = 0; i < kN; ++i)
        t.push_back(param_spec("P", static_cast<uint32_t>(1000 + i)));
    return t;
}

struct Drain {
    Drain() : specs(table()) {
        std::vector<float> d(kN, 0.0f);
        // Both ends come from one bridge_with_frame call over kN zero values: ui sends and link
        // drains.
        auto pair = bridge::bridge_with_frame(d, kN, 1024, 0);
        ui.emplace(std::move(pair->ui));
        link.emplace(std::move(pair->engine));
    }
    // Events as "v id value", "b id", "e id".
    std::vector<std::string> run(bool audio) {
        out.clear();
        link->ui_to_host(specs, out.list(), audio ? &engine : nullptr);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto& h = out.header(i);
            EXPECT_EQ(h.time, 0u);
            EXPECT_EQ(h.space_id, CLAP_CORE_EVENT_SPACE_ID);
            EXPECT_EQ(h.flags, 0u);
            if (h.type == CLAP_EVENT_PARAM_VALUE) {
                const auto v = out.as<clap_event_param_value_t>(i);
                EXPECT_EQ(h.size, 56u);
                EXPECT_EQ(v.note_id, -1);
                EXPECT_EQ(v.port_index, -1);
                EXPECT_EQ(v.channel, -1);
                EXPECT_EQ(v.key, -1);
                EXPECT_EQ(v.cookie, nullptr);
                std::ostringstream s;
                s << "v " << v.param_id << " " << v.value;
                got.push_back(s.str());
            } else {
                const auto g = out.as<clap_event_param_gesture_t>(i);
                EXPECT_EQ(h.size, 20u);
                got.push_back(std::string(h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "b " : "e ") +
                              std::to_string(g.param_id));
            }
        }
        return got;
    }

    std::vector<bridge::ParamSpec> specs;
    std::optional<bridge::UiLink> ui;
    std::optional<Link> link;
    clap_test::OutputEvents out;
    testing::EngineLog log;
    testing::RecordingEngine engine{log};
};

TEST(LinkDrain, GestureValueEndInOrderAndDuplicateBeginsIgnored) {
    Drain d;
    d.ui->send(EngineEvent::gesture_begin(4));
    d.ui->send(EngineEvent::param_value(4, 0.5f));
    d.ui->send(EngineEvent::gesture_begin(4));  // already open: nothing
    d.ui->send(EngineEvent::param_value(4, 0.75f));
    // A second begin on an open gesture produces no host event. Neither do an end on a closed or
    // never-opened gesture, or page_shown.
    EXPECT_EQ(d.run(true), (std::vector<std::string>{"b 1004", "v 1004 0.5", "v 1004 0.75"}));
    EXPECT_EQ(d.log.calls, (std::vector<std::string>{"set 4 0.5", "set 4 0.75"}));
    EXPECT_EQ(d.link->gesture(4), 1);
    EXPECT_EQ(d.link->end().engine_value(4), 0.75f);

    d.ui->send(EngineEvent::gesture_end(4));
    d.ui->send(EngineEvent::gesture_end(4));  // already closed: nothing
    d.ui->send(EngineEvent::gesture_end(9));  // never opened: nothing
    d.ui->send(EngineEvent::page_shown(1, 2));
    EXPECT_EQ(d.run(true), (std::vector<std::string>{"e 1004"}));
    EXPECT_EQ(d.link->gesture(4), 0);
}

TEST(LinkDrain, OverflowResendsEveryValueAndClosesGestures) {
    Drain d;
    d.ui->send(EngineEvent::gesture_begin(7));
    EXPECT_EQ(d.run(true).size(), 1u);
    d.log.calls.clear();
    // Sends 1025 values while the gesture on 7 is open, one more than the 1024 given to
    // bridge_with_frame. The drain then sends each parameter's latest value once, in index order,
    // and closes the gesture. Index i gets the largest k below 1025 with k % 335 = i, so index 0
    // gets 1005, index 19 gets 1024 and index 20 gets 690.
    for (uint32_t k = 0; k < 1025; ++k)
        d.ui->send(EngineEvent::param_value(k % kN, static_cast<float>(k)));
    const auto got = d.run(true);
    ASSERT_EQ(got.size(), kN + 1);
    for (uint32_t i = 0; i < kN; ++i) {
        uint32_t last = i;
        while (last + kN < 1025) last += kN;
        std::ostringstream want;
        want << "v " << 1000 + i << " " << static_cast<float>(last);
        ASSERT_EQ(got[i], want.str());
        ASSERT_EQ(d.log.set_params[i], (std::pair<uint32_t, float>{i, static_cast<float>(last)}));
    }
    EXPECT_EQ(got.back(), "e 1007");
    EXPECT_EQ(d.link->gesture(7), 0);
    EXPECT_TRUE(d.run(true).empty());  // the queue was dropped
}

TEST(LinkDrain, LoadReachesTheEngineWithoutHostEvents) {
    Drain d;
    d.ui->send(EngineEvent::param_value(3, 9.0f));  // superseded by the load
    d.ui->send(EngineEvent::gesture_begin(3));
    std::vector<float> values(kN);
    for (std::size_t i = 0; i < kN; ++i) values[i] = static_cast<float>(i) + 0.5f;
    // The load replaces the queued value and begin. The engine gets "patch" and then every value
    // in index order, and the host gets nothing.
    d.ui->load(values);
    const auto got = d.run(true);
    EXPECT_TRUE(got.empty());  // nothing sent to the host, and no gesture was opened
    ASSERT_EQ(d.log.calls.size(), kN + 1);
    EXPECT_EQ(d.log.calls[0], "patch");  // before the first value
    for (std::size_t i = 0; i < kN; ++i) {
        ASSERT_EQ(d.log.set_params[i].first, i);
        ASSERT_EQ(d.log.set_params[i].second, values[i]);
        ASSERT_EQ(d.link->end().engine_value(i), values[i]);
    }
}

TEST(LinkDrain, LoadClosesAGestureLeftOpen) {
    Drain d;
    d.ui->send(EngineEvent::gesture_begin(2));
    d.run(true);
    // Loading with a gesture still open towards the host sends only that gesture's end.
    d.ui->load(std::vector<float>(kN, 0.0f));
    EXPECT_EQ(d.run(true), (std::vector<std::string>{"e 1002"}));
}

TEST(LinkDrain, MainThreadFormHasNoEngine) {
    Drain d;
    d.ui->send(EngineEvent::param_value(1, 2.0f));
    d.ui->send(EngineEvent::patch_loaded());
    // Without an engine, the value still reaches the host and the engine-value copy. The
    // patch_loaded is not kept for a later drain: the next run with an engine logs only the second
    // one.
    EXPECT_EQ(d.run(false), (std::vector<std::string>{"v 1001 2"}));
    EXPECT_TRUE(d.log.calls.empty());
    EXPECT_EQ(d.link->end().engine_value(1), 2.0f);

    d.ui->send(EngineEvent::patch_loaded());
    d.run(true);
    EXPECT_EQ(d.log.calls, (std::vector<std::string>{"patch"}));
}

TEST(LinkDrain, RefusedEventsAreDroppedButValuesStillApply) {
    Drain d;
    // With the output list refusing pushes, the host events are lost, but the engine and the
    // stored value still take the value.
    d.out.refuse(true);
    d.ui->send(EngineEvent::gesture_begin(0));
    d.ui->send(EngineEvent::param_value(0, 1.0f));
    EXPECT_TRUE(d.run(true).empty());
    EXPECT_EQ(d.link->end().engine_value(0), 1.0f);
    EXPECT_EQ(d.log.set_params.size(), 1u);
}

}  // namespace
}  // namespace quillet::clap
