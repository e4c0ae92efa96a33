#include "Common/Log/SystemEventProvider.h"

#include <algorithm>

#include "Common/Log/WebLogDAO.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"

SystemEventProvider& SystemEventProvider::sharedInstance() {
    static auto* provider = [] {
        auto* p = new SystemEventProvider;  // lives as long as the process
        platform::test::Sandbox::registerReset("system event provider", [p] { p->reset(); });
        return p;
    }();
    return *provider;
}

SystemEventProvider::SystemEventProvider() {
    listeners_.reserve(8);
    observe();
}

// Observed once for the process: the provider lives as long as it does.
void SystemEventProvider::observe() {
    net::Reachability::internet().startNotifier();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addPlatformObserver(
        net::kReachabilityChangedNotification, [this](const ns::Notification&) {
            switch (currentNetworkStatus()) {
                case net::kReachableViaWiFi:
                    each([](SystemEventListener& l) { l.onNetworkChangedToWifi(); });
                    break;
                case net::kReachableViaWWAN:
                    each([](SystemEventListener& l) { l.onNetworkChangedToWWan(); });
                    break;
                case net::kNotReachable:
                    each([](SystemEventListener& l) { l.onNetworkDisconnected(); });
                    break;
                default:
                    break;
            }
        });
    center.addPlatformObserver(ns::notify::kDidFinishLaunching, [this](const ns::Notification&) {
        each([](SystemEventListener& l) { l.onApplicationDidFinishLaunching(); });
    });
    center.addPlatformObserver(ns::notify::kDidEnterBackground, [this](const ns::Notification&) {
        each([](SystemEventListener& l) { l.onApplicationDidEnterBackground(); });
    });
    center.addPlatformObserver(ns::notify::kWillEnterForeground, [this](const ns::Notification&) {
        each([](SystemEventListener& l) { l.onApplicationWillEnterForeground(); });
    });
    center.addPlatformObserver(
        kWLWebLogCountChangedNotification, [this](const ns::Notification& n) {
            const auto& v = n.userInfo[kWLUserInfoLogCountKey];
            const int64_t count = ns::json::integerOf<int64_t>(v).value_or(0);
            each([count](SystemEventListener& l) { l.onLogCountChangedTo(count); });
        });
    center.addPlatformObserver(
        kWLInstantWebLogCountChangedNotification, [this](const ns::Notification& n) {
            const auto& v = n.userInfo[kWLUserInfoInstantLogCountKey];
            const int64_t count = ns::json::integerOf<int64_t>(v).value_or(0);
            each([count](SystemEventListener& l) { l.onInstantLogCountChangedTo(count); });
        });
}

template <typename Fn>
void SystemEventProvider::each(Fn fn) {
    // A listener may add another while it is told; the new one hears from the next event.
    for (const auto& l : listeners()) fn(*l);
}

int SystemEventProvider::currentNetworkStatus() {
    auto& monitor = net::Reachability::internet();
    if (monitor.connectionRequired()) return net::kNotReachable;
    return monitor.status();
}

void SystemEventProvider::addListener(const std::shared_ptr<SystemEventListener>& listener) {
    std::lock_guard lock(mutex_);
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
}

void SystemEventProvider::removeListener(const std::shared_ptr<SystemEventListener>& listener) {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::vector<std::shared_ptr<SystemEventListener>> SystemEventProvider::listeners() const {
    std::lock_guard lock(mutex_);
    return listeners_;
}

void SystemEventProvider::setListeners(std::vector<std::shared_ptr<SystemEventListener>> l) {
    std::lock_guard lock(mutex_);
    listeners_ = std::move(l);
}

void SystemEventProvider::reset() {
    {
        std::lock_guard lock(mutex_);
        listeners_.clear();
    }
    // The provider's observers outlive a sandbox reset; the monitor must notify again.
    net::Reachability::internet().startNotifier();
}
