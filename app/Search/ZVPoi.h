#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common/Model/Coord.h"
#include "Common/Model/Poi.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "platform/ns/KeyedArchive.h"

class NVMMapViewInternal;

// A place as the search screens hand it around: name, address, data id, coordinate and its
// type (0 home, 1 company, 2 other). Archived under "name", "address", "dataID", "coordinate"
// and "type".
class ZVPoi : public ZVHistoryPlace {
  public:
    enum Type : int32_t { kHome = 0, kCompany = 1, kOther = 2 };
    static constexpr const char* kMyPositionName = "我的位置";

    ZVPoi() = default;
    // The place "我的位置": the user's position as the map's user location knows it (no
    // coordinate before the first fix).
    static std::shared_ptr<ZVPoi> initWithQMUserLocationView(NVMMapViewInternal& mapView);
    // A place made from any place-like object, with the given type.
    static std::shared_ptr<ZVPoi> initWithPoi(const Poi& poi, int32_t type);
    // A new unique data id, "usrlocation" followed by a fresh identifier.
    static std::string createNewDataId();

    const std::string& name() const override { return name_; }
    void setName(const std::string& v) { name_ = v; }
    const std::string& address() const override { return address_; }
    void setAddress(const std::string& v) { address_ = v; }
    const std::string& dataID() const override { return dataID_; }
    void setDataID(const std::string& v) override { dataID_ = v; }
    const CoordPtr& coordinate() const { return coordinate_; }
    void setCoordinate(CoordPtr c) { coordinate_ = std::move(c); }
    int32_t type() const { return type_; }
    // Types 0 and 1 mark the data id as home or company.
    void setType(int32_t type);

    std::string archiveClassName() const override { return "ZVPoi"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    std::string name_, address_, dataID_;
    CoordPtr coordinate_;
    int32_t type_ = kOther;
};

using ZVPoiPtr = std::shared_ptr<ZVPoi>;
