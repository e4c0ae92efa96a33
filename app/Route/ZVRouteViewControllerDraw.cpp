// The route screen's drawing: one overlay holding every route line with its traffic, the start,
// destination and via-point pins, the map moves that answer the details panel, and the trip
// summary strip shown after guidance.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Common/Model/FeaturePoints.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVColorfulLabel.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// A segment's own points: its first line, or the compact point text when the reply had no type.
std::vector<Coord> segmentPoints(const DriveNavigationSegment& segment) {
    std::vector<Coord> line;
    if (auto lines = const_cast<DriveNavigationSegment&>(segment).getMapPoints();
        lines && !lines->empty())
        line = lines->front();
    if (line.empty() && segment.points && segment.points->rawPoints())
        line = QMDecodeCoordinates(*segment.points->rawPoints());
    return line;
}

std::vector<int> segmentLevels(const DriveNavigationSegment& segment) {
    auto levels = const_cast<DriveNavigationSegment&>(segment).getLevels();
    if (levels && !levels->empty()) return levels->front();
    return {};
}

size_t pointCount(const DriveNavigationSegment* segment) {
    return segment ? segmentPoints(*segment).size() : 0;
}

}  // namespace

// ---- the route line ----

std::vector<NVMMapPoint> ZVRouteViewController::routeLine(const DriveNavigationInfo& route,
                                                          std::vector<int>* levels) {
    std::vector<NVMMapPoint> points;
    if (!route.route) return points;
    bool first = true;
    for (const auto& segment : route.route->segments) {
        if (!segment) continue;
        const auto line = segmentPoints(*segment);
        const auto lv = segmentLevels(*segment);
        for (size_t i = first ? 0 : 1; i < line.size(); ++i) {
            points.push_back(line[i].mapPoint());
            if (levels) levels->push_back(i < lv.size() ? lv[i] : 0);
        }
        if (!line.empty()) first = false;
    }
    return points;
}

uint32_t ZVRouteViewController::segmentStartIndex(const DriveNavigationInfo& route, int index) {
    uint32_t start = 0;
    if (!route.route) return 0;
    for (int i = 0; i < index && size_t(i) < route.route->segments.size(); ++i) {
        const size_t n = pointCount(route.route->segments[size_t(i)].get());
        if (n > 0) start += uint32_t(n - 1);
    }
    return start;
}

void ZVRouteViewController::assignTrafficRanges(const DriveNavigationTrafficSegments& traffic,
                                                size_t count) {
    for (size_t k = 0; k < traffic.size(); ++k) {
        auto& range = traffic[k]->pointIndexRange;
        if (k + 1 < traffic.size()) {
            const uint32_t next = traffic[k + 1]->pointIndexRange.location;
            range.length = next >= range.location ? next - range.location + 1 : 0;
        } else {
            range.length = count >= range.location ? uint32_t(count - range.location) : 0;
        }
    }
}

void ZVRouteViewController::drawDriveLineOnMap(bool zoom, const DriveNavigationInfoPtr& route,
                                               const DriveNavigationTrafficSegments& traffic,
                                               bool highlight) {
    if (!route) return;
    std::vector<int> levels;
    const std::vector<NVMMapPoint> points = routeLine(*route, &levels);
    if (points.empty()) return;
    const NVMMapRect rect = NVMMapRectWithPoints(points.data(), points.size());
    assignTrafficRanges(traffic, points.size());
    std::vector<DriveNavigationSegmentPtr> segments;
    if (route->route) segments = route->route->segments;
    if (driveRouteOverlayView_) {
        driveRouteOverlayView_->addRoute(rect, points.data(), &levels, points.size(),
                                         route->routeId, highlight, segments, traffic);
    } else {
        driveRouteOverlayView_ = ZVRouteOverlayView::initWithMapRect(
            rect, points.data(), &levels, points.size(), route->routeId, segments, traffic,
            std::max<size_t>(1, routesSummaryArray_.size()), mapView_);
        if (driveRouteOverlayView_) {
            driveRouteOverlayView_->setDelegate(self());
            if (mapView_) mapView_->addOverlayView(driveRouteOverlayView_);
        }
    }
    if (!highlight) return;
    std::vector<CoordPtr> coords;
    coords.reserve(points.size());
    for (const auto& p : points) coords.push_back(std::make_shared<Coord>(p.x, p.y));
    driveLineBound_ = Bound::boundByPoints(coords);
    if (zoom && mapView_ && driveLineBound_)
        mapView_->setVisibleMapRect(driveLineBound_->mapRect(), routesPadding(64, bottomEdge()),
                                    0.5);
}

// ---- pins ----

std::shared_ptr<QMAnnotationView> ZVRouteViewController::makePin(
    NVMMapPoint p, const std::string& image, const std::optional<std::string>& title,
    ui::Point centerOffset, bool withButtons) {
    auto pin = std::make_shared<ZVAnnotationView>(p, "");
    pin->setTopImage(gfx::Image::named("route_share.png"));
    pin->setTopImageHighlighted(gfx::Image::named("route_share_h.png"));
    ZuvoNormalTitleStyle(*pin);
    if (withButtons) addCollectionAndNavButtons(*pin);
    pin->setImage(gfx::Image::named(image));
    pin->setTitle(title);
    pin->canShowCallout = true;
    pin->setCenterOffset(centerOffset);
    pin->calloutOffset = {0, 0};
    pin->setDelegate(this);
    if (mapView_) mapView_->addAnnotationView(pin);
    drawnPointFeatures_.push_back(pin);
    return pin;
}

bool ZVRouteViewController::destinationIsHomeOrCompany() const {
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (std::dynamic_pointer_cast<ZVFavouriteMyPlace>(destPoi_)) return true;
    auto poi = std::dynamic_pointer_cast<ZVPoi>(destPoi_);
    if (!poi || !poi->coordinate()) return false;
    const Coord& c = *poi->coordinate();
    for (const auto& place : {manager.home(), manager.company()})
        if (place && Coord(place->longitude(), place->latitude()).isEqual(&c)) return true;
    return false;
}

void ZVRouteViewController::drawWayPoints() {
    if (!routeInfo_) return;
    const bool buttons = mapNavType_ != 2;
    auto at = [](const CoordPtr& c) { return c ? c->mapPoint() : NVMMapPoint{0, 0}; };
    origPointView_ = makePin(at(routeInfo_->startCoord), "start_point.png", routeInfo_->start,
                             {4, -13}, buttons);
    origPointView_->data = startPoi_;
    destPointView_ =
        makePin(at(routeInfo_->endCoord), "end_point.png", routeInfo_->end, {4, -13}, buttons);
    destPointView_->data = destPoi_;
    if (destinationIsHomeOrCompany()) destPointView_->setLeftCalloutAccessoryView(nullptr);
    if (!routeInfo_->viaPoints.empty()) viaPoints_ = routeInfo_->viaPoints;
    for (const auto& via : viaPoints_)
        if (via) makePin({via->lon, via->lat}, "passedPoint.png", via->caption, {0, 0}, false);
}

void ZVRouteViewController::drawRefreshRoute(const std::string& routeId) {
    auto it = routesArray_.find(routeId);
    if (it == routesArray_.end()) return;
    auto t = trafficArray_.find(routeId);
    drawDriveLineOnMap(true, it->second,
                       t != trafficArray_.end() ? t->second : DriveNavigationTrafficSegments{},
                       routeInfo_ && routeId == routeInfo_->routeId);
}

void ZVRouteViewController::removeAllDrawnFeatures() {
    for (const auto& pin : drawnPointFeatures_) {
        pin->setDelegate(nullptr);
        if (mapView_) mapView_->removeAnnotationView(pin);
    }
    drawnPointFeatures_.clear();
    removeMiddleResult();
    for (const auto& pin : addFavoritePois_)
        if (mapView_) mapView_->removeAnnotation(pin);
    addFavoritePois_.clear();
    if (dragAnnotation_ && mapView_) mapView_->removeAnnotation(dragAnnotation_);
    dragAnnotation_.reset();
    doppelgangerAnnotation_.reset();
    if (mapView_) mapView_->dismissCallout();
}

void ZVRouteViewController::hideDriveRouteOverlayView() {
    if (!driveRouteOverlayView_) return;
    if (mapView_) mapView_->removeOverlayView(driveRouteOverlayView_);
    driveRouteOverlayView_->setDelegate({});
    driveRouteOverlayView_.reset();
}

// ---- the details panel ----

void ZVRouteViewController::showRouteInfo(bool firstShow) {
    if (mapNavType_ == 2 || !routeInfo_) return;
    // The candidate list slides down first; the panel comes up once it has left the screen.
    if (poiMoveView_ && poiMoveView_->superview()) {
        std::weak_ptr<ZVRouteViewController> weak = self();
        return poiMoveView_->moveDownInView(*view(), true, [weak, firstShow] {
            if (auto s = weak.lock()) s->showRouteInfo(firstShow);
        });
    }
    // The share panels leave the bottom of the screen to the details panel.
    if (routeShareShown()) shareViewController().removeShareViewAnimated(true);
    if (sharedView_ && sharedView_->superview() == view().get()) {
        sharedView_->scrollDownFromView(*view());
        if (mapView_) mapView_->dismissCalloutAfterTap = true;
    }
    sharedView_.reset();
    const auto params = panelParams();
    driveInfoViewController().showRouteSummaryInfo(routesSummaryArray_, routeInfo_, &params,
                                                   view().get(), true, firstShow);
    startRefreshRouteTimer();
}

ZVDriveInfoViewController::Params ZVRouteViewController::panelParams() const {
    ZVDriveInfoViewController::Params params;
    for (const char* key : {kNavMapRouteParamStartName, kNavMapRouteParamEndName}) {
        auto it = routeParams_.find(key);
        if (it == routeParams_.end()) continue;
        if (const auto* s = std::any_cast<std::string>(&it->second)) params.emplace_back(key, *s);
    }
    return params;
}

// ---- showing part of a route ----

void ZVRouteViewController::segmentClickedWithIndex(int index) {
    showRouteSegment(routeInfo_, index);
}

void ZVRouteViewController::showRouteSegment(const DriveNavigationInfoPtr& route, int i) {
    if (!route || !route->route) return;
    const ui::EdgeInsets padding{topEdge(), 0, bottomEdge(), 0};
    if (i < 0) {
        if (driveRouteOverlayView_) driveRouteOverlayView_->setHighlightRange({0, 0});
        if (mapView_ && driveLineBound_)
            mapView_->setVisibleMapRect(driveLineBound_->mapRect(), padding, 0);
        firstShowRoute_ = false;
        return;
    }
    if (size_t(i) >= route->route->segments.size()) return;
    const auto& segment = route->route->segments[size_t(i)];
    const uint32_t start = segmentStartIndex(*route, i);
    if (mapView_ && segment && segment->bound) {
        const NVMMapRect rect = segment->bound->mapRect();
        const int16_t fit = mapView_->levelForMapSize(rect.size, padding);
        if (!firstShowRoute_ && fit >= mapView_->level())
            setVisibleCenter(
                {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
        else
            mapView_->setVisibleMapRect(rect, padding, 0.5);
    }
    if (driveRouteOverlayView_)
        driveRouteOverlayView_->setHighlightRange({start, uint32_t(pointCount(segment.get()))});
    firstShowRoute_ = false;
}

bool ZVRouteViewController::segmentsOfIndexPathsDidSelected(
    const std::vector<ZVStepIndexPath>& paths) {
    if (paths.empty() || !routeInfo_ || !routeInfo_->route) return true;
    const auto& segments = routeInfo_->route->segments;
    if (paths.size() == 1 && paths[0].section < 0) {
        showRouteSegment(routeInfo_, paths[0].row);
        return true;
    }
    // Steps of one segment: the sub-segments follow each other in the segment's line, each
    // sharing its first point with the end of the one before, so a step begins where the points
    // of the steps before it end.
    uint32_t location = 0, length = 0;
    std::optional<NVMMapRect> area;
    for (const auto& path : paths) {
        if (path.row < 0 || size_t(path.row) >= segments.size()) continue;
        const auto& segment = segments[size_t(path.row)];
        if (!segment) continue;
        const uint32_t base = segmentStartIndex(*routeInfo_, path.row);
        uint32_t offset = 0, count = uint32_t(pointCount(segment.get()));
        BoundPtr bound = segment->bound;
        if (path.section >= 0 && size_t(path.section) < segment->segments.size()) {
            for (int s = 0; s < path.section; ++s) {
                const size_t n = pointCount(segment->segments[size_t(s)].get());
                if (n > 0) offset += uint32_t(n - 1);
            }
            const auto& step = segment->segments[size_t(path.section)];
            count = uint32_t(pointCount(step.get()));
            bound = step ? step->bound : nullptr;
        }
        if (length == 0) {
            location = base + offset;
            length = count;
        } else {
            length = base + offset + count - location;
        }
        if (bound) area = area ? NVMMapRectUnion(*area, bound->mapRect()) : bound->mapRect();
    }
    if (mapView_ && area) {
        const ui::EdgeInsets padding{topEdge(), 0, bottomEdge(), 0};
        const int16_t fit = mapView_->levelForMapSize(area->size, padding);
        if (firstShowRoute_ || fit < mapView_->level())
            mapView_->setVisibleMapRect(*area, padding, 0.5);
        else
            setVisibleCenter(
                {area->origin.x + area->size.width / 2, area->origin.y + area->size.height / 2});
    }
    if (driveRouteOverlayView_) driveRouteOverlayView_->setHighlightRange({location, length});
    firstShowRoute_ = false;
    return true;
}

void ZVRouteViewController::setVisibleCenter(NVMMapPoint p) {
    if (!mapView_) return;
    const double h = mapView_->frame().height;
    if (h <= 0) return;
    const double H = mapView_->visiableMapRect().size.height;
    const double B = bottomEdge(), T = topEdge();
    mapView_->setCenterCoordinate({p.x, p.y + 0.5 * H - (H / h) * (B + (h - B - T) / 2)}, true);
}

void ZVRouteViewController::startPointClicked() {
    if (routeInfo_ && routeInfo_->startCoord) setVisibleCenter(routeInfo_->startCoord->mapPoint());
}

void ZVRouteViewController::endPointClicked() {
    if (destCoord_) setVisibleCenter(destCoord_->mapPoint());
}

void ZVRouteViewController::routeOverviewClicked() {
    if (driveRouteOverlayView_) driveRouteOverlayView_->setHighlightRange({0, 0});
    if (!mapView_ || !driveLineBound_) return;
    const double minHeight = routeMoveView() ? routeMoveView()->minHeight() : 0;
    mapView_->setVisibleMapRect(driveLineBound_->mapRect(),
                                routesPadding(topEdge() + 20, minHeight), 0.5);
}

void ZVRouteViewController::fitRoutesAbovePanel() {
    if (!mapView_ || !driveLineBound_) return;
    // All of the panel, where `bottomEdge` settles for the map's upper half when the panel
    // covers more; the ends' pins and the line's width keep a few points above it.
    auto* panel = routeMoveView();
    const double covered = panel && driveInfoViewController().isShown()
                               ? panel->frame().height + kRoutesAbovePanelPoints
                               : bottomEdge();
    mapView_->setVisibleMapRect(driveLineBound_->mapRect(), routesPadding(64, covered), 0.5);
}

void ZVRouteViewController::dragEndedWithHeightDelta(double d) {
    if (!mapView_ || d == 0) return;
    const bool shown = driveInfoViewController_ && driveInfoViewController_->isShown();
    const double P = shown && routeMoveView() ? routeMoveView()->frame().height : 0;
    const double M = mapView_->frame().height / 2;
    const double h = mapView_->frame().height;
    if (d < 0 && P <= M) {
        const double points =
            P - d > M ? ((mapView_->frame().height - topEdge()) / 2 - P) * 0.5 : -d * 0.5;
        const NVMMapRect r = mapView_->visiableMapRect();
        const NVMMapPoint c = mapView_->centerCoordinate();
        if (h > 0) mapView_->setCenterCoordinate({c.x, c.y + points * r.size.height / h}, true);
        return;
    }
    if (d <= 0 || !driveInfoViewController_) return;
    auto* panel = routeMoveView();
    if (!panel || P >= panel->maxHeight()) return;
    if (!driveInfoViewController_->isOverviewing()) {
        if (shown) driveInfoViewController_->refreshScrollSelection();
    } else if (driveLineBound_) {
        mapView_->setVisibleMapRect(driveLineBound_->mapRect(),
                                    routesPadding(topEdge() + 20, bottomEdge()), 0.5);
    }
}

void ZVRouteViewController::takeReplannedRoute(const DriveNavigationInfoPtr& route,
                                               const DriveNavigationTrafficSegments& traffic) {
    if (!route || route->routeId.empty() || mapNavType_ != kModeRoutes) return;
    // The route set planned with the new tactic replaces the shown one: its first route
    // selected, its alternatives fetched one by one as after a new search. The panel, which
    // asked, shows the route in place itself.
    ZVRouteSummaries summaries = driveInfoViewController().replannedSummaries();
    if (summaries.empty() || !summaries.front() || summaries.front()->routeId != route->routeId) {
        summaries = {ZVRouteSummaryInfo::ofRoute(*route)};
    }
    cancelRouteSearchRequest();
    removeSearcher();
    isRefreshingRoute_ = false;
    dropShadowTables();
    routeInfo_ = route;
    trafficInfo_ = traffic;
    routesArray_ = {{route->routeId, route}};
    trafficArray_.clear();
    if (!traffic.empty()) trafficArray_[route->routeId] = traffic;
    navEngineArray_.clear();
    // Guidance starts on the engine that planned the route.
    if (const auto& searcher = driveInfoViewController().searcher())
        if (auto engine = searcher->naviEngine()) {
            navEngineArray_[route->routeId] = engine;
            navEngine_ = engine;
            naviCtrl_ = engine->naviCtrl();
        }
    routesSummaryArray_ = summaries;
    routeSummary_ = summaries.front();
    selectRouteIndex_ = 0;
    optionRouteSearcherArray_.clear();
    requestOptionRouteTimes_ = 0;
    noteTrafficTimes(!traffic.empty());
    auto& panel = driveInfoViewController();
    panel.summaryTabs().setRouteSummaryArray(summaries);
    panel.setClickRouteIndex(0);
    panel.initLoadingViewWithRoutesSummary(summaries);
    hideDriveRouteOverlayView();
    drawDriveLineOnMap(false, route, traffic, true);
    // The panel shows the new route and takes the height of its buttons row after this
    // message: the new line is fitted above that height once it is taken.
    std::weak_ptr<ZVRouteViewController> weak = self();
    dispatch::mainQueue().async([weak] {
        if (auto s = weak.lock()) s->fitRoutesAbovePanel();
    });
    if (summaries.size() < 2) {
        panel.setGotAllRoutes(true);
    } else {
        panel.setGotAllRoutes(false);
        needRequestThirdRoute_ = true;
        requestOptionRoutes(summaries[1]->routeId);
    }
}

// ---- route taps on the map (gesture thread) ----

void ZVRouteViewController::didSelectRoute(const std::string& routeId, bool highlight,
                                           ZVRouteOverlayView&) {
    if (highlight) return;
    std::weak_ptr<ZVRouteViewController> weak = self();
    dispatch::mainQueue().async([weak, routeId] {
        auto s = weak.lock();
        if (!s || !s->driveInfoViewController_) return;
        s->driveInfoViewController_->switchToRoute(&routeId);
    });
}

// ---- the trip summary strip ----

std::optional<std::string> ZVRouteViewController::savedTimeText(int64_t savedMs) {
    if (savedMs < 1000) return std::nullopt;
    const int64_t s = savedMs < 60000 ? 60 : savedMs / 1000;
    char text[64];
    if (s < 3600)
        std::snprintf(text, sizeof text, "为你节约时间：%dmin", int(s / 60));
    else
        std::snprintf(text, sizeof text, "为你节约时间：%dh%dmin", int(s / 3600),
                      int((s % 3600) / 60));
    return std::string(text);
}

std::shared_ptr<ui::View> ZVRouteViewController::summarizeView() {
    if (summarizeView_) return summarizeView_;
    const double screenHeight = ui::Screen::main().bounds().height;
    summarizeView_ = std::make_shared<ui::View>(ui::Rect{0, screenHeight - 84, 320, 84});
    summarizeView_->setBackgroundColor(gfx::Color::clear());
    auto background = std::make_shared<ui::ImageView>(gfx::Image::named("movetouchview.png"));
    background->setFrame({0, 0, 320, 84});
    summarizeView_->addSubview(background);
    auto label = std::make_shared<ui::Label>(ui::Rect{27, 23, 100, 18});
    label->setText("导航里程：");
    label->setTextColor(gfx::Color::hex(0x363533));
    label->setFont(gfx::Font::system(18));
    summarizeView_->addSubview(label);
    const double seconds = navStartTime_ ? ns::Clock::now() - *navStartTime_ : 0;
    navStartTime_.reset();
    auto overview = std::make_shared<ZVOverviewLabel>(double(allDistance_), seconds);
    overview->setFrame({122, 23, 120, 18});
    summarizeView_->addSubview(overview);
    if (auto text = savedTimeText(savedTime_)) {
        auto saved = std::make_shared<ui::Label>(ui::Rect{27, 52, 200, 12});
        saved->setText(*text);
        saved->setFont(gfx::Font::system(12));
        saved->setTextColor(gfx::Color::hex(0x363533));
        summarizeView_->addSubview(saved);
    }
    return summarizeView_;
}
