#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"
#include "app/Queries/PoiFeature.h"
#include "mapsdk/QMTile.h"
#include "platform/ns/KeyedArchive.h"

// One place of a small-point tile reply: a petrol station, car park or the like drawn as a
// small marker, until its full place record is fetched.
class SmallPoint : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    int32_t style = 0;  // 1 when its tile's level is above 15
    CoordPtr coordinate;
    std::string dataId;
    std::string cpid;  // may be empty
    std::shared_ptr<QMTileMetaData> tileMetaData;
    PoiFeaturePtr feature;  // once fetched
    std::string pointTitle;
    std::string name;
    std::string address;

    // "cpid_dataId", or the bare data id when the provider is empty.
    std::string fullDataId() const;
    bool isEqual(const SmallPoint* other) const;
    bool operator==(const SmallPoint& other) const { return isEqual(&other); }
    int64_t hash() const;
    std::shared_ptr<SmallPoint> copy() const;
    // A place favourite of the point; a point without any id is given one first, so that
    // saving it twice names the same row.
    std::shared_ptr<ZVFavourite> favourite() override;

    std::string archiveClassName() const override { return "SmallPoint"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using SmallPointPtr = std::shared_ptr<SmallPoint>;
using SmallPointList = std::vector<SmallPointPtr>;

// The petrol brands a title or caption names; the first match wins.
enum class PetrolBrand { kSinopec = 0, kPetroChina = 1, kOther = 2 };
// "中石油" first, then "中石化"; a missing (empty) title counts as "中石油".
PetrolBrand petrolBrandOfTitle(const std::string& title);
// "其他", "中石油", "中石化" and "加油站" are all asked of the services as "加油站".
bool isPetrolKeyword(const std::string& keyword);

// The plain-HTTP bases of the small-point tile service and of the map-store query service;
// fixed in the program, settable so that tests and the demo can point them at a fake.
std::string smallPointServiceHost();
void setSmallPointServiceHost(std::string base);
std::string mapStoreServiceHost();
void setMapStoreServiceHost(std::string base);

inline constexpr const char* kPetrolAllKeyword = "加油站";
inline constexpr const char* kPetrolChinaKeyword = "中石油";
inline constexpr const char* kSinopecKeyword = "中石化";
inline constexpr const char* kPetrolOtherKeyword = "其他";

// The places of one tile reply ("fs" items whose "rect" keeps them, the first
// kMaxSmallPointsPerTile of them), coordinates read as 32-bit floats; `named` fills the display
// name from the title. A reply that is no JSON or has no "fs" list yields none.
inline constexpr size_t kMaxSmallPointsPerTile = 200;
SmallPointList parseSmallPointReply(const std::optional<std::string>& text,
                                    const std::shared_ptr<QMTileMetaData>& tile, bool named);
