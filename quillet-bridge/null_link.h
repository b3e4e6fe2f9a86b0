#pragma once
// An engine link with no engine behind it: what the editor sends is dropped and the host never
// changes a value. Its telemetry words start at zero; a benchmark or test may write them as
// the audio side would (through a TelemetryTap on `words`). For an editor drawn without an
// instance (the screenshot tool), benchmarks, and tests that do not look at what is sent.
// Main thread, like every editor-side link.

#include <memory>
#include <span>

#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/telemetry.h"

namespace quillet::bridge {

class NullLink final : public EngineLink {
  public:
    void send(const EngineEvent&) override {}
    void poll_host(FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    TelemetryReader& telemetry() override { return reader_; }

    std::shared_ptr<TelemetryWords> words = std::make_shared<TelemetryWords>(0);

  private:
    TelemetryReader reader_ = TelemetryReader::over(words, 0);
};

}  // namespace quillet::bridge
