// "clap.preset-load" of the built file: a host loads what its preset indexer found, through
// the C ABI, and reads the parameters back.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "plugin/tests/preset_fixture.h"
#include "quillet-model/preset.h"
#include "tests/support/event_lists.h"
#include "tests/support/state_blob.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;
namespace fs = std::filesystem;

// values() asks get_value for every id from 0 to kCount-1. The parameter ids must therefore run
// contiguously from 0 up to this count.
constexpr uint32_t kCount = 335;

class PresetLoad : public PresetFiles {
  protected:
    const clap_plugin_preset_load_t* preset_load(const PluginInstance& inst) {
        const auto* ext = inst.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        EXPECT_NE(ext, nullptr);
        return ext;
    }
    // Forwards kind, location and key unchanged to the plug-in's from_location and returns its
    // result.
    bool load(const PluginInstance& inst, uint32_t kind, const char* location, const char* key) {
        return preset_load(inst)->from_location(inst.plugin(), kind, location, key);
    }
    // One double per parameter id, in id order, so two results compare element by element.
    std::vector<double> values(const PluginInstance& inst) {
        const auto* p = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        std::vector<double> v(kCount);
        for (uint32_t i = 0; i < kCount; ++i) EXPECT_TRUE(p->get_value(inst.plugin(), i, &v[i]));
        return v;
    }
    // On failure the expectation is recorded and an empty vector comes back, so comparisons still
    // run.
    std::vector<uint8_t> saved_state(const PluginInstance& inst) {
        const auto out = inst.save_state();
        EXPECT_TRUE(out.has_value());
        return out.value_or(std::vector<uint8_t>{});
    }
    // Whether the saved state holds this editor text pair.
    bool state_has(const PluginInstance& inst, std::string_view key, std::string_view value) {
        // Blob().pair gives the byte encoding one editor text pair has inside a saved state. A
        // contiguous search for it answers the question without decoding the rest of the state.
        const std::vector<uint8_t> bytes = saved_state(inst);
        const std::vector<uint8_t> pair = Blob().pair(key, value).bytes;
        return std::search(bytes.begin(), bytes.end(), pair.begin(), pair.end()) != bytes.end();
    }
    // The values a preset text gives, as the editor applies it.
    static std::vector<double> expected_values(std::string_view text) {
        // Runs the same quillet parse and values_for path the editor uses. The floats widen
        // exactly to double, so tests can compare with plain equality.
        const auto parsed = quillet::parse(text);
        EXPECT_TRUE(parsed.has_value());
        const std::vector<float> v = quillet::values_for(*parsed, PARAMS);
        return {v.begin(), v.end()};
    }
    static std::string user_preset_text(float cutoff) {
        // The inner name "Inside Name" differs from any file name used, and the comment "dark" is
        // later looked for as preset.comment in the saved state.
        quillet::Preset p = quillet::capture("Inside Name", PARAMS, {});
        p.product = "ostrel";
        p.version = "0.1.7";
        p.comment = "dark";
        for (auto& v : p.values)
            if (v.id == 186) v.value = cutoff;  // Filter Cutoff
        return quillet::to_text(p, PARAMS);
    }
};

// The compat id must return the same extension pointer, while the bare "clap.preset-load" literal
// must return null.
TEST_F(PresetLoad, OfferedUnderBothIds) {
    PluginInstance& inst = make_instance();
    const auto* ext = preset_load(inst);
    EXPECT_EQ(inst.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT), ext);
    EXPECT_EQ(inst.extension<clap_plugin_preset_load_t>("clap.preset-load"), nullptr);
}

// Each preset found by discovery is loaded through its load key alone. Calls are cleared per
// iteration, so exactly one loaded callback with plug-in kind, no location and the same key, and
// exactly one rescan, must follow each load.
TEST_F(PresetLoad, EveryFactoryPresetDiscoveryFindsLoadsWithItsValues) {
    ASSERT_NE(make_provider(), nullptr);
    const Metadata found =
        indexer.get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
    ASSERT_EQ(found.presets.size(), kFactoryPresetCount);
    PluginInstance& inst = make_instance();
    const auto table = factory_presets();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FoundPreset& p = found.presets[i];
        SCOPED_TRACE(*p.load_key);
        host.clear_calls();
        ASSERT_TRUE(load(inst, p.location_kind, nullptr, p.load_key->c_str()));
        EXPECT_EQ(values(inst), expected_values(table[i].text));
        const auto loaded = host.calls("preset_load.loaded");
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].a, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_EQ(loaded[0].location, std::nullopt);
        EXPECT_EQ(loaded[0].key, *p.load_key);
        EXPECT_EQ(host.calls("params.rescan").size(), 1u);
    }
    // The editor knows which preset it holds, where it lives, and that it is unchanged.
    EXPECT_TRUE(state_has(inst, "preset.name", table.back().name));
    EXPECT_TRUE(state_has(inst, "preset.place", "factory:" + std::string(table.back().category)));
    EXPECT_FALSE(state_has(inst, "preset.modified", "1"));
}

// The name comes from the file name, and the place "user:Leads" comes from the subfolder below the
// user root.
TEST_F(PresetLoad, UserPresetFileLoadsUnderItsFileNameAndFolder) {
    write(root / "Leads" / "Night Bass.preset", user_preset_text(321.5f));
    ASSERT_NE(make_provider(), nullptr);
    const Metadata found = indexer.crawl(provider);
    const auto user =
        std::ranges::find(found.presets, std::string("Night Bass"), &FoundPreset::name);
    ASSERT_NE(user, found.presets.end());

    PluginInstance& inst = make_instance();
    ASSERT_TRUE(load(inst, user->location_kind, user->location->c_str(), nullptr));
    const std::vector<double> got = values(inst);
    EXPECT_EQ(got, expected_values(user_preset_text(321.5f)));
    // 321.5 is exact in float, so the value survives the text round trip and the widening to
    // double unchanged.
    EXPECT_EQ(got[186], 321.5);
    const auto loaded = host.calls("preset_load.loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].a, CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ(loaded[0].location, *user->location);
    EXPECT_EQ(loaded[0].key, std::nullopt);
    EXPECT_TRUE(state_has(inst, "preset.name", "Night Bass"));
    EXPECT_TRUE(state_has(inst, "preset.place", "user:Leads"));
    EXPECT_TRUE(state_has(inst, "preset.comment", "dark"));
}

// Active but not processing: the load still sets the values, and the plug-in asks the host once
// for a flush. "Utility/Chaos" is the key of the last factory preset.
TEST_F(PresetLoad, WhileActiveTheValuesReachTheHostAndAFlushIsAskedFor) {
    PluginInstance& inst = make_instance();
    ASSERT_TRUE(inst.activate());
    const quillet::FactoryPreset& chaos = factory_presets().back();
    host.clear_calls();
    ASSERT_TRUE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Utility/Chaos"));
    EXPECT_EQ(values(inst), expected_values(chaos.text));
    EXPECT_EQ(host.calls("params.rescan").size(), 1u);
    EXPECT_EQ(host.calls("params.request_flush").size(), 1u);  // not processing
}

// Once processing, a load must not request a flush; the next process call applies it. That call
// fades the sounding pad and the following one is silent, with no parameter events sent back.
TEST_F(PresetLoad, WhileNotesSoundThePatchChangesCleanlyWithoutParameterEvents) {
    PluginInstance& inst = make_instance();
    ASSERT_TRUE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Pad/Slow Weather"));
    ASSERT_TRUE(inst.activate(48000.0, 1, 256));
    ASSERT_TRUE(inst.start_processing());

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
    // The RMS over frames from..255 of both channels. For example, rms(192) averages 64 frames × 2
    // channels = 128 squared samples.
    const auto rms = [&](std::size_t from) {
        double sum = 0.0;
        for (std::size_t i = from; i < 256; ++i) sum += double{l[i]} * l[i] + double{r[i]} * r[i];
        return std::sqrt(sum / (2.0 * static_cast<double>(256 - from)));
    };

    in.note(CLAP_EVENT_NOTE_ON, 0, 0, 0, 60, 1.0);
    ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
    in.clear();
    // 40 blocks of 256 frames is 10240 frames, about 213 ms at 48 kHz, so the pad has time to rise
    // above the 1e-3 check.
    for (int block = 0; block < 40; ++block)
        ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
    ASSERT_GT(rms(0), 1e-3);  // the pad sounds

    host.clear_calls();
    ASSERT_TRUE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Bass/Tar Pit"));
    EXPECT_TRUE(host.calls("params.request_flush").empty());  // the next process takes it
    events.clear();
    const double before = rms(0);
    // A fade of a few milliseconds, then silence until the next note; the host hears no
    // values back.
    ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
    // The last quarter of the first block after the load must be below half the level before it:
    // the fade has begun.
    EXPECT_LT(rms(192), before * 0.5);
    ASSERT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
    // By the last three quarters of the second block the output is effectively silent.
    EXPECT_LT(rms(64), 1e-6);
    EXPECT_EQ(events.size(), 0u);
    // "Bass/Tar Pit" is entry 1 of the factory table.
    EXPECT_EQ(values(inst), expected_values(factory_presets()[1].text));
    inst.stop_processing();
}

TEST_F(PresetLoad, FailuresReportTheReasonAndChangeNothing) {
    write(root / "Broken.preset", "name = Broken\np5 = loud\n");
    const fs::path foreign = data_home / "elsewhere" / "Other.preset";
    write(foreign, "product = othersynth\nversion = 1.0.0\nname = Other\n");
    const std::string missing = (root / "Gone.preset").string();
    const std::string broken = (root / "Broken.preset").string();
    const std::string other = foreign.string();

    struct Case {
        uint32_t kind;
        const char* location;
        const char* key;
        std::string message;
        int32_t os_error;
    };
    const Case cases[] = {
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Bass/Nonesuch",
         "no factory preset \"Bass/Nonesuch\"", 0},
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Bass", "no factory preset \"Bass\"", 0},
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr,
         "a factory preset needs a load key", 0},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, missing.c_str(), nullptr,
         missing + ": No such file or directory", ENOENT},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, broken.c_str(), nullptr,
         broken + ": line 2: \"loud\" is not a number", 0},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, other.c_str(), nullptr,
         other + ": it is a othersynth preset, not ostrel", 0},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nullptr, "no preset file given", 0},
        {9, nullptr, "Bass/Tar Pit", "unknown preset location kind 9", 0},
    };

    PluginInstance& inst = make_instance();
    // A known preset is loaded first, so a failure that touched values or preset info would change
    // the saved state.
    ASSERT_TRUE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Pad/Slow Weather"));
    const std::vector<uint8_t> state = saved_state(inst);
    // For every case: exactly one on_error callback carrying the message, the kind, the OS error
    // as b, and the key (absent when null); no loaded callback, no rescan, and a byte-identical
    // state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.clear_calls();
        EXPECT_FALSE(load(inst, c.kind, c.location, c.key));
        const auto errors = host.calls("preset_load.on_error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, c.message);
        EXPECT_EQ(errors[0].a, c.kind);
        EXPECT_EQ(errors[0].b, static_cast<uint64_t>(c.os_error));
        EXPECT_EQ(errors[0].key, c.key ? std::optional<std::string>(c.key) : std::nullopt);
        EXPECT_TRUE(host.calls("preset_load.loaded").empty());
        EXPECT_TRUE(host.calls("params.rescan").empty());
        EXPECT_EQ(saved_state(inst), state);  // values, preset name, place and comment
    }
}

// The host offers log and params but not preset-load. The failure text goes to the log instead,
// and a later good load still succeeds.
TEST_F(PresetLoad, WithoutTheHostsPresetLoadAFailureGoesToItsLog) {
    host.offer({CLAP_EXT_LOG, CLAP_EXT_PARAMS});
    PluginInstance& inst = make_instance();
    EXPECT_FALSE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Keys/Nothing"));
    EXPECT_EQ(host.log_messages(), std::vector<std::string>{"no factory preset \"Keys/Nothing\""});
    EXPECT_TRUE(load(inst, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Keys/Bakelite"));
}

}  // namespace
}  // namespace ostrel::testing
