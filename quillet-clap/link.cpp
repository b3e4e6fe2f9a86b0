/*
 * Builds the shell's CLAP output events and drains the editor's side of the bridge into the engine
 * and the host. Both push helpers return early when there is no queue or no try_push, stamp time 0
 * in the core space with flags 0, and ignore a refused push. ui_to_host works in a fixed order: a
 * pending full load, then an overflow resend, then the queue in order, and finally it closes any
 * gesture left open after a load or an overflow.
 */
#include "quillet-clap/link.h"

namespace quillet::clap {

void push_param_value(const clap_output_events_t* out, clap_id id, float value) noexcept {
    if (out == nullptr || out->try_push == nullptr) return;
    clap_event_param_value_t e{};
    // The header fields are size, time, space, type and flags. The -1 fields below are wildcards,
    // so the value applies to the whole parameter.
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.cookie = nullptr;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = static_cast<double>(value);
    out->try_push(out, &e.header);  // a refused event is lost
}

void push_gesture(const clap_output_events_t* out, uint16_t type, clap_id id) noexcept {
    if (out == nullptr || out->try_push == nullptr) return;
    clap_event_param_gesture_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.param_id = id;
    out->try_push(out, &e.header);
}

void Link::value_event(std::span<const bridge::ParamSpec> table, const clap_output_events_t* out,
                       bridge::Engine* engine, uint32_t i, float v) noexcept {
    // The value is mirrored in the engine end, then the engine, then the host. Callers keep i
    // below both the table size and the end size.
    end_.set_engine_value(i, v);
    if (engine != nullptr) engine->set_param(i, v);
    push_param_value(out, table[i].clap_id, v);
}

void Link::ui_to_host(std::span<const bridge::ParamSpec> table, const clap_output_events_t* out,
                      bridge::Engine* engine) noexcept {
    // Taking the smaller size keeps every index valid for both the engine end and the table.
    const std::size_t n = std::min(end_.size(), table.size());

    // A full load from the editor (state restore): every value to the engine, none to the
    // host, which already knows them.
    const bool loaded = end_.take_load();
    if (loaded) {
        // Queued events are dropped because the loaded values replace them.
        end_.discard_events();
        for (std::size_t i = 0; i < n; ++i) end_.set_engine_value(i, end_.editor_value(i));
        if (engine != nullptr) {
            // The engine is told a patch change starts before it gets the loaded values.
            engine->begin_patch_change();
            for (std::size_t i = 0; i < n; ++i)
                engine->set_param(static_cast<uint32_t>(i), end_.editor_value(i));
        }
    }

    // The editor found the ring full: events were lost, so resend every value.
    const bool overflowed = end_.take_overflow();
    if (overflowed) {
        end_.discard_events();
        // Every parameter goes to both engine and host; a 40-entry table pushes 40 value events.
        for (std::size_t i = 0; i < n; ++i)
            value_event(table, out, engine, static_cast<uint32_t>(i), end_.editor_value(i));
    }

    // Queued events in order.
    bridge::EngineEvent e;
    while (end_.try_pop(e)) {
        switch (e.kind) {
            case bridge::EventKind::Value:
                if (e.index < n) value_event(table, out, engine, e.index, e.value);
                break;
            case bridge::EventKind::GestureBegin:
                // The 0/1 flag makes repeated begins or ends from the editor reach the host at
                // most once each.
                if (e.index < n && gestures_[e.index] == 0) {
                    gestures_[e.index] = 1;
                    push_gesture(out, CLAP_EVENT_PARAM_GESTURE_BEGIN, table[e.index].clap_id);
                }
                break;
            case bridge::EventKind::GestureEnd:
                if (e.index < n && gestures_[e.index] == 1) {
                    gestures_[e.index] = 0;
                    push_gesture(out, CLAP_EVENT_PARAM_GESTURE_END, table[e.index].clap_id);
                }
                break;
            case bridge::EventKind::PageShown:
                break;
            case bridge::EventKind::PatchLoaded:
                if (engine != nullptr) engine->begin_patch_change();
                break;
        }
    }

    // After a load or an overflow no gesture may stay open: ends may have been lost.
    if (loaded || overflowed) {
        // Each gesture still open gets an end event and its flag cleared.
        for (std::size_t i = 0; i < n; ++i) {
            if (gestures_[i] == 0) continue;
            gestures_[i] = 0;
            push_gesture(out, CLAP_EVENT_PARAM_GESTURE_END, table[i].clap_id);
        }
    }
}

}  // namespace quillet::clap
