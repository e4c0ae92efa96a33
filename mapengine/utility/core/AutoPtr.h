#pragma once

#include "mapengine/utility/core/AutoRelease.h"

namespace zedor::core {

// Holder of a counted object. The holder itself is not synchronised; only the count is.
template <class T>
class AutoPtr : public Derived_from<T, AutoRelease> {
  public:
    AutoPtr(T* pointer = nullptr) : pointer_(pointer) {
        if (pointer_ != nullptr) counted(pointer_)->aquireReference();
    }
    AutoPtr(const AutoPtr& other) : AutoPtr(other.pointer_) {}
    // Upcast from a holder of a derived class.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    AutoPtr(const AutoPtr<U>& other) : AutoPtr(static_cast<T*>(other.getPointer())) {}

    virtual ~AutoPtr() {
        if (pointer_ == nullptr) return;
        AutoRelease* dead = counted(pointer_)->releaseReference();
        pointer_ = nullptr;
        delete dead;
    }

    virtual T* getPointer() const { return pointer_; }
    virtual T* operator->() const { return pointer_; }
    virtual T& operator*() const { return *pointer_; }
    virtual bool operator==(const AutoPtr& other) const { return pointer_ == other.pointer_; }
    virtual bool operator==(T* const other) const { return pointer_ == other; }
    virtual bool operator!=(const AutoPtr& other) const { return pointer_ != other.pointer_; }
    virtual bool operator!=(T* const other) const { return pointer_ != other; }

    // The new object is counted before the old one is deleted, so deleting the old one may
    // drop further references without touching the new one.
    virtual AutoPtr& operator=(T* other) {
        if (other == pointer_) return *this;
        AutoRelease* dead = pointer_ != nullptr ? counted(pointer_)->releaseReference() : nullptr;
        pointer_ = other;
        if (pointer_ != nullptr) counted(pointer_)->aquireReference();
        delete dead;
        return *this;
    }
    virtual AutoPtr& operator=(const AutoPtr& other) { return operator=(other.pointer_); }

    virtual bool isNull() const { return pointer_ == nullptr; }

  private:
    static AutoRelease* counted(T* pointer) { return static_cast<AutoRelease*>(pointer); }

    T* pointer_;
};

}  // namespace zedor::core
