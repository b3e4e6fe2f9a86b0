#pragma once
// One binding per control, in control order: routes the control events of the gesture
// recognizer and the changes of the host into the model. Main thread only; made with the
// editor state and kept for the life of the plug-in instance.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quillet-bridge/param_spec.h"
#include "quillet-model/binding.h"
#include "quillet-model/control_event.h"
#include "quillet-model/control_info.h"
#include "quillet-model/model.h"

namespace quillet {

// One parameter changed by the host (automation), table index and table value.
struct HostValue {
    uint32_t index = 0;
    float value = 0.0f;
};

// A whole patch from the host (state restore, preset load through the host path): the listed
// (table index, table value) pairs; every parameter not listed returns to its default.
struct HostPatch {
    std::span<const std::pair<uint32_t, float>> pairs;
};

using HostMessage = std::variant<HostValue, HostPatch>;

class Controller {
  public:
    explicit Controller(std::vector<std::unique_ptr<Binding>> bindings);

    std::size_t size() const { return bindings_.size(); }
    Binding& binding(ControlId control) { return *bindings_.at(control); }
    const Binding& binding(ControlId control) const { return *bindings_.at(control); }

    // Attaches every binding to its control, in control order, when the editor state is built.
    // Fails with "one binding per control is required" when the counts differ, and otherwise
    // with "control \"{svg_id}\" " followed by the first failing check: a parameter the
    // binding names that the table lacks, or the binding's own attach message. The caller
    // treats a failure as a programming error and stops the editor.
    std::expected<void, std::string> attach(std::span<const ControlInfo> controls,
                                            std::span<const bridge::ParamSpec> specs);

    // Hands the event to that control's binding with an edit of source editor. A control
    // beyond the bindings is ignored.
    void handle_control(ControlId control, const ControlEvent& event, Model& model);

    // A single host change is set with source host (no gesture, no undo record); a whole patch
    // replaces every value and clears the undo history (Model::handle_host_patch). Pairs with an
    // index outside the table or a non-finite value are skipped.
    static void handle_host(Model& model, const HostMessage& message);

  private:
    std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace quillet
