#include "tools/render/event_schedule.h"

#include <algorithm>
#include <cmath>

namespace ostrel::render {

uint64_t frame_of(double seconds, double sample_rate) {
    // Clamped far below 2^64 so that absurd times from a hostile file stay defined.
    const double f = std::round(std::clamp(seconds * sample_rate, 0.0, 4.0e18));
    return static_cast<uint64_t>(f);
}

EventSchedule::EventSchedule(const Score& score, double sample_rate) {
    events_.reserve(score.events.size());
    for (const ScoreEvent& e : score.events)
        events_.push_back(ScheduledEvent{frame_of(e.seconds, sample_rate), e});
    // Two times can round onto one frame; keep releases ahead of new notes there too.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScheduledEvent& a, const ScheduledEvent& b) {
                         if (a.frame != b.frame) return a.frame < b.frame;
                         return a.event.kind == ScoreEventKind::note_off &&
                                b.event.kind != ScoreEventKind::note_off;
                     });
}

std::span<const ScheduledEvent> EventSchedule::take_block(uint64_t start, uint32_t frames) {
    // Events before `start` (never, with adjacent blocks) are dropped rather than sent late.
    while (next_ < events_.size() && events_[next_].frame < start) ++next_;
    const std::size_t first = next_;
    while (next_ < events_.size() && events_[next_].frame < start + frames) ++next_;
    return std::span<const ScheduledEvent>(events_).subspan(first, next_ - first);
}

}  // namespace ostrel::render
