#include "app/Route/ZVUpdatePlacePayload.h"

#include <memory>

#include "Common/Model/ZVFavourite.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "platform/ns/KeyedArchive.h"

namespace {

bool updatePayload(const std::shared_ptr<ns::Archivable>& payload, const std::string& text,
                   NVMMapPoint p) {
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload)) {
        marker->caption = text;
        marker->longitude = p.x;
        marker->latitude = p.y;
        return true;
    }
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) {
        poi->address = text;
        poi->longitude = p.x;
        poi->latitude = p.y;
        return true;
    }
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload)) {
        place->setAddress(text);
        place->setLongitude(p.x);
        place->setLatitude(p.y);
        return true;
    }
    return false;
}

// The row's position lives in its payload, so the payload carries the new point.
bool updateRow(ZVFavourite& row, const std::string& text, NVMMapPoint p) {
    row.address = text;
    auto payload = favourite::origin(row);
    if (updatePayload(payload, text, p)) row.data = ns::KeyedArchiver::archivedData(*payload);
    return true;
}

}  // namespace

bool ZVUpdatePlacePayload(std::any& data, const std::string& text, NVMMapPoint point) {
    if (auto* row = std::any_cast<std::shared_ptr<ZVFavourite>>(&data); row && *row)
        return updateRow(**row, text, point);
    if (auto* a = std::any_cast<std::shared_ptr<ns::Archivable>>(&data))
        return updatePayload(*a, text, point);
    if (auto* m = std::any_cast<std::shared_ptr<ZVFavouriteMarker>>(&data))
        return updatePayload(*m, text, point);
    if (auto* poi = std::any_cast<std::shared_ptr<ZVFavouritePoi>>(&data))
        return updatePayload(*poi, text, point);
    if (auto* place = std::any_cast<std::shared_ptr<ZVFavouriteMyPlace>>(&data))
        return updatePayload(*place, text, point);
    return false;
}
