// The factory presets through the built plug-in: each one loaded as the editor loads it (its
// text parsed, every table value applied as a parameter value at time 0, its own limiter
// setting included) and played on a set of phrases at several velocities. Loudness is the
// integrated loudness of ITU-R BS.1770 (LUFS) over the phrase and a short tail.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "plugin/tests/plugin_fixture.h"
#include "quillet-model/preset.h"
#include "tests/support/event_lists.h"
#include "tests/support/loudness.h"
#include "tests/support/probe.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr double kTailSeconds = 0.5;  // rendered after the last note-off

struct PhraseNote {
    int key;
    double start, length;  // seconds
};

// The phrases every preset is played on. A bass plays the melody two octaves down, as a bass
// line. The layered phrase (a low note under a held triad, with a melody above: eight voices)
// is played for its peak only.
enum PhraseId { kNotes, kTriad, kChord, kMelody, kLayered, kPhraseCount };
constexpr const char* kPhraseNames[kPhraseCount] = {"notes", "triad", "chord", "melody", "layered"};

std::vector<PhraseNote> phrase_notes(PhraseId id, std::string_view category) {
    switch (id) {
        case kNotes:  // single notes across the keyboard
            return {
                {36, 0, 0.45}, {48, 0.5, 0.45}, {60, 1.0, 0.45}, {72, 1.5, 0.45}, {84, 2.0, 0.45}};
        case kTriad:
            return {{60, 0, 2.5}, {64, 0, 2.5}, {67, 0, 2.5}};
        case kChord:
            return {{48, 0, 2.5}, {55, 0, 2.5}, {60, 0, 2.5}, {64, 0, 2.5}};
        case kLayered:
            return {{36, 0, 3.0},    {60, 0, 3.0},    {64, 0, 3.0},    {67, 0, 3.0},
                    {72, 0.5, 0.45}, {74, 1.0, 0.45}, {76, 1.5, 0.45}, {79, 2.0, 0.9}};
        default: {
            const int shift = category == "Bass" ? -36 : 0;
            std::vector<PhraseNote> m{{72, 0, 0.3},   {74, 0.3, 0.3}, {76, 0.6, 0.3},
                                      {79, 0.9, 0.6}, {76, 1.5, 0.3}, {74, 1.8, 0.6}};
            for (PhraseNote& n : m) n.key += shift;
            return m;
        }
    }
}

// Which phrases a category's loudness is taken over (its peak is checked on all of them).
struct CategoryPhrases {
    std::string_view category;
    bool suits[kPhraseCount];  // notes, triad, chord, melody, layered
};
constexpr CategoryPhrases kSuits[] = {
    {"Bass", {true, false, false, true, false}},   {"Bell", {true, true, false, true, false}},
    {"Brass", {false, true, true, true, false}},   {"Ensemble", {false, true, true, true, false}},
    {"Keys", {true, true, true, true, false}},     {"Lead", {true, false, false, true, false}},
    {"Pad", {false, true, true, false, false}},    {"Pluck", {true, true, false, true, false}},
    {"Texture", {true, true, true, false, false}}, {"Utility", {true, false, false, true, false}},
};
bool suits(std::string_view category, PhraseId id) {
    for (const CategoryPhrases& c : kSuits)
        if (c.category == category) return c.suits[id];
    return id == kNotes;
}

// Every phrase at every velocity: loudness is the mean over the rows whose phrase suits the
// category, the peak the largest of the velocity-127 rows.
struct Take {
    PhraseId phrase;
    int velocity;
};
constexpr Take kTakes[] = {
    {kNotes, 64},   {kNotes, 100},  {kNotes, 127},   {kTriad, 64},  {kTriad, 100},
    {kTriad, 127},  {kChord, 64},   {kChord, 100},   {kChord, 127}, {kMelody, 64},
    {kMelody, 100}, {kMelody, 127}, {kLayered, 127},
};

constexpr double kWindowLu = 6.0;      // loudest to quietest preset
constexpr double kPeakCeiling = -1.0;  // dBFS, at velocity 127

constexpr uint32_t kFrame = 4800;  // 100 ms frames of the level contour

struct Measure {
    double lufs = -200;
    double peak_db = -200;
    bool finite = true;
    std::vector<double> frames_db;  // RMS of each 100 ms frame, phrase and tail, dBFS
    double crossing_hz = 0;         // zero crossings of the mid signal per second / 2
    double phrase_seconds = 0;
};

using Factory = PluginFile;

class FactoryRender : public PluginFile {
  protected:
    Measure render(const std::vector<float>& values, const std::vector<PhraseNote>& notes,
                   int velocity) {
        Measure m;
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
        double end = 0;
        for (const PhraseNote& n : notes) {
            events.push_back({static_cast<uint64_t>(n.start * kRate), true, n.key});
            events.push_back({static_cast<uint64_t>((n.start + n.length) * kRate), false, n.key});
            end = std::max(end, n.start + n.length);
        }
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
            return a.frame != b.frame ? a.frame < b.frame : !a.on && b.on;
        });
        m.phrase_seconds = end;

        const uint64_t total = static_cast<uint64_t>((end + kTailSeconds) * kRate);
        std::vector<float> left(total + kBlock), right(total + kBlock);
        clap_audio_buffer_t out{};
        out.channel_count = 2;
        InputEvents in;
        OutputEvents outs;
        std::size_t next = 0;
        for (uint64_t frame = 0; frame < total; frame += kBlock) {
            float* ptrs[2] = {left.data() + frame, right.data() + frame};
            out.data32 = ptrs;
            in.clear();
            if (frame == 0)
                for (std::size_t i = 0; i < values.size(); ++i)
                    in.param_value(0, PARAMS[i].clap_id, values[i]);
            while (next < events.size() && events[next].frame < frame + kBlock) {
                const Ev& e = events[next++];
                in.note(e.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                        static_cast<uint32_t>(e.frame - frame), 0, 0, static_cast<int16_t>(e.key),
                        e.on ? velocity / 127.0 : 0.0);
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
        }
        inst->stop_processing(inst.plugin());
        inst.deactivate();
        left.resize(total);
        right.resize(total);

        for (std::size_t i = 0; i < total; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) m.finite = false;
        if (!m.finite) return m;
        m.lufs = integrated_loudness(left, right, kRate);
        m.peak_db = peak_dbfs({left, right});
        const uint64_t window = static_cast<uint64_t>(end * kRate);
        double frame_sum = 0, last_mid = 0;
        uint64_t crossings = 0;
        for (uint64_t i = 0; i < total; ++i) {
            const double l = left[i], r = right[i];
            if (i < window) {
                const double mid = l + r;
                if ((mid < 0) != (last_mid < 0)) ++crossings;
                last_mid = mid;
            }
            frame_sum += 0.5 * (l * l + r * r);
            if ((i + 1) % kFrame == 0) {
                m.frames_db.push_back(probe::db(std::sqrt(frame_sum / kFrame)));
                frame_sum = 0;
            }
        }
        m.crossing_hz = static_cast<double>(crossings) / 2.0 / end;
        return m;
    }
};

// What each category promises, measured on the level contour of one of its phrases at
// velocity 100: the chord for pads, the triad struck once for bells, the melody for the others.
bool shapes_on(std::string_view category, PhraseId id) {
    return id == (category == "Pad" ? kChord : category == "Bell" ? kTriad : kMelody);
}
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
        // Still ringing half a second after the keys of a chord held 2.5 s are let go.
        EXPECT_GT(last, top - 30.0) << "bell decays too fast";
        EXPECT_GT(m.frames_db[0], top - 6.0) << "bell attack too slow";
    } else if (category == "Bass") {
        // The fundamentals of the bass line (65 to 98 Hz) carry the sound.
        EXPECT_LT(m.crossing_hz, 200.0) << "bass too thin";
    }
}

// Every preset sounds (finite, not silent) on every phrase at every velocity, none peaks above
// -1 dBFS at velocity 127 (the layered phrase included), and all sit within a 6 LU window of
// loudness (the mean over the phrases that suit the category), so stepping through them does not
// jump in level. Prints the figures per preset.
TEST_F(FactoryRender, EveryPresetPlaysCleanlyWithHeadroomAndTheLevelsMatch) {
    make_instance();
    ASSERT_TRUE(instance.has_value());
    double lo = 1e9, hi = -1e9;
    std::string loudest, quietest;
    for (const quillet::FactoryPreset& f : factory_presets()) {
        const std::string label = std::string(f.category) + "/" + std::string(f.name);
        SCOPED_TRACE(label);
        auto preset = quillet::parse(f.text);
        ASSERT_TRUE(preset.has_value());
        const std::vector<float> values = quillet::values_for(*preset, PARAMS);
        double sum = 0, peak = -200;
        int count = 0;
        PhraseId peak_phrase = kNotes;
        for (const Take& t : kTakes) {
            const bool counts = suits(f.category, t.phrase);
            const bool shape = t.velocity == 100 && shapes_on(f.category, t.phrase);
            if (!counts && t.velocity != 127 && !shape) continue;
            SCOPED_TRACE(::testing::Message() << kPhraseNames[t.phrase] << " at " << t.velocity);
            const Measure m = render(values, phrase_notes(t.phrase, f.category), t.velocity);
            EXPECT_TRUE(m.finite);
            EXPECT_GT(m.lufs, -50.0) << "silent";
            if (counts) sum += m.lufs, ++count;
            if (t.velocity == 127) {
                EXPECT_LT(m.peak_db, kPeakCeiling) << "no headroom";
                if (m.peak_db > peak) peak = m.peak_db, peak_phrase = t.phrase;
            }
            if (shape) expect_category_shape(f.category, m);
        }
        ASSERT_GT(count, 0);
        const double lufs = sum / count;
        std::printf("  %-27s %6.1f LUFS  peak %6.1f dBFS (%s)\n", label.c_str(), lufs, peak,
                    kPhraseNames[peak_phrase]);
        if (lufs < lo) lo = lufs, quietest = label;
        if (lufs > hi) hi = lufs, loudest = label;
    }
    std::printf("  loudness window %.1f LU (%s %.1f to %s %.1f LUFS)\n", hi - lo, quietest.c_str(),
                lo, loudest.c_str(), hi);
    EXPECT_LE(hi - lo, kWindowLu) << "quietest " << quietest << ", loudest " << loudest;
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
