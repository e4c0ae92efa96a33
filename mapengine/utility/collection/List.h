#pragma once

#include <list>

#include "mapengine/utility/collection/IContainer.h"
#include "mapengine/utility/core/Object.h"

namespace zedor::collection {

// A doubly linked list with an element count. Not synchronised.
template <class T>
class List : public IContainer<T>, public zedor::core::Object {
  public:
    // The embedded enumerator starts at the end: reset() before each walk.
    class Enumerator : public IEnumerator<T> {
      public:
        explicit Enumerator(List* owner) : owner_(owner), current_(owner->items_.end()) {}
        bool hasMore() override { return current_ != owner_->items_.end(); }
        T* next() override { return &*current_++; }
        void reset() override { current_ = owner_->items_.begin(); }

      private:
        friend class List;
        List* owner_;
        typename std::list<T>::iterator current_;
    };

    List() : enumerator_(this) {}
    List(const List& other)
        : Object(other), items_(other.items_), enumerator_(this), count_(other.count_) {}
    List& operator=(const List& other) {
        items_ = other.items_;
        count_ = other.count_;
        enumerator_.current_ = items_.end();
        return *this;
    }
    virtual ~List() = default;

    IEnumerator<T>& enumerator() override { return enumerator_; }
    int size() const override { return count_; }
    virtual int addFirst(const T& v) {
        items_.push_front(v);
        return ++count_;
    }
    virtual int addLast(const T& v) {
        items_.push_back(v);
        return ++count_;
    }
    virtual T getFirst() { return count_ < 1 ? T() : items_.front(); }
    virtual T getLast() { return count_ < 1 ? T() : items_.back(); }
    virtual void removeFirst() {
        if (count_ < 1) return;
        if (enumerator_.current_ == items_.begin()) ++enumerator_.current_;
        items_.pop_front();
        --count_;
    }
    virtual void removeLast() {
        if (count_ < 1) return;
        if (enumerator_.current_ == std::prev(items_.end())) enumerator_.current_ = items_.end();
        items_.pop_back();
        --count_;
    }
    virtual void clear() {
        items_.clear();
        enumerator_.current_ = items_.end();
        count_ = 0;
    }
    virtual bool isEmpty() { return count_ == 0; }

  protected:
    std::list<T> items_;
    Enumerator enumerator_;
    int count_ = 0;
};

}  // namespace zedor::collection
