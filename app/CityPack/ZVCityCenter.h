#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "Common/Query/QMCityInfoQuery.h"
#include "app/CityPack/NVMCityPack.h"
#include "geo/MapGeometry.h"

// The current city of place searches: the city of the visible map area, or the one picked on
// the city pack screen, and the catalogue pack of that city.
class ZVCityCenter : public QMCityInfoQueryDelegate,
                     public std::enable_shared_from_this<ZVCityCenter> {
  public:
    // A failed query is asked again after this, doubling up to the ceiling, so that a phone
    // without a connection does not ask in a tight loop.
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kMaxRetrySeconds = 120;

    static ZVCityCenter& sharedInstance();
    static void purgeSharedInstance();
    // The visible map area of the shared map view; a zero rectangle without one.
    static void setVisibleMapRectProvider(std::function<NVMMapRect()> provider);

    void queryCurrentCityInfo() { doInfoQuery(); }
    void doInfoQuery();
    void cancelInfoQuery();
    void cityInfoQuery(QMCityInfoQuery& query, std::shared_ptr<QMCityInfo> info) override;

    std::shared_ptr<QMCityInfo> currentCityInfo() const;
    void setCityInfo(std::shared_ptr<QMCityInfo> info);
    NVMCityPackPtr currentCityPack();
    void setCityPack(NVMCityPackPtr pack);
    bool retryScheduled() const { return retry_ != 0; }
    double retryDelay() const { return retryDelay_; }
    ~ZVCityCenter() override;

    // The city of a picked pack: no province, so its name is the pack's.
    static std::shared_ptr<QMCityInfo> cityInfo(const NVMCityPack& pack);

  private:
    mutable std::recursive_mutex monitor_;
    std::shared_ptr<QMCityInfo> cityInfo_;
    NVMCityPackPtr cityPack_;
    std::unique_ptr<QMCityInfoQuery> infoQuery_;
    uint64_t retry_ = 0;
    double retryDelay_ = 0;
};
