#pragma once

// Favourite records made from the places and routes the screens hold. A source without an id
// is given one first where it can keep it, so converting it twice gives the same data id.
#include <memory>
#include <string>

#include "Common/Model/ZVFavourite.h"

class PoiFeature;
class QueryRecommendDetail;
class QMMarkedPlace;
class DriveNavigationInfo;
class BusTransferDetail;

// The map view a route page describes: centre (map x, map y), level and map type.
struct ZVRoutePageView {
    double centerX = 0;
    double centerY = 0;
    int level = 0;
    int mapType = 0;
};

std::shared_ptr<ZVFavourite> ZVFavouriteOf(const PoiFeature& feature);
std::shared_ptr<ZVFavourite> ZVFavouriteOf(QueryRecommendDetail& detail);
std::shared_ptr<ZVFavourite> ZVFavouriteOf(QMMarkedPlace& place);
// A bus transfer plan saved whole under a new id; the request address is not kept.
std::shared_ptr<ZVFavourite> ZVFavouriteOf(const BusTransferDetail& plan,
                                           const std::string& caption,
                                           const std::string& requestURL);
// A saved route named by `caption`, remembering the request that produced it.
std::shared_ptr<ZVFavourite> ZVFavouriteOf(const std::shared_ptr<DriveNavigationInfo>& route,
                                           const std::string& caption,
                                           const std::string& requestURL,
                                           const ZVRoutePageView& view = {});
// The web-map page of a route: ends by uid when they have one, else by coordinate.
std::string ZVRouteSummaryUrl(const DriveNavigationInfo& route, const ZVRoutePageView& view);
