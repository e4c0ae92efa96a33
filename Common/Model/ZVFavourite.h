#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A row of the favourites store. The stores and the conversions of each kind of place belong
// to the favourites code; these models only say that they can become a row.
struct ZVFavourite {
    enum Type : int32_t {
        kPlace = 0,
        kMarker = 1,
        kHomeOrCompany = 2,
        kBusPlan = 3,
        kDriveRoute = 4,
        kTravelBook = 5
    };
    std::string dataId;
    std::string caption;
    std::string address;
    std::string data;  // the archived payload
    int32_t type = kPlace;
    int32_t status = 0;
    int32_t placeType = 0;  // 0 home, 1 company
};

// Adopted by the places that can be saved as favourites; the favourites code answers the
// conversion, until then there is no row.
class ZVFavouriteConvertible {
  public:
    virtual ~ZVFavouriteConvertible() = default;
    virtual std::shared_ptr<ZVFavourite> favourite() { return nullptr; }
};
