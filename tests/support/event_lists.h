#pragma once
// Input and output event lists for driving process and flush from tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "quillet-clap/clap_abi.h"

namespace clap_test {

using namespace quillet::clap;

// Events handed to the plug-in, in the order added (callers add them in time order).
class InputEvents {
  public:
    InputEvents();
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    const clap_input_events_t* list() const noexcept { return &list_; }
    std::size_t size() const noexcept { return offsets_.size(); }

    template <class E>
    void add(const E& event) {
        const std::size_t at = storage_.size();
        storage_.resize(at + ((sizeof(E) + 7) / 8) * 8);
        std::memcpy(storage_.data() + at, &event, sizeof(E));
        offsets_.push_back(at);
    }
    void note(uint16_t type, uint32_t time, int16_t port, int16_t channel, int16_t key,
              double velocity);
    void param_value(uint32_t time, clap_id id, double value);
    void midi(uint32_t time, uint16_t port, uint8_t status, uint8_t data1, uint8_t data2);
    void clear();

  private:
    std::vector<unsigned char> storage_;
    std::vector<std::size_t> offsets_;
    clap_input_events_t list_{};
};

// Events the plug-in pushed, copied whole.
class OutputEvents {
  public:
    OutputEvents();
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    const clap_output_events_t* list() const noexcept { return &list_; }
    std::size_t size() const noexcept { return events_.size(); }
    const clap_event_header_t& header(std::size_t i) const {
        return *reinterpret_cast<const clap_event_header_t*>(events_[i].data());
    }
    template <class E>
    E as(std::size_t i) const {
        E e;
        std::memcpy(&e, events_[i].data(), sizeof(E));
        return e;
    }
    // Refuse every push from now on (a host out of queue space).
    void refuse(bool refuse) { refuse_ = refuse; }
    void clear() { events_.clear(); }

  private:
    std::vector<std::vector<unsigned char>> events_;
    clap_output_events_t list_{};
    bool refuse_ = false;
};

}  // namespace clap_test
