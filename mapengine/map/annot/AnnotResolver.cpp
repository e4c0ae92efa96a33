#include "mapengine/map/annot/AnnotResolver.h"

#include <atomic>

namespace mapengine {

namespace {
// Installed once at start-up and read by every view's refresh and label threads.
std::atomic<AnnotProvider*> provider{nullptr};
}  // namespace

AnnotProvider* AnnotProvider::installed() {
    return provider.load(std::memory_order_acquire);
}

void AnnotProvider::install(AnnotProvider* p) {
    provider.store(p, std::memory_order_release);
}

}  // namespace mapengine
