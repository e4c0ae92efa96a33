#pragma once

// Names a destination given only as a map point through the reverse geocoder, trying again a
// few times when it finds nothing. Main thread; hold it by shared_ptr.

#include <any>
#include <memory>
#include <optional>

#include "Common/Query/QMGeoLocator.h"

class ZVDestNameLocationDelegate {
  public:
    virtual ~ZVDestNameLocationDelegate() = default;
    virtual void ZVDestNameLocationdidRetrievePosition(const QMGeoLocation& place) = 0;
    virtual void ZVDestNameLocationFailedRetrievePosition() = 0;
};

class ZVDestNameLocation : public QMGeoLocatorDelegate,
                           public std::enable_shared_from_this<ZVDestNameLocation> {
  public:
    static constexpr int kRetries = 5;

    ZVDestNameLocation() = default;
    ~ZVDestNameLocation() override;
    ZVDestNameLocation(const ZVDestNameLocation&) = delete;
    ZVDestNameLocation& operator=(const ZVDestNameLocation&) = delete;

    // Forgets a running query first: only the newest point reports.
    void startQueryWithMapPoint(NVMMapPoint point);
    void cancel();

    void setRetriveDelegate(std::weak_ptr<ZVDestNameLocationDelegate> d) {
        retriveDelegate_ = std::move(d);
    }
    std::shared_ptr<ZVDestNameLocationDelegate> retriveDelegate() const {
        return retriveDelegate_.lock();
    }
    // Kept for the caller; not used here.
    std::any poi;
    bool isRunning() const { return locator_ != nullptr; }

    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

  private:
    std::weak_ptr<ZVDestNameLocationDelegate> retriveDelegate_;
    std::unique_ptr<QMGeoLocator> locator_;
    int retriesLeft_ = 0;
};
