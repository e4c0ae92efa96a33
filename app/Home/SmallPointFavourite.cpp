#include "Common/Identity/DeviceIdentity.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Home/SmallPoint.h"

namespace {

std::optional<ZVPoiParams> smallPointParams(const std::any& object) {
    const auto* p = std::any_cast<std::shared_ptr<SmallPoint>>(&object);
    if (!p || !*p) return std::nullopt;
    const SmallPoint& point = **p;
    return ZVPoiParams{point.fullDataId(), std::nullopt, point.name, point.address,
                       point.coordinate};
}

// Linked with every program that can make a small point: its table of virtual functions names
// the conversion below.
[[maybe_unused]] const bool kReader = (PoiParam::addReader(smallPointParams), true);

}  // namespace

std::shared_ptr<ZVFavourite> SmallPoint::favourite() {
    if (fullDataId().empty()) dataId = QMGenerateUUID();
    ZVFavouritePoi poi;
    poi.dataId = fullDataId();
    poi.caption = pointTitle;
    if (coordinate) {
        poi.longitude = coordinate->x();
        poi.latitude = coordinate->y();
    }
    if (feature) {
        poi.telephone = feature->phone;
        poi.address = feature->address;
    }
    return poi.favourite();
}
