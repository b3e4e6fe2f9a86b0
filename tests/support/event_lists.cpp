/*
 * InputEvents packs each added event into one byte buffer and records its offset, and OutputEvents
 * keeps a whole copy of each event the plug-in pushes. Each class points its CLAP list's ctx at
 * itself, so the capture-less lambdas installed in the constructors can find the object from the
 * list pointer the plug-in hands back. For that reason copying is deleted, which also leaves these
 * classes without moves. The note, param_value and midi helpers fill in the core event header and
 * pass the event to add.
 */
#include "tests/support/event_lists.h"

namespace clap_test {

InputEvents::InputEvents() {
    list_.ctx = this;
    list_.size = [](const clap_input_events_t* l) {
        return static_cast<uint32_t>(static_cast<const InputEvents*>(l->ctx)->offsets_.size());
    };
    // An index past the end gives null, not an error. The returned pointer aims into storage_, so
    // a later add that grows the vector can invalidate it.
    list_.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
        const auto* self = static_cast<const InputEvents*>(l->ctx);
        if (i >= self->offsets_.size()) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(self->storage_.data() +
                                                            self->offsets_[i]);
    };
}

void InputEvents::note(uint16_t type, uint32_t time, int16_t port, int16_t channel, int16_t key,
                       double velocity) {
    clap_event_note_t e{};
    // The header fields are size, time, space id, type and flags, with flags always 0.
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    // A note id of -1 means the event names no particular note.
    e.note_id = -1;
    e.port_index = port;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    add(e);
}

void InputEvents::param_value(uint32_t time, clap_id id, double value) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.note_id = -1;
    // Port, channel and key are all -1, so the value applies to the parameter as a whole rather
    // than to one note.
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add(e);
}

void InputEvents::midi(uint32_t time, uint16_t port, uint8_t status, uint8_t data1, uint8_t data2) {
    clap_event_midi_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.port_index = port;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add(e);
}

void InputEvents::clear() {
    storage_.clear();
    offsets_.clear();
}

OutputEvents::OutputEvents() {
    list_.ctx = this;
    list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
        auto* self = static_cast<OutputEvents*>(l->ctx);
        // The event is refused when pushes are switched off, when the event is null, or when its
        // declared size is smaller than a bare header; otherwise e->size bytes are copied.
        if (self->refuse_ || e == nullptr || e->size < sizeof(clap_event_header_t)) return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(e);
        self->events_.emplace_back(bytes, bytes + e->size);
        return true;
    };
}

}  // namespace clap_test
