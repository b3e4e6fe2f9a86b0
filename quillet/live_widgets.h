#pragma once
// The framework's own editor widgets: a meter and an oscilloscope fed from the editor state's
// live telemetry, and the adapter through which the compositor draws any editor widget.
// Main thread only.

#include <cstdint>
#include <memory>

#include "quillet-core/layout.h"
#include "quillet-core/meter.h"
#include "quillet-core/scope.h"
#include "quillet-core/widget.h"
#include "quillet/editor_widget.h"

namespace quillet {

// A Meter showing the meter record of its control.
class LiveMeter final : public EditorWidget {
  public:
    LiveMeter(ControlId control, const MeterConfig& config);
    bool update(EditorState& state) override;
    void draw(Canvas& target, const Rect& rect, const Transform& t) override;
    const Meter& meter() const { return meter_; }

  private:
    ControlId control_;
    Meter meter_;
    uint64_t seen_ = ~uint64_t{0};
};

// A Scope showing the live scope window.
class LiveScope final : public EditorWidget {
  public:
    explicit LiveScope(const ScopeConfig& config);
    bool update(EditorState& state) override;
    void draw(Canvas& target, const Rect& rect, const Transform& t) override;

  private:
    Scope scope_;
    uint64_t seen_ = ~uint64_t{0};
};

namespace widget {
// Draws an editor widget as a control's widget.
class Drawn final : public Widget {
  public:
    explicit Drawn(std::shared_ptr<EditorWidget> w) : widget_(std::move(w)) {}
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

  private:
    std::shared_ptr<EditorWidget> widget_;
};
}  // namespace widget

}  // namespace quillet
