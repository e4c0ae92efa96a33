#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/CityPack/NVMCityPackQuery.h"
#include "geo/MapGeometry.h"

// What the offline map facade says of one city's update.
struct NVMOLUpdateElement {
    std::string cityName;
    int32_t cityID = 0;
    int32_t size = 0;
    int32_t serversize = 0;
    int32_t ratio = 0;
    int32_t status = 0;
    bool update = false;
    NVMCoordinate pt;
};

class NVMOfflineMapDelegate {
  public:
    virtual ~NVMOfflineMapDelegate() = default;
    // 2 new city so far, 3 unsupported files, 4 city id with an update, 5 and 6 new cities.
    virtual void onGetOfflineMapState(int32_t type, int32_t value) = 0;
};

// Installed offline cities by numeric id, for hosts that want no more than that.
class NVMOfflineMap : public NVMUpgradableCityPackQueryDelegate,
                      public std::enable_shared_from_this<NVMOfflineMap> {
  public:
    explicit NVMOfflineMap(NVMCityPackService& service) : service_(service) {}
    ~NVMOfflineMap() override;
    void setDelegate(std::shared_ptr<NVMOfflineMapDelegate> d) { delegate_ = std::move(d); }

    bool scan();
    bool remove(int32_t cityID);
    std::vector<int32_t> cityIDs() const;
    std::vector<NVMOLUpdateElement> getAllUpdateInfo() const;
    std::optional<NVMOLUpdateElement> getUpdateInfo(int32_t cityID) const;
    static std::optional<NVMOLUpdateElement> updateElementFromCityPack(const NVMCityPackPtr& pack);
    void checkUpgrade(const std::vector<NVMCityPackPtr>& packs);
    void upgradableCityPackQuery(NVMUpgradableCityPackQuery& query, bool available,
                                 const std::vector<NVMCityPackPtr>& packs) override;

  private:
    static int32_t idOf(const NVMCityPack& pack);
    void send(int32_t type, int32_t value);

    NVMCityPackService& service_;
    std::shared_ptr<NVMOfflineMapDelegate> delegate_;
    std::map<int32_t, NVMCityPackPtr> cities_;
    std::shared_ptr<NVMUpgradableCityPackQuery> query_;
};
