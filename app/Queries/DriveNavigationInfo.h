#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Model/FeaturePoints.h"
#include "Common/Model/ZVFavourite.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "app/Queries/FlatDictionary.h"
#include "platform/ns/KeyedArchive.h"

// The driving route record and its parts. Saved route favourites hold whole records, so every
// archive key below binds data already on users' devices.

// An item marked in an instruction text; a positive price marks a toll station.
class DriveNavigationTag : public ns::Archivable {
  public:
    std::string caption;
    int32_t type = 0;
    CoordPtr coord;
    float price = 0;
    uint32_t chargeCount = 0;
    float distance = 0;
    std::string tollStartName;
    CoordPtr tollStartGeo;

    std::string archiveClassName() const override { return "DriveNavigationTag"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using DriveNavigationTagPtr = std::shared_ptr<DriveNavigationTag>;

class DriveNavigationStep : public ns::Archivable {
  public:
    int32_t index = 0;
    std::string desc;  // every tag shown as "[caption]"
    std::vector<std::shared_ptr<DriveNavigationStep>> steps;
    std::vector<DriveNavigationTagPtr> tags;

    std::string archiveClassName() const override { return "DriveNavigationStep"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using DriveNavigationStepPtr = std::shared_ptr<DriveNavigationStep>;

class DriveNavigationSegment : public ns::Archivable {
  public:
    int32_t index = 0;
    int32_t distance = 0;
    int32_t wayLevel = 0;
    std::string wayName;
    BoundPtr bound;
    std::string caption;
    std::string type;
    std::shared_ptr<FeaturePoints> points;
    std::vector<std::shared_ptr<DriveNavigationSegment>> segments;
    int32_t locationInRoute = 0;

    // Decoded once and kept for the segment's life, even when `points` is replaced later.
    std::shared_ptr<const FeaturePoints::Points> getMapPoints();
    std::shared_ptr<const FeaturePoints::Levels> getLevels();

    std::string archiveClassName() const override { return "DriveNavigationSegment"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    std::optional<std::shared_ptr<const FeaturePoints::Points>> mapPoints_;
    std::optional<std::shared_ptr<const FeaturePoints::Levels>> levels_;
};

using DriveNavigationSegmentPtr = std::shared_ptr<DriveNavigationSegment>;

// The route line.
class DriveNavigationRoute : public ns::Archivable {
  public:
    double distance = 0;
    int32_t time = 0;
    std::vector<DriveNavigationSegmentPtr> segments;
    int32_t index = 0;
    CoordPtr firstPoint;
    CoordPtr lastPoint;
    std::vector<std::shared_ptr<DriveNavigationRouteLink>> routeLinks;

    std::string archiveClassName() const override { return "DriveNavigationRoute"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

class DriveWayPoints : public ns::Archivable {
  public:
    DriveWayPoints() = default;
    DriveWayPoints(std::string caption, CoordPtr coord)  // initWithCaption:coord:
        : caption(std::move(caption)), coord(std::move(coord)) {}
    static std::shared_ptr<DriveWayPoints> waypointsWithCaption(std::string caption,
                                                                CoordPtr coord) {
        return std::make_shared<DriveWayPoints>(std::move(caption), std::move(coord));
    }

    std::string caption;
    CoordPtr coord;
    int32_t index = 0;
    bool viaPoint = false;  // a via place the user chose, not a dragged point
    float pct = 0;

    std::string archiveClassName() const override { return "DriveWayPoints"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using DriveWayPointsPtr = std::shared_ptr<DriveWayPoints>;

// The route service's reply dictionary of a route. A route converted from a reply message keeps
// the message and writes the dictionary out only when something reads it (sharing, saving):
// most routes are driven and never shared. It is written flat, in one piece; the jsoncpp tree
// that saving and sharing take is made from it when first asked for. Copies share what was
// written; the dictionary is only ever read through a copy, never changed in place. Any thread.
class DriveNavigationReply {
  public:
    using Writer = std::function<FlatDictionary()>;
    class Ref;

    DriveNavigationReply() = default;
    DriveNavigationReply(Json::Value dictionary);  // implicit: assigned like a dictionary
    // `write` runs once, on the first read, and is let go of afterwards.
    static DriveNavigationReply deferred(Writer write);

    const Json::Value& value() const;
    Ref operator[](const char* key) const;
    bool isNull() const;
    std::string toStyledString() const { return value().toStyledString(); }
    bool operator==(const DriveNavigationReply& other) const { return value() == other.value(); }

  private:
    struct State;
    const State* written() const;  // null for no dictionary at all
    std::shared_ptr<State> state_;
};

// One value of a reply dictionary, read as the same value of its jsoncpp tree reads: the same
// types, sizes, conversions and the same exceptions for a wrong type. Converting it to a
// Json::Value makes the tree. Valid while a copy of its dictionary lives.
class DriveNavigationReply::Ref {
  public:
    Ref();  // null
    Ref operator[](const char* key) const;
    Ref operator[](const std::string& key) const;
    Ref operator[](Json::ArrayIndex index) const;
    Ref operator[](int index) const;
    bool isMember(const char* key) const;
    Json::ArrayIndex size() const;
    bool empty() const;
    bool isNull() const;
    bool isObject() const;
    bool isArray() const;
    bool isString() const;
    std::string asString() const;
    int asInt() const;
    double asDouble() const;
    bool asBool() const;
    operator const Json::Value&() const;  // implicit: read like the tree's own value

  private:
    friend class DriveNavigationReply;
    Ref(const State* state, FlatDictionary::Index index) : state_(state), index_(index) {}
    explicit Ref(const Json::Value* tree) : tree_(tree) {}
    Ref member(const char* key, size_t length) const;
    // The value itself for a scalar, an empty one of the same type for an object or array.
    Json::Value scalar() const;

    const State* state_ = nullptr;  // reading the flat dictionary
    FlatDictionary::Index index_ = FlatDictionary::kNone;
    const Json::Value* tree_ = nullptr;  // reading a tree; neither: null
};

class DriveNavigationInfo : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    int32_t tactic = 0;
    int32_t cost = 0;
    double distance = 0;
    std::string time;
    int32_t time_ms = 0;
    int32_t level = 0;
    int32_t taxiFee = 0;
    int32_t charge = 0;
    int32_t chargeCount = 0;
    std::string start, startType, startCity, startUID;
    CoordPtr startCoord;
    std::string end, endType, endCity, endUID;
    CoordPtr endCoord;
    std::vector<DriveWayPointsPtr> waypoints;
    std::vector<DriveNavigationStepPtr> steps;
    std::shared_ptr<DriveNavigationRoute> route;
    Json::Value routes{Json::arrayValue};  // carried through archives unchanged
    std::vector<std::shared_ptr<DriveNavigationPoint>> naviPoints;
    std::vector<std::shared_ptr<DriveNavigationCamera>> cameras;
    std::string routeId;
    std::string dataVersion;
    std::string requestURL;
    std::string fromURL;
    std::shared_ptr<DriveNavigationRequest> request;
    // A DriveNavigationExtra, or the synchronised favourites' record of the same fields.
    std::shared_ptr<ns::Archivable> extra;
    bool isSavedInServer = false;
    std::vector<std::shared_ptr<DriveNavigationViaPoint>> viaPoints;
    Json::Value wayPointsIndex{Json::arrayValue};  // carried through archives unchanged
    DriveNavigationReply jsonResponse;
    // Not archived.
    Json::Value rawJSON;
    int32_t status = 0;
    std::string error;

    // The waypoints between the ends that the user dragged the route through; nothing when
    // there are fewer than three waypoints.
    std::optional<std::vector<DriveWayPointsPtr>> draggedPoints() const;

    std::string archiveClassName() const override { return "DriveNavigationInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using DriveNavigationInfoPtr = std::shared_ptr<DriveNavigationInfo>;
