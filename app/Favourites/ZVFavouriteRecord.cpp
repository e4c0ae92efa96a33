#include "app/Favourites/ZVFavouriteRecord.h"

#include "app/Favourites/ZVFavouritePayloads.h"

namespace favourite {

std::shared_ptr<ns::Archivable> origin(const ZVFavourite& f) {
    if (!f.originDecoded) {
        f.originDecoded = true;
        if (!f.data.empty()) f.originCache = ns::KeyedUnarchiver::unarchive(f.data);
    }
    return f.originCache;
}

bool isHome(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place && place->placeType() == 0;
}

bool isCompany(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place && place->placeType() != 0;
}

std::string address(const ZVFavourite& f) {
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) return poi->address;
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload))
        return place->address();
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload)) return marker->caption;
    return {};
}

std::string telephone(const ZVFavourite& f) {
    auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(origin(f));
    return poi ? poi->telephone : std::string();
}

std::string city(const ZVFavourite& f) {
    auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(origin(f));
    return poi ? poi->city : std::string();
}

CoordPtr coordinate(const ZVFavourite& f) {
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload))
        return Coord::coordWithX(poi->longitude, poi->latitude);
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload))
        return Coord::coordWithX(marker->longitude, marker->latitude);
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload))
        return Coord::coordWithX(place->longitude(), place->latitude());
    return nullptr;
}

int placeType(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place ? place->placeType() : 0;
}

int status(const std::string& word) {
    if (word == "versionUpdated") return 1;
    if (word == "summaryUpdated") return 2;
    if (word == "detailUpdated") return 3;
    if (word == "removed") return 5;
    return 6;
}

}  // namespace favourite
