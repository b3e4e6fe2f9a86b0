/*
 * Supplies a plug-in definition whose engine writes every call into a shared EngineLog, so tests
 * can drive the shell and then compare the log's calls in order. FakePlugin hands the test's
 * parameter table to both the shell and a plain EditorState, and counts each engine it builds.
 * RecordingEngine holds only a reference to the log, so the log must outlive every engine made
 * from it.
 */
#pragma once
// A small plug-in definition for driving the shell directly: a table given by the test, an
// engine that records what it is told, and the minimal editor state.

#include <array>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-clap/quillet_plugin.h"
#include "tolvane-dsp/denormal_guard.h"

namespace quillet::clap::testing {

struct EngineLog {
    std::vector<std::pair<uint32_t, float>> set_params;
    // Every call in order: "set i v", "on k", "off k", "bend", "midi", "process n c",
    // "transport", "patch", "reset".
    std::vector<std::string> calls;
    std::vector<bridge::NoteEvent> notes;
    bridge::Transport transport;
    bool denormals_flushed = false;  // FTZ and DAZ were set during the last process
    float fill = 0.25f;              // what process writes into every sample
    int resets = 0;
    int engines_built = 0;
    float last_sample_rate = 0.0f;
};

class RecordingEngine final : public bridge::Engine {
  public:
    explicit RecordingEngine(EngineLog& log) : log_(log) {}
    // Logs the first channel's frame count and the channel count ("process 0 0" when there are no
    // channels). It then fills every sample with log_.fill and records whether the denormal guard
    // is active during this call.
    void process(std::span<const std::span<float>> out) noexcept override {
        log_.calls.push_back("process " + std::to_string(out.empty() ? 0 : out[0].size()) + " " +
                             std::to_string(out.size()));
        for (auto ch : out)
            for (float& s : ch) s = log_.fill;
        log_.denormals_flushed = tolvane::dsp::DenormalGuard::active();
    }
    // Every note is stored whole in notes. calls gets the key for note on and note off, "bend" for
    // pitch bend, and "midi" for any other kind.
    void note(const bridge::NoteEvent& e) noexcept override {
        log_.notes.push_back(e);
        switch (e.kind) {
            case bridge::NoteKind::NoteOn:
                log_.calls.push_back("on " + std::to_string(e.key));
                break;
            case bridge::NoteKind::NoteOff:
                log_.calls.push_back("off " + std::to_string(e.key));
                break;
            case bridge::NoteKind::PitchBend:
                log_.calls.push_back("bend");
                break;
            default:
                log_.calls.push_back("midi");
                break;
        }
    }
    // Formatted through a stream so the value prints in short form, as in "set 4 0.5".
    void set_param(uint32_t i, float v) noexcept override {
        log_.set_params.emplace_back(i, v);
        std::ostringstream s;
        s << "set " << i << " " << v;
        log_.calls.push_back(s.str());
    }
    void transport(const bridge::Transport& t) noexcept override {
        log_.transport = t;
        log_.calls.push_back("transport");
    }
    void begin_patch_change() noexcept override { log_.calls.push_back("patch"); }
    void reset() noexcept override {
        ++log_.resets;
        log_.calls.push_back("reset");
    }
    // Reports no values back.
    void values(bridge::FnRef<void(uint32_t, float)>) noexcept override {}

  private:
    EngineLog& log_;
};

inline constexpr std::string_view kFeatures[] = {"instrument", "synthesizer", "stereo"};

class FakePlugin final : public QuilletPlugin {
  public:
    explicit FakePlugin(std::vector<bridge::ParamSpec> table) : table_(std::move(table)) {}

    PluginInfo info() const override {
        PluginInfo i;
        i.id = "labs.tolvane.ostrel";
        i.name = "ostrel";
        i.vendor = "Tolvane Labs";
        i.version = "0.1.7";
        i.features = kFeatures;
        return i;
    }
    std::span<const bridge::ParamSpec> params() const override { return table_; }
    std::unique_ptr<bridge::Engine> make_engine(float sample_rate) const override {
        // With fail_engine set, no engine is made, and neither engines_built nor last_sample_rate
        // changes.
        if (fail_engine) return nullptr;
        ++log.engines_built;
        log.last_sample_rate = sample_rate;
        return std::make_unique<RecordingEngine>(log);
    }
    std::unique_ptr<EditorState> make_editor_state(std::unique_ptr<bridge::EngineLink> link,
                                                   std::string_view name,
                                                   std::string_view version) const override {
        return std::make_unique<EditorState>(std::move(link), table_, std::string(name),
                                             std::string(version));
    }

    // mutable because make_engine is const yet must count builds and hand this log to each engine.
    mutable EngineLog log;
    bool fail_engine = false;

  private:
    std::vector<bridge::ParamSpec> table_;
};

// The default range is -100..100; tests that need another range overwrite min and max.
inline bridge::ParamSpec param_spec(std::string_view name, uint32_t id, float def = 0.0f) {
    bridge::ParamSpec s;
    s.name = name;
    s.clap_id = id;
    s.min = -100.0f;
    s.max = 100.0f;
    s.default_value = def;
    return s;
}

}  // namespace quillet::clap::testing
