#pragma once

#include <type_traits>

#include "mapengine/utility/core/Lock.h"

namespace zedor::core {

// Guards every reference count of the process. Built before any other static object.
extern Lock autoReleaseGlobalLock;

// An intrusive reference count. releaseReference never deletes: the caller that gets the
// object back deletes it (AutoPtr does), so a destructor may release further objects freely.
class AutoRelease {
  public:
    AutoRelease() = default;
    // A copy is a new object: it starts uncounted.
    AutoRelease(const AutoRelease&) {}
    AutoRelease& operator=(const AutoRelease&) { return *this; }
    virtual ~AutoRelease() = default;

    // Count + 1 under the global lock; returns 1.
    virtual int aquireReference();
    // Count - 1 under the global lock; this when the new count is below 1, else null.
    virtual AutoRelease* releaseReference();
    // A snapshot, read without the lock.
    virtual int getReferenceCount();

  private:
    int referenceCount_ = 0;
};

// Compile-time check that T* converts to B*.
template <class T, class B>
class Derived_from {
  protected:
    Derived_from() {
        static_assert(std::is_convertible_v<T*, B*>,
                      "AutoPtr needs a class derived from AutoRelease");
    }
};

}  // namespace zedor::core
