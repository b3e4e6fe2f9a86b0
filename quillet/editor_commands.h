#pragma once
// The preset commands and the drop importer the view carries out for bindings' requests. The
// preset browser, the preset commands and the random sound fill this in; without them the
// requests do nothing. Main thread only; held by the editor state.

#include <cstdint>
#include <memory>

#include "quillet-core/raw_input.h"
#include "quillet-model/control_id.h"

namespace quillet {

class EditorState;
class Panel;

class EditorCommands {
  public:
    virtual ~EditorCommands() = default;
    // Each command may give a panel for the view to open (a dialog, the browser).
    virtual std::shared_ptr<Panel> open_browser(EditorState&, ControlId) { return nullptr; }
    virtual std::shared_ptr<Panel> step_preset(EditorState&, uint8_t direction) {
        (void)direction;
        return nullptr;
    }
    virtual std::shared_ptr<Panel> save_preset(EditorState&) { return nullptr; }
    virtual std::shared_ptr<Panel> save_preset_as(EditorState&) { return nullptr; }
    virtual std::shared_ptr<Panel> init_patch(EditorState&) { return nullptr; }
    virtual std::shared_ptr<Panel> random_patch(EditorState&) { return nullptr; }
    // A drop offered to the preset importer first; true when it took it.
    virtual bool import_drop(EditorState&, const RawInput&) { return false; }
    // Results of file dialogs and other background preset work, polled every tick.
    virtual void poll(EditorState&) {}
};

}  // namespace quillet
