#include "app/CityPack/NVMCityPackService.h"

#include "platform/dispatch/Queue.h"

namespace {
struct Config {
    int mapVersion = 0;
    std::string host;
    std::string queryPath;
};
Config& config() {
    static auto* c = new Config;
    return *c;
}
}  // namespace

void NVMCityPackService::setMapVersion(int version) {
    config().mapVersion = version;
}
int NVMCityPackService::mapVersion() {
    return config().mapVersion;
}
void NVMCityPackService::setCityListServerHost(const std::string& host) {
    config().host = host;
}
const std::string& NVMCityPackService::cityListServerHost() {
    return config().host;
}

NVMCityPackService& NVMCityPackService::sharedInstance() {
    static auto* service = new NVMCityPackService;
    return *service;
}

void NVMCityPackService::refreshCityPacksWithResult(
    const std::function<void(const std::vector<NVMCityPackPtr>&, int)>& result) {
    ++refreshes_;
    if (result) result({}, 0);
}

NVMCityPackPtr NVMCityPackService::cityPackWithName(const std::string& name) const {
    for (const auto& p : downloaded_)
        if (p->name() == name) return p;
    return nullptr;
}

std::vector<NVMCityPackPtr> NVMCityPackService::downloadingCityPacksOrdered(bool) const {
    return downloading_;
}

void NVMCityPackService::reset() {
    extraParams_ = Json::Value(Json::objectValue);
    downloading_.clear();
    downloaded_.clear();
    refreshes_ = 0;
}

void NVMCityPackQuery::setQueryPath(const std::string& path) {
    config().queryPath = path;
}
const std::string& NVMCityPackQuery::queryPath() {
    return config().queryPath;
}

void NVMUpgradableCityPackQuery::start() {
    cancelled_ = false;
    std::weak_ptr<NVMUpgradableCityPackQuery> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self || self->cancelled_) return;
        self->upgradable_ = false;
        if (auto d = self->delegate_.lock()) d->upgradableCityPackQuery(*self, false, {});
    });
}
