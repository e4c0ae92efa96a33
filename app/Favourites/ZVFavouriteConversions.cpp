#include "app/Favourites/ZVFavouriteConversions.h"

#include <algorithm>
#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "Common/Query/ServerHosts.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Queries/BusModels.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/PoiFeature.h"

namespace {

std::string format(const char* pattern, auto... values) {
    const int n = std::snprintf(nullptr, 0, pattern, values...);
    std::string out(size_t(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, values...);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

std::shared_ptr<ZVFavourite> placeRecord(ZVFavouritePoi& poi) {
    return poi.favourite();
}

void position(ZVFavouritePoi& poi, const CoordPtr& at) {
    if (!at) return;
    poi.longitude = at->x();
    poi.latitude = at->y();
}

}  // namespace

std::shared_ptr<ZVFavourite> ZVFavouriteOf(const PoiFeature& feature) {
    ZVFavouritePoi poi;
    // A feature without an id stays unchanged; its record gets an id of its own.
    poi.dataId = feature.dataId.empty() ? QMGenerateUUID()
                                        : format("%d_%s", feature.cpid, feature.dataId.c_str());
    poi.caption = feature.caption;
    poi.telephone = feature.phone;
    poi.address = feature.address;
    position(poi, feature.coordinate());
    return placeRecord(poi);
}

std::shared_ptr<ZVFavourite> ZVFavouriteOf(QueryRecommendDetail& detail) {
    if (detail.uid.empty()) detail.uid = QMGenerateUUID();
    ZVFavouritePoi poi;
    poi.dataId = detail.uid;
    poi.caption = detail.name;
    poi.telephone = detail.phone;
    poi.address = detail.address;
    poi.city = detail.city;
    position(poi, detail.coord);
    return placeRecord(poi);
}

std::shared_ptr<ZVFavourite> ZVFavouriteOf(QMMarkedPlace& place) {
    if (!place.dataId || place.dataId->empty()) place.dataId = QMGenerateUUID();
    ZVFavouriteMarker marker;
    marker.dataId = *place.dataId;
    marker.caption = place.caption().value_or("");
    if (place.coordinate) {
        marker.longitude = place.coordinate->x();
        marker.latitude = place.coordinate->y();
    }
    return marker.favourite();
}

std::string ZVRouteSummaryUrl(const DriveNavigationInfo& route, const ZVRoutePageView& view) {
    auto end = [](const std::string& uid, const CoordPtr& at) {
        if (!uid.empty()) return std::pair<std::string, std::string>("UID", uid);
        return std::pair<std::string, std::string>(
            "COORD", format("%f,%f", at ? at->x() : 0.0, at ? at->y() : 0.0));
    };
    const auto [fromType, from] = end(route.startUID, route.startCoord);
    const auto [toType, to] = end(route.endUID, route.endCoord);
    // The web map site the application's other links go to.
    return ServerHosts::mapSiteHost() + "/" +
           format(
               "#c=%f,%f,%d&hb=%d,%d&s=m==nav!!fromtype==%s!!totype==%s!!start==%s!!end==%s!!"
               "from==%s!!to==%s!!fromidx==%d!!toidx==%d!!tactic==%d!!mode==%d!!"
               "exactroute==%d",
               view.centerX, view.centerY, view.level, std::min(view.mapType, 1), 0,
               fromType.c_str(), toType.c_str(), route.start.c_str(), route.end.c_str(),
               from.c_str(), to.c_str(), 0, 0, int(route.tactic), 1, 1);
}

std::shared_ptr<ZVFavourite> ZVFavouriteOf(const std::shared_ptr<DriveNavigationInfo>& route,
                                           const std::string& caption,
                                           const std::string& requestURL,
                                           const ZVRoutePageView& view) {
    if (!route) return nullptr;
    ZVFavouriteNavi navi;
    navi.name = caption;
    navi.requestURL = requestURL;
    navi.driveNaviInfo = route;
    navi.fromURL = ZVRouteSummaryUrl(*route, view);
    auto record = std::make_shared<ZVFavourite>();
    record->dataId = route->routeId;
    record->caption = caption;
    record->type = ZVFavourite::kDriveRoute;
    record->data = ns::KeyedArchiver::archivedData(navi);
    return record;
}

std::shared_ptr<ZVFavourite> ZVFavouriteOf(const BusTransferDetail& plan,
                                           const std::string& caption,
                                           const std::string& /*requestURL*/) {
    auto record = std::make_shared<ZVFavourite>();
    record->dataId = QMGenerateUUID();
    record->caption = caption;
    record->type = ZVFavourite::kBusPlan;
    record->data = ns::KeyedArchiver::archivedData(plan);
    return record;
}
