/*
 * Implements the plug-in's "clap.params" callbacks and gathers them into kParams. Each callback
 * recovers the instance with Clap::from. lookup maps a host id to a table index through the shared
 * ParamIds, and each callback reads the parameter table from the definition. get_value and flush
 * let the editor pump pending work when its state can be borrowed mutably. When the instance has a
 * processor, flush hands the whole call to it. Otherwise flush passes the output queue to the link
 * and publishes the host's value events to it. Text conversion uses each ParamSpec's own format
 * and parse.
 */
#include "quillet-clap/params.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "quillet-clap/clap.h"
#include "quillet-clap/events.h"
#include "quillet-clap/host_log.h"
#include "quillet-model/utf8.h"

namespace quillet::clap {

namespace {

// The table index of a host id on an initialised instance.
std::optional<uint32_t> lookup(Clap& self, clap_id id) noexcept {
    // An instance without shared state has no id map yet, so every lookup on it fails.
    if (id == CLAP_INVALID_ID || self.shared() == nullptr) return std::nullopt;
    const auto index = self.shared()->param_ids.index(id);
    // The index is also checked against the current table size, so an id whose mapped index falls
    // outside the table is refused rather than used.
    if (!index || *index >= self.definition().params().size()) return std::nullopt;
    return index;
}

uint32_t count(const clap_plugin_t* p) noexcept {
    Clap* self = Clap::from(p);
    // Reports zero parameters until the instance has shared state.
    if (self == nullptr || self->shared() == nullptr) return 0;
    return static_cast<uint32_t>(self->definition().params().size());
}

bool get_info(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr || info == nullptr) return false;
    const auto table = self->definition().params();
    if (index >= table.size()) return false;
    const bridge::ParamSpec& param_spec = table[index];
    // Zeroing the whole record first is what terminates the name. At most CLAP_NAME_SIZE - 1 bytes
    // are copied into it, so the last byte stays 0, and a longer name is cut at a byte count.
    std::memset(info, 0, sizeof *info);
    info->id = param_spec.clap_id;
    uint32_t flags = 0;
    // Any kind other than Continuous is reported as both stepped and enum.
    if (param_spec.kind != bridge::ParamKind::Continuous)
        flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    // The two flags are exclusive here: an entry that is not automatable is marked hidden instead.
    flags |= param_spec.automatable ? CLAP_PARAM_IS_AUTOMATABLE : CLAP_PARAM_IS_HIDDEN;
    info->flags = flags;
    info->cookie = nullptr;
    const std::size_t n = std::min(param_spec.name.size(), CLAP_NAME_SIZE - 1);
    std::memcpy(info->name, param_spec.name.data(), n);
    info->min_value = param_spec.min;
    info->max_value = param_spec.max;
    info->default_value = param_spec.default_value;
    return true;
}

bool get_value(const clap_plugin_t* p, clap_id id, double* out) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr || out == nullptr) return false;
    const auto index = lookup(*self, id);
    if (!index) return false;
    MainThread* main = self->main_thread();
    if (main == nullptr) return false;
    try {
        // The pump runs only when the editor state can be borrowed mutably, and its result is
        // added to main->pumped. If pump throws, get_value fails.
        if (auto editor = main->editor.try_borrow_mut()) main->pumped += (*editor)->pump();
    } catch (...) {
        return false;
    }
    // A failed shared borrow means the editor state is held mutably elsewhere. The host is told of
    // the misuse and gets no value.
    auto editor = main->editor.try_borrow();
    if (!editor) {
        host_misuse(self->host(), "get_value while the editor state is being modified");
        return false;
    }
    *out = static_cast<double>((*editor)->value(*index));
    return true;
}

bool value_to_text(const clap_plugin_t* p, clap_id id, double value, char* buffer,
                   uint32_t capacity) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr || buffer == nullptr || capacity == 0) return false;
    const auto index = lookup(*self, id);
    if (!index) return false;
    try {
        const std::string text =
            self->definition().params()[*index].format(static_cast<float>(value));
        // Cut at a byte count, even inside a multi-byte character.
        const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return true;
    } catch (...) {
        return false;
    }
}

bool text_to_value(const clap_plugin_t* p, clap_id id, const char* text, double* out) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr || text == nullptr || out == nullptr) return false;
    const auto index = lookup(*self, id);
    if (!index) return false;
    const std::string_view view(text);
    // Text that is not valid UTF-8 is refused before the ParamSpec's parse sees it.
    if (!valid_utf8(view)) return false;
    try {
        const auto v = self->definition().params()[*index].parse(view);
        if (!v) return false;
        *out = static_cast<double>(*v);
        return true;
    } catch (...) {
        return false;
    }
}

void flush(const clap_plugin_t* p, const clap_input_events_t* in,
           const clap_output_events_t* out) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr || self->shared() == nullptr) return;
    // With a processor present, flush is handled there alone, and the main-thread path below is
    // skipped.
    if (Processor* processor = self->processor()) {
        processor->flush(in, out);  // audio thread, active
        return;
    }
    MainThread* main = self->main_thread();
    if (main == nullptr) return;
    if (main->link) {
        main->link->ui_to_host(self->definition().params(), out, nullptr);
        // A null input list, or one without a size callback, is treated as empty.
        const uint32_t n = in != nullptr && in->size != nullptr ? in->size(in) : 0;
        for (uint32_t i = 0; i < n; ++i) {
            const clap_event_header_t* e = in->get(in, i);
            if (e == nullptr) continue;
            // Only events that param_value maps to a known table entry are published; all others
            // are ignored.
            if (const auto change =
                    param_value(*e, self->shared()->param_ids, self->definition().params()))
                main->link->end().publish_host(change->index, change->value);
        }
    }
    try {
        // flush returns nothing, so an exception from pump is swallowed.
        if (auto editor = main->editor.try_borrow_mut()) main->pumped += (*editor)->pump();
    } catch (...) {
    }
}

}  // namespace

// The entries follow clap_plugin_params_t's field order: count, get_info, get_value,
// value_to_text, text_to_value, flush.
constinit const clap_plugin_params_t kParams{&count,         &get_info,      &get_value,
                                             &value_to_text, &text_to_value, &flush};

}  // namespace quillet::clap
