#pragma once

// The route model's records and the fields of the model that the guidance engine reads and
// writes. Where two descriptions of the engine name the same field differently, the names here
// are the ones the guidance engine uses: curLinkIndex (not curLinkIdx), travelled (not
// distTravelled), trigDist (not forkTrigerDist). Keep every such choice in this header.

#include <map>
#include <string>
#include <vector>

#include "naviengine/src/guidance/GuidanceGenerator.h"
#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

namespace norvi::map::naviengine {

// Turn kinds of NaviPoint::turnTo: positive left, negative right.
enum TurnTo {
    kTurnStraight = 0,
    kTurnSlightLeft = 1,
    kTurnLeft = 2,
    kTurnSharpLeft = 3,
    kTurnUTurn = 4,
    kTurnSlightRight = -1,
    kTurnRight = -2,
    kTurnSharpRight = -3,
};

// NaviPoint::type.
enum NaviPointType {
    kPointJunction = 0,
    kPointFork = 1,
    kPointRoundabout = 2,
    kPointManoeuvre3 = 3,
    kPointManoeuvre4 = 4,
    kPointDestination = 7,
};

// One manoeuvre point, copied by value (generators included).
struct NaviPoint {
    int idx = 0;
    int roadLevel = 0;  // 1 and 4 are the long-range classes
    std::string roadName;
    int type = kPointJunction;
    std::string name;
    int turnTo = kTurnStraight;
    int forkCount = 0;
    int forkIndex = 0;  // counted from the left; the exit number at a roundabout
    std::string direction;
    std::string gotoRoad;
    int gotoRoadType = 0;
    int distanceToNext = 0;
    int distanceToTail = 0;
    std::string garmin;
    int picSource = 0;
    int picType = 0;
    std::vector<GuidanceGenerator> generators;
    bool closeFollow = false;
};

// One link of the current route; point indices are inclusive indices into routePoints.
struct RouteLink {
    int startNodeId = 0;
    int endNodeId = 0;
    int firstPoint = 0;
    int lastPoint = 0;
    int speedLimit = 0;
    int travelTime = 0;
    int fixedSecs = 0;
};

struct Camera {
    int pointIndex = 0;
    int speedLimit = 0;  // 0 or less: none
    int kind = 0;
    int announced = 0;
};

struct IntPoint {
    int x = 0;
    int y = 0;
};

// The route model: for now only the state the guidance engine's leaf parts use.
class Model {
  public:
    Model() = default;
    ~Model() { delete[] extraNaviLink.pPoints; }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    std::vector<NaviPoint> naviPoints;
    int nextNaviPoint = 0;
    int nextManoeuvre = 0;
    int prevManoeuvre = 0;

    std::vector<_Point_t> routePoints;
    std::vector<RouteLink> routeLinks;
    std::map<LineKey, int> routeLinkIndex;
    IntPoint startPoint;
    IntPoint endPoint;
    // A link the reply carries besides the route's own; the model keeps its points and the road
    // network adds a copy each time it takes the route.
    bool extraLink = false;
    NaviLink extraNaviLink;
    int extraLinkFirstNodeId = 0;
    int extraLinkLastNodeId = 0;

    std::map<int, std::string> serverTemplates;
    std::vector<Camera> cameras;

    int curLinkIndex = -1;
    double travelled = 0;
    bool nearFork = false;
    int trigDist = 0;
    bool forkOptEnabled = false;
    bool trafficPrompts = false;
    bool noTrafficEta = false;
    std::string logId;
    std::string picVersion;
    double netDownloadTarget = 20000.0;
    int netLinkCursor = 0;
    double netQueuedLength = 0;
};

}  // namespace norvi::map::naviengine
