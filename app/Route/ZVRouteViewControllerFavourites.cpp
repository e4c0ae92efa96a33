// The route screen's favourites and sharing: the pins of the picking modes, the route share
// panel, the destination name once looked up, and the screen's usage logs.
#include <algorithm>
#include <cmath>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"

namespace {

// A picking place's name, address and position, whatever class it is.
struct PickedPlace {
    std::string name, address;
    CoordPtr coord;
};

std::optional<PickedPlace> pickedPlace(const ns::Archivable* place) {
    if (auto* f = dynamic_cast<const PoiFeature*>(place))
        return PickedPlace{f->caption, f->address, f->coordinate()};
    if (auto* p = dynamic_cast<const ZVPoi*>(place))
        return PickedPlace{p->name(), p->address(), p->coordinate()};
    if (auto* p = dynamic_cast<const Poi*>(place))
        return PickedPlace{p->name, p->address, p->coord};
    return std::nullopt;
}

}  // namespace

void ZVRouteViewController::addFavorite(const std::vector<Place>& places) {
    removeAllDrawnFeatures();
    if (mapView_) mapView_->dismissCallout();
    if (places.empty()) return;
    std::vector<PickedPlace> shown;
    for (const auto& place : places) {
        if (shown.size() >= size_t(kMaxCandidates)) break;
        auto picked = pickedPlace(place.get());
        if (!picked || !picked->coord) continue;
        const size_t i = shown.size();
        std::string title, image;
        if (mapNavType_ == kModePickFavourite) {
            title = "点击确认收藏";
            image = numberedPin(int(i) + 1);
        } else {
            title = mapNavType_ == kModePickHome ? "点击确认家的位置" : "点击确认公司的位置";
            image = "marker_normal.png";
        }
        auto pin =
            std::make_shared<ZVAnnotationView>(mapView_.get(), picked->coord->mapPoint(), "");
        ZuvoNormalStyle(*pin);
        pin->setImage(gfx::Image::named(image));
        pin->setTitle(title);
        pin->setSubtitle(picked->address.empty() ? picked->name : picked->address);
        pin->data = place;
        pin->tag = int32_t(i);
        pin->setDelegate(this);
        if (mapView_) mapView_->addAnnotationView(pin);
        addFavoritePois_.push_back(pin);
        shown.push_back(*picked);
    }
    if (!mapView_ || shown.empty()) return;
    const NVMMapPoint first = shown.front().coord->mapPoint();
    mapView_->setCenterCoordinate(first, false);
    double dx = 0, dy = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        dx = std::max(dx, std::fabs(shown[i].coord->x() - first.x));
        dy = std::max(dy, std::fabs(shown[i].coord->y() - first.y));
    }
    const NVMMapRect pin = mapView_->convertRectToMapRect({0, 0, 26, 26}, mapView_.get());
    const double w = pin.size.width, h = pin.size.height;
    const NVMMapRect area{{first.x - dx - w / 2, first.y - dy - h / 2}, {2 * dx + w, 2 * dy + h}};
    const int16_t level = mapView_->levelForMapSize(area.size, {0, 0, 0, 0});
    if (level >= 15) {
        mapView_->setCenterCoordinate(
            {area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2}, true);
        mapView_->setLevel(14, true);
    } else if (shown.size() == 1) {
        mapView_->setLevel(14, true);
    } else {
        mapView_->setVisibleMapRect(area, 0);
    }
    mapView_->selectAnnotationView(addFavoritePois_.front());
}

// ---- sharing ----

void ZVRouteViewController::shareButtonClicked() {
    if (!routeInfo_) return;
    const DriveNavigationInfo& r = *routeInfo_;
    const std::string title = "从" + r.start + "到" + r.end;
    const std::string content =
        title + "，全程" + ZVDriveNavigationInfoTool::distanceFromDriveNavigationInfo(r) + "，" +
        ZVDriveNavigationInfoTool::costTimeFromDriveNavigationInfo(r);
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.showRouteShare)
        env.showRouteShare(title, content, shareURL(), r.jsonResponse.toStyledString(), fromUrl());
}

// ---- the destination's name ----

void ZVRouteViewController::ZVDestNameLocationdidRetrievePosition(const QMGeoLocation& place) {
    if (auto name = place.locationDescription()) updateDestName(*name);
}

void ZVRouteViewController::updateDestName(const std::string& name) {
    destName_ = name;
    if (routeInfo_) routeInfo_->end = name;
    setTitleViewFirstText(titleView().startText(), &destName_, false, false, true);
}

// ---- usage logs ----

int ZVRouteViewController::actionFor() const {
    switch (mapNavType_) {
        case 2:
            return 5;
        case kModePickFavourite:
            return 3;
        case kModePickCompany:
            return 2;
        case kModePickHome:
            return 1;
        default:
            return mapNavType_ - 2;
    }
}

void ZVRouteViewController::logPageOpen() {
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 0, actionFor());
}

void ZVRouteViewController::logGoBack() {
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 4, actionFor());
}
