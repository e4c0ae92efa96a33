#pragma once

#include <mutex>
#include <utility>

namespace framework {

// Two-slot hand-over from one producer thread to one consumer thread. The producer fills an empty
// slot (slot 0 first); the consumer's get() frees the older value only when a newer one is there,
// so a value it may still be drawing from an earlier get() is never freed under it.
// The consumer also releases both values (a layer switch) while the producer hands over: without
// one lock around the slots and the index, a release between the producer's look at the slots
// and its store left the new value in the slot get() frees next, and get() then freed the newest
// value and returned an older one. The lock is held for a few loads and stores, once a frame and
// once a refresh pass.
template <class T>
class SwapPtr {
  public:
    SwapPtr() = default;
    SwapPtr(const SwapPtr&) = delete;
    SwapPtr& operator=(const SwapPtr&) = delete;
    ~SwapPtr() { release(); }

    // Consumer: the newest value handed over (null while there is none).
    T* get() {
        std::lock_guard<std::mutex> g(mutex_);
        int current = 1 - index_;
        if (slots_[0] != nullptr && slots_[1] != nullptr) {
            delete std::exchange(slots_[current], nullptr);
            index_ = !index_;
            current = 1 - index_;
        }
        return slots_[current];
    }

    // Producer: false when both slots are full (keep the value and try again later).
    bool put(T* value) {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto& slot : slots_) {
            if (slot == nullptr) {
                slot = value;
                return true;
            }
        }
        return false;
    }

    // Frees both values. The index goes back to where a new buffer starts, so the next value is
    // returned by the next get() as from a new buffer.
    void release() {
        std::lock_guard<std::mutex> g(mutex_);
        delete std::exchange(slots_[0], nullptr);
        delete std::exchange(slots_[1], nullptr);
        index_ = true;
    }

  private:
    std::mutex mutex_;
    T* slots_[2] = {nullptr, nullptr};
    bool index_ = true;
};

}  // namespace framework
