/*
 * Exercises saving and loading the plugin state blob through an EditorInstance fixture, checking
 * what reaches the editor state, the host and the engine. The blob is the four-byte magic "QLTS",
 * a u32 version and a u32 entry count n, then n pairs of u32 id and f32 value; version 2 adds an
 * f32 zoom, and version 3 adds a u32 pair count and text pairs. The helper dirty gives each
 * instance state that a failed load would visibly change. The helper v3 builds well-formed blobs
 * whose values come from blob_value, so tests can predict what the editor and the engine receive.
 */
#include "quillet-clap/state_ext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "quillet-clap/tests/editor_fixture.h"
#include "tests/support/state_blob.h"

namespace quillet::clap {
namespace {

using clap_test::Blob;
using testing::EditorInstance;
using testing::kIdOffset;
using testing::kParamCount;
using testing::StreamMode;

// Something for a failed load to destroy: edited values, a page, a named preset, a zoom.
void dirty(EditorInstance& inst) {
    inst.with_editor([](EditorState& s) {
        s.set_param(1, 42.0f);
        s.set_param(5, 3.0f);
        // Page group 1 is the "op" group, as the round-trip test's check of pages[1] shows.
        s.show_page(1, 4);
        s.presets().name = "Mine";
        s.presets().place = Place::folder("Pads");
        return 0;
    });
    inst.main().zoom = 1.5f;
    // Clearing here keeps the setup's own host calls out of the counts the tests check.
    inst.host.clear_calls();
}

TEST(StateExt, SaveThenLoadIntoAFreshInstanceRestoresEverything) {
    EditorInstance a;
    dirty(a);
    a.with_editor([](EditorState& s) {
        s.presets().comment = "warm\nand round";
        s.presets().modified = true;
        s.set_param(334, -99.5f);
        return 0;
    });
    const auto blob = a.save();
    ASSERT_TRUE(blob.has_value());

    EditorInstance b;
    ASSERT_TRUE(b.load(*blob));
    // Every index is compared, including 334, which was set to -99.5 above.
    for (uint32_t i = 0; i < kParamCount; ++i) ASSERT_EQ(b.get_value(i), a.get_value(i)) << i;
    EXPECT_EQ(b.get_value(1), 42.0);
    EXPECT_EQ(b.main().zoom, 1.5f);
    const UiState ui_a = a.with_editor([](EditorState& s) { return s.ui_state(); });
    const UiState ui_b = b.with_editor([](EditorState& s) { return s.ui_state(); });
    EXPECT_EQ(ui_b, ui_a);
    EXPECT_EQ(ui_b.pages[1], (std::pair<std::string, uint16_t>{"op", 4}));
    // A second save must match the loaded blob byte for byte, not just in meaning.
    EXPECT_EQ(b.save(), blob);

    // The host re-reads every value and, not processing, is asked for a flush.
    ASSERT_EQ(b.host.calls("params.rescan").size(), 1u);
    EXPECT_EQ(b.host.calls("params.rescan")[0].a, CLAP_PARAM_RESCAN_VALUES);
    EXPECT_EQ(b.host.calls("params.request_flush").size(), 1u);
    EXPECT_TRUE(b.host.log_messages().empty());
}

TEST(StateExt, SaveTakesInHostValuesFirst) {
    EditorInstance inst;
    inst.main().link->end().publish_host(7, 55.0f);  // as a host event would, before any pump
    const auto blob = inst.save();
    ASSERT_TRUE(blob.has_value());
    // The save pumps the link once, which is what lets the published host value reach the blob.
    EXPECT_EQ(inst.main().pumped, 1u);
    float stored = 0.0f;
    // Entry i's value sits at 12 + 8i + 4, after the 12-byte magic, version and count and the
    // entry's 4-byte id; for i = 7 that is 16 + 56 = 72. This relies on the save writing entries
    // in index order.
    std::memcpy(&stored, blob->data() + 16 + 8 * 7, 4);
    EXPECT_EQ(stored, 55.0f);
}

// The value v3 stores for table index i: in range, and different from the defaults.
float blob_value(uint32_t i) {
    // For example, i = 0 and i = 5 give 2.0 and i = 6 gives 1.5.
    return i % 5 == 0 ? 2.0f : static_cast<float>(i) / 4;
}

// A valid version 3 blob with every parameter (index i gets blob_value(i)) and the given pairs.
Blob v3(std::vector<std::pair<std::string, std::string>> pairs, float zoom = 1.0f) {
    Blob b;
    // n is kParamCount, so every parameter is present, with ids running from kIdOffset in index
    // order.
    b.raw("QLTS").u32(3).u32(kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i) b.u32(i + kIdOffset).f32(blob_value(i));
    b.f32(zoom).u32(static_cast<uint32_t>(pairs.size()));
    for (const auto& [k, v] : pairs) b.pair(k, v);
    return b;
}

TEST(StateExt, BadBlobsFailWithOneStderrLineAndChangeNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string detail;
    };
    std::vector<Case> cases = {
        {"3 bytes", Blob().raw("QLT").bytes, "not quillet state (bad magic)"},
        {"empty", {}, "not quillet state (bad magic)"},
        {"magic only and 4 bytes", Blob().raw("QLTS").u32(3).bytes, "state is truncated"},
        {"version 4", Blob().raw("QLTS").u32(4).u32(0).bytes,
         "state version 4 is newer than this build supports (3)"},
        {"version 0", Blob().raw("QLTS").u32(0).u32(0).bytes,
         "state version 0 is not a valid version"},
        {"fewer entries than n", Blob().raw("QLTS").u32(1).u32(2).u32(kIdOffset).f32(1.0f).bytes,
         "state is truncated"},
        {"version 2 without its zoom",
         Blob().raw("QLTS").u32(2).u32(1).u32(kIdOffset).f32(1.0f).bytes, "state is truncated"},
        {"version 3 pair cut short",
         [] {
             // Dropping the final byte cuts the last pair's text, so the read runs out inside the
             // pair section.
             auto b = v3({{"preset.name", "Cut"}}).bytes;
             b.pop_back();
             return b;
         }(),
         "state is truncated"},
        {"invalid id",
         Blob().raw("QLTS").u32(1).u32(2).u32(kIdOffset).f32(1.0f).u32(0xFFFFFFFFu).f32(0.0f).bytes,
         "state entry 1 has the invalid parameter id 0xFFFFFFFF"},
    };
    for (int byte = 0; byte < 4; ++byte) {
        auto b = v3({}).bytes;
        // XOR with 0x20 flips the case of an ASCII letter, so each case changes exactly one magic
        // byte.
        b[byte] ^= 0x20;
        cases.push_back({"magic byte differs", b, "not quillet state (bad magic)"});
    }

    for (const Case& c : cases) {
        EditorInstance inst;
        dirty(inst);
        const auto before = inst.save();
        // Cleared after the reference save so that any rescan counted below could only come from
        // the load.
        inst.host.clear_calls();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(inst.load(c.bytes)) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "labs.tolvane.ostrel: " + c.detail + "\n")
            << c.what;
        EXPECT_EQ(inst.host.log_messages(), std::vector<std::string>{"invalid state: " + c.detail})
            << c.what;
        EXPECT_TRUE(inst.host.calls("params.rescan").empty()) << c.what;
        EXPECT_EQ(inst.save(), before) << c.what;
    }
}

TEST(StateExt, BusyEditorStateFailsAtOnceAndChangesNothing) {
    EditorInstance inst;
    dirty(inst);
    const auto before = inst.save();
    const auto blob = v3({{"preset.name", "Other"}}).bytes;
    {
        auto held = inst.main().editor.try_borrow();  // e.g. a window callback reading it
        ::testing::internal::CaptureStderr();
        // A shared borrow is enough to block a load, and unlike a bad blob this failure writes
        // nothing to stderr.
        EXPECT_FALSE(inst.load(blob));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(inst.save().has_value());  // a shared hold still lets a save read
    }
    {
        auto held = inst.main().editor.try_borrow_mut();
        // An exclusive borrow blocks even a save; each busy failure adds one "editor state is
        // busy" log line.
        EXPECT_FALSE(inst.save().has_value());
    }
    EXPECT_EQ(inst.host.log_messages(),
              (std::vector<std::string>{"editor state is busy", "editor state is busy"}));
    EXPECT_TRUE(inst.host.calls("params.rescan").empty());
    EXPECT_EQ(inst.save(), before);
}

TEST(StateExt, StreamFailures) {
    EditorInstance inst;
    dirty(inst);
    const auto before = inst.save();
    const auto blob = v3({}).bytes;

    // Three 100-byte reads cover far less than a blob holding every parameter, so the read fails
    // partway and nothing may change.
    EXPECT_FALSE(inst.load(blob, {.chunk = 100, .fail_after_calls = 3}));
    EXPECT_EQ(inst.save(), before);
    // A write that takes zero bytes is treated as a failure rather than retried forever.
    EXPECT_FALSE(inst.save({.fail_after_calls = 0, .failure = 0}).has_value());  // accepts nothing
    EXPECT_FALSE(inst.save({.chunk = 64, .fail_after_calls = 5}).has_value());   // error midway
    EXPECT_EQ(inst.host.log_messages(),
              (std::vector<std::string>{"could not read state", "could not write state",
                                        "could not write state"}));

    // Short writes and interrupted writes are carried on.
    EXPECT_EQ(inst.save({.chunk = 7, .eintr_calls = 2}), before);
}

TEST(StateExt, OlderVersionsAndUnknownIds) {
    EditorInstance inst;
    dirty(inst);
    // Version 1, two entries: those take the stored values, everything else its default; the
    // zoom stays and the preset texts are cleared.
    Blob v1;
    v1.raw("QLTS").u32(1).u32(2).u32(186 + kIdOffset).f32(-20.0f).u32(kIdOffset).f32(3.0f);
    // 28 bytes is 4 for the magic, 4 for the version, 4 for the count and 8 for each of the two
    // entries.
    ASSERT_EQ(v1.bytes.size(), 28u);
    ASSERT_TRUE(inst.load(v1.bytes));
    const auto table = testing::editor_table();
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const double want = i == 186 ? -20.0 : i == 0 ? 3.0 : table[i].default_value;
        ASSERT_EQ(inst.get_value(i), want) << i;
    }
    // Version 1 holds no zoom, so dirty's 1.5 survives.
    EXPECT_EQ(inst.main().zoom, 1.5f);
    const UiState ui = inst.with_editor([](EditorState& s) { return s.ui_state(); });
    EXPECT_EQ(ui.preset_name, std::nullopt);
    EXPECT_EQ(ui.preset_place, std::nullopt);
    EXPECT_EQ(ui.pages[1].second, 4);  // pages are not part of a version 1 blob

    // Version 2: an id the table does not know is skipped; the zoom is the nearest factor.
    Blob v2;
    // The middle entry, id 5, is skipped; entries on either side still load.
    v2.raw("QLTS")
        .u32(2)
        .u32(3)
        .u32(kIdOffset + 2)
        .f32(9.0f)
        .u32(5)
        .f32(1.0f)
        .u32(kIdOffset + 3)
        .f32(8.0f)
        .f32(1.3f);
    ASSERT_TRUE(inst.load(v2.bytes));
    EXPECT_EQ(inst.get_value(2), 9.0);
    EXPECT_EQ(inst.get_value(3), 8.0);
    // Index 0 was 3.0 after the version 1 load and reads 1.0 once this blob, which has no entry
    // for it, is loaded.
    EXPECT_EQ(inst.get_value(0), 1.0);
    // 1.3 is not stored as is; it snaps to the nearest zoom factor, 1.25.
    EXPECT_EQ(inst.main().zoom, 1.25f);

    // A zoom that is not finite is ignored.
    Blob nan_zoom;
    // NaN leaves the previous 1.25 in place instead of failing the load.
    nan_zoom.raw("QLTS").u32(2).u32(0).f32(std::nanf(""));
    ASSERT_TRUE(inst.load(nan_zoom.bytes));
    EXPECT_EQ(inst.main().zoom, 1.25f);
}

TEST(StateExt, TextPairsRestoreOnlyKnownPlacesAndExistingPages) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pairs;
        UiState want;
    };
    const Case cases[] = {
        {"factory category that exists",
         {{"preset.place", "factory:Keys"}, {"preset.name", "Tine"}, {"preset.modified", "1"}},
         {{{"fx", 0}, {"op", 0}}, "Tine", {}, Place::factory("Keys"), true}},
        {"factory category no preset has",
         {{"preset.place", "factory:Pads"}},
         {{{"fx", 0}, {"op", 0}}, {}, {}, {}, false}},
        {"user top level; modified only for exactly 1",
         {{"preset.place", "user:"}, {"preset.modified", "yes"}},
         {{{"fx", 0}, {"op", 0}}, {}, {}, Place::top_level(), false}},
        {"user folder, later pairs win",
         {{"preset.place", "user:A"}, {"preset.place", "user:B"}, {"preset.comment", "c"}},
         {{{"fx", 0}, {"op", 0}}, {}, "c", Place::folder("B"), false}},
        {"unknown place form",
         {{"preset.place", "cloud:x"}},
         {{{"fx", 0}, {"op", 0}}, {}, {}, {}, false}},
        {"page forms",
         {{"page.op", "+2"},
          {"page.fx", "70000"},
          {"page.fx", "-1"},
          {"page.fx", "2a"},
          {"page.show", "1"}},
         {{{"fx", 0}, {"op", 2}}, {}, {}, {}, false}},
        {"page past the group's end",
         {{"page.fx", "4"}, {"page.op", "005"}},
         {{{"fx", 0}, {"op", 5}}, {}, {}, {}, false}},
    };
    for (const Case& c : cases) {
        EditorInstance inst;
        dirty(inst);
        inst.with_editor([](EditorState& s) {
            // Resetting op to 0 means a case with no page.op pair expects 0 whatever the load does
            // with pages.
            s.show_page(1, 0);
            return 0;
        });
        ASSERT_TRUE(inst.load(v3(c.pairs).bytes)) << c.what;
        EXPECT_EQ(inst.with_editor([](EditorState& s) { return s.ui_state(); }), c.want) << c.what;
    }
}

TEST(StateExt, TextPairsConvertBothWays) {
    const UiState ui{{{"fx", 3}, {"op", 0}}, "N", "C", Place::folder("F"), true};
    const auto pairs = ui_to_pairs(ui);
    // Pages come first in group order, then name, comment, place and modified, with modified
    // written as "1".
    EXPECT_EQ(pairs, (std::vector<TextPair>{{"page.fx", "3"},
                                            {"page.op", "0"},
                                            {"preset.name", "N"},
                                            {"preset.comment", "C"},
                                            {"preset.place", "user:F"},
                                            {"preset.modified", "1"}}));
    EXPECT_EQ(ui_from_pairs(pairs), ui);
    // Empty fields and a false modified are left out, and the top-level place is written as
    // "user:" with an empty folder.
    EXPECT_EQ(ui_to_pairs({{}, {}, {}, Place::top_level(), false}),
              (std::vector<TextPair>{{"preset.place", "user:"}}));
    EXPECT_EQ(ui_to_pairs({{}, {}, {}, Place::factory("Keys"), false}),
              (std::vector<TextPair>{{"preset.place", "factory:Keys"}}));
}

TEST(StateExt, LoadWhileProcessingReachesTheEngineWithoutHostValueEvents) {
    EditorInstance inst;
    inst.activate();
    // A gesture open towards the host before the load.
    inst.with_editor([](EditorState& s) {
        s.begin_gesture(3);
        return 0;
    });
    inst.process();
    // The single event is the gesture opened towards the host; it is cleared so only what the load
    // causes is counted.
    ASSERT_EQ(inst.events.size(), 1u);
    inst.events.clear();
    inst.def.log.calls.clear();
    inst.def.log.set_params.clear();
    inst.host.clear_calls();

    ASSERT_TRUE(inst.load(v3({}).bytes));
    EXPECT_EQ(inst.host.calls("params.rescan").size(), 1u);
    // While processing, the load asks for no flush because the next process call takes in the new
    // state.
    EXPECT_TRUE(inst.host.calls("params.request_flush").empty());  // the next process drains it
    inst.process();

    // The engine changes patch first, then takes all 335 values in index order.
    std::vector<std::string> calls;
    for (const auto& c : inst.def.log.calls)
        if (c != "transport" && !c.starts_with("process")) calls.push_back(c);
    // One "patch" call plus one set_param per parameter, with transport and process calls filtered
    // out.
    ASSERT_EQ(calls.size(), kParamCount + 1);
    EXPECT_EQ(calls[0], "patch");
    ASSERT_EQ(inst.def.log.set_params.size(), kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(inst.def.log.set_params[i].first, i);
        EXPECT_EQ(inst.def.log.set_params[i].second, blob_value(i)) << i;
    }
    // No value events; only the open gesture is closed.
    ASSERT_EQ(inst.events.size(), 1u);
    EXPECT_EQ(inst.events.header(0).type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(inst.events.as<clap_event_param_gesture_t>(0).param_id, 3 + kIdOffset);
}

TEST(StateExt, LoadWhileInactiveSeedsTheNextEngine) {
    EditorInstance inst;
    ASSERT_TRUE(inst.load(v3({}).bytes));
    EXPECT_EQ(inst.host.calls("params.request_flush").size(), 1u);
    // The values loaded while inactive must reach the engine as it starts.
    inst.activate(false, true);
    ASSERT_EQ(inst.def.log.set_params.size(), kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i)
        ASSERT_EQ(inst.def.log.set_params[i].second, blob_value(i)) << i;
}

}  // namespace
}  // namespace quillet::clap
