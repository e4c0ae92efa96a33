#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Common/Model/Coord.h"
#include "platform/net/Request.h"

// A place description from the reverse geocoder.
struct QMGeoLocation {
    std::string address;
    std::string province;
    std::string city;
    std::string district;

    // The address when there is one, else province, city and district run together; nothing
    // when all are empty.
    std::optional<std::string> locationDescription() const;
};

class QMGeoLocator;

class QMGeoLocatorDelegate {
  public:
    virtual ~QMGeoLocatorDelegate() = default;
    // Nothing on every kind of failure.
    virtual void geoLocator(QMGeoLocator& locator,
                            const std::optional<QMGeoLocation>& location) = 0;
};

// Names one map coordinate with the reverse-geocoding service. Main thread only; freeing the
// locator cancels its request, so no message reaches a freed delegate.
class QMGeoLocator {
  public:
    QMGeoLocator() = default;
    ~QMGeoLocator();
    QMGeoLocator(const QMGeoLocator&) = delete;
    QMGeoLocator& operator=(const QMGeoLocator&) = delete;

    // Process-wide, set once at launch.
    static void setEngineAPIClientID(const std::string& clientId);
    static std::string engineAPIClientID();

    CoordPtr coordinate;
    std::weak_ptr<QMGeoLocatorDelegate> delegate;

    // Starts over: cancels a running request; without a coordinate nothing more happens.
    void locate();
    void cancel();
    std::string requestAddress() const;

    // The place in a reply body; nothing for every kind of failure.
    static std::optional<QMGeoLocation> parseReply(const std::optional<std::string>& body);

  private:
    void handle(net::Request& request, bool finished);

    std::shared_ptr<net::Request> request_;
};
