#pragma once
// The whole-engine scenarios shared by the benchmark (bm_engine.cpp) and the instruction-count
// driver (engine_profile.cpp), so both always measure the same patch.
//   plain: density 1, Quality "Standard", filter and effects off.
//   rich:  density 8, Quality "High", 4-pole filter at 3 kHz, every effect and the limiter on.

#include <cstdint>
#include <memory>
#include <string_view>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"

namespace ostrel::bench {

inline constexpr float kRate = 48000.0f;        // Hz
inline constexpr std::size_t kHostBlock = 256;  // frames per host process call

// Engine-unit value by textual id, sent as the table value a host would send.
inline void set_id(quillet::bridge::Engine& e, std::string_view id, float engine_value) {
    using namespace ostrel::engine;
    const std::size_t i = param_index_of(id);
    const ParamDesc* d = param_desc(i);
    e.set_param(static_cast<std::uint32_t>(i),
                d->kind == DescKind::Integer ? engine_value - d->min : engine_value);
}

// The initial patch with sustaining envelopes (every operator's EG L3 at 90), so held notes
// keep every operator sounding.
inline std::unique_ptr<engine::OstrelEngine> make_scenario_engine(bool rich) {
    using namespace ostrel::engine;
    auto e = std::make_unique<OstrelEngine>(kRate);
    for (std::size_t op = 0; op < kOperatorCount; ++op)
        e->set_param(static_cast<std::uint32_t>(op_param(op, OpField::EgL3)), 90.0f);
    if (rich) {
        set_id(*e, "stack-density", 8);
        e->set_param(static_cast<std::uint32_t>(idx::kQuality), 1.0f);
        set_id(*e, "filter-enable", 1);
        set_id(*e, "filter-slope", 1);
        set_id(*e, "filter-cutoff", 3000.0f);
        set_id(*e, "filter-resonance", 0.4f);
        for (const char* id : {"delay-on", "reverb-on", "phaser-on", "dyn-on", "limiter-on"})
            set_id(*e, id, 1);
        set_id(*e, "dyn-drive", 6.0f);
    } else {
        set_id(*e, "stack-density", 1);
    }
    e->reset();
    return e;
}

// Holds `notes` keys from 40 upward in whole tones, velocity 0.8.
inline void hold_notes(engine::OstrelEngine& e, int notes) {
    for (int k = 0; k < notes; ++k)
        e.note(quillet::bridge::NoteEvent::note_on(0, static_cast<std::uint8_t>(40 + 2 * k), 0.8f));
}

}  // namespace ostrel::bench
