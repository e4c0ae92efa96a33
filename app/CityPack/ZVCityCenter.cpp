#include "app/CityPack/ZVCityCenter.h"

#include <algorithm>

#include "app/CityPack/NVMCityPackService.h"
#include "platform/ns/RunLoop.h"

namespace {
std::mutex classLock;
std::shared_ptr<ZVCityCenter>& shared() {
    static auto* s = new std::shared_ptr<ZVCityCenter>;
    return *s;
}
std::function<NVMMapRect()>& rectProvider() {
    static auto* p = new std::function<NVMMapRect()>;
    return *p;
}
}  // namespace

ZVCityCenter& ZVCityCenter::sharedInstance() {
    std::lock_guard lock(classLock);
    if (!shared()) shared() = std::make_shared<ZVCityCenter>();
    return *shared();
}

void ZVCityCenter::purgeSharedInstance() {
    std::shared_ptr<ZVCityCenter> old;
    {
        std::lock_guard lock(classLock);
        old.swap(shared());
    }
}

void ZVCityCenter::setVisibleMapRectProvider(std::function<NVMMapRect()> provider) {
    rectProvider() = std::move(provider);
}

ZVCityCenter::~ZVCityCenter() {
    cancelInfoQuery();
}

void ZVCityCenter::doInfoQuery() {
    cancelInfoQuery();
    infoQuery_ = std::make_unique<QMCityInfoQuery>();
    const NVMMapRect rect = rectProvider() ? rectProvider()() : NVMMapRect{};
    infoQuery_->bound = std::make_shared<Bound>(rect);
    infoQuery_->delegate = weak_from_this();
    infoQuery_->query();
}

void ZVCityCenter::cancelInfoQuery() {
    if (retry_) ns::RunLoop::main().cancel(retry_);
    retry_ = 0;
    if (!infoQuery_) return;
    infoQuery_->delegate.reset();
    infoQuery_->cancel();
    infoQuery_.reset();
}

void ZVCityCenter::cityInfoQuery(QMCityInfoQuery&, std::shared_ptr<QMCityInfo> info) {
    setCityInfo(info);
    if (info) {
        retryDelay_ = 0;
        return;
    }
    // Asked again for the then visible area, later each time while the answers keep failing.
    retryDelay_ =
        std::min(kMaxRetrySeconds, retryDelay_ == 0 ? kFirstRetrySeconds : retryDelay_ * 2);
    std::weak_ptr<ZVCityCenter> weak = weak_from_this();
    retry_ = ns::RunLoop::main().schedule(retryDelay_, [weak] {
        if (auto self = weak.lock()) {
            self->retry_ = 0;
            const double delay = self->retryDelay_;
            self->doInfoQuery();
            self->retryDelay_ = delay;
        }
    });
}

std::shared_ptr<QMCityInfo> ZVCityCenter::currentCityInfo() const {
    std::lock_guard lock(monitor_);
    return cityInfo_;
}

void ZVCityCenter::setCityInfo(std::shared_ptr<QMCityInfo> info) {
    std::lock_guard lock(monitor_);
    if (info != cityInfo_) cityInfo_ = std::move(info);
}

NVMCityPackPtr ZVCityCenter::currentCityPack() {
    auto info = currentCityInfo();
    std::lock_guard lock(monitor_);
    if (!cityPack_)
        cityPack_ = NVMCityPackService::sharedInstance().cityPackWithName(info ? info->name()
                                                                               : std::nullopt);
    return cityPack_;
}

void ZVCityCenter::setCityPack(NVMCityPackPtr pack) {
    std::lock_guard lock(monitor_);
    if (pack != cityPack_) cityPack_ = std::move(pack);
}

std::shared_ptr<QMCityInfo> ZVCityCenter::cityInfo(const NVMCityPack& pack) {
    auto info = std::make_shared<QMCityInfo>();
    info->city = pack.name();
    info->cityLevel = uint32_t(pack.level());
    info->cityCenter = std::make_shared<Coord>(double(pack.centerX()), double(pack.centerY()));
    return info;
}
