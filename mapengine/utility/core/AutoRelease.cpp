#include "mapengine/utility/core/AutoRelease.h"

namespace zedor::core {

// Objects built by other static initialisers may already take references.
__attribute__((init_priority(101))) Lock autoReleaseGlobalLock;

int AutoRelease::aquireReference() {
    autoReleaseGlobalLock.lock();
    ++referenceCount_;
    autoReleaseGlobalLock.unlock();
    return 1;
}

AutoRelease* AutoRelease::releaseReference() {
    autoReleaseGlobalLock.lock();
    // Decide on the value read under the lock: of two threads dropping the last two
    // references only one sees it fall below 1.
    int count = --referenceCount_;
    autoReleaseGlobalLock.unlock();
    return count < 1 ? this : nullptr;
}

int AutoRelease::getReferenceCount() {
    return referenceCount_;
}

}  // namespace zedor::core
