#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Timer.h"

namespace net {
namespace {

struct Reading {
    int status = kNotReachable;
    bool connectionRequired = false;
};

std::mutex gOverrideMutex;
std::optional<Reading> gOverride;

// What the machine says: ZUVO_NETWORK, else Wi-Fi while a non-loopback interface is up.
Reading systemReading() {
    if (const char* env = std::getenv("ZUVO_NETWORK")) {
        const std::string v = env;
        if (v == "none") return {kNotReachable, false};
        if (v == "mobile") return {kReachableViaWWAN, false};
        if (v == "wifi") return {kReachableViaWiFi, false};
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    Reading r;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) r.status = kReachableViaWiFi;
    }
    freeifaddrs(list);
    return r;
}

}  // namespace

struct Reachability::State {
    bool wifiOnly = false;
    mutable std::mutex mutex;
    Reading last;
    std::shared_ptr<ns::Timer> timer;  // main thread only
};

namespace {

Reading readingFor(const Reachability::State& s) {
    Reading r;
    {
        std::lock_guard lock(gOverrideMutex);
        r = gOverride ? *gOverride : systemReading();
    }
    // The local link counts Wi-Fi only.
    if (s.wifiOnly && r.status != kReachableViaWiFi) r = {kNotReachable, false};
    return r;
}

}  // namespace

Reachability::Reachability(bool wifiOnly) : state_(std::make_shared<State>()) {
    state_->wifiOnly = wifiOnly;
    state_->last = readingFor(*state_);
}

Reachability& Reachability::internet() {
    static auto* monitor = [] {
        auto* m = new Reachability(false);
        platform::test::Sandbox::registerReset("net.reachability", [] { test::reset(); });
        return m;
    }();
    return *monitor;
}

Reachability& Reachability::localWiFi() {
    static auto* monitor = new Reachability(true);
    return *monitor;
}

int Reachability::status() const {
    return readingFor(*state_).status;
}

bool Reachability::connectionRequired() const {
    return readingFor(*state_).connectionRequired;
}

bool Reachability::isNotifying() const {
    return state_->timer != nullptr;
}

bool Reachability::startNotifier() {
    if (state_->timer) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->last = readingFor(*state_);
    }
    state_->timer = ns::Timer::scheduled(kPollSeconds, true, [this] { refresh(); });
    return true;
}

void Reachability::stopNotifier() {
    if (!state_->timer) return;
    state_->timer->invalidate();
    state_->timer.reset();
}

void Reachability::refresh() {
    const Reading now = readingFor(*state_);
    {
        std::lock_guard lock(state_->mutex);
        if (now.status == state_->last.status &&
            now.connectionRequired == state_->last.connectionRequired)
            return;
        state_->last = now;
    }
    ns::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this);
}

namespace test {

void set(int status, bool connectionRequired) {
    {
        std::lock_guard lock(gOverrideMutex);
        gOverride = Reading{status, connectionRequired};
    }
    ns::RunLoop::main().post([] {
        for (Reachability* m : {&Reachability::internet(), &Reachability::localWiFi()})
            if (m->isNotifying()) m->refresh();
    });
}

void reset() {
    {
        std::lock_guard lock(gOverrideMutex);
        gOverride.reset();
    }
    for (Reachability* m : {&Reachability::internet(), &Reachability::localWiFi()}) {
        m->stopNotifier();
        std::lock_guard lock(m->state_->mutex);
        m->state_->last = readingFor(*m->state_);
    }
}

}  // namespace test
}  // namespace net
