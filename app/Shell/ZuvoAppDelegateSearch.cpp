#include <optional>

#include "Common/Query/QMCityInfoQuery.h"
#include "Common/UI/SystemEvents.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/ns/Bundle.h"

namespace {

// The city of the visible map, asked for by the search input and kept for its suggestions.
class SearchCity : public QMCityInfoQueryDelegate {
  public:
    static std::shared_ptr<SearchCity>& shared() {
        static auto* city = new std::shared_ptr<SearchCity>(std::make_shared<SearchCity>());
        return *city;
    }
    void query(BoundPtr bound) {
        query_.delegate = shared();
        query_.bound = std::move(bound);
        query_.query();
    }
    void cityInfoQuery(QMCityInfoQuery&, std::shared_ptr<QMCityInfo> info) override {
        if (info && info->name()) name = info->name();
    }
    std::optional<std::string> name;

  private:
    QMCityInfoQuery query_;
};

}  // namespace

void ZuvoAppDelegate::installSearchInputEnvironment() {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVSearchInputEnvironment e;
    e.userFix = [weak]() -> std::optional<ZVSearchInputEnvironment::Fix> {
        auto d = weak.lock();
        if (!d) return std::nullopt;
        const auto& user = d->mapView()->userLocation();
        if (!user || !user->location()) return std::nullopt;
        return ZVSearchInputEnvironment::Fix{user->locationMapPoint(), user->location()->timestamp,
                                             user->location()->horizontalAccuracy};
    };
    e.userLocationSubtitle = [weak]() -> std::optional<std::string> {
        auto d = weak.lock();
        return d ? d->mapView()->userLocationSubtitle() : std::nullopt;
    };
    e.canLocateUserPosition = [weak] {
        auto d = weak.lock();
        return d && d->canLocateUserPosition();
    };
    e.locationServicesEnabled = [] { return locationServicesEnabledForApplication(); };
    e.userPoiInfo = [weak]() -> std::shared_ptr<ZVPoi> {
        auto d = weak.lock();
        return d ? d->userPoiInfo() : nullptr;
    };
    e.visibleBound = [weak]() -> BoundPtr {
        auto d = weak.lock();
        return d ? std::make_shared<Bound>(d->mapView()->visiableMapRect()) : nullptr;
    };
    e.currentCityName = [] { return SearchCity::shared()->name; };
    e.queryCurrentCity = [weak] {
        if (auto d = weak.lock())
            SearchCity::shared()->query(std::make_shared<Bound>(d->mapView()->visiableMapRect()));
    };
    e.historyKeywords = [] { return ZuvoPreference::sharedInstance().historyKeywords(); };
    e.addKeywordToHistory = [](std::shared_ptr<ZVHistoryPlace> place) {
        ZuvoPreference::sharedInstance().addKeywordToHistory(std::move(place));
    };
    e.setPreferTypeInput = [](bool on) { ZuvoPreference::sharedInstance().setPreferTypeInput(on); };
    e.displayName = [] { return ns::Bundle::main().displayName(); };
    ZVSearchInputEnvironment::install(std::move(e));
}
