#pragma once

// Turns what the guidance engine hands back into the application's route model: the engine's
// route summary, the route service's reply message and the route's traffic. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "naviengine/src/model/RouteServiceInfo.h"

namespace com::norvi::proto {
class PathResult;
class Step;
class Segment;
}  // namespace com::norvi::proto

namespace google::protobuf {
template <typename T>
class RepeatedPtrField;
}

using DriveNavigationTrafficSegments = std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>;

class ZVParseDriveInfo {
  public:
    using RouteServiceInfo = norvi::map::naviengine::_RouteService_info_t;
    using TrafficInfo = norvi::map::naviengine::_Traffic_info_t;
    using Segment = norvi::map::naviengine::_Segment_t;

    // Null for a null record and for one that cannot describe a route (a start, an end or a
    // length that is not a finite number). A lesser value that cannot count (a toll's amount,
    // a way point's place, a segment's length) is dropped and the route kept.
    static DriveNavigationInfoPtr setDriveResultFromEngine(const RouteServiceInfo* info);
    // Null for a null message and one without a path or whose first path has no route.
    static DriveNavigationInfoPtr setDriveResultFromPBEngine(
        const com::norvi::proto::PathResult* result);
    // The same, keeping the message to write the reply dictionary from when it is first read.
    static DriveNavigationInfoPtr setDriveResultFromPBEngine(
        std::shared_ptr<const com::norvi::proto::PathResult> result);

    // Neighbouring spans of one jam level merged, in route order; empty when the record has
    // none. Records the traffic's timestamp and refresh interval whatever it holds.
    static DriveNavigationTrafficSegments getTraffic(const TrafficInfo& traffic);
    // The spans that start on the route line (`pointCount` points), their lengths cut so that
    // together they reach no further than the route's end (`routeMetres`).
    static DriveNavigationTrafficSegments fitTrafficToRoute(DriveNavigationTrafficSegments traffic,
                                                            size_t pointCount, double routeMetres);

    static std::vector<DriveNavigationSegmentPtr> parseSegments(const std::vector<Segment>& list);
    static DriveNavigationSegmentPtr parseSegment(const Segment* segment);
    static std::vector<DriveNavigationStepPtr> parseSteps(
        const google::protobuf::RepeatedPtrField<com::norvi::proto::Step>& steps);
    static std::vector<DriveNavigationSegmentPtr> parseSegements(
        const google::protobuf::RepeatedPtrField<com::norvi::proto::Segment>& segments);
    // Nothing but brackets and blanks (or nothing at all).
    static bool isEmptyStep(const std::string& desc);
    // Whether a toll tag charges anything: a price of 0 or less (or none at all) does not. The
    // route's charge and the toll card both count by it; the tag itself keeps the price it came
    // with.
    static bool isPaidToll(const DriveNavigationTag& tag) { return tag.price > 0; }

    static int64_t getTrafficTimestamp();
    static int getTrafficUpdateIntervalSec();

  private:
    // `message` has a path with a route.
    static DriveNavigationInfoPtr fromMessage(const com::norvi::proto::PathResult& message,
                                              DriveNavigationReply reply);
};

// Where empty-step reports go (the shell installs the route log uploader); any thread.
class ZVRouteLogSink {
  public:
    using Upload = void (*)(const std::string& log, const std::string& logID,
                            const std::string& routeID);
    static void install(Upload upload);
    // The log id of the current route, for reports made outside the route conversion.
    using LogID = std::string (*)();
    static void installLogID(LogID source);
    static std::string currentRouteLogID();
    static void uploadLog(const std::string& log, const std::string& logID,
                          const std::string& routeID);
};
