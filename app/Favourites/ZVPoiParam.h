#pragma once

// One set of questions for every place-like object a screen may hold (a search result, a
// small map point, a suggestion, a marked point, the search layer's place, a favourite, home
// or company): its data id, uid, name, address and coordinate, so that a place value, a share
// text or a route end can be made from whatever the screen has.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Common/Model/Coord.h"

class PoiFeature;
class QueryRecommendDetail;
class QMMarkedPlace;
class ZVFavouriteMyPlace;
struct ZVFavourite;

struct ZVPoiParams {
    std::optional<std::string> dataId, uid, name, address;
    CoordPtr coord;
};

namespace PoiParam {

// The answers for the classes the favourites know; each class's own rules.
ZVPoiParams of(const PoiFeature& feature);
ZVPoiParams of(const QueryRecommendDetail& detail);
ZVPoiParams of(const QMMarkedPlace& place);
ZVPoiParams of(const ZVFavourite& favourite);
// A home or company answers no uid.
ZVPoiParams of(const ZVFavouriteMyPlace& place);

// Classes above the favourites (the search layer's place, the map's small points) answer
// through a reader their own library adds; it recognises its class in the object or declines.
using Reader = std::function<std::optional<ZVPoiParams>(const std::any& object)>;
void addReader(Reader reader);

// An object as screens hold it: a shared pointer to one of the classes above. Any other
// object is an internal error, reported, and answers nothing; so is a missing data id.
std::optional<std::string> getPoiDataid(const std::any& object);
std::optional<std::string> getPoiuid(const std::any& object);
std::optional<std::string> getPoiName(const std::any& object);
std::optional<std::string> getPoiAddress(const std::any& object);
CoordPtr getPoiCoord(const std::any& object);

}  // namespace PoiParam
