#pragma once
// Bounded lock-free single-producer single-consumer ring of trivially copyable records.
// One thread pushes, one thread pops; neither ever waits. The slots are allocated once at
// construction; push and pop never allocate. Hand-over: the producer publishes a slot with a
// release store of the write counter, the consumer reads it after an acquire load, and hands
// the slot back with a release store of the read counter.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace quillet::bridge {

template <class T>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    // capacity: number of records the ring holds at once (at least 1).
    explicit SpscRing(std::size_t capacity)
        : capacity_(capacity == 0 ? 1 : capacity), slots_(new T[capacity_]) {}

    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    std::size_t capacity() const noexcept { return capacity_; }

    // Producer thread. False (and nothing stored) when the ring is full.
    bool try_push(const T& item) noexcept {
        const uint64_t w = write_.load(std::memory_order_relaxed);
        const uint64_t r = read_.load(std::memory_order_acquire);
        if (w - r >= capacity_) return false;
        slots_[w % capacity_] = item;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread. False when the ring is empty.
    bool try_pop(T& out) noexcept {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        if (r == w) return false;
        out = slots_[r % capacity_];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread: drops everything published so far. Returns how many records it dropped.
    std::size_t discard_all() noexcept {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        read_.store(w, std::memory_order_release);
        return static_cast<std::size_t>(w - r);
    }

  private:
    static constexpr std::size_t kLine = 64;

    const std::size_t capacity_;
    std::unique_ptr<T[]> slots_;
    alignas(kLine) std::atomic<uint64_t> write_{0};  // records ever pushed (producer-owned)
    alignas(kLine) std::atomic<uint64_t> read_{0};   // records ever popped (consumer-owned)
};

}  // namespace quillet::bridge
