#pragma once
// Places score events on sample frames at the render rate and hands them out block by
// block, in order, with their offset inside the block. Main thread builds it; the render
// thread reads it.

#include <cstdint>
#include <span>
#include <vector>

#include "tools/render/score.h"

namespace ostrel::render {

struct ScheduledEvent {
    uint64_t frame = 0;  // absolute sample frame at the render rate
    ScoreEvent event;
};

class EventSchedule {
  public:
    EventSchedule(const Score& score, double sample_rate);

    // Events whose frame lies in [start, start + frames), in playing order. Calls must come
    // with increasing, adjacent block starts.
    std::span<const ScheduledEvent> take_block(uint64_t start, uint32_t frames);

    std::span<const ScheduledEvent> all() const { return events_; }

  private:
    std::vector<ScheduledEvent> events_;
    std::size_t next_ = 0;
};

// Frame of a time in seconds at a rate, rounded to the nearest frame.
uint64_t frame_of(double seconds, double sample_rate);

}  // namespace ostrel::render
