#pragma once
// The shell's side of the editor link for one instance: the audio end of the bridge and the
// per-parameter gesture flags towards the host. Exactly one owner at a time: MainThread while
// the instance is inactive, Processor while it is active; activate and deactivate move it.

#include <cstdint>
#include <vector>

#include "quillet-bridge/bridge.h"

namespace quillet::clap {

class Link {
public:
    explicit Link(bridge::EngineEnd end) : end_(std::move(end)), gestures_(end_.size(), 0) {}

    bridge::EngineEnd& end() noexcept { return end_; }
    const bridge::EngineEnd& end() const noexcept { return end_; }

    // 1 while a gesture on that table index is open towards the host.
    uint8_t gesture(std::size_t i) const noexcept { return gestures_[i]; }
    void set_gesture(std::size_t i, uint8_t open) noexcept { gestures_[i] = open; }

private:
    bridge::EngineEnd end_;
    std::vector<uint8_t> gestures_;
};

}  // namespace quillet::clap
