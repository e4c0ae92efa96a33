#include "platform/loc/LocationManager.h"

#include <cmath>
#include <mutex>

#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace loc {

double distanceBetween(const Location& a, const Location& b) {
    constexpr double kEarthRadiusMetres = 6371000.0;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRad;
    const double dLon = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) *
                         std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

struct LocationManager::Impl {
    LocationManager* owner = nullptr;  // main thread only, cleared when the manager goes
    std::weak_ptr<LocationManagerDelegate> delegate;
    double desiredAccuracy = kAccuracyBest;
    double distanceFilter = kDistanceFilterNone;
    double headingFilter = 1;
    bool updatingLocation = false;
    bool updatingHeading = false;
    std::optional<Location> lastDelivered;
    std::optional<Heading> lastHeadingDelivered;
};

namespace {

using Impl = LocationManager::Impl;

struct Source {
    std::mutex mutex;
    std::vector<std::weak_ptr<Impl>> managers;
    std::optional<Location> location;
    std::optional<Heading> heading;
    int status = kAuthorized;
    bool enabled = true;

    static Source& shared() {
        static Source* s = [] {
            platform::test::Sandbox::registerReset("loc.manager", [] { test::reset(); });
            return new Source();
        }();
        return *s;
    }

    std::vector<std::shared_ptr<Impl>> listeners() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<Impl>> out;
        std::erase_if(managers, [](const auto& w) { return w.expired(); });
        for (auto& w : managers)
            if (auto m = w.lock()) out.push_back(std::move(m));
        return out;
    }
};

void onMain(std::function<void()> fn) {
    if (ns::isMainThread()) {
        fn();
    } else {
        ns::RunLoop::main().post(std::move(fn));
    }
}

template <class F>
void eachDelegate(F fn) {
    for (auto& m : Source::shared().listeners()) {
        if (m->owner == nullptr) continue;
        if (auto d = m->delegate.lock()) fn(*m, *d);
    }
}

ns::Error locationError(int code) {
    return ns::Error(kErrorDomain, code);
}

}  // namespace

LocationManager::LocationManager() : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    s.managers.push_back(impl_);
}

LocationManager::~LocationManager() {
    impl_->owner = nullptr;
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
    impl_->delegate = std::move(delegate);
}
void LocationManager::setDesiredAccuracy(double metres) {
    impl_->desiredAccuracy = metres;
}
double LocationManager::desiredAccuracy() const {
    return impl_->desiredAccuracy;
}
void LocationManager::setDistanceFilter(double metres) {
    impl_->distanceFilter = metres;
}
double LocationManager::distanceFilter() const {
    return impl_->distanceFilter;
}
void LocationManager::setHeadingFilter(double degrees) {
    impl_->headingFilter = degrees;
}
double LocationManager::headingFilter() const {
    return impl_->headingFilter;
}

void LocationManager::startUpdatingLocation() {
    impl_->updatingLocation = true;
    if (locationServicesEnabled() && authorizationStatus() != kDenied &&
        authorizationStatus() != kRestricted)
        return;
    // Refused at once, as the system would: the delegate hears it on the next turn.
    std::weak_ptr<Impl> weak = impl_;
    ns::RunLoop::main().post([weak] {
        auto m = weak.lock();
        if (!m || m->owner == nullptr || !m->updatingLocation) return;
        if (auto d = m->delegate.lock()) d->didFail(*m->owner, locationError(kErrorDenied));
    });
}

void LocationManager::stopUpdatingLocation() {
    impl_->updatingLocation = false;
    impl_->lastDelivered.reset();
}

void LocationManager::startUpdatingHeading() {
    impl_->updatingHeading = true;
}

void LocationManager::stopUpdatingHeading() {
    impl_->updatingHeading = false;
    impl_->lastHeadingDelivered.reset();
}

bool LocationManager::isUpdatingLocation() const {
    return impl_->updatingLocation;
}
bool LocationManager::isUpdatingHeading() const {
    return impl_->updatingHeading;
}

std::optional<Location> LocationManager::location() {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    return s.location;
}

std::optional<Heading> LocationManager::heading() {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    return s.heading;
}

bool LocationManager::locationServicesEnabled() {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    return s.enabled;
}

bool LocationManager::headingAvailable() {
    return true;
}

int LocationManager::authorizationStatus() {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    return s.status;
}

namespace test {

void pushLocation(const Location& fix) {
    {
        auto& s = Source::shared();
        std::lock_guard lock(s.mutex);
        s.location = fix;
    }
    onMain([fix] {
        eachDelegate([&](Impl& m, LocationManagerDelegate& d) {
            if (!m.updatingLocation) return;
            if (m.distanceFilter > 0 && m.lastDelivered &&
                distanceBetween(*m.lastDelivered, fix) < m.distanceFilter)
                return;
            m.lastDelivered = fix;
            d.didUpdateLocations(*m.owner, {fix});
        });
    });
}

void pushHeading(const Heading& heading) {
    {
        auto& s = Source::shared();
        std::lock_guard lock(s.mutex);
        s.heading = heading;
    }
    onMain([heading] {
        eachDelegate([&](Impl& m, LocationManagerDelegate& d) {
            if (!m.updatingHeading) return;
            if (m.headingFilter > 0 && m.lastHeadingDelivered) {
                double turn = std::fabs(heading.trueHeading - m.lastHeadingDelivered->trueHeading);
                turn = std::min(turn, 360 - turn);
                if (turn < m.headingFilter) return;
            }
            m.lastHeadingDelivered = heading;
            d.didUpdateHeading(*m.owner, heading);
        });
    });
}

void fail(int code) {
    onMain([code] {
        eachDelegate([&](Impl& m, LocationManagerDelegate& d) {
            if (m.updatingLocation || m.updatingHeading) d.didFail(*m.owner, locationError(code));
        });
    });
}

void setAuthorizationStatus(int status) {
    {
        auto& s = Source::shared();
        std::lock_guard lock(s.mutex);
        if (s.status == status) return;
        s.status = status;
    }
    onMain([status] {
        eachDelegate([&](Impl& m, LocationManagerDelegate& d) {
            d.didChangeAuthorization(*m.owner, status);
        });
    });
}

void setLocationServicesEnabled(bool enabled) {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    s.enabled = enabled;
}

void reset() {
    auto& s = Source::shared();
    std::lock_guard lock(s.mutex);
    s.location.reset();
    s.heading.reset();
    s.status = kAuthorized;
    s.enabled = true;
}

}  // namespace test
}  // namespace loc
