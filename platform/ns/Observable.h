#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace ns {

// A property others can watch, in place of key-value observation: every set tells each
// observer the old and the new value, in the order they started watching. Used on one thread.
template <typename T>
class Observable {
  public:
    using Fn = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() = default;
    explicit Observable(T value) : value_(std::move(value)) {}

    const T& get() const { return value_; }
    void set(T value) {
        T old = std::exchange(value_, std::move(value));
        notify(old);
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    uint64_t observe(Fn fn) {
        observers_.emplace(next_, std::move(fn));
        return next_++;
    }
    void unobserve(uint64_t token) { observers_.erase(token); }

    // For changes made in place: willChange keeps the old value, didChange reports it.
    T& willChange() {
        before_ = value_;
        return value_;
    }
    void didChange() {
        if (!before_) return;
        T old = std::move(*before_);
        before_.reset();
        notify(old);
    }

  private:
    void notify(const T& old) {
        // A copy, so that observers may stop watching from inside the call.
        auto observers = observers_;
        for (auto& [token, fn] : observers) {
            if (observers_.count(token)) fn(old, value_);
        }
    }

    T value_{};
    std::optional<T> before_;
    std::map<uint64_t, Fn> observers_;
    uint64_t next_ = 1;
};

}  // namespace ns
