#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"
#include "Common/Model/FeaturePoints.h"
#include "Common/Model/Poi.h"
#include "Common/Model/ZVFavourite.h"
#include "app/Queries/PoiFeature.h"
#include "platform/ns/KeyedArchive.h"

// Public transport models. No screen queries buses any more, but favourites saved by earlier
// versions hold bus lines and transfer plans, so the archive keys below must keep reading.

inline constexpr const char* kBusLineDetailInfoKeyLineLength = "linelength";
inline constexpr const char* kBusLineDetailInfoKeyStartTime = "starttime";
inline constexpr const char* kBusLineDetailInfoKeyEndTime = "endtime";
inline constexpr const char* kBusLineDetailInfoKeyCarfare = "carfare";
inline constexpr const char* kBusLineDetailInfoKeyUnitaryCarfare = "isunitarycarfare";

// A station near a place; the three ids are not archived.
class AroundBusStation : public Poi {
  public:
    std::string upId;
    std::string downId;
    std::string lineName;

    std::string archiveClassName() const override { return "AroundBusStation"; }
};

class BusLineDetailInfo : public ns::Archivable {
  public:
    BusLineDetailInfo() = default;
    BusLineDetailInfo(std::string name, std::string value)  // initWithName:andValue:
        : name(std::move(name)), value(std::move(value)) {}
    static std::shared_ptr<BusLineDetailInfo> infoWithName(std::string name, std::string value) {
        return std::make_shared<BusLineDetailInfo>(std::move(name), std::move(value));
    }

    std::string name;
    std::string value;
    bool autodisp = false;

    std::string archiveClassName() const override { return "BusLineDetailInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class BusLineFeature : public Poi, public ZVFavouriteConvertible {
  public:
    int64_t ID = 0;
    int32_t level = 0;
    std::shared_ptr<FeaturePoints> points;
    std::string type;
    Json::Value rawJson;  // not archived

    std::string archiveClassName() const override { return "BusLineFeature"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class BusLine : public Poi, public ZVFavouriteConvertible {
  public:
    int64_t uid = 0;
    std::string city;
    std::shared_ptr<BusLineFeature> lineInfo;
    std::vector<PoiFeaturePtr> stations;
    std::map<std::string, std::shared_ptr<BusLineDetailInfo>> detailInfos;
    Json::Value rawJSON;  // not archived

    // Length, fare and, when known, the first and last bus, as the line card shows them.
    std::string summary() const;

    std::string archiveClassName() const override { return "BusLine"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class QMBusWalkDetVia : public ns::Archivable {
  public:
    int32_t type = 0;
    double x = 0;
    double y = 0;

    std::string archiveClassName() const override { return "QMBusWalkDetVia"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class QMBusWalkDet : public ns::Archivable {
  public:
    int32_t dist = 0;
    std::vector<CoordPtr> coords;
    std::vector<std::shared_ptr<QMBusWalkDetVia>> vias;

    std::string archiveClassName() const override { return "QMBusWalkDet"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class BusTransferDetailInfo : public ns::Archivable {
  public:
    std::string uid;
    std::string lineName;
    int32_t lineType = 0;
    int32_t passStopNum = 0;
    std::string subwayin, subwayout, upName, downName;
    CoordPtr upCoord, downCoord;
    int32_t time = 0;
    float dist = 0;
    int32_t startStopSeq = 0, endStopSeq = 0, walkdist = 0;
    std::shared_ptr<FeaturePoints> featurePoints;

    // The line name cut before its first "(" or, failing that, its first "（".
    std::string simpleLineName() const;

    std::string archiveClassName() const override { return "BusTransferDetailInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class BusTransferDetail : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    std::string start;
    CoordPtr startCoord;
    int32_t startWalkDist = 0;
    std::string end;
    CoordPtr endCoord;
    int32_t endWalkDist = 0;
    float fare = 0;
    std::vector<std::shared_ptr<BusTransferDetailInfo>> transferInfos;
    Json::Value rawJSON{Json::objectValue};
    std::string lineInfo;
    std::string searchStartName;
    std::string searchEndName;
    int32_t walkdist = 0;
    std::vector<std::shared_ptr<QMBusWalkDet>> walkDets;
    std::string requestURL;
    Json::Value summaryRequestParams{Json::objectValue};
    int32_t routeIndex = 0, totalTime = 0, totalDistance = 0;
    Json::Value otherLineNames{Json::arrayValue};
    std::string fromURL;

    // A changed line info is stored and written into the raw reply with the search names.
    void setLineInfo(const std::string& info, const std::string& searchStart,
                     const std::string& searchEnd);
    // Records a transfer request address and its parameters in summaryRequestParams.
    void setSummaryRequestURL(const std::string& url);

    std::string archiveClassName() const override { return "BusTransferDetail"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

struct BusTransferRouteGroup {
    int32_t gid = 0, time = 0, subTime = 0, noOfTrans = 0, walkDist = 0, toEndDist = 0, dist = 0;
    float fare = 0;
    bool hasMoreTransfer = false;
    Json::Value lines{Json::arrayValue};
    std::string dets;
    std::string linesname;
    std::vector<std::string> otherLineName;
    Json::Value rawJSON;
};

struct BusTransferRoute {
    std::string startType, endType, start, end, startUID, endUID, startStopUID, endStopUID, city;
    CoordPtr startCoord, endCoord;
    int32_t maxDist = 0, tactic = 0, swLimit = 0;
    std::vector<std::shared_ptr<BusTransferRouteGroup>> groups;
};

struct BusTransferResult {
    int32_t type = 0;  // 0 nothing usable, 1 choose the start or end, 2 final plans
    std::shared_ptr<QueryRecommends> start;
    std::shared_ptr<QueryRecommends> end;
    std::shared_ptr<BusTransferRoute> route;
};

// Reply readers.
std::optional<std::vector<std::shared_ptr<AroundBusStation>>> parseAroundBusStations(
    const Json::Value& reply);
std::shared_ptr<BusLine> parseBusLine(const Json::Value& reply);
std::shared_ptr<BusTransferResult> parseBusTransfer(const Json::Value& reply);
std::shared_ptr<BusTransferDetail> parseBusTransferDetail(const Json::Value& reply);
