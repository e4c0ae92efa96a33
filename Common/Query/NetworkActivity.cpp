#include "Common/Query/NetworkActivity.h"

#include <atomic>

#include "platform/ns/Sandbox.h"

namespace {

std::atomic<int>& counter() {
    static std::atomic<int>* made = [] {
        auto* c = new std::atomic<int>(0);
        platform::test::Sandbox::registerReset("network activity", [c] { c->store(0); });
        return c;
    }();
    return *made;
}

}  // namespace

void NetworkActivity::show() {
    ++counter();
}

void NetworkActivity::hide() {
    // Never below zero: an unbalanced hide must not hide another run's indicator for good.
    int v = counter().load();
    while (v > 0 && !counter().compare_exchange_weak(v, v - 1)) {
    }
}

int NetworkActivity::count() {
    return counter().load();
}
