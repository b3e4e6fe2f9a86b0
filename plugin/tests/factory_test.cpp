// The factory presets through the built plug-in: each one loaded as the editor loads it (its
// text parsed, every table value applied as a parameter value at time 0) and played the way
// its category is played, at velocity 100 with the limiter off.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "plugin/tests/plugin_fixture.h"
#include "quillet-model/preset.h"
#include "tests/support/event_lists.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr int kVelocity = 100;
constexpr double kTailSeconds = 0.5;  // rendered after the phrase, for the peak only

struct PhraseNote {
    int key;
    double start, length;  // seconds
};

// A short phrase per category: low bass line, chords for keys, brass, ensembles and pads, a
// legato melody for leads, an arpeggio for plucks, single strikes for bells.
struct Phrase {
    double seconds;  // loudness window: from the first note to the end of the phrase
    std::vector<PhraseNote> notes;
};

Phrase phrase_for(std::string_view category) {
    if (category == "Bass")
        return {1.9, {{36, 0, 0.4}, {36, 0.5, 0.2}, {43, 0.75, 0.4}, {41, 1.25, 0.6}}};
    if (category == "Bell") return {2.5, {{72, 0, 0.6}, {79, 1.0, 0.6}}};
    if (category == "Brass") return {1.8, {{60, 0, 1.6}, {64, 0, 1.6}, {67, 0, 1.6}}};
    if (category == "Keys")
        return {1.9,
                {{60, 0, 0.9},
                 {64, 0, 0.9},
                 {67, 0, 0.9},
                 {62, 1.0, 0.9},
                 {65, 1.0, 0.9},
                 {69, 1.0, 0.9}}};
    if (category == "Lead")
        return {2.0, {{72, 0, 0.45}, {74, 0.4, 0.45}, {76, 0.8, 0.45}, {79, 1.2, 0.8}}};
    if (category == "Pluck")
        return {1.75,
                {{60, 0, 0.2},
                 {64, 0.25, 0.2},
                 {67, 0.5, 0.2},
                 {72, 0.75, 0.2},
                 {67, 1.0, 0.2},
                 {64, 1.25, 0.5}}};
    if (category == "Ensemble" || category == "Pad")
        return {category == "Pad" ? 3.0 : 2.0,
                {{48, 0, 2.0}, {55, 0, 2.0}, {60, 0, 2.0}, {64, 0, 2.0}}};
    if (category == "Texture") return {3.0, {{48, 0, 3.0}, {60, 0, 3.0}}};
    return {1.5, {{60, 0, 1.5}}};
}

constexpr uint32_t kFrame = 4800;  // 100 ms frames of the level contour

struct Measure {
    double rms_db = -200;   // over the phrase window, both channels
    double peak_db = -200;  // over the phrase and its tail
    bool finite = true;
    std::vector<double> frames_db;  // RMS of each 100 ms frame, phrase and tail, dBFS
    double crossing_hz = 0;         // zero crossings of the mid signal per second / 2
};

double db(double x) {
    return 20.0 * std::log10(std::max(x, 1e-10));
}

using Factory = PluginFile;

class FactoryRender : public PluginFile {
  protected:
    Measure render(const quillet::FactoryPreset& f) {
        Measure m;
        auto preset = quillet::parse(f.text);
        EXPECT_TRUE(preset.has_value());
        if (!preset) return m;
        const std::vector<float> values = quillet::values_for(*preset, PARAMS);
        const Phrase phrase = phrase_for(f.category);

        auto& inst = *instance;
        // The preset reaches the plug-in before activation, so the engine starts from it as
        // it does after a preset load, instead of gliding its smoothed settings (reverb size,
        // for one) from the previous preset's values.
        {
            InputEvents values_in;
            OutputEvents values_out;
            for (std::size_t i = 0; i < values.size(); ++i)
                values_in.param_value(0, PARAMS[i].clap_id, values[i]);
            const auto* params = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            EXPECT_NE(params, nullptr);
            if (params) params->flush(inst.plugin(), values_in.list(), values_out.list());
        }
        EXPECT_TRUE(inst.activate(kRate, 1, kBlock));
        EXPECT_TRUE(inst->start_processing(inst.plugin()));

        struct Ev {
            uint64_t frame;
            bool on;
            int key;
        };
        std::vector<Ev> events;
        for (const PhraseNote& n : phrase.notes) {
            events.push_back({static_cast<uint64_t>(n.start * kRate), true, n.key});
            events.push_back({static_cast<uint64_t>((n.start + n.length) * kRate), false, n.key});
        }
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
            return a.frame != b.frame ? a.frame < b.frame : !a.on && b.on;
        });

        const uint64_t window = static_cast<uint64_t>(phrase.seconds * kRate);
        const uint64_t total = window + static_cast<uint64_t>(kTailSeconds * kRate);
        std::vector<float> left(kBlock), right(kBlock);
        float* ptrs[2] = {left.data(), right.data()};
        clap_audio_buffer_t out{};
        out.data32 = ptrs;
        out.channel_count = 2;
        InputEvents in;
        OutputEvents outs;
        double sum = 0, peak = 0, frame_sum = 0, last_mid = 0;
        uint64_t crossings = 0;
        std::size_t next = 0;
        for (uint64_t frame = 0; frame < total; frame += kBlock) {
            in.clear();
            if (frame == 0)
                for (std::size_t i = 0; i < values.size(); ++i)
                    in.param_value(0, PARAMS[i].clap_id, values[i]);
            while (next < events.size() && events[next].frame < frame + kBlock) {
                const Ev& e = events[next++];
                in.note(e.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                        static_cast<uint32_t>(e.frame - frame), 0, 0, static_cast<int16_t>(e.key),
                        e.on ? kVelocity / 127.0 : 0.0);
            }
            clap_process_t p{};
            p.steady_time = static_cast<int64_t>(frame);
            p.frames_count = kBlock;
            p.audio_outputs = &out;
            p.audio_outputs_count = 1;
            p.in_events = in.list();
            p.out_events = outs.list();
            EXPECT_EQ(inst->process(inst.plugin(), &p), CLAP_PROCESS_CONTINUE);
            outs.clear();
            for (uint32_t i = 0; i < kBlock; ++i) {
                const double l = left[i], r = right[i];
                if (!std::isfinite(l) || !std::isfinite(r)) m.finite = false;
                peak = std::max({peak, std::abs(l), std::abs(r)});
                if (frame + i < window) {
                    sum += 0.5 * (l * l + r * r);
                    const double mid = l + r;
                    if ((mid < 0) != (last_mid < 0)) ++crossings;
                    last_mid = mid;
                }
                frame_sum += 0.5 * (l * l + r * r);
                if ((frame + i + 1) % kFrame == 0) {
                    m.frames_db.push_back(db(std::sqrt(frame_sum / kFrame)));
                    frame_sum = 0;
                }
            }
        }
        inst->stop_processing(inst.plugin());
        inst.deactivate();
        m.rms_db = db(std::sqrt(sum / static_cast<double>(window)));
        m.peak_db = db(peak);
        m.crossing_hz = static_cast<double>(crossings) / 2.0 / phrase.seconds;
        return m;
    }
};

// What each category promises, measured on the level contour of its phrase.
void expect_category_shape(std::string_view category, const Measure& m) {
    ASSERT_GE(m.frames_db.size(), 10u);
    const double top = *std::max_element(m.frames_db.begin(), m.frames_db.end());
    const double last = m.frames_db.back();  // the end of the tail, 0.4..0.5 s after the phrase
    if (category == "Pad") {
        // Breathes in: the first 100 ms well below the full level.
        EXPECT_LT(m.frames_db[0], top - 10.0) << "pad attack too fast";
    } else if (category == "Pluck") {
        // Plucked notes die away quickly once the phrase ends.
        EXPECT_LT(last, top - 20.0) << "pluck rings too long";
        EXPECT_GT(m.frames_db[0], top - 6.0) << "pluck attack too slow";
    } else if (category == "Bell") {
        // Still ringing almost two seconds after the last strike.
        EXPECT_GT(last, top - 30.0) << "bell decays too fast";
        EXPECT_GT(m.frames_db[0], top - 6.0) << "bell attack too slow";
    } else if (category == "Bass") {
        // The fundamentals of the bass line (65 to 98 Hz) carry the sound.
        EXPECT_LT(m.crossing_hz, 200.0) << "bass too thin";
    }
}

// Every preset sounds (finite, not silent), none clips, and all sit within a 6 dB window of
// loudness (RMS over the phrase window of its category), so stepping through them does not
// jump in level. Prints the figures per preset.
TEST_F(FactoryRender, EveryPresetPlaysCleanlyAndTheLevelsMatch) {
    make_instance();
    ASSERT_TRUE(instance.has_value());
    double lo = 1e9, hi = -1e9;
    std::string loudest, quietest;
    for (const quillet::FactoryPreset& f : factory_presets()) {
        SCOPED_TRACE(std::string(f.category) + "/" + std::string(f.name));
        const Measure m = render(f);
        std::printf("  %-9s %-18s RMS %6.1f dBFS  peak %6.1f dBFS\n",
                    std::string(f.category).c_str(), std::string(f.name).c_str(), m.rms_db,
                    m.peak_db);
        EXPECT_TRUE(m.finite);
        EXPECT_GT(m.rms_db, -50.0) << "silent";
        EXPECT_LT(m.peak_db, -1.0) << "clips";
        expect_category_shape(f.category, m);
        if (m.rms_db < lo) lo = m.rms_db, quietest = f.name;
        if (m.rms_db > hi) hi = m.rms_db, loudest = f.name;
    }
    std::printf("  loudness window %.1f dB (%s %.1f to %s %.1f)\n", hi - lo, quietest.c_str(), lo,
                loudest.c_str(), hi);
    EXPECT_LE(hi - lo, 6.0) << "quietest " << quietest << ", loudest " << loudest;
}

// The preset browser gets its texts from the same table; the plug-in's editor state accepts
// them through its parameter table, so every factory value is one the host may send.
TEST_F(Factory, EveryFactoryValueIsAcceptedByTheHostParameterRange) {
    auto& inst = make_instance();
    const auto* params = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    for (const quillet::FactoryPreset& f : factory_presets()) {
        auto preset = quillet::parse(f.text);
        ASSERT_TRUE(preset.has_value()) << f.name;
        for (const auto& v : preset->values) {
            clap_param_info_t info{};
            ASSERT_TRUE(params->get_info(inst.plugin(), v.id, &info));
            EXPECT_EQ(info.id, v.id);
            EXPECT_GE(v.value, info.min_value) << f.name << " " << info.name;
            EXPECT_LE(v.value, info.max_value) << f.name << " " << info.name;
        }
    }
}

}  // namespace
}  // namespace ostrel::testing
