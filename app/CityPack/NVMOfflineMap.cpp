#include "app/CityPack/NVMOfflineMap.h"

#include "app/CityPack/NVMCityPackService.h"

NVMOfflineMap::~NVMOfflineMap() {
    if (query_) query_->cancel();
}

int32_t NVMOfflineMap::idOf(const NVMCityPack& pack) {
    auto info = pack.packageInfo();
    return info ? info->cityId : 0;
}

void NVMOfflineMap::send(int32_t type, int32_t value) {
    if (delegate_) delegate_->onGetOfflineMapState(type, value);
}

bool NVMOfflineMap::scan() {
    service_.refreshCityPacks();
    std::map<int32_t, NVMCityPackPtr> found;
    std::vector<NVMCityPackPtr> added;
    for (const auto& [name, holder] : service_.localCityPacks()) {
        auto pack = holder->pack();
        const int32_t id = idOf(*pack);
        if (found.count(id)) continue;
        if (auto it = cities_.find(id); it != cities_.end()) {
            found.emplace(id, it->second);
            continue;
        }
        send(2, int32_t(added.size()));
        found.emplace(id, pack);
        added.push_back(pack);
    }
    send(5, int32_t(added.size()));
    send(6, int32_t(added.size()));
    if (service_.unsupportedPackages() != 0) send(3, service_.unsupportedPackages());
    if (!added.empty()) checkUpgrade(added);
    cities_ = std::move(found);
    return true;
}

bool NVMOfflineMap::remove(int32_t cityID) {
    auto it = cities_.find(cityID);
    if (it == cities_.end() || !service_.deleteCityPack(*it->second)) return false;
    cities_.erase(it);
    return true;
}

std::vector<int32_t> NVMOfflineMap::cityIDs() const {
    std::vector<int32_t> ids;
    for (const auto& [id, pack] : cities_) ids.push_back(id);
    return ids;
}

std::optional<NVMOLUpdateElement> NVMOfflineMap::updateElementFromCityPack(
    const NVMCityPackPtr& pack) {
    if (!pack) return std::nullopt;
    NVMOLUpdateElement e;
    e.cityID = pack->cityID();
    e.cityName = pack->name();
    e.size = e.serversize = pack->size();
    e.pt = NVMCoordinateForMapPoint({pack->centerX(), pack->centerY()});
    return e;
}

std::vector<NVMOLUpdateElement> NVMOfflineMap::getAllUpdateInfo() const {
    std::vector<NVMOLUpdateElement> out;
    for (const auto& [id, pack] : cities_)
        if (auto e = updateElementFromCityPack(service_.getUpgradeCityPackFor(*pack)))
            out.push_back(*e);
    return out;
}

std::optional<NVMOLUpdateElement> NVMOfflineMap::getUpdateInfo(int32_t cityID) const {
    auto it = cities_.find(cityID);
    if (it == cities_.end()) return std::nullopt;
    auto e = updateElementFromCityPack(service_.getUpgradeCityPackFor(*it->second));
    if (e) e->cityID = cityID;
    return e;
}

void NVMOfflineMap::checkUpgrade(const std::vector<NVMCityPackPtr>& packs) {
    if (query_) query_->cancel();
    query_ = std::make_shared<NVMUpgradableCityPackQuery>(service_, packs);
    query_->setUpgradableDelegate(weak_from_this());
    query_->start();
}

void NVMOfflineMap::upgradableCityPackQuery(NVMUpgradableCityPackQuery& query, bool,
                                            const std::vector<NVMCityPackPtr>&) {
    if (&query != query_.get()) return;
    for (const auto& [id, pack] : cities_)
        if (pack->isUpdateAvailable()) send(4, pack->cityID());
    auto done = std::move(query_);
}
