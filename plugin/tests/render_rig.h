#pragma once
// A fixture for playing the built plug-in for seconds at a time through the C ABI: parameters
// looked up by name, state blobs built from values, and a process call whose buffers, transport
// and output-event sink are fixed in place, so calling it allocates nothing on the test's side.
//
// Every instance finds its preset folder under a fresh temporary XDG_DATA_HOME.

#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/event_lists.h"
#include "tests/support/probe.h"

namespace ostrel::testing {

using namespace quillet::clap;

inline constexpr uint32_t kParamCount = 335;
inline constexpr uint32_t kMaxFrames = 2048;

struct ParamRow {
    clap_id id = CLAP_INVALID_ID;
    std::string name;
    double min = 0.0;
    double max = 0.0;
    double def = 0.0;
    bool stepped = false;
    // A value inside the range at fraction u in 0..1, rounded for stepped rows.
    double at(double u) const {
        const double v = min + (max - min) * u;
        return stepped ? std::round(v) : v;
    }
};

// Output events are counted and dropped: the sink neither allocates nor locks.
struct CountingSink {
    CountingSink() {
        list.ctx = this;
        list.try_push = [](const clap_output_events_t* l, const clap_event_header_t*) {
            ++static_cast<CountingSink*>(l->ctx)->pushed;
            return true;
        };
    }
    CountingSink(const CountingSink&) = delete;
    CountingSink& operator=(const CountingSink&) = delete;
    clap_output_events_t list{};
    uint64_t pushed = 0;
};

class RenderRig : public PluginFile {
  protected:
    void SetUp() override {
        ASSERT_FALSE(data_home_.path().empty());
        ::setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
        PluginFile::SetUp();
        left_.assign(kMaxFrames, 0.0f);
        right_.assign(kMaxFrames, 0.0f);
        ptrs_[0] = left_.data();
        ptrs_[1] = right_.data();
        out_.data32 = ptrs_;
        out_.channel_count = 2;
        transport_.header = {sizeof transport_, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT,
                             0};
    }

    // Finds the params and state extensions of `inst` and reads its parameter table back.
    void read_rows(const clap_test::PluginInstance& inst) {
        params_ = inst.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        state_ = inst.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
        EXPECT_NE(params_, nullptr);
        EXPECT_NE(state_, nullptr);
        rows_.clear();
        for (uint32_t i = 0; i < params_->count(inst.plugin()); ++i) {
            clap_param_info_t info{};
            EXPECT_TRUE(params_->get_info(inst.plugin(), i, &info));
            rows_.push_back({info.id, info.name, info.min_value, info.max_value, info.default_value,
                             (info.flags & CLAP_PARAM_IS_STEPPED) != 0});
        }
        EXPECT_EQ(rows_.size(), kParamCount);
    }

    // An initialised, active, processing instance with the parameter table read back.
    clap_test::PluginInstance& start(double sample_rate = 48000.0) {
        auto& inst = make_instance();
        read_rows(inst);
        EXPECT_TRUE(inst.activate(sample_rate, 1, kMaxFrames));
        EXPECT_TRUE(inst.start_processing());
        return inst;
    }

    const ParamRow& row(std::string_view name) const {
        const auto it = std::find_if(rows_.begin(), rows_.end(),
                                     [&](const ParamRow& r) { return r.name == name; });
        EXPECT_NE(it, rows_.end()) << name;
        return it == rows_.end() ? rows_.front() : *it;
    }
    clap_id id(std::string_view name) const { return row(name).id; }
    // Position of the row in rows_ (and in a state_blob value list).
    std::size_t index(std::string_view name) const {
        return static_cast<std::size_t>(&row(name) - rows_.data());
    }

    // A version-3 state blob holding `values` (one per row, in row order), zoom 1 and no texts.
    std::vector<uint8_t> state_blob(const std::vector<double>& values) const {
        std::vector<uint8_t> b;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        for (char c : std::string_view("QLTS")) b.push_back(static_cast<uint8_t>(c));
        u32(3);
        u32(static_cast<uint32_t>(rows_.size()));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            u32(rows_[i].id);
            u32(std::bit_cast<uint32_t>(static_cast<float>(values[i])));
        }
        u32(std::bit_cast<uint32_t>(1.0f));
        u32(0);
        return b;
    }
    // clap.state load on the calling (main) thread.
    bool load_state(const clap_test::PluginInstance& inst, const std::vector<uint8_t>& bytes) {
        return inst.load_state(bytes);
    }

    // One process call of `frames` (at most kMaxFrames) with stereo or mono output, the
    // transport record as set in transport_ (or none), and the events of `in`.
    clap_process_status process(const clap_test::PluginInstance& inst, uint32_t frames,
                                const clap_test::InputEvents& in, bool stereo = true,
                                bool with_transport = true) noexcept {
        out_.channel_count = stereo ? 2 : 1;
        clap_process_t p{};
        p.steady_time = -1;
        p.frames_count = frames;
        p.transport = with_transport ? &transport_ : nullptr;
        p.audio_outputs = &out_;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        p.out_events = &sink_.list;
        return inst->process(inst.plugin(), &p);
    }

    std::vector<ParamRow> rows_;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    std::vector<float> left_, right_;
    float* ptrs_[2] = {};
    clap_audio_buffer_t out_{};
    clap_event_transport_t transport_{};
    CountingSink sink_;
    probe::TempDir data_home_{"ostrel-render"};  // removed after TearDown
};

}  // namespace ostrel::testing
