#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ns {
class Archivable;
}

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
    // Local change state, kept in the FLAG column.
    enum Flag : int32_t { kSynchronised = 0, kAdded = 1, kChanged = 2, kDeleted = 3 };

    std::string dataId;
    // None until the item has been uploaded; an empty text is a value of its own.
    std::optional<std::string> cloudId;
    std::string rId;
    std::string version;
    // Milliseconds since 1970 as decimal text.
    std::string createTime;
    std::string caption;
    std::string address;
    std::string data;  // the archived payload
    int32_t type = kPlace;
    int32_t flag = kSynchronised;
    // Result of the last synchronisation reply for this item; never stored.
    int32_t status = 0;
    int32_t placeType = 0;  // 0 home, 1 company
    // The payload decoded from `data` on first use and then kept.
    mutable std::shared_ptr<ns::Archivable> originCache;
    mutable bool originDecoded = false;
};

// Adopted by the places that can be saved as favourites; the favourites code answers the
// conversion, until then there is no row.
class ZVFavouriteConvertible {
  public:
    virtual ~ZVFavouriteConvertible() = default;
    virtual std::shared_ptr<ZVFavourite> favourite() { return nullptr; }
};
