// The checks the launch and the activations run: the upgrade check, the rating check, the
// driving record upload and the city pack service's set-up and rescans.
#include "app/CityPack/NVMCityPackService.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "platform/ns/Notification.h"

ZuvoAppChecks& ZuvoAppDelegate::checks() {
    if (!checks_) checks_ = ZuvoAppChecks::create();
    return *checks_;
}

void ZuvoAppDelegate::checkUpgrade() {
    checks().checkUpgrade();
}

void ZuvoAppDelegate::versionInfoQuery(VersionInfoQuery& query, std::shared_ptr<VersionInfo> info) {
    checks().versionInfoQuery(query, std::move(info));
}

void ZuvoAppDelegate::setShowRate(bool show) {
    checks().setShowRate(show);
}

bool ZuvoAppDelegate::showRate() const {
    return checks_ && checks_->showRate();
}

void ZuvoAppDelegate::checkIfShouldPromptForRate() {
    checks().checkIfShouldPromptForRate();
}

void ZuvoAppDelegate::setupCityPackService() {
    observeCityListRefresh();
    checks().setupCityPackService();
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

void ZuvoAppDelegate::postNavRecord() {
    checks().postNavRecord();
}

void ZuvoAppDelegate::checkUnImportedCityPack() {
    checks().checkUnImportedCityPack();
}
