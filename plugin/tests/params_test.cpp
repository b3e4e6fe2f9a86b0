// The host parameter extension of the built file, through the C ABI.

#include <cstring>
#include <string>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/event_lists.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

// Parameter tests share one instance, created on first use, and look up parameters through the
// params extension.
class Params : public PluginFile {
  protected:
    const clap_plugin_params_t* params() {
        // Creates the fixture instance lazily, so any test may call params() first. A missing
        // extension fails the test but still returns null.
        auto& inst = instance ? *instance : make_instance();
        const auto* p = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Needs an existing instance, so callers get params() before this.
    const clap_plugin_t* plugin() { return instance->plugin(); }
    // The CLAP id of the parameter with that display name.
    clap_id id_of(const char* name) {
        // Scans by index and returns the stored id, since an id need not equal its index. An
        // unknown name fails the test and returns CLAP_INVALID_ID, which the later calls reject.
        const auto* p = params();
        clap_param_info_t info{};
        for (uint32_t i = 0; i < p->count(plugin()); ++i)
            if (p->get_info(plugin(), i, &info) && std::strcmp(info.name, name) == 0)
                return info.id;
        ADD_FAILURE() << "no parameter " << name;
        return CLAP_INVALID_ID;
    }
};

TEST_F(Params, CountAndInfo) {
    const auto* p = params();
    EXPECT_EQ(p->count(plugin()), 335u);

    clap_param_info_t info;
    // Every byte starts as 0x5A, so a field get_info leaves unwritten would show up as non-zero,
    // for example in module or cookie.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(p->get_info(plugin(), 0, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Op 1 Num");
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.flags, 0x10021u);
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, 31.0);
    EXPECT_EQ(info.default_value, 0.0);

    // A row late in the table, with a different flag word from row 0.
    ASSERT_TRUE(p->get_info(plugin(), 305, &info));
    EXPECT_STREQ(info.name, "Mtx 9 Depth");
    EXPECT_EQ(info.flags, 0x4u);
    // Index 335 equals the count, the first index past the end.
    EXPECT_FALSE(p->get_info(plugin(), 335, &info));
    EXPECT_FALSE(p->get_info(plugin(), 0xFFFFFFFFu, &info));

    // Every parameter has one of the four flag words and a sane range.
    for (uint32_t i = 0; i < 335; ++i) {
        // Each row must succeed, carry one of the four flag words and have min <= default <= max.
        ASSERT_TRUE(p->get_info(plugin(), i, &info));
        EXPECT_TRUE(info.flags == 0x20 || info.flags == 0x4 || info.flags == 0x10021 ||
                    info.flags == 0x10005)
            << i;
        EXPECT_LE(info.min_value, info.default_value) << i;
        EXPECT_LE(info.default_value, info.max_value) << i;
    }
}

TEST_F(Params, TextConversion) {
    const auto* p = params();
    const clap_id detune = id_of("Op 1 Detune");
    // A three-byte buffer makes value_to_text cut its text to two characters plus a terminator;
    // the call still reports success.
    char small[3];
    std::memset(small, 'x', sizeof small);
    ASSERT_TRUE(p->value_to_text(plugin(), detune, 102.0, small, sizeof small));
    EXPECT_EQ(std::string(small, 3), std::string("2 \0", 3));

    char text[64];
    // Text written for a value must parse back to the same value: 3.0 goes out and comes back as
    // 3.0.
    ASSERT_TRUE(p->value_to_text(plugin(), 0, 3.0, text, sizeof text));
    double back = -1.0;
    ASSERT_TRUE(p->text_to_value(plugin(), 0, text, &back));
    EXPECT_EQ(back, 3.0);

    // A host's text entry reads exponents and scaling units.
    const clap_id cutoff = id_of("Filter Cutoff");
    const clap_id delay = id_of("Delay Time");
    const clap_id decay = id_of("Reverb Decay");
    // Units scale into each parameter's own unit: "2.5 kHz" on the cutoff is 2500, "1.5 s" on the
    // delay time is 1500, and "500 ms" on the reverb decay is 0.5. Exponents parse in either case.
    const struct {
        clap_id id;
        const char* text;
        double value;
    } entries[] = {{cutoff, "1e4", 10000.0}, {cutoff, "2.5e3 Hz", 2500.0},
                   {cutoff, "1E4", 10000.0}, {cutoff, "2.5 kHz", 2500.0},
                   {delay, "1.5 s", 1500.0}, {decay, "500 ms", 0.5},
                   {cutoff, "800 Hz", 800.0}};
    for (const auto& e : entries) {
        ASSERT_TRUE(p->text_to_value(plugin(), e.id, e.text, &back)) << e.text;
        EXPECT_FLOAT_EQ(back, e.value) << e.text;
    }

    // Malformed UTF-8, a truncated multibyte sequence and an empty string are all refused, as are
    // id 335 and the invalid id in both directions.
    EXPECT_FALSE(p->text_to_value(plugin(), 0, "\xFF\xFE", &back));  // not UTF-8
    EXPECT_FALSE(p->text_to_value(plugin(), 0, "2\xC3", &back));     // cut sequence
    EXPECT_FALSE(p->text_to_value(plugin(), 0, "", &back));
    EXPECT_FALSE(p->text_to_value(plugin(), 335, "1", &back));
    EXPECT_FALSE(p->text_to_value(plugin(), CLAP_INVALID_ID, "1", &back));
    EXPECT_FALSE(p->value_to_text(plugin(), 335, 1.0, text, sizeof text));
    EXPECT_FALSE(p->value_to_text(plugin(), CLAP_INVALID_ID, 1.0, text, sizeof text));
}

TEST_F(Params, ValuesStartAtDefaultsAndUnknownIdsFail) {
    const auto* p = params();
    clap_param_info_t info{};
    double v = -1.0;
    // Before any change the first, a middle and the last parameter report their info default.
    for (uint32_t i : {0u, 100u, 334u}) {
        ASSERT_TRUE(p->get_info(plugin(), i, &info));
        ASSERT_TRUE(p->get_value(plugin(), info.id, &v));
        EXPECT_EQ(v, info.default_value) << i;
    }
    // Value queries refuse ids past the table and the invalid id.
    EXPECT_FALSE(p->get_value(plugin(), 335, &v));
    EXPECT_FALSE(p->get_value(plugin(), CLAP_INVALID_ID, &v));
}

// A flush while inactive applies parameter values at once, so get_value sees them. The note in the
// list is dropped, and nothing is written to the output list.
TEST_F(Params, MainThreadFlushUpdatesTheEditorAtOnce) {
    const auto* p = params();
    const clap_id cutoff = id_of("Filter Cutoff");
    InputEvents in;
    OutputEvents out;
    in.param_value(0, cutoff, 440.0);
    in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 1.0);  // ignored while inactive
    p->flush(plugin(), in.list(), out.list());
    double v = 0.0;
    ASSERT_TRUE(p->get_value(plugin(), cutoff, &v));
    EXPECT_FLOAT_EQ(static_cast<float>(v), 440.0f);
    EXPECT_EQ(out.size(), 0u);  // nothing from the editor to report

    // The value seeds the engine at activation and survives a cycle.
    ASSERT_TRUE(instance->activate());
    // Deactivating must keep the flushed value rather than revert it to its default.
    instance->deactivate();
    ASSERT_TRUE(p->get_value(plugin(), cutoff, &v));
    EXPECT_FLOAT_EQ(static_cast<float>(v), 440.0f);
}

TEST_F(Params, OutOfRangeHostValuesAreClamped) {
    const auto* p = params();
    InputEvents in;
    OutputEvents out;
    // 99 is above the 0..31 range of "Op 1 Num", so the flush stores the maximum, 31.
    in.param_value(0, 0, 99.0);  // "Op 1 Num" runs 0..31
    p->flush(plugin(), in.list(), out.list());
    double v = 0.0;
    ASSERT_TRUE(p->get_value(plugin(), 0, &v));
    EXPECT_EQ(v, 31.0);
}

}  // namespace
}  // namespace ostrel::testing
