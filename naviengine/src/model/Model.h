#pragma once

// The route model: the current route with its shape, links, segments, navi points, cameras and
// via points, the route summaries for the application, the route's traffic and the traffic
// prompt state, an alternative route offered around a jam, and the guidance templates.
//
// Where two descriptions of the engine name the same field differently, the names here are the
// ones the guidance engine uses: curLinkIndex (not curLinkIdx), travelled (not distTravelled),
// trigDist (not forkTrigerDist), routePoints (points), routeLinkIndex (linkIndex),
// serverTemplates (templates), nextManoeuvre / prevManoeuvre / nextNaviPoint (curNaviPoint /
// prevNaviPoint / scanNaviPoint), extraLink / extraNaviLink / extraLinkFirstNodeId /
// extraLinkLastNodeId (the reply's start link). Keep every such choice in this header.
//
// The engine reads and writes many fields directly: the model is a plain record with operations.

#include <pthread.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/GuidanceGenerator.h"
#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/model/RouteServiceInfo.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

namespace google::protobuf {
template <typename T>
class RepeatedPtrField;
}
namespace com::norvi::proto {
class PathResult;
class Path;
class Route;
class NaviPoint;
class Step;
class Segment;
class RoadBook;
class TrafficInfo;
class Guidance;
class GuidanceTemplate;
}  // namespace com::norvi::proto

namespace Json {
class Value;
}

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
    int ext14 = 0;      // only the fork point of a jam-avoidance offer
    int roadLevel = 0;  // 1 and 4 are the long-range classes
    // Name of the route segment the point lies on; "终点" for the destination of a
    // protocol-buffer reply.
    std::string roadName;
    int type = kPointJunction;
    std::string name;
    int turnTo = kTurnStraight;
    // The reply's "fork road" pair: number of branches and the chosen one, counted from the
    // left; the exit number at a roundabout.
    int forkCount = 0;
    int forkIndex = 0;
    std::string direction;
    std::string gotoRoad;
    int gotoRoadType = 0;
    int distanceToNext = 0;
    int distanceToTail = 0;
    std::string garmin;
    int picSource = 0;
    int picType = 0;
    std::vector<GuidanceGenerator> generators;
    bool closeFollow = false;  // false as the model creates a point
    int offsetInSegment = 0;
    int segmentIndex = 0;
};

// One link of the current route; point indices are inclusive indices into routePoints.
struct RouteLink {
    LineKey key;  // integer first and last point in the direction of travel
    int startNodeId = 0;
    int endNodeId = 0;
    int firstPoint = 0;
    int lastPoint = 0;
    int speedLimit = 0;  // the reply's ext5
    int travelTime = 0;
    int fixedSecs = 0;  // extra seconds the arrival estimate adds
    bool unnamed = false;
    std::string roadName;
    std::string crossName;  // junction at the link's end
};

struct Camera {
    int pointIndex = 0;
    int speedLimit = 0;  // 0 or less: none
    int kind = 0;        // the reply's type up to 11, else 20
    int announced = 0;   // 0 new, 1 announced, 2 passed
};

// A stretch of the route on one road.
struct Segment {
    std::string name;
    int level = 0;
    int startIdx = 0;
    int endIdx = 0;
};

// Start, via points and destination, in this order.
struct WayPoint {
    double x = 0;
    double y = 0;
    int pointIdx = -1;  // nearest shape point
};

struct IntPoint {
    int x = 0;
    int y = 0;
};

using RouteInfoCallbackFn = int (*)(void* context, void* pathResult);

class Model {
  public:
    // Without a data folder: no template cache.
    Model();
    explicit Model(const std::string& dataPath);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // ---- lifecycle ----
    int Clear();
    void clearOpt();
    int switchRoute();
    int GetRouteLinks(std::vector<RouteLink>& out) const;
    int FindLinkInRoute(const LineKey& key, RouteLink& out, int& index) const;

    // ---- route requests ----
    int DoRoute(_Point_t start, int range, _Point_t end, int tactic, int mode,
                std::vector<_Point_t> vias, bool traffic, pthread_mutex_t* mutex, int level,
                int pathIndex, bool retime);
    int DoRoute(std::string startUid, std::string endUid, int tactic, int mode,
                std::vector<_Point_t> vias, bool traffic, pthread_mutex_t* mutex, int level,
                int pathIndex, bool retime);
    int DoRoute(std::string startUid, _Point_t end, int tactic, int mode,
                std::vector<_Point_t> vias, bool traffic, pthread_mutex_t* mutex, int level,
                int pathIndex, bool retime);
    int DoRoute(_Point_t start, int range, std::string endUid, int tactic, int mode,
                std::vector<_Point_t> vias, bool traffic, pthread_mutex_t* mutex, int level,
                int pathIndex, bool retime);
    int DoRoute(std::string favoriteId, _Point_t start, int range, bool traffic,
                pthread_mutex_t* mutex, int pathIndex, bool retime);
    int DoRoute(std::string sharedId, bool traffic, pthread_mutex_t* mutex, int pathIndex,
                bool retime);
    int DoReRoute(_Point_t start, pthread_mutex_t* mutex, double bearing);
    int ParseRouteDataPB(std::iostream& stream, int pathIndex, DownloadInfo& info, bool reroute);
    int ParseRouteData(std::iostream& stream, int pathIndex);

    // ---- templates ----
    bool LoadLocalTemplates();
    void ReplaceTemplates(const com::norvi::proto::GuidanceTemplate& set);
    std::string TemplateCachePath() const;

    // ---- position on the route ----
    int FindCurNaviPoint(_Point_t pos, LineKey key, NaviPoint& out, std::string& text,
                         std::string& plainText, double& dist, double speed, bool force);
    int FindCurCamera(_Point_t pos, const NaviPoint& naviPoint, LineKey key, Camera& out,
                      std::string& text, double& dist);
    bool isNearForkPoint(_Point_t pos, const NaviPoint& naviPoint, LineKey key, std::string& text,
                         double& dist);
    int FindCurWayPoint(_Point_t pos, LineKey key, WayPoint& out, double& dist);
    int NearEnd(const Location_info_t& fix) const;

    // ---- traffic and jam avoidance ----
    int DoTrafficDetail(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                        std::string ts);
    int DoTrafficSummary(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                         std::string ts);
    int ParseTrafficDetailData(std::iostream& stream, std::vector<_Traffic_info_t>& out,
                               DownloadInfo& info);
    int DoRoute(std::string routeIds, _Point_t pos, int travelTime,
                std::vector<_Traffic_info_t>& out, int n, std::string ts);
    int DoRoute(std::string routeIds, _Point_t pos, int linkId, int travelTime,
                std::string refRoute, std::vector<_Traffic_info_t>& out, int n, std::string ts);
    int parseOptionalData(std::iostream& stream, std::vector<_Traffic_info_t>& out,
                          DownloadInfo& info);
    // A jam-avoiding reply (fetched by the caller with `code`) taken by the session that guides
    // on this model, which holds its data lock: the jam-switch callback is not called under
    // that lock but handed back in `tellLater` when the reply offers a way.
    int TakeJamReply(int code, std::iostream& stream, std::vector<_Traffic_info_t>& out,
                     DownloadInfo& info, std::function<void()>& tellLater);
    int ProcessTraffic(_Traffic_info_t& record, const com::norvi::proto::TrafficInfo& info);

    // ---- traffic prompts ----
    int processTrafficGuid(_Point_t pos, NaviPoint naviPoint, LineKey key, std::string& text,
                           double& dist);
    int updateTrafficGuidInfo(_Traffic_info_t record);
    int processTrafficJamGuid(std::string& text, double& dist);
    int processTrafficJamPredGuid(std::string& text, double& dist);
    int processTrafficJammingGuid(std::string& text, double& dist);
    int processTrafficFastGuid(std::string& text, double& dist);
    // Whether the route's traffic can still give a prompt (read under the traffic lock).
    bool TrafficDataValid() const;
    // The current route's traffic link by link (entry k for route link k): the segments of the
    // current traffic record when it belongs to the current route and has one segment per
    // link; empty otherwise, so that nothing is timed by another route's or a coarser record's
    // traffic. Read under the traffic lock.
    std::vector<_Traffic_segment_t> LinkTraffic() const;
    // Seconds since 1970 for the gap between traffic prompts: the host's wall clock
    // (NaviClock::hostWallNow); tests of the model alone install their own.
    static std::function<long()> trafficClock;
    // Time of the last traffic prompt of any model in the process.
    static long lastTrafficPromptTime;

    // ---- server map match and road topology ----
    int ReadRoadnetTopologyData(std::vector<int> nodeIds, int distance, bool isOut,
                                std::vector<NaviLink>& naviLinks,
                                std::vector<RouteLink>& routeLinks);
    int DoServerMapMatch(std::vector<_Point_t> points, int distance,
                         std::vector<NaviLink>& naviLinks, std::vector<RouteLink>& routeLinks,
                         Location_info_t& fix);
    int ParseLinkBoundDataPB(std::iostream& stream, std::vector<NaviLink>& naviLinks,
                             std::vector<RouteLink>& routeLinks, DownloadInfo& info);
    int ParseTopologyLinkDataPB(std::iostream& stream, Location_info_t& fix,
                                std::vector<NaviLink>& naviLinks,
                                std::vector<RouteLink>& routeLinks, DownloadInfo& info);
    int ParseLinkBoundData(std::iostream& stream, std::vector<NaviLink>& naviLinks,
                           std::vector<RouteLink>& routeLinks);
    int ParseMMData(std::iostream& stream, Location_info_t& fix);

    // ---- summaries, log id, favourites ----
    int GetRouteServiceInfo(_RouteService_info_t& info) const;
    int GetReRouteServiceInfo(_RouteService_info_t& info) const;
    void getRouteLogID(std::string& logId) const;
    void GetRouteRequestUrl(std::string& url) const;
    int SaveFavoriteRoute(std::string routeId, bool withTraffic, bool remove);
    void uploadRouteStream(std::string text);
    int ProcessRouteDataForApp(const com::norvi::proto::PathResult& reply);
    int processOptRouteDataForApp(const com::norvi::proto::PathResult& reply);

    // ---- fields ----
    pthread_mutex_t modelMutex;
    bool serverGuidance = false;
    std::string favoriteRouteId;
    std::string requestUrl;
    std::string dataPath;
    std::string templateVersion = "-1";
    std::map<int, std::string> serverTemplates;
    std::map<int, std::string> constants;
    std::map<LineKey, int> routeLinkIndex;
    std::string errorStreamFile;
    std::string replyMd5;
    int replySize = 0;
    RouteInfoCallbackFn routeInfoCallback = nullptr;
    void* callbackContext = nullptr;

    // The reply's start link: the road network adds it with the route links. The model owns its
    // points; the road network adds a copy.
    int startLinkReversed = 2;
    bool extraLink = false;
    NaviLink extraNaviLink;
    int extraLinkFirstNodeId = 0;
    int extraLinkLastNodeId = 0;
    LineKey startLinkKey;
    bool checkStartDirection = true;
    int uturnCount = 0;
    LineKey lastLinkKey;
    // First and last point of the route as the reply gives them.
    IntPoint startPoint;
    IntPoint endPoint;

    std::vector<Camera> cameras;
    std::vector<Segment> segments;
    std::vector<RouteLink> routeLinks;
    std::vector<NaviLink> routeNaviLinks;
    std::vector<_Point_t> routePoints;
    std::vector<WayPoint> vecWayPoints;
    std::vector<NaviPoint> naviPoints;
    std::vector<_RouteService_info_t> vecRouteServiceInfo;
    std::string routeId;

    bool trafficValid = true;
    bool useSummaryTraffic = false;
    _Traffic_info_t detailTraffic;
    _Traffic_info_t summaryTraffic;
    // Traffic prompt state.
    std::string jamRoadName;
    std::string jamFromCross;
    std::string jamToCross;
    int jamType = 0;
    int jamEndIdx = 0;
    bool trafficUpdated = false;
    double travelled = 0;  // metres driven; written by the engine
    double jamStartDist = 0;
    double jamLength = 0;
    bool jamMerged = false;
    int jamAvgSpeed = 0;
    int promptFarDist = 0;
    int promptNearDist = 0;
    bool trafficRefresh = false;
    TrafficGuidanceCallback trafficGuidCallback = nullptr;

    // The alternative route offered around a jam.
    bool nearFork = false;  // the engine has announced the fork
    bool hasOpt = false;
    std::vector<RouteLink> optRouteLinks;
    std::vector<NaviPoint> optNaviPoints;
    std::vector<Camera> optCameras;
    std::vector<Segment> optSegments;
    std::vector<_Point_t> optPoints;
    std::vector<WayPoint> optWayPoints;
    _RouteService_info_t optRouteInfo;
    NaviPoint forkNaviPoint;
    std::string optLogId = "NO_OPT";
    int trigDist = 0;  // trigger distance of the fork point's first prompt
    bool routeChanged = false;
    int forkIdx = 0;
    int curLinkIndex = -1;  // written by the engine; -1 off the route
    int optTimeSaved = 0;
    TrafficJamSwitchCallback trafficSwitchCallback = nullptr;

    // Walking indices of the position queries.
    int prevManoeuvre = 0;
    int nextManoeuvre = 0;
    int nextNaviPoint = 0;
    int curCamera = 0;
    int curWayPoint = 1;
    bool roadEntered = false;

    std::string picVersion;
    bool retime = false;
    int tactic = 1;
    int topologyDownloads = 0;
    int topologyBytes = 0;
    bool traffic = false;
    std::string promptPrefix;

    // Engine-side switches and state the model only carries.
    bool forkOptEnabled = false;
    bool trafficPrompts = false;
    bool noTrafficEta = false;
    std::string logId;  // log id of the last route reply
    double netDownloadTarget = 20000.0;
    int netLinkCursor = 0;
    double netQueuedLength = 0;
    // A new route was taken: the next on-route guidance pass logs its arrival estimate once.
    bool etaLogPending = false;

  private:
    using PbRoutes = google::protobuf::RepeatedPtrField<com::norvi::proto::Route>;
    using PbNaviPoints = google::protobuf::RepeatedPtrField<com::norvi::proto::NaviPoint>;

    int ProcessRoute(const PbRoutes& routes);
    int ProcessNaviPoints(const PbNaviPoints& points);
    int processOptRouteData(const com::norvi::proto::PathResult& reply);
    void BuildRoute(const PbRoutes& routes, std::vector<_Point_t>& points,
                    std::vector<Segment>& segs, std::vector<RouteLink>& links, bool main);
    void BuildNaviPoints(const PbNaviPoints& src, const std::vector<Segment>& segs,
                         std::vector<NaviPoint>& out, bool main);
    void BuildGenerators(const google::protobuf::RepeatedPtrField<com::norvi::proto::Guidance>& g,
                         std::vector<GuidanceGenerator>& out);
    void SetWayPointIndices(std::vector<WayPoint>& wps, const std::vector<_Point_t>& points);
    void FillSummary(_RouteService_info_t& s, const com::norvi::proto::PathResult& reply,
                     const com::norvi::proto::Path& path);
    int ParseNaviPoints(const Json::Value& alternative, std::vector<NaviPoint>& out,
                        const std::vector<_Point_t>& points, size_t wayPoints);
    // Fetches a route reply with `fetch` and takes it into the model (protocol buffers or JSON
    // by the transport's data type, or always protocol buffers with `forcePb`).
    using RouteFetch = std::function<int(std::iostream&, DownloadInfo&)>;
    int RunRouteRequest(const RouteFetch& fetch, pthread_mutex_t* mutex, int pathIndex,
                        bool forcePb);
    void BeginPlainRoute(int tactic, bool traffic, bool retime);
    void TakeNewTraffic();
    int TrafficRequest(bool detail, const std::vector<std::string>& routeIds,
                       std::vector<_Traffic_info_t>& out, const std::string& ts);
    int JamRequest(int code, std::iostream& stream, std::vector<_Traffic_info_t>& out,
                   DownloadInfo& info);

    // Guards the traffic records and the traffic prompt state: traffic requests run on the
    // application's thread, the prompts on the engine's core thread.
    mutable pthread_mutex_t trafficMutex;
    // A jam-ahead prompt was given: the engine hears of it once the traffic lock is released.
    bool jamCallbackDue = false;
};

}  // namespace norvi::map::naviengine
