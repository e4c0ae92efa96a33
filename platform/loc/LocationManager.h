#pragma once

// The location manager. Fixes, headings, failures and authorisation changes come from one
// process-wide source (the track feed or a test) and reach every manager that listens, on the
// main thread.
#include <memory>
#include <optional>
#include <vector>

#include "platform/loc/Location.h"
#include "platform/ns/Error.h"

namespace loc {

class LocationManager;

class LocationManagerDelegate {
  public:
    virtual ~LocationManagerDelegate() = default;
    // The last location is the current fix.
    virtual void didUpdateLocations(LocationManager&, const std::vector<Location>&) {}
    virtual void didUpdateHeading(LocationManager&, const Heading&) {}
    virtual void didFail(LocationManager&, const ns::Error&) {}
    virtual void didChangeAuthorization(LocationManager&, int /*status*/) {}
    virtual bool shouldDisplayHeadingCalibration(LocationManager&) { return false; }
};

class LocationManager {
  public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
    void setDesiredAccuracy(double metres);
    double desiredAccuracy() const;
    // Metres a fix must move from the last one delivered; kDistanceFilterNone delivers all.
    void setDistanceFilter(double metres);
    double distanceFilter() const;
    // Degrees a heading must turn from the last one delivered.
    void setHeadingFilter(double degrees);
    double headingFilter() const;

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const;
    bool isUpdatingHeading() const;

    // The most recent fix and heading of the source, whoever asked for them.
    static std::optional<Location> location();
    static std::optional<Heading> heading();
    static bool locationServicesEnabled();
    static bool headingAvailable();
    static int authorizationStatus();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

namespace test {
// Each delivers on main (at once when called there).
void pushLocation(const Location& fix);
void pushHeading(const Heading& heading);
void fail(int code);
void setAuthorizationStatus(int status);
void setLocationServicesEnabled(bool enabled);
// Forgets the last fix and heading and restores authorised, enabled services.
void reset();
}  // namespace test

}  // namespace loc
