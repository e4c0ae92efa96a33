#include "tools/zuvo/ZuvoGuidedTrip.h"

#include <cstdio>
#include <fstream>

#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ui/Navigator.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {

Coord ZuvoGuidedTrip::destination() {
    return {SampleCity::kOriginX + 5300, SampleCity::kOriginY + 5200};
}

bool ZuvoGuidedTrip::start(ZuvoAppDelegate& delegate) {
    delegate_ = std::static_pointer_cast<ZuvoAppDelegate>(delegate.shared_from_this());
    const auto& map = delegate.mapView();
    if (!map || !map->userLocation()) return false;
    const NVMMapPoint at = map->userLocation()->locationMapPoint();
    searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
    searcher_->setDelegate(weak_from_this());
    searcher_->searchRouteFromOrigin(Coord{at.x, at.y}, destination(),
                                     ZVRouteSearcher::kDefaultTactic,
                                     map->userLocation()->locationAccuracy());
    return true;
}

void ZuvoGuidedTrip::follow(ZuvoAppDelegate& delegate,
                            const std::shared_ptr<ZVNavViewController>& screen) {
    delegate_ = std::static_pointer_cast<ZuvoAppDelegate>(delegate.shared_from_this());
    screen_ = screen;
    starter_ = screen->delegate();
    screen->setDelegate(weak_from_this());
    guiding_ = true;
}

void ZuvoGuidedTrip::navYawRoute() {
    ++reroutes_;
    if (auto starter = starter_.lock()) starter->navYawRoute();
}

void ZuvoGuidedTrip::navMoreThan100m() {
    if (auto starter = starter_.lock()) starter->navMoreThan100m();
}

void ZuvoGuidedTrip::keepPrompts(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    auto count = std::make_shared<int>(0);
    ZVNavViewController::setPromptHook(
        [folder, count](const std::string& path, const std::string& text) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d.wav", ++*count);
            std::error_code e;
            std::filesystem::copy_file(path, folder / name,
                                       std::filesystem::copy_options::overwrite_existing, e);
            std::ofstream(folder / "prompts.txt", std::ios::app) << name << "  " << text << "\n";
        });
}

void ZuvoGuidedTrip::successWithRouteSearcher(ZVRouteSearcher& searcher,
                                              const DriveNavigationInfoPtr& route,
                                              const DriveNavigationTrafficSegments& traffic,
                                              const ZVRouteSummaries&) {
    auto delegate = delegate_.lock();
    if (!delegate || !route) return;
    // The route screen's start: the route's engine becomes the application's, the guidance
    // screen opens without animation and is handed the route, its traffic and its line.
    delegate->setNaviEngine(searcher.naviEngine());
    screen_ = std::dynamic_pointer_cast<ZVNavViewController>(
        ui::Navigator::shared().open(ui::URLAction{"Zuvo://nav", {}, false, 0}));
    if (!screen_) {
        failed_ = true;
        return;
    }
    route->end = "湖东";
    const auto& map = delegate->mapView();
    screen_->setDelegate(weak_from_this());
    screen_->routeInfo = route;
    screen_->trafficInfo = traffic;
    screen_->driveRouteOverlayView = ZVMakeRouteOverlay(*route, traffic, map);
    if (map && screen_->driveRouteOverlayView) map->addOverlayView(screen_->driveRouteOverlayView);
    screen_->isFavRoute = false;
    screen_->nextUpdateRouteTrafficTime = ns::Clock::now() + 60;
    guiding_ = true;
    ns::Log::info("zuvo: guiding " + std::to_string(int(route->distance)) + " m to the lake");
}

void ZuvoGuidedTrip::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    failed_ = true;
    ns::Log::error("zuvo: no route for the drive (" + std::to_string(searcher.routeError()) + ")");
}

std::string ZuvoGuidedTrip::endedLine(bool arrived, int metres) {
    return std::string("zuvo: guidance ended ") +
           (arrived ? "at the destination" : "before the destination") + " after " +
           std::to_string(metres) + " m";
}

void ZuvoGuidedTrip::exitNavigationWithRouteInfo(
    const DriveNavigationInfoPtr& routeInfo, const DriveNavigationTrafficSegments& trafficInfo,
    int distance, int32_t saveTime, const ZVPlace& startPoi, bool isArrival,
    const std::shared_ptr<ZVRouteOverlayView>& line,
    const std::shared_ptr<QMAnnotationView>& originView,
    const std::shared_ptr<QMAnnotationView>& destView) {
    ended_ = true;
    guiding_ = false;
    arrived_ = isArrival;
    metres_ = distance;
    // The screen that started guidance takes its line back and keeps the driving record.
    if (auto starter = starter_.lock())
        starter->exitNavigationWithRouteInfo(routeInfo, trafficInfo, distance, saveTime, startPoi,
                                             isArrival, line, originView, destView);
    else if (auto delegate = delegate_.lock(); delegate && line && delegate->mapView())
        delegate->mapView()->removeOverlayView(line);
    ns::Log::info(endedLine(isArrival, distance));
    if (onEnded_) onEnded_();
}

}  // namespace tools
