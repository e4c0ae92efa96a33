#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Model/FeaturePoints.h"
#include "Common/Model/ZVFavourite.h"
#include "platform/ns/KeyedArchive.h"

class PoiSearch;

// A bus stop record; nothing makes one, but places archived with them must still read.
class PoiBusStop : public ns::Archivable {
  public:
    std::string busName;
    std::string upStopId;
    std::string downStopId;

    // "bus:up,down".
    std::string description() const { return busName + ":" + upStopId + "," + downStopId; }

    std::string archiveClassName() const override { return "PoiBusStop"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// One place of a search reply (or a stop of a bus line), archived under "feature." keys.
class PoiFeature : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    PoiFeature() = default;
    explicit PoiFeature(const Json::Value& item);  // initWithJSON:

    int64_t uid = 0;
    std::string dataId;
    int32_t cpid = 0;  // source of the place: the prefix of fullDataId
    std::string typeString;
    std::string caption;
    int32_t level = 0;
    int32_t clustering = 0;
    std::shared_ptr<FeaturePoints> points;
    BoundPtr bound;
    std::string category;
    std::string subCategory;
    std::string href;
    std::string address;
    std::string phone;
    std::vector<std::string> passbyBuses;  // line names of a bus station; not archived
    std::string roadClusterSection;
    std::string roadClusterDistance;
    std::vector<std::shared_ptr<PoiBusStop>> busStops;
    std::shared_ptr<ns::Archivable> busLine;  // a BusLine
    Json::Value rawJSON;                      // not archived

    // 0 point, 1 clustered line, 2 line, 3 area; derived from the type text on first use.
    int32_t type() const;
    void setType(int32_t type) { type_ = type; }
    // Where the screens show the place; nothing without a bound and without shape points.
    CoordPtr coordinate() const;
    // "cpid_dataId", "1_dataId" for a bare id, the id itself when it is already qualified.
    std::optional<std::string> fullDataId() const;
    bool isBusLine() const;

    std::string archiveClassName() const override { return "PoiFeature"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    CoordPtr firstShapePoint() const;

    mutable std::optional<int32_t> type_;
};

using PoiFeaturePtr = std::shared_ptr<PoiFeature>;

// The small-point summary of a search; read from failed searches too.
struct PoiSearchPointInfo {
    int32_t level = 0;
    int32_t count = 0;  // matching points in the city
    bool smallPoint = false;
    bool category = false;
};

// One page of a place search.
class PoiQueryResult {
  public:
    std::shared_ptr<PoiSearch> search;
    std::string status;
    int64_t resultId = 0;
    bool chosen = false;
    int32_t currentPage = 0;
    int32_t pageCount = 0;
    int32_t resultCount = 0;
    std::vector<PoiFeaturePtr> features;
    std::string keyword;
    bool isCategoryOpt = false;
    std::string cityalias;
    std::string cityqid;
    CoordPtr category_search_center;
    std::string throughCity;
    int32_t throughLevel = 0;
    CoordPtr throughCityCenter;
    std::string trafficStart;
    std::string trafficEnd;
    std::string trafficBusCity;
    std::string trafficNavCity;
    std::shared_ptr<PoiSearchPointInfo> pointInfo;

    int32_t currentResult() const { return int32_t(features.size()); }
    int32_t type() const;
    // The smallest rectangle holding every place's bound, computed once; nothing for no places.
    BoundPtr bound() const;

  private:
    mutable std::optional<BoundPtr> bound_;
};

// The echo of a search's parameters; no page keeps one.
struct PoiQueryInfo {
    std::string range;
    std::string page;
    std::string what;
};
