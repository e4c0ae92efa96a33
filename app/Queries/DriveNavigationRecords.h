#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ns/KeyedArchive.h"

// The small records that hang off a driving route record. Their archive keys bind routes
// already stored on devices, odd spellings included.

// The route service request a route was computed for; its point lists stay the request's texts.
class DriveNavigationRequest : public ns::Archivable {
  public:
    std::string start;
    std::string end;
    std::string viaPoints;
    std::string dragPoints;
    std::string userId;
    std::string bound;
    int32_t tactic = 0;
    int32_t mode = 0;
    int32_t mapLevel = 0;
    int32_t templateVersion = 0;
    bool deviation = false;
    bool useTraffic = false;

    std::string archiveClassName() const override { return "DriveNavigationRequest"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A guidance point on the route.
class DriveNavigationPoint : public ns::Archivable {
  public:
    int32_t index = 0;
    std::string name;
    int32_t roadLevel = 0;
    int32_t type = 0;
    int32_t turnning = 0;
    int32_t forkRoadCount = 0;
    int32_t forkRoadIndex = 0;
    std::string directionName;
    std::string nextRoad;
    int32_t nextRoadType = 0;

    std::string archiveClassName() const override { return "DriveNavigationPoint"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class DriveNavigationCamera : public ns::Archivable {
  public:
    int32_t index = 0;
    int32_t type = 0;
    float speed = 0;

    std::string archiveClassName() const override { return "DriveNavigationCamera"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A road link of the route line.
class DriveNavigationRouteLink : public ns::Archivable {
  public:
    int32_t pointIndex = 0;  // line point where the link starts
    int32_t travelTime = 0;
    int32_t fromNodeID = 0;
    int32_t toNodeID = 0;
    int32_t speedLimit = 0;
    int32_t linkID = 0;
    int32_t forward = 0;  // a flag: driven in the link's own direction

    std::string archiveClassName() const override { return "DriveNavigationRouteLink"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A via place of a via group.
class DriveNavigationViaInfo : public ns::Archivable {
  public:
    std::string infoId;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    std::string address;

    std::string archiveClassName() const override { return "DriveNavigationViaInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A group of via places offered along a route.
class DriveNavigationVia : public ns::Archivable {
  public:
    std::string name;
    std::string style;
    std::string requestURL;
    std::string key;
    // Via places, or the synchronised favourites' record of the same fields.
    std::vector<std::shared_ptr<ns::Archivable>> viaInfos;
    int32_t type = 0;
    int32_t count = 0;
    bool city = false;
    bool show = false;
    bool inited = false;
    bool lock = false;

    std::string archiveClassName() const override { return "DriveNavigationVia"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class DriveNavigationExtra : public ns::Archivable {
  public:
    std::string startName;
    std::string endName;
    std::vector<std::shared_ptr<DriveNavigationVia>> vias;

    std::string archiveClassName() const override { return "DriveNavigationExtra"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A via point of a synchronised route.
class DriveNavigationViaPoint : public ns::Archivable {
  public:
    std::string uid;
    std::string caption;
    std::string type;
    std::string city;
    double lat = 0;
    double lon = 0;

    std::string archiveClassName() const override { return "DriveNavigationViaPoint"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// One stretch of a route line with one traffic state; handed beside a route, never archived.
struct DriveNavigationTrafficSegment {
    struct Range {
        uint32_t location = 0;
        uint32_t length = 0;
    };
    int32_t jamLevel = 0;  // 0: no traffic information
    double length = 0;
    uint32_t color = 0;
    Range pointIndexRange;
    int32_t linkId = 0;
};

struct DriveNavigationTraffic {
    std::string routeId;
    std::vector<std::shared_ptr<DriveNavigationTrafficSegment>> segments;
};
