#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

// A last-in, first-out list; the top is the last element.
template <typename T>
class QMStack {
  public:
    QMStack() { objects_.reserve(8); }
    explicit QMStack(size_t capacity) { objects_.reserve(capacity); }
    explicit QMStack(std::vector<T> objects) : objects_(std::move(objects)) {}

    void push(T object) { objects_.push_back(std::move(object)); }
    // Throws std::out_of_range on an empty stack.
    T pop() {
        if (objects_.empty()) throw std::out_of_range("No object in stack.");
        T top = std::move(objects_.back());
        objects_.pop_back();
        return top;
    }
    // Null when empty.
    const T* peek() const { return objects_.empty() ? nullptr : &objects_.back(); }
    void clear() { objects_.clear(); }
    size_t count() const { return objects_.size(); }

  private:
    std::vector<T> objects_;
};
