#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Model/Coord.h"
#include "Common/Model/Poi.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "platform/ns/KeyedArchive.h"

class DriveNavigationInfo;
class NVMMapViewInternal;
class PoiFeature;
class QMMarkedPlace;

// A place as the screens hand it around: name, address, data id, station id, coordinate and
// its type (0 home, 1 company, 2 a place from a search or a list, 3 a point taken from the
// map). Home and company places carry "home" or "company" at the end of their data id, which
// the search history relies on to keep one of each. Archived under "name", "address", "id",
// "coordinate", "poitype" and "stationId"; places archived by earlier builds under "dataID"
// and "type" still read.
class ZVPoi : public ZVHistoryPlace, public ZVFavouriteConvertible {
  public:
    enum Type : int32_t { kHome = 0, kCompany = 1, kOther = 2, kMapPoint = 3 };
    static constexpr const char* kMyPositionName = "我的位置";
    static constexpr const char* kUserLocationPrefix = "usrlocation";

    ZVPoi() = default;
    // The place "我的位置": the user's position as the map's user location knows it (no
    // coordinate before the first fix).
    static std::shared_ptr<ZVPoi> initWithQMUserLocationView(NVMMapViewInternal& mapView);
    // The start the route screen is handed with a planned route: the user's road by name, with
    // the route's own start id, city and position when there is a route.
    static std::shared_ptr<ZVPoi> routeStart(const std::string& name,
                                             const DriveNavigationInfo* route);
    // A place made from a place-like object with the given type: home and company take the
    // object's data id with their mark, only a searched place (2) keeps the address.
    static std::shared_ptr<ZVPoi> initWithPoi(const Poi& poi, int32_t type);
    static std::shared_ptr<ZVPoi> initWithPoi(const ZVPoi& poi, int32_t type);
    static std::shared_ptr<ZVPoi> initWithPoi(const PoiFeature& poi, int32_t type);
    static std::shared_ptr<ZVPoi> initWithPoi(const QMMarkedPlace& poi, int32_t type);
    // Nothing for no object or an object that is no place.
    static std::shared_ptr<ZVPoi> initWithPoi(const std::shared_ptr<const ns::Archivable>& poi,
                                              int32_t type);
    // A new unique data id, "usrlocation" followed by a fresh identifier.
    static std::string createNewDataId();
    // Gives this place a new data id: the prefix followed by a fresh identifier.
    const std::string& createNewDataIdwithprefix(const std::string& prefix);

    const std::string& name() const override { return name_; }
    void setName(const std::string& v) { name_ = v; }
    const std::string& address() const override { return address_; }
    void setAddress(const std::string& v) { address_ = v; }
    const std::string& dataID() const override { return dataID_; }
    void setDataID(const std::string& v) override { dataID_ = v; }
    const std::optional<std::string>& stationId() const { return stationId_; }
    void setStationId(std::optional<std::string> v) { stationId_ = std::move(v); }
    const CoordPtr& coordinate() const { return coordinate_; }
    void setCoordinate(CoordPtr c) { coordinate_ = std::move(c); }
    int32_t type() const { return type_; }
    // Types 0 and 1 mark the data id as home or company, once however often the type is set;
    // an empty data id stays empty (setting the type before the id marks nothing).
    void setType(int32_t type);

    // "id: <data id> 名称: <name>, 地址: <address>".
    std::string description() const;

    // A place favourite; a place without a data id is given one first, so that saving it twice
    // names the same row.
    std::shared_ptr<ZVFavourite> favourite() override;

    std::string archiveClassName() const override { return "ZVPoi"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    static std::shared_ptr<ZVPoi> make(const std::string& name, const std::string& address,
                                       const std::string& dataId, CoordPtr coordinate,
                                       int32_t type);

    std::string name_, address_, dataID_;
    std::optional<std::string> stationId_;
    CoordPtr coordinate_;
    // A place made empty is a plain place, not the home: 0 would make every place built field
    // by field (a tapped pin, the user's position) pass for the home address, and the history
    // list hides a home's address.
    int32_t type_ = kOther;
    // Keys a later build added to a stored place (the history, home and company), written back
    // with it.
    Json::Value unread_;
};

using ZVPoiPtr = std::shared_ptr<ZVPoi>;
