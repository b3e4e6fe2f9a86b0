#pragma once
// The engine of the plug-in until the synthesizer is wired in: renders silence and ignores
// every event. Audio thread only; allocates nothing.

#include "quillet-bridge/engine.h"

namespace ostrel {

class SilentEngine final : public quillet::bridge::Engine {
public:
    explicit SilentEngine(float sample_rate) noexcept : sample_rate_(sample_rate) {}

    void process(std::span<const std::span<float>> outputs) noexcept override;
    void note(const quillet::bridge::NoteEvent&) noexcept override {}
    void set_param(uint32_t, float) noexcept override {}
    void transport(const quillet::bridge::Transport&) noexcept override {}
    void reset() noexcept override {}
    void values(quillet::bridge::FnRef<void(uint32_t, float)>) noexcept override {}

    float sample_rate() const noexcept { return sample_rate_; }

private:
    float sample_rate_;  // Hz
};

}  // namespace ostrel
