/*
 * Holds one binding per control and dispatches to them. attach checks every binding in control
 * order and stops at the first failure. handle_control passes an event to the binding at the
 * control's index, with an edit made for that call. handle_host forwards host changes straight to
 * the model, with no binding involved.
 */
#include "quillet-model/controller.h"

#include <stdexcept>

namespace quillet {

Controller::Controller(std::vector<std::unique_ptr<Binding>> bindings)
    : bindings_(std::move(bindings)) {
    for (const auto& b : bindings_) {
        // A null binding fails construction, so later calls dereference each binding without
        // checking.
        if (!b) throw std::invalid_argument("every control needs a binding (got none)");
    }
}

std::expected<void, std::string> Controller::attach(std::span<const ControlInfo> controls,
                                                    std::span<const bridge::ParamSpec> specs) {
    if (controls.size() != bindings_.size())
        return std::unexpected("one binding per control is required");
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlInfo& control = controls[i];
        const std::string prefix = "control \"" + svg_id(control) + "\" ";
        // The parameters a binding lists are checked before its own attach, so that attach sees
        // only in-range indexes from params().
        for (uint32_t p : bindings_[i]->params()) {
            if (p >= specs.size())
                return std::unexpected(prefix + missing_param_message(p, specs.size()));
        }
        if (auto error = bindings_[i]->attach(control, specs))
            return std::unexpected(prefix + *error);
    }
    return {};
}

void Controller::handle_control(ControlId control, const ControlEvent& event, Model& model) {
    // Ids past the bindings are dropped silently.
    if (control >= bindings_.size()) return;
    Edit edit = model.edit(Source::Editor);
    bindings_[control]->on_event(event, edit);
}

void Controller::handle_host(Model& model, const HostMessage& message) {
    if (const auto* v = std::get_if<HostValue>(&message))
        model.handle_host_value(v->index, v->value);
    else
        model.handle_host_patch(std::get<HostPatch>(message).pairs);
}

}  // namespace quillet
