#pragma once
// The interface the shell drives on the audio thread. A plug-in definition supplies one
// implementation (built per activation for a sample rate). Every operation runs on the audio
// thread, is noexcept and must not allocate, lock or wait.

#include <cstdint>
#include <span>

#include "quillet-bridge/fn_ref.h"
#include "quillet-bridge/note_event.h"

namespace quillet::bridge {

class Engine {
  public:
    virtual ~Engine() = default;

    // Renders into 1 or 2 output channels of equal length (channel 0 left, 1 right).
    virtual void process(std::span<const std::span<float>> outputs) noexcept = 0;
    virtual void note(const NoteEvent& event) noexcept = 0;
    // index: table index; value: table value.
    virtual void set_param(uint32_t index, float value) noexcept = 0;
    // Called once per process call.
    virtual void transport(const Transport& transport) noexcept = 0;
    // Silences every voice and clears every tail; parameter values stay.
    virtual void reset() noexcept = 0;
    // Starts a clean patch change (fade out, apply, fade in) unless one is already running.
    virtual void begin_patch_change() noexcept {}
    // Reports meter pairs (meter 0..3, left and right peak amplitude). Default: none.
    virtual void meters(FnRef<void(uint32_t meter, float left, float right)> sink) noexcept {
        (void)sink;
    }
    // Reports readout values (slot 0..15, value).
    virtual void values(FnRef<void(uint32_t slot, float value)> sink) noexcept = 0;
};

}  // namespace quillet::bridge
