// "clap.state" of the built file, through the C ABI: the blob a host stores and hands back.
//
// Every instance here finds its preset folder under a fresh temporary XDG_DATA_HOME, so no
// test touches the real home directory (and the tests check nothing is written there).

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/event_lists.h"
#include "tests/support/probe.h"
#include "tests/support/state_blob.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;
namespace fs = std::filesystem;

// The helpers use 0..kCount-1 both as table indexes and, in values(), as parameter ids.
constexpr uint32_t kCount = 335;

// Points XDG_DATA_HOME at a fresh temporary directory per test, and saves and loads through
// chunked streams.
class State : public PluginFile {
  protected:
    void SetUp() override {
        // Stops the test before the environment could point at an empty path.
        ASSERT_FALSE(temp_.path().empty());
        data_home = temp_.path().string();
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        // The variable is set first so it is already in place during the base fixture's setup.
        PluginFile::SetUp();
    }
    void TearDown() override { PluginFile::TearDown(); }

    const clap_plugin_state_t* state_of(const PluginInstance& inst) {
        const auto* s = inst.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Through streams that take 100 and give 333 bytes a call, as hosts may.
    std::optional<std::vector<uint8_t>> save(const PluginInstance& inst) {
        EXPECT_NE(state_of(inst), nullptr);
        return inst.save_state(100);
    }
    bool load(const PluginInstance& inst, const std::vector<uint8_t>& bytes) {
        EXPECT_NE(state_of(inst), nullptr);
        return inst.load_state(bytes, 333);
    }
    std::vector<double> values(const PluginInstance& inst) {
        const auto* p = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        std::vector<double> v(kCount);
        // Each index i is passed to get_value as a parameter id, so the result is ordered by id.
        for (uint32_t i = 0; i < kCount; ++i) EXPECT_TRUE(p->get_value(inst.plugin(), i, &v[i]));
        return v;
    }
    clap_param_info_t info(const PluginInstance& inst, uint32_t index) {
        clap_param_info_t i{};
        EXPECT_TRUE(inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)
                        ->get_info(inst.plugin(), index, &i));
        return i;
    }
    // A version 3 blob with every parameter at a value inside its range other than its default.
    Blob full_blob(const PluginInstance& inst,
                   std::vector<std::pair<std::string, std::string>> pairs, float zoom) {
        Blob b;
        b.raw("QLTS").u32(3).u32(kCount);
        for (uint32_t i = 0; i < kCount; ++i) {
            const auto in = info(inst, i);
            // Cycles through fractions 1/4, 1/2 and 3/4 of the range, e.g. for 0..100 indexes 0,
            // 1, 2, 3 get 25, 50, 75, 25.
            double v = in.min_value + (in.max_value - in.min_value) * ((i % 3) + 1) / 4.0;
            if (in.flags & CLAP_PARAM_IS_STEPPED) v = std::round(v);
            b.u32(in.id).f32(static_cast<float>(v));
        }
        // The entries are followed by the zoom, the pair count and then the pairs.
        b.f32(zoom).u32(static_cast<uint32_t>(pairs.size()));
        for (const auto& [k, v] : pairs) b.pair(k, v);
        return b;
    }

    probe::TempDir temp_{"ostrel-state"};  // removed after TearDown
    std::string data_home;
};

TEST_F(State, FreshInstanceSavesItsDefaultsInTheDocumentedLayout) {
    auto& inst = make_instance();
    const auto blob = save(inst);
    ASSERT_TRUE(blob.has_value());

    Blob want;
    want.raw("QLTS").u32(3).u32(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        const auto in = info(inst, i);
        want.u32(in.id).f32(static_cast<float>(in.default_value));
    }
    want.f32(1.0f).u32(3).pair("page.fx", "0").pair("page.op", "0").pair("page.show", "0");
    // Each pair takes 4 bytes besides its key and value characters, e.g. page.fx with 0 is 4 + 7 +
    // 1 = 12, for 46 in all.
    const std::size_t text_bytes = 3 * 4 + 7 + 1 + 7 + 1 + 9 + 1;  // three "page." pairs
    // 2700 is the 12-byte header (magic, version, count), 335 entries of 8 bytes, and 4 bytes each
    // for zoom and pair count.
    EXPECT_EQ(blob->size(), 2700 + text_bytes);
    EXPECT_EQ(*blob, want.bytes);
}

TEST_F(State, SavedStateLoadsIntoAFreshInstanceWhole) {
    auto& a = make_instance();
    const Blob restored = full_blob(a,
                                    {{"page.op", "+3"},
                                     {"page.fx", "2"},
                                     {"preset.name", "Glass Harp"},
                                     {"preset.comment", "bright, with a long tail"},
                                     {"preset.place", "user:Pads"},
                                     {"preset.modified", "1"}},
                                    1.5f);
    ASSERT_TRUE(load(a, restored.bytes));
    const auto blob = save(a);
    ASSERT_TRUE(blob.has_value());
    // The text section is written back in its own order.
    Blob tail;
    // The page value "+3" comes back as "3", and the absent page.show is added as "0", so 6 pairs
    // become 7.
    tail.f32(1.5f)
        .u32(7)
        .pair("page.fx", "2")
        .pair("page.op", "3")
        .pair("page.show", "0")
        .pair("preset.name", "Glass Harp")
        .pair("preset.comment", "bright, with a long tail")
        .pair("preset.place", "user:Pads")
        .pair("preset.modified", "1");
    // The entries end at 12 + 8 * 335 = 2692, where the zoom starts.
    ASSERT_EQ(blob->size(), 12 + 8 * kCount + tail.bytes.size());
    EXPECT_TRUE(std::equal(tail.bytes.begin(), tail.bytes.end(), blob->begin() + 12 + 8 * kCount));

    // A separate host, so its call log holds only what b's load causes.
    TestHost host_b;
    auto b = PluginInstance::create(*library, host_b, kPluginId);
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE(b->init());
    ASSERT_TRUE(load(*b, *blob));
    EXPECT_EQ(values(*b), values(a));
    // Guards against both instances merely sitting at their defaults.
    EXPECT_NE(values(*b)[1], info(*b, 1).default_value);
    EXPECT_EQ(save(*b), blob);  // zoom, preset texts and pages too

    ASSERT_EQ(host_b.calls("params.rescan").size(), 1u);
    EXPECT_EQ(host_b.calls("params.rescan")[0].a, CLAP_PARAM_RESCAN_VALUES);
    // b is not processing here; the load-while-processing test below expects a rescan but no flush
    // request.
    EXPECT_EQ(host_b.calls("params.request_flush").size(), 1u);
    EXPECT_TRUE(host_b.log_messages().empty());

    // Nothing was written under the data home.
    EXPECT_TRUE(fs::is_empty(data_home));
}

TEST_F(State, BadBlobsFailWithOneStderrLineAndChangeNothing) {
    auto& inst = make_instance();
    ASSERT_TRUE(
        load(inst, full_blob(inst, {{"preset.name", "Kept"}, {"page.op", "4"}}, 2.0f).bytes));
    const auto before = save(inst);
    ASSERT_TRUE(before.has_value());

    struct Case {
        std::vector<uint8_t> bytes;
        std::string detail;
    };
    // Covers a short magic, a header with no count, a too-new version, version 0, and a version 1
    // blob claiming 3 entries but holding one.
    std::vector<Case> cases = {
        {Blob().raw("QLT").bytes, "not quillet state (bad magic)"},
        {Blob().raw("QLTS").u32(3).bytes, "state is truncated"},
        {Blob().raw("QLTS").u32(4).u32(0).f32(1.0f).u32(0).bytes,
         "state version 4 is newer than this build supports (3)"},
        {Blob().raw("QLTS").u32(0).u32(0).bytes, "state version 0 is not a valid version"},
        {Blob().raw("QLTS").u32(1).u32(3).u32(0).f32(1.0f).bytes, "state is truncated"},
    };
    // Each of the four magic bytes of a valid blob is bumped by one in turn.
    for (int byte = 0; byte < 4; ++byte) {
        auto b = *before;
        b[byte] = static_cast<uint8_t>(b[byte] + 1);
        cases.push_back({b, "not quillet state (bad magic)"});
    }
    for (const Case& c : cases) {
        // Cleared for each case, so the rescan check sees only that case's calls.
        host.clear_calls();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(load(inst, c.bytes)) << c.detail;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "labs.tolvane.ostrel: " + c.detail + "\n");
        EXPECT_EQ(host.log_messages(), std::vector<std::string>{"invalid state: " + c.detail});
        EXPECT_TRUE(host.calls("params.rescan").empty());
        // The earlier full state must survive every refused load byte for byte.
        EXPECT_EQ(save(inst), before) << c.detail;
    }

    // An entry with the invalid id fails the whole load too.
    Blob invalid;
    // Version 1, count 2: a valid entry for id 5 first, then CLAP_INVALID_ID, so an unchanged save
    // shows the first entry was not applied either.
    invalid.raw("QLTS").u32(1).u32(2).u32(5).f32(1.0f).u32(0xFFFFFFFFu).f32(1.0f);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load(inst, invalid.bytes));
    // Only the prefix is checked here, not the wording of the detail.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("labs.tolvane.ostrel: "),
              std::string::npos);
    EXPECT_EQ(save(inst), before);
}

TEST_F(State, AnOversizedBlobIsRefusedBeforeItIsReadWhole) {
    // A valid beginning followed by 256 MiB: the plug-in stops reading just past 1 MiB and
    // says why in the host's log.
    auto& inst = make_instance();
    const auto before = save(inst);
    ASSERT_TRUE(before.has_value());
    // A full valid blob with no pairs, 2700 bytes, after which the stream gives zeros.
    const std::vector<uint8_t> head = full_blob(inst, {}, 1.0f).bytes;
    struct Src {
        const std::vector<uint8_t>& head;
        uint64_t at = 0;
        uint64_t size = 256ull << 20;
    } src{head};
    // Serves head bytes and then zeros until 256 MiB, never signalling an end earlier.
    clap_istream_t is{&src, [](const clap_istream_t* s, void* buf, uint64_t size) -> int64_t {
                          auto& k = *static_cast<Src*>(s->ctx);
                          const uint64_t n = std::min(size, k.size - k.at);
                          auto* out = static_cast<uint8_t*>(buf);
                          for (uint64_t i = 0; i < n; ++i)
                              out[i] = k.at + i < k.head.size() ? k.head[k.at + i] : 0;
                          k.at += n;
                          return static_cast<int64_t>(n);
                      }};
    ::testing::internal::CaptureStderr();
    // Called directly on the extension so this stream is used instead of the chunked helper.
    EXPECT_FALSE(state_of(inst)->load(inst.plugin(), &is));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // src.at counts bytes handed out, so this bounds how far past 1 MiB the plug-in kept reading.
    EXPECT_LE(src.at, (1u << 20) + 65536u);
    ASSERT_EQ(host.log_messages().size(), 1u);
    const std::string line = host.log_messages()[0];
    EXPECT_EQ(line,
              "invalid state: state is larger than 1 MiB, more than this plug-in ever writes");
    // The host line must stand alone, without pointing elsewhere for details.
    EXPECT_EQ(line.find("details on stderr"), std::string::npos);
    EXPECT_EQ(err,
              "labs.tolvane.ostrel: state is larger than 1 MiB, more than this plug-in ever "
              "writes\n");
    EXPECT_EQ(save(inst), before);
}

TEST_F(State, VersionOneBlobSetsItsValuesAndDefaultsTheRest) {
    auto& inst = make_instance();
    ASSERT_TRUE(load(
        inst, full_blob(inst, {{"preset.name", "Gone"}, {"preset.place", "user:"}}, 1.25f).bytes));
    // Confirms that indexes 186 and 0 are the intended parameters, since the blob below uses them
    // as ids.
    ASSERT_STREQ(info(inst, 186).name, "Filter Cutoff");
    ASSERT_STREQ(info(inst, 0).name, "Op 1 Num");
    // (min + max) / 3, e.g. a range of 0..300 gives 100.
    const float cutoff =
        static_cast<float>((info(inst, 186).min_value + info(inst, 186).max_value) / 3);

    Blob v1;
    v1.raw("QLTS").u32(1).u32(2).u32(186).f32(cutoff).u32(0).f32(5.0f);
    // 12 header bytes plus 2 entries of 8; a version 1 blob has no zoom or text section.
    ASSERT_EQ(v1.bytes.size(), 28u);
    ASSERT_TRUE(load(inst, v1.bytes));
    const auto v = values(inst);
    for (uint32_t i = 0; i < kCount; ++i) {
        // Values the full blob had set elsewhere must fall back to defaults, not stay.
        const double want = i == 186 ? cutoff : i == 0 ? 5.0 : info(inst, i).default_value;
        ASSERT_FLOAT_EQ(static_cast<float>(v[i]), static_cast<float>(want)) << i;
    }
    // Zoom unchanged; preset texts cleared; pages left as they were.
    const auto blob = save(inst);
    // The preset name and place from the earlier load are gone, leaving only the three page pairs.
    Blob tail;
    tail.f32(1.25f).u32(3).pair("page.fx", "0").pair("page.op", "0").pair("page.show", "0");
    ASSERT_EQ(blob->size(), 12 + 8 * kCount + tail.bytes.size());
    EXPECT_TRUE(std::equal(tail.bytes.begin(), tail.bytes.end(), blob->begin() + 12 + 8 * kCount));
}

TEST_F(State, UnknownIdsAreSkippedAndTheZoomSnaps) {
    auto& inst = make_instance();
    Blob b =
        full_blob(inst, {{"preset.place", "factory:No Such Category"}, {"page.op", "70000"}}, 1.3f);
    // Make it n = 336 with a last entry of id 999: entries end at 12 + 8 * 335.
    const std::size_t end = 12 + 8 * kCount;
    Blob extra;
    extra.u32(999).f32(1.0f);
    b.bytes.insert(b.bytes.begin() + static_cast<std::ptrdiff_t>(end), extra.bytes.begin(),
                   extra.bytes.end());
    // Little-endian count in bytes 8..11: 0x150 is 80 in byte 8 and 1 in byte 9; the upper bytes
    // stay 0 from 335.
    b.bytes[8] = 80;  // 336 = 0x150
    b.bytes[9] = 1;
    ASSERT_TRUE(load(inst, b.bytes));
    for (uint32_t i : {1u, 100u, 334u}) {
        float stored;
        // Entry i starts at 12 + 8 * i and its float follows the 4-byte id, e.g. i = 334 reads at
        // 2688.
        std::memcpy(&stored, b.bytes.data() + 16 + 8 * i, 4);
        EXPECT_FLOAT_EQ(static_cast<float>(values(inst)[i]), stored) << i;
    }
    const auto blob = save(inst);
    Blob tail;  // zoom 1.25, no place (no factory preset has that category), page kept at 0
    tail.f32(1.25f).u32(3).pair("page.fx", "0").pair("page.op", "0").pair("page.show", "0");
    ASSERT_EQ(blob->size(), 12 + 8 * kCount + tail.bytes.size());
    EXPECT_TRUE(std::equal(tail.bytes.begin(), tail.bytes.end(), blob->begin() + 12 + 8 * kCount));
}

TEST_F(State, LoadWhileProcessingSendsNoValueEvents) {
    auto& inst = make_instance();
    // Activated for at most 256 frames, matching the single block processed below.
    ASSERT_TRUE(inst.activate(48000.0, 1, 256));
    ASSERT_TRUE(inst.start_processing());
    const Blob b = full_blob(inst, {}, 1.0f);
    host.clear_calls();
    ASSERT_TRUE(load(inst, b.bytes));
    EXPECT_EQ(host.calls("params.rescan").size(), 1u);
    // While processing, the load triggers a value rescan but no flush request.
    EXPECT_TRUE(host.calls("params.request_flush").empty());

    std::vector<float> l(256), r(256);
    float* ptrs[] = {l.data(), r.data()};
    clap_audio_buffer_t out{};
    out.data32 = ptrs;
    out.channel_count = 2;
    InputEvents in;
    OutputEvents events;
    clap_process_t p{};
    p.frames_count = 256;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.in_events = in.list();
    p.out_events = events.list();
    ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
    // The loaded values must not come back out as output events.
    EXPECT_EQ(events.size(), 0u);
    const auto v = values(inst);
    for (uint32_t i = 0; i < kCount; ++i) {
        float stored;
        // Same value offset as above: 16 + 8 * i.
        std::memcpy(&stored, b.bytes.data() + 16 + 8 * i, 4);
        ASSERT_FLOAT_EQ(static_cast<float>(v[i]), stored) << i;
    }
    inst.stop_processing();
}

}  // namespace
}  // namespace ostrel::testing
