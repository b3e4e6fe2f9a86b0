#pragma once
// OstrelEngine: the synth behind the bridge's engine interface. It keeps the core's snapshot up
// to date (only when a value changed or a patch change is under way), holds late values back
// during a patch change, turns notes and MIDI controllers into allocator calls, cuts host
// buffers into engine blocks of at most 32 samples and reports the limiter's gain reduction.
//
// Built, seeded and reset on the main thread at activation; afterwards used only on the audio
// thread. Every interface operation is noexcept and never allocates, locks or waits.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ostrel/engine/shared_params.h"
#include "ostrel/engine/synth_engine.h"
#include "quillet-bridge/engine.h"

namespace ostrel::engine {

class OstrelEngine final : public quillet::bridge::Engine {
  public:
    explicit OstrelEngine(float sample_rate);
    ~OstrelEngine() override;

    void process(std::span<const std::span<float>> outputs) noexcept override;
    void note(const quillet::bridge::NoteEvent& event) noexcept override;
    void set_param(std::uint32_t index, float value) noexcept override;
    void transport(const quillet::bridge::Transport& transport) noexcept override;
    void reset() noexcept override;
    void begin_patch_change() noexcept override;
    // Slot 0: the limiter's gain reduction in dB (0 when it did nothing) since the last call.
    void values(
        quillet::bridge::FnRef<void(std::uint32_t slot, float value)> sink) noexcept override;

    // Read access for diagnostics and tests.
    const engine::Engine& core() const noexcept { return *core_; }
    const SharedParams& store() const noexcept { return store_; }
    // Overrides the kernel set (see Engine::set_kernel_set). Main thread, not while processing.
    void set_kernel_set(KernelSet set) noexcept { core_->set_kernel_set(set); }

  private:
    void update_snapshot() noexcept;

    std::unique_ptr<engine::Engine> core_;  // audio thread
    SharedParams store_;                    // audio thread
    std::vector<float> scratch_;            // right channel of a mono output, 4096 samples
    bool dirty_ = false;                    // a store value changed since the last snapshot
    bool was_playing_ = false;              // transport state of the previous process call
};

}  // namespace ostrel::engine
