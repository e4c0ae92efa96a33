#include "Common/Identity/DeviceIdentity.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Search/ZVPoi.h"

namespace {

std::optional<ZVPoiParams> placeParams(const std::any& object) {
    const ZVPoi* poi = nullptr;
    if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&object)) poi = p->get();
    if (const auto* p = std::any_cast<std::shared_ptr<const ZVPoi>>(&object)) poi = p->get();
    if (!poi) return std::nullopt;
    return ZVPoiParams{poi->dataID(), std::nullopt, poi->name(), poi->address(), poi->coordinate()};
}

// Linked with every program that can make a place value: its table of virtual functions names
// the conversion below.
[[maybe_unused]] const bool kReader = (PoiParam::addReader(placeParams), true);

}  // namespace

std::shared_ptr<ZVFavourite> ZVPoi::favourite() {
    if (dataID_.empty()) dataID_ = QMGenerateUUID();
    ZVFavouritePoi poi;
    poi.dataId = dataID_;
    poi.caption = name_;
    poi.address = address_;
    poi.stationId = stationId_.value_or("");
    if (coordinate_) {
        poi.longitude = coordinate_->x();
        poi.latitude = coordinate_->y();
    }
    return poi.favourite();
}
