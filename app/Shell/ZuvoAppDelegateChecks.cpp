// The checks the launch and the activations run: the upgrade check, the rating check, the
// driving record upload and the city pack service's set-up and rescans.
#include "Common/Identity/DeviceIdentity.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"

namespace {
constexpr int kCityPackMapVersion = 5;
constexpr const char* kCitiesFolder = "cities";
}  // namespace

void ZuvoAppDelegate::checkUpgrade() {
    if (!preference().needCheckUpgrade()) return;
    versionQuery_ = std::make_shared<VersionInfoQuery>();
    versionQuery_->setUrl(ZVConfigURL::sharedInstance().updateCheckServerUrl());
    versionQuery_->versionInfoQueryDelegate =
        std::static_pointer_cast<VersionInfoQueryDelegate>(shared_from_this());
    preference().setCheckUpgradeTimestamp(ns::Clock::now());
    versionQuery_->executeAsynchronous();
}

void ZuvoAppDelegate::versionInfoQuery(VersionInfoQuery&, std::shared_ptr<VersionInfo> info) {
    if (info && info->versionCode > UIApplicationExtension::versionCode()) {
        preference().setUpgradeVersionInfo(info.get());
        preference().setShowApplicationUpgradeBadge(true);
    }
    versionQuery_.reset();
}

void ZuvoAppDelegate::setShowRate(bool show) {
    showRate_ = show;
}

void ZuvoAppDelegate::checkIfShouldPromptForRate() {}

void ZuvoAppDelegate::setupCityPackService() {
    NVMCityPackService::setMapVersion(kCityPackMapVersion);
    auto& urls = ZVConfigURL::sharedInstance();
    if (auto packs = urls.citypackServerUrl()) {
        NVMCityPackQuery::setQueryPath(*packs);
        NVMCityPackService::setCityListServerHost(urls.cityListServerUrl().value_or(""));
    }
    observeCityListRefresh();
    const std::string cities = ns::paths::library() + "/" + kCitiesFolder;
    if (!ns::files::isDirectory(cities)) {
        ns::files::removeAll(cities);
        ns::files::makeDirectories(cities);
    }
}

void ZuvoAppDelegate::observeCityListRefresh() {
    if (cityListObserver_) return;
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    cityListObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNVMCityPackListRefreshedNotification, nullptr,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->setRefreshCities(true);
        },
        this);
}

void ZuvoAppDelegate::postNavRecord() {}

void ZuvoAppDelegate::checkUnImportedCityPack() {
    NVMCityPackService::sharedInstance().refreshCityPacksWithResult({});
}
