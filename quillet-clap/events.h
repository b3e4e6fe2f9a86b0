#pragma once
// Decoding of the host's CLAP events into what the engine and the link take, and the batching
// of a block's input events by sample time. Pure functions; safe on the audio thread.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "quillet-bridge/note_event.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-clap/clap_abi.h"
#include "quillet-clap/param_ids.h"

namespace quillet::clap {

// A note, choke or raw MIDI event as the engine's NoteEvent; kind None for everything else
// and for malformed notes (port above 0, wildcard channel or key).
bridge::NoteEvent note_event(const clap_event_header_t& event) noexcept;

struct ParamChange {
    uint32_t index;  // table index
    float value;     // table value, clamped to the parameter's range
};

// A parameter value event for a parameter of the table; none otherwise.
std::optional<ParamChange> param_value(const clap_event_header_t& event, const ParamIds& ids,
                                       std::span<const bridge::ParamSpec> table) noexcept;

// A run of consecutive input events sharing one sample time, and the stretch of audio that
// follows it up to the next batch. The first batch of a block may hold no events: it covers
// [0, t0) when the first event comes after sample 0.
struct Batch {
    uint32_t first_event = 0;  // index into the input list
    uint32_t event_count = 0;
    uint32_t start = 0;  // sample time of the events
    uint32_t end = 0;    // time of the next batch, or the block length for the last one
};

// Sample range [start, end) of a batch, both ends clamped to the block length.
std::pair<uint32_t, uint32_t> batch_range(const Batch& batch, uint32_t frames) noexcept;

// Walks the batches of an input event list. Event times that go backwards are treated as the
// latest time seen, so audio is never rendered twice.
class EventBatcher {
  public:
    EventBatcher(const clap_input_events_t* events, uint32_t frames) noexcept;
    bool next(Batch& out) noexcept;

  private:
    uint32_t time_of(uint32_t index) const noexcept;

    const clap_input_events_t* events_;
    uint32_t count_;
    uint32_t frames_;
    uint32_t next_event_ = 0;
    uint32_t last_time_ = 0;
    bool started_ = false;
};

}  // namespace quillet::clap
