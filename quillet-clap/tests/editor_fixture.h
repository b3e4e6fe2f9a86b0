/*
 * A test fixture that runs one instance of a 335-parameter definition on the shared test host. Its
 * engine records what it receives, and its editor state has page groups, factory presets and an
 * in-memory preset store. `EditorInstance` owns the definition, the host and the plugin, and it
 * drives the plugin only through its C function table. It activates, processes one block with
 * queued input events, saves to and loads from scripted streams, and reads values by table index.
 * Its destructor undoes whatever `activate` started, in reverse order.
 */
#pragma once
// An instance of a 335-parameter definition with page groups and factory presets, on the test
// host, with a recording engine: for driving the editor state, the link and "clap.state"
// through the shell's C functions.

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillet-clap/clap.h"
#include "quillet-clap/tests/fake_plugin.h"
#include "quillet-model/memory_store.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/event_lists.h"

namespace quillet::clap::testing {

// Large enough that saved values span many read and write chunks.
inline constexpr uint32_t kParamCount = 335;
// For example, index 7 has id 107; get_value adds this offset when it asks for a value by index.
inline constexpr uint32_t kIdOffset = 100;  // CLAP id = table index + 100: ids are not positions

inline constexpr std::string_view kLabels[] = {"a", "b", "c", "d"};

// Every fifth parameter is a four-way list; the others run -100..100 with varied defaults.
inline std::vector<bridge::ParamSpec> editor_table() {
    std::vector<bridge::ParamSpec> t;
    for (uint32_t i = 0; i < kParamCount; ++i) {
        // The default is i % 7, so index 13 defaults to 6; list parameters override this with 1
        // below.
        auto s = param_spec("P", i + kIdOffset, static_cast<float>(i % 7));
        if (i % 5 == 0) {
            s.kind = bridge::ParamKind::Choices;
            // kLabels has static storage, so the span copied into every list spec stays valid.
            s.labels = kLabels;
            s.min = 0.0f;
            s.max = 3.0f;
            s.default_value = 1.0f;
        }
        t.push_back(s);
    }
    return t;
}

// Both presets share the same minimal text body; only their names and comments differ.
inline constexpr FactoryPreset kFactoryPresets[] = {
    {"Bass", "Deep", "# quillet preset\n"},
    {"Keys", "Tine", "# quillet preset\n"},
};

class EditorDef final : public QuilletPlugin {
  public:
    EditorDef() : table_(editor_table()) {}
    PluginInfo info() const override {
        PluginInfo i;
        i.id = "labs.tolvane.ostrel";
        i.name = "ostrel";
        i.version = "0.1.7";
        return i;
    }
    std::span<const bridge::ParamSpec> params() const override { return table_; }
    std::unique_ptr<bridge::Engine> make_engine(float) const override {
        // Each engine records into the definition's log; the member is mutable so the const
        // factory can hand out a reference to it.
        return std::make_unique<RecordingEngine>(log);
    }
    std::unique_ptr<EditorState> make_editor_state(std::unique_ptr<bridge::EngineLink> link,
                                                   std::string_view name,
                                                   std::string_view version) const override {
        return std::make_unique<EditorState>(std::move(link), table_, std::string(name),
                                             std::string(version),
                                             std::vector<PageGroup>{{"fx", 4}, {"op", 6}});
    }
    void install_presets(EditorState& state) const override {
        // Each call installs a fresh empty MemoryStore, so user presets never carry over between
        // instances.
        state.set_presets(SharedStore(std::make_unique<MemoryStore>()), kFactoryPresets);
    }

    mutable EngineLog log;

  private:
    std::vector<bridge::ParamSpec> table_;
};

// How a test stream behaves.
struct StreamMode {
    uint64_t chunk = 1u << 20;  // at most this many bytes per call
    // Calls are counted from 0, so 2 lets the first two calls through; EINTR calls count too.
    int fail_after_calls = -1;  // this call and later ones fail (-1: never)
    int64_t failure = -1;       // what a failing call returns
    int eintr_calls = 0;        // the first calls fail with EINTR
};

class EditorInstance {
  public:
    // Both extensions are fetched once after init. The host's call record is then cleared, so
    // tests see only the calls they cause.
    EditorInstance() {
        desc_ = {CLAP_VERSION, "labs.tolvane.ostrel", "ostrel", "", "", "", "", "0.1.7", "",
                 nullptr};
        plugin = (new Clap(def, &desc_, host.host()))->plugin();
        EXPECT_TRUE(plugin->init(plugin));
        state_ext =
            static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        params = static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        EXPECT_NE(state_ext, nullptr);
        host.clear_calls();
    }
    ~EditorInstance() {
        // Tear-down mirrors activate: processing is stopped before deactivate, and destroy comes
        // last.
        if (processing_) plugin->stop_processing(plugin);
        if (active_) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    MainThread& main() { return *Clap::from(plugin)->main_thread(); }
    // The editor state, held for modification for the duration of the call.
    template <class F>
    auto with_editor(F&& f) {
        auto held = main().editor.try_borrow_mut();
        EXPECT_TRUE(held.has_value());
        return f(**held);
    }

    // Activates (and starts processing); the engine log is cleared after seeding unless kept.
    void activate(bool processing = true, bool keep_log = false) {
        // Fixed at 48 kHz, one minimum frame and a 256-frame maximum; process() defaults to 32
        // frames, well within that.
        ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
        active_ = true;
        if (processing) {
            ASSERT_TRUE(plugin->start_processing(plugin));
            processing_ = true;
        }
        // keep_log leaves the seeding calls in the log for tests that check them.
        if (keep_log) return;
        def.log.calls.clear();
        def.log.set_params.clear();
    }

    // One process call of `frames` samples with the queued input events; what the plug-in
    // pushes collects in `events`.
    void process(uint32_t frames = 32) {
        std::vector<float> l(frames), r(frames);
        // Two output channels and no audio input; the buffers live only for this call.
        float* ptrs[2] = {l.data(), r.data()};
        clap_audio_buffer_t out{};
        out.data32 = ptrs;
        out.channel_count = 2;
        clap_process_t p{};
        p.frames_count = frames;
        p.audio_outputs = &out;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        p.out_events = events.list();
        ASSERT_EQ(plugin->process(plugin, &p), CLAP_PROCESS_CONTINUE);
    }

    std::optional<std::vector<uint8_t>> save(StreamMode mode = {}) {
        struct Sink {
            std::vector<uint8_t> bytes;
            StreamMode mode;
            int calls = 0;
        } sink{{}, mode};
        clap_ostream_t os{&sink,
                          [](const clap_ostream_t* s, const void* buf, uint64_t size) -> int64_t {
                              auto& k = *static_cast<Sink*>(s->ctx);
                              const int call = k.calls++;
                              // EINTR failures come first and use up call numbers. For example,
                              // eintr_calls 2 with fail_after_calls 3 gives: calls 0 and 1 fail
                              // with EINTR, call 2 writes, and call 3 onward returns `failure`.
                              if (call < k.mode.eintr_calls) {
                                  errno = EINTR;
                                  return -1;
                              }
                              if (k.mode.fail_after_calls >= 0 && call >= k.mode.fail_after_calls)
                                  return k.mode.failure;
                              // A write takes at most `chunk` bytes, so the save path must handle
                              // partial writes.
                              const uint64_t n = std::min(size, k.mode.chunk);
                              const auto* b = static_cast<const uint8_t*>(buf);
                              k.bytes.insert(k.bytes.end(), b, b + n);
                              return static_cast<int64_t>(n);
                          }};
        // A failed save yields nullopt and discards any bytes already collected.
        if (!state_ext->save(plugin, &os)) return std::nullopt;
        return std::move(sink.bytes);
    }

    // The 1000-byte default forces a blob to arrive over many reads.
    bool load(const std::vector<uint8_t>& bytes, StreamMode mode = {.chunk = 1000}) {
        struct Source {
            const std::vector<uint8_t>& bytes;
            std::size_t at = 0;
            StreamMode mode;
            int calls = 0;
        } src{bytes, 0, mode};
        clap_istream_t is{
            &src, [](const clap_istream_t* s, void* buf, uint64_t size) -> int64_t {
                auto& k = *static_cast<Source*>(s->ctx);
                const int call = k.calls++;
                if (k.mode.fail_after_calls >= 0 && call >= k.mode.fail_after_calls)
                    return k.mode.failure;
                // Once `at` reaches the end, n is 0, so the stream reports end of data on every
                // later call.
                const uint64_t n = std::min<uint64_t>({size, k.mode.chunk, k.bytes.size() - k.at});
                std::memcpy(buf, k.bytes.data() + k.at, n);
                k.at += n;
                return static_cast<int64_t>(n);
            }};
        return state_ext->load(plugin, &is);
    }

    double get_value(uint32_t index) {
        double v = 0.0;
        // Reads through the params extension by CLAP id, so this checks what the host would see
        // rather than the editor model directly.
        EXPECT_TRUE(params->get_value(plugin, index + kIdOffset, &v));
        return v;
    }

    EditorDef def;
    clap_test::TestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_state_t* state_ext = nullptr;
    const clap_plugin_params_t* params = nullptr;
    clap_test::InputEvents in;
    clap_test::OutputEvents events;

  private:
    clap_plugin_descriptor_t desc_;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace quillet::clap::testing
