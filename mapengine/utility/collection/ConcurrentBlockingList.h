#pragma once

#include <atomic>

#include "mapengine/utility/collection/List.h"
#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/Lock.h"

namespace zedor::collection {

// What an add does when the list is full (count >= capacity).
enum BlockingListMode {
    kWaitWhenFull = 0,  // any value other than 1, 2 and 3 waits for room or close
    kDropFirst = 1,     // remove the first element, then add: a ring of the newest
    kDropLast = 2,      // remove the last element, then add
    kFailWhenFull = 3,  // do not wait: the add fails
};

template <class T>
class BlockingListVistor {
  public:
    virtual ~BlockingListVistor() = default;
    virtual void operator()(const T& element) const {}
};

// A List guarded by its own recursive lock, with a capacity (-1 at construction: always full),
// a closed flag and not-full / not-empty conditions. Instantiated over holders, so an empty T
// is a null holder.
template <class T>
class ConcurrentBlockingList : public List<T> {
    using Base = List<T>;

  public:
    ConcurrentBlockingList() = default;
    ConcurrentBlockingList(const ConcurrentBlockingList&) = delete;
    ConcurrentBlockingList& operator=(const ConcurrentBlockingList&) = delete;
    ~ConcurrentBlockingList() override = default;

    using Base::addFirst;
    using Base::addLast;
    using Base::size;

    // Blocking peeks: an empty T once the list is closed, also when elements remain.
    T getFirst() override { return peek(true); }
    T getLast() override { return peek(false); }
    void removeFirst() override {
        locked([this] { Base::removeFirst(); });
    }
    void removeLast() override {
        locked([this] { Base::removeLast(); });
    }
    void clear() override {
        locked([this] { Base::clear(); });
    }

    virtual void setCapacity(int capacity) {
        core::LockGuard guard(lock_);
        capacity_ = capacity;
    }
    virtual int getCapacity() { return capacity_; }
    // The count read under the lock.
    virtual int size() {
        core::LockGuard guard(lock_);
        return this->count_;
    }
    virtual bool addFirst(const T& v, int mode) { return add(v, mode, true); }
    virtual bool addLast(const T& v, int mode) { return add(v, mode, false); }
    virtual T tryGetFirst() {
        core::LockGuard guard(lock_);
        return this->count_ > 0 ? this->items_.front() : T();
    }
    // Blocking take: an empty T only when the list is closed and empty.
    virtual T poll() {
        core::LockGuard guard(lock_);
        while (this->count_ == 0) {
            if (closed_) return T();
            notEmpty_.wait();
        }
        return takeFirst();
    }
    virtual T tryPoll() {
        core::LockGuard guard(lock_);
        return this->count_ > 0 ? takeFirst() : T();
    }
    virtual T tryGetLast() {
        core::LockGuard guard(lock_);
        return this->count_ > 0 ? this->items_.back() : T();
    }
    // Refuses every later add and wakes every waiter.
    virtual void close() {
        core::LockGuard guard(lock_);
        closed_ = true;
        notFull_.notifyAll();
        notEmpty_.notifyAll();
    }
    virtual void waitForEmpty() {
        core::LockGuard guard(lock_);
        while (this->count_ != 0) notFull_.wait();
    }
    // The visitor runs under the list's lock, first to last.
    virtual void doVisit(const BlockingListVistor<T>& visitor) {
        core::LockGuard guard(lock_);
        for (const T& element : this->items_) visitor(element);
    }

  private:
    template <class F>
    void locked(F&& change) {
        core::LockGuard guard(lock_);
        try {
            change();
        } catch (...) {
        }
        notFull_.notifyAll();
    }

    T peek(bool first) {
        core::LockGuard guard(lock_);
        for (;;) {
            if (closed_) return T();
            if (this->count_ > 0) return first ? this->items_.front() : this->items_.back();
            notEmpty_.wait();
        }
    }

    T takeFirst() {
        T element = this->items_.front();
        Base::removeFirst();
        notFull_.notifyAll();
        return element;
    }

    bool add(const T& v, int mode, bool atFront) {
        core::LockGuard guard(lock_);
        try {
            if (this->count_ >= capacity_) {
                if (mode == kDropFirst) {
                    Base::removeFirst();
                } else if (mode == kDropLast) {
                    Base::removeLast();
                } else if (mode != kFailWhenFull) {
                    while (!closed_ && this->count_ >= capacity_) notFull_.wait();
                }
            }
            if (closed_ || this->count_ >= capacity_) return false;
            if (atFront) {
                Base::addFirst(v);
            } else {
                Base::addLast(v);
            }
            notEmpty_.notifyAll();
            return true;
        } catch (...) {
            return false;
        }
    }

    bool closed_ = false;
    std::atomic<int> capacity_{-1};
    core::Lock lock_;
    core::Condition notFull_{&lock_};
    core::Condition notEmpty_{&lock_};
};

}  // namespace zedor::collection
