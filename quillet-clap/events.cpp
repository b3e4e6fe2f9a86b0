/*
 * Turns the host's CLAP events into the engine's note events and table-indexed parameter changes,
 * and splits a block's input list into batches that share one sample time. Every decoder first
 * checks the event space and type, then copies the typed struct through read_event, which refuses
 * headers that declare fewer bytes than the struct. EventBatcher reads the list's size once at
 * construction and then asks the host list for times one index at a time. Its first next call may
 * yield an empty batch that covers audio before the first event, and each later call yields one
 * time group.
 */
#include "quillet-clap/events.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillet::clap {

namespace {

template <class E>
bool read_event(const clap_event_header_t& header, E& out) noexcept {
    // A header whose size is below the struct's size yields false, so a truncated event is never
    // read past its declared length.
    if (header.size < sizeof(E)) return false;
    std::memcpy(&out, &header, sizeof(E));
    return true;
}

float unit_clamp(double v) noexcept {
    // The negated comparison sends NaN to 0 as well as negatives; for example -0.2 gives 0, 0.4
    // stays 0.4 and 1.7 gives 1.
    if (!(v >= 0.0)) return 0.0f;  // also NaN
    return v >= 1.0 ? 1.0f : static_cast<float>(v);
}

}  // namespace

bridge::NoteEvent note_event(const clap_event_header_t& event) noexcept {
    using bridge::NoteEvent;
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return NoteEvent::none();
    switch (event.type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE: {
            clap_event_note_t n;
            if (!read_event(event, n)) return NoteEvent::none();
            // Only port indices above 0 are rejected here. Channel and key must lie in 0–15 and
            // 0–127, so the uint8_t casts below keep their values.
            if (n.port_index > 0 || n.channel < 0 || n.channel > 15 || n.key < 0 || n.key > 127)
                return NoteEvent::none();
            const auto channel = static_cast<uint8_t>(n.channel);
            const auto key = static_cast<uint8_t>(n.key);
            if (event.type == CLAP_EVENT_NOTE_ON)
                return NoteEvent::note_on(channel, key, unit_clamp(n.velocity));
            if (event.type == CLAP_EVENT_NOTE_OFF)
                return NoteEvent::note_off(channel, key, unit_clamp(n.velocity));
            // A choke becomes a note-off with velocity 0.
            return NoteEvent::note_off(channel, key, 0.0f);
        }
        case CLAP_EVENT_MIDI: {
            clap_event_midi_t m;
            if (!read_event(event, m) || m.port_index != 0) return NoteEvent::none();
            return NoteEvent::from_midi(m.data[0], m.data[1], m.data[2]);
        }
        default:
            return NoteEvent::none();
    }
}

std::optional<ParamChange> param_value(const clap_event_header_t& event, const ParamIds& ids,
                                       std::span<const bridge::ParamSpec> table) noexcept {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE)
        return std::nullopt;
    clap_event_param_value_t p;
    // The invalid id is refused before the lookup, and the index is checked against the table too,
    // since ids and table are separate objects.
    if (!read_event(event, p) || p.param_id == CLAP_INVALID_ID) return std::nullopt;
    const auto index = ids.index(p.param_id);
    if (!index || *index >= table.size()) return std::nullopt;
    return ParamChange{*index, table[*index].clamp(static_cast<float>(p.value))};
}

std::pair<uint32_t, uint32_t> batch_range(const Batch& batch, uint32_t frames) noexcept {
    return {std::min(batch.start, frames), std::min(batch.end, frames)};
}

EventBatcher::EventBatcher(const clap_input_events_t* events, uint32_t frames) noexcept
    : events_(events),
      count_(events != nullptr && events->size != nullptr ? events->size(events) : 0),
      frames_(frames) {}

uint32_t EventBatcher::time_of(uint32_t index) const noexcept {
    const clap_event_header_t* e = events_->get(events_, index);
    const uint32_t t = e == nullptr ? 0 : e->time;
    // Raising the time to the latest one seen puts an event that goes backwards into the current
    // batch. For times 5 then 2, once last_time_ is 5, event 1 reads as 5 and joins the first
    // group.
    return std::max(t, last_time_);
}

bool EventBatcher::next(Batch& out) noexcept {
    if (!started_) {
        started_ = true;
        const uint32_t t0 = count_ > 0 ? time_of(0) : frames_;
        // The events-free lead batch is yielded only when events start after sample 0 or when
        // there are none. With events at 0, 0 and 5 in a 10-frame block, the first call gives {0,
        // 2, 0, 5} and the second gives {2, 1, 5, 10}.
        if (t0 > 0 || count_ == 0) {
            out = {0, 0, 0, count_ > 0 ? t0 : frames_};
            return true;
        }
    }
    if (next_event_ >= count_) return false;
    const uint32_t t = time_of(next_event_);
    last_time_ = t;
    uint32_t end = next_event_ + 1;
    while (end < count_ && time_of(end) == t) ++end;
    out.first_event = next_event_;
    out.event_count = end - next_event_;
    out.start = t;
    // For the last batch the end is the block length. An event stamped past the block keeps its
    // own time here, and batch_range clamps it.
    out.end = end < count_ ? time_of(end) : std::max(frames_, t);
    next_event_ = end;
    return true;
}

}  // namespace quillet::clap
