#pragma once
// Faders and selectors: a cap that slides along a vertical track. Dragging moves the value by
// the pointer's travel along the track, a click on the track (not on the cap) jumps the value
// to the point, the wheel nudges it, a double click or a command-click returns the default.
// A fader drives a continuous or list parameter; a selector is the same track for a stepped
// parameter (a list or a toggle) and shows its positions. Main thread only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "quillet-model/binding.h"

namespace quillet {

// The geometry of a fader track, in layout units.
struct FaderTrack {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float cap = 0.0f;  // cap length: the smaller of 0.6 times the width and 0.25 times the height

    static FaderTrack of(const ControlInfo& control);
    // The distance the cap's top moves over the whole range, at least 1.
    float travel() const;
    // Whether a point is on the cap at normalised value v (left and top edges inclusive).
    bool on_cap(float v, float px, float py) const;
    // The normalised value whose cap is centred at height py, clamped to 0..1 (NaN gives none).
    std::optional<float> value_at(float py) const;
};

class TrackBinding : public Binding {
  public:
    void on_event(const ControlEvent& event, Edit& edit) override;
    std::vector<uint32_t> params() const override { return {param_}; }
    const FaderTrack& track() const { return track_; }

  protected:
    TrackBinding(uint32_t param, DragFeel feel) : param_(param), feel_(feel) {}
    // Keeps the control's rectangle as the track.
    void attach_track(const ControlInfo& control) { track_ = FaderTrack::of(control); }

    uint32_t param_;

  private:
    DragFeel feel_;
    FaderTrack track_;
    DragState drag_;
    std::optional<float> jump_;  // normalised target armed by a press on the track
};

class ParamFader final : public TrackBinding {
  public:
    explicit ParamFader(uint32_t param, DragFeel feel = {}) : TrackBinding(param, feel) {}
    // Normalised value.
    ControlState display(const Model& model) const override;
    // A fader control, and a continuous or list parameter.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;
};

class ParamSelector final : public TrackBinding {
  public:
    explicit ParamSelector(uint32_t param, DragFeel feel = {}) : TrackBinding(param, feel) {}
    // Normalised value and the parameter's positions.
    ControlState display(const Model& model) const override;
    // A selector control, and a list or toggle parameter.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;
};

}  // namespace quillet
