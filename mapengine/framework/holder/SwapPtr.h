#pragma once

#include <atomic>

namespace framework {

// Two-slot hand-over from one producer thread to one consumer thread. The producer fills an empty
// slot (slot 0 first); the consumer's get() frees the older value only when a newer one is there,
// so a value it may still be drawing from an earlier get() is never freed under it.
template <class T>
class SwapPtr {
  public:
    SwapPtr() = default;
    SwapPtr(const SwapPtr&) = delete;
    SwapPtr& operator=(const SwapPtr&) = delete;
    ~SwapPtr() { release(); }

    // Consumer: the newest value handed over (null while there is none).
    T* get() {
        int current = 1 - index_;
        if (slots_[0].load() != nullptr && slots_[1].load() != nullptr) {
            delete slots_[current].exchange(nullptr);
            index_ = !index_;
            current = 1 - index_;
        }
        return slots_[current].load();
    }

    // Producer: false when both slots are full (keep the value and try again later).
    bool put(T* value) {
        for (auto& slot : slots_) {
            if (slot.load() == nullptr) {
                slot.store(value);
                return true;
            }
        }
        return false;
    }

    // Frees both values. The index goes back to where a new buffer starts, so the next value is
    // returned by the next get() as from a new buffer.
    void release() {
        delete slots_[0].exchange(nullptr);
        delete slots_[1].exchange(nullptr);
        index_ = true;
    }

  private:
    std::atomic<T*> slots_[2] = {nullptr, nullptr};
    bool index_ = true;
};

}  // namespace framework
