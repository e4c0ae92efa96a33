#include "app/Route/ZVRouteSearcher.h"

#include <cstdio>
#include <map>
#include <utility>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Route/ZVNaviClock.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"

namespace ne = norvi::map::naviengine;
namespace pb = com::norvi::proto;

// One route request. The engine's control block names it by number rather than by address,
// so a callback that comes late (or from an engine that outlived its searcher) finds nothing
// instead of a freed object. Each request keeps its own copy of the route message.
struct ZVRouteRequest {
    uint64_t id = 0;
    std::weak_ptr<ZVRouteSearcher> searcher;
    std::shared_ptr<ZVLongPressNameCondition> longPress;
    std::mutex mutex;
    std::shared_ptr<const pb::PathResult> message;  // guarded by mutex
    bool messageArrived = false;                    // guarded by mutex
    std::atomic<bool> deliver{false};
    std::atomic<int> code{ne::kNaviTransferFailed};
    ZVRouteSearcher::Engine engine;  // set on the request thread before the main step runs
};

namespace {

struct Registry {
    std::mutex mutex;
    std::map<uint64_t, std::weak_ptr<ZVRouteRequest>> requests;
    uint64_t next = 0;
    std::weak_ptr<ZVRouteSearcher> current;
};

Registry& registry() {
    static auto* r = new Registry;  // lives as long as the process
    return *r;
}

ZVRouteSearcherEnvironment& env() {
    static auto* e = new ZVRouteSearcherEnvironment;
    return *e;
}

std::shared_ptr<ZVRouteRequest> requestOf(void* context) {
    const auto id = reinterpret_cast<uintptr_t>(context);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.requests.find(id);
    return it == r.requests.end() ? nullptr : it->second.lock();
}

bool isCurrent(const ZVRouteRequest& request) {
    auto searcher = request.searcher.lock();
    if (!searcher) return false;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.current.lock() == searcher;
}

int routeSearcherMapMatchCallback(void*, ne::Location_info_t*) {
    return 0;
}
int routeSearcherInfoCallback(void*, ne::Location_info_t*, ne::_Nav_info_t*) {
    return 0;
}
int routeSearcherYawCallback(void*, int*) {
    return 0;
}
int routeSearcherTTSCallback(void*, int, const char*) {
    return 0;
}

// Request thread, after the route message of the same request.
int routeSearcherRouteCallback(void* context, int* result) {
    auto request = requestOf(context);
    if (!request || result == nullptr) return 0;
    request->code = *result;
    if (!isCurrent(*request)) return 0;  // a replaced search: dropped
    if (request->longPress) request->longPress->waitForName();
    request->deliver = true;
    return 0;
}

// Request thread: keeps a copy for the main thread, which converts it.
int routeSearcherPBNaviInfoCallback(void* context, void* message) {
    auto request = requestOf(context);
    if (!request || message == nullptr) return 0;
    // A route is thousands of small messages: on an arena they are made and let go of at once.
    // The copy lives as long as the route's reply dictionary may still be written from it.
    // Blocks larger than the default's 8 KB: a route copy takes tens of them otherwise.
    google::protobuf::ArenaOptions options;
    options.max_block_size = 64 * 1024;
    auto arena = std::make_shared<google::protobuf::Arena>(options);
    auto* held = google::protobuf::Arena::CreateMessage<pb::PathResult>(arena.get());
    held->CopyFrom(*static_cast<const pb::PathResult*>(message));
    std::shared_ptr<const pb::PathResult> copy(std::move(arena), held);
    std::lock_guard lock(request->mutex);
    request->message = std::move(copy);
    request->messageArrived = true;
    return 0;
}

std::unique_ptr<ne::NaviControl_t> controlBlock(uint64_t id, const std::string& dataPath) {
    auto c = std::make_unique<ne::NaviControl_t>();
    c->uuid = UIDeviceExtension::keychainUDID();
    c->dataPath = dataPath;
    // The engine's own default is the working directory: junction pictures go with its data.
    if (!dataPath.empty()) {
        c->picPath = dataPath + "/junction/";
        ns::files::makeDirectories(c->picPath);
    }
    c->mapMatchCallback = routeSearcherMapMatchCallback;
    c->naviInfoCallback = routeSearcherInfoCallback;
    c->ttsCallback = routeSearcherTTSCallback;
    c->yawCallback = routeSearcherYawCallback;
    c->routeCallback = routeSearcherRouteCallback;
    c->routeInfoPBCallback = routeSearcherPBNaviInfoCallback;
    c->context = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    return c;
}

std::optional<std::string> replayTrack() {
    auto name = ZVConfigURL::sharedConfigUrl().simunavLog();
    if (!name || name->empty()) return std::nullopt;
    const std::string path = ns::paths::documents() + "/" + *name;
    if (!ns::files::exists(path)) return std::nullopt;
    return path;
}

// Each home-page searcher keeps the engine's files in a folder of its own, named by the time
// it was made; two made within one millisecond still get two folders.
std::string freshDataFolder() {
    static std::mutex mutex;
    static int64_t last = 0;
    std::lock_guard lock(mutex);
    int64_t ms = ns::Clock::nowMs();
    if (ms <= last) ms = last + 1;
    last = ms;
    char name[32];
    std::snprintf(name, sizeof name, "%.0f", static_cast<double>(ms));
    return ns::paths::documents() + "/" + name;
}

}  // namespace

// ---------------------------------------------------------------- long-press wait

bool ZVLongPressNameCondition::needWaitForLongPressName() const {
    std::lock_guard lock(mutex_);
    return needWait_;
}

void ZVLongPressNameCondition::setNeedWaitForLongPressName(bool wait) {
    {
        std::lock_guard lock(mutex_);
        needWait_ = wait;
    }
    changed_.notify_all();
}

void ZVLongPressNameCondition::setWaitLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
}

void ZVLongPressNameCondition::end() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool ZVLongPressNameCondition::waitForName() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit_, [this] { return !needWait_ || ended_; });
}

// ---------------------------------------------------------------- searchers

ZVRouteSearcher::ZVRouteSearcher() {
    // The delegate's engine is only borrowed, and left alone until a request: it may be
    // guiding right now.
    if (env().naviEngine) sharedEngine_ = env().naviEngine();
}

ZVRouteSearcher::~ZVRouteSearcher() = default;

void ZVRouteSearcher::setEnvironment(ZVRouteSearcherEnvironment environment) {
    env() = std::move(environment);
}

const ZVRouteSearcherEnvironment& ZVRouteSearcher::environment() {
    return env();
}

void ZVRouteSearcher::setCurRouteSearcher(const std::shared_ptr<ZVRouteSearcher>& searcher) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.current = searcher;
}

std::shared_ptr<ZVRouteSearcher> ZVRouteSearcher::getCurRouteSearcher() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.current.lock();
}

ZVRouteSearcher::Engine ZVRouteSearcher::naviEngine() const {
    if (ownEngine_) return ownEngine_;
    if (auto engine = sharedEngine_.lock()) return engine;
    return env().naviEngine ? env().naviEngine() : nullptr;
}

std::string ZVRouteSearcher::dataPath() const {
    if (auto engine = sharedEngine_.lock())
        if (auto* control = engine->naviCtrl(); control && !control->dataPath.empty())
            return control->dataPath;
    return ns::paths::documents() + "/cacheData";
}

void ZVRouteSearcher::adoptEngine(Engine engine) {
    const bool guiding = env().isNavigation && env().isNavigation();
    if (guiding || !env().setNaviEngine) {
        ownEngine_ = std::move(engine);
        return;
    }
    ownEngine_.reset();
    sharedEngine_ = engine;
    env().setNaviEngine(std::move(engine));
}

void ZVRouteSearcher::searchRouteFromOrigin(const CoordPtr& origin, const CoordPtr& destiny,
                                            double gpsRange) {
    tactic_ = kDefaultTactic;
    searchRouteFromOrigin(origin, destiny, kDefaultTactic, gpsRange);
}

void ZVRouteSearcher::searchRouteFromOrigin(const Coord& origin, const Coord& destiny,
                                            double gpsRange) {
    searchRouteFromOrigin(std::make_shared<Coord>(origin), std::make_shared<Coord>(destiny),
                          gpsRange);
}

void ZVRouteSearcher::searchRouteFromOrigin(const Coord& origin, const Coord& destiny, int tactic,
                                            double gpsRange) {
    searchRouteFromOrigin(std::make_shared<Coord>(origin), std::make_shared<Coord>(destiny), tactic,
                          gpsRange);
}

void ZVRouteSearcher::searchRouteFromOrigin(const CoordPtr& origin, const CoordPtr& destiny,
                                            int tactic, double gpsRange) {
    tactic_ = tactic;
    CoordPtr from = origin;
    if (isOriginCurrentLocation_ && env().userLocationMapPoint)
        if (auto here = env().userLocationMapPoint()) from = std::make_shared<Coord>(*here);
    if (!from || !destiny) return;
    start(Kind::kRoute, from, destiny, {}, tactic, gpsRange);
}

void ZVRouteSearcher::searchRouteWithFavoriteRouteID(const std::string& routeId,
                                                     const CoordPtr& origin, double gpsRange) {
    if (routeId.empty() || !origin) return;
    start(Kind::kFavourite, origin, nullptr, routeId, kDefaultTactic, gpsRange);
}

void ZVRouteSearcher::start(Kind kind, const CoordPtr& origin, const CoordPtr& destiny,
                            const std::string& favouriteId, int tactic, double gpsRange) {
    if (flagsCommonAddressPrompt() && env().needCommonAddressDeletePrompt &&
        !env().needCommonAddressDeletePrompt() && env().setNeedCommonAddressDeletePrompt)
        env().setNeedCommonAddressDeletePrompt(true);
    auto self = shared_from_this();
    auto request = std::make_shared<ZVRouteRequest>();
    request->searcher = self;
    if (auto d = delegate_.lock()) request->longPress = d->getLongPressNameCondition();
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        request->id = ++r.next;
        r.requests[request->id] = request;
        r.current = self;
    }
    latestRequest_ = request->id;
    const std::string folder = dataPath();
    if (!ns::files::isDirectory(folder) && !ns::files::makeDirectories(folder))
        ns::Log::error("cannot create the route engine's folder " + folder);
    // Handed to the engine on the request thread (closures are copied, blocks are not).
    auto control =
        std::make_shared<std::unique_ptr<ne::NaviControl_t>>(controlBlock(request->id, folder));
    const ne::_Point_t from{origin->x(), origin->y()};
    const ne::_Point_t to = destiny ? ne::_Point_t{destiny->x(), destiny->y()} : ne::_Point_t{};
    // Truncated toward zero, as the engine takes whole metres.
    const int range = static_cast<int>(gpsRange);
    const std::string url = NAVSERVER();
    const std::string track = replayTrack().value_or("");
    const int searchType = kind == Kind::kFavourite ? 100 : searchType_;
    dispatch::globalQueue().async([request, control, kind, from, to, range, url, track, tactic,
                                   searchType, favouriteId] {
        // Alternatives and user parameters go with the next route request of the process.
        auto settings = ne::NaviEngine::init();
        if (kind == Kind::kRoute) settings->setOptionalTactics("2");
        settings->setSearchType(searchType);
        settings.reset();
        Engine engine;
        if (kind == Kind::kRoute)
            engine = ne::NaviEngine::initWithRouteFromRangeTo(from, range, to, tactic, 0, 0, url,
                                                              std::move(*control), true, true,
                                                              track, ZVNaviClock::shared());
        else
            engine = ne::NaviEngine::initWithRouteFromFav(favouriteId, from, range, 4, 0, 0, url,
                                                          std::move(*control), true, true,
                                                          ZVNaviClock::shared());
        request->engine = std::move(engine);
        dispatch::mainQueue().async([request] {
            {
                auto& r = registry();
                std::lock_guard lock(r.mutex);
                r.requests.erase(request->id);
            }
            if (auto searcher = request->searcher.lock()) searcher->finish(request);
        });
    });
}

void ZVRouteSearcher::finish(const std::shared_ptr<ZVRouteRequest>& request) {
    // A later request of this searcher owns its engine now; this one's route goes with it.
    if (request->id == latestRequest_ && request->engine) adoptEngine(request->engine);
    takeRouteMessage(*request);
    if (request->deliver) deliverRoute(*request);
}

void ZVRouteSearcher::takeRouteMessage(ZVRouteRequest& request) {
    std::shared_ptr<const pb::PathResult> message;
    {
        std::lock_guard lock(request.mutex);
        if (!request.messageArrived) return;
        message = std::move(request.message);
    }
    if ((env().isNavigation && env().isNavigation()) || !delegate_.lock()) return;
    pbRouteInfo_.reset();
    if (message->status() != 1) return;
    pbRouteInfo_ = ZVParseDriveInfo::setDriveResultFromPBEngine(std::move(message));
    if (!pbRouteInfo_) return;
    pbRouteInfo_->tactic = 4;
    if (request.engine) request.engine->getRouteRequestUrl(pbRouteInfo_->requestURL);
}

void ZVRouteSearcher::fail(int code) {
    routeError_ = code;
    if (auto d = delegate_.lock()) d->failWithRouteSearcher(*this);
}

void ZVRouteSearcher::deliverRoute(ZVRouteRequest& request) {
    const int code = request.code;
    if (code != 0) return fail(code);
    bool messageArrived = false;
    {
        std::lock_guard lock(request.mutex);
        messageArrived = request.messageArrived;
    }
    // A reply the service marked as failed, or one without a route, is no route however the
    // engine took it.
    if (messageArrived && !pbRouteInfo_ && delegate_.lock() &&
        !(env().isNavigation && env().isNavigation()))
        return fail(ne::kNaviBadReply);
    ne::NaviEngine* engine = request.engine.get();
    ne::_RouteService_info_t summary;
    if (engine == nullptr || engine->getRouteInfo(&summary) != 0) return fail(ne::kNaviBadReply);
    DriveNavigationInfoPtr route = ZVParseDriveInfo::setDriveResultFromEngine(&summary);
    if (!route) return fail(ne::kNaviBadReply);
    std::vector<ne::_Point_t> points;
    engine->manager().GetRoutePoints(points);
    // Traffic that does not fit the route is cut to it: the route is shown all the same.
    DriveNavigationTrafficSegments traffic = ZVParseDriveInfo::fitTrafficToRoute(
        ZVParseDriveInfo::getTraffic(summary.traffic), points.size(), summary.routeDistance);
    routeError_ = 0;
    route->tactic = tactic_;
    engine->getRouteRequestUrl(route->requestURL);
    if (const auto& pbInfo = pbRouteInfo_) {
        if (route->startType.empty()) route->startType = pbInfo->startType;
        if (!route->startCoord) route->startCoord = pbInfo->startCoord;
        if (route->startCity.empty()) route->startCity = pbInfo->startCity;
        if (route->endType.empty()) route->endType = pbInfo->endType;
        if (!route->endCoord) route->endCoord = pbInfo->endCoord;
        if (route->endCity.empty()) route->endCity = pbInfo->endCity;
        if (route->dataVersion.empty()) route->dataVersion = pbInfo->dataVersion;
        if (!route->request) route->request = pbInfo->request;
        if (route->waypoints.empty()) route->waypoints = pbInfo->waypoints;
        route->jsonResponse = pbInfo->jsonResponse;
        if (route->route && pbInfo->route) {
            if (!route->route->firstPoint) route->route->firstPoint = pbInfo->route->firstPoint;
            if (!route->route->lastPoint) route->route->lastPoint = pbInfo->route->lastPoint;
            route->route->index = pbInfo->route->index;
        }
    }
    ZVRouteSummaries summaries;
    summaries.reserve(summary.candidatePaths.size() + 1);
    summaries.push_back(ZVRouteSummaryInfo::ofRoute(*route));
    for (const ne::_candidatePath& c : summary.candidatePaths) {
        bool repeated = false;
        for (const auto& s : summaries) repeated = repeated || s->routeId == c.id;
        if (repeated) break;
        auto s = std::make_shared<ZVRouteSummaryInfo>();
        s->routeId = c.id;
        s->distance = static_cast<unsigned long>(std::max(0, c.distance));
        s->time = static_cast<unsigned long>(std::max(0, c.time));
        s->tacitc = c.tactic;
        s->charge = c.ext5;
        summaries.push_back(std::move(s));
    }
    if (auto d = delegate_.lock()) d->successWithRouteSearcher(*this, route, traffic, summaries);
}

void ZVRouteSearcher::stopNaviengine() {
    Engine engine = naviEngine();
    if (!engine) return;
    dispatch::globalQueue(dispatch::Priority::kBackground).async([engine] { engine->stopNavi(); });
}

ZVHomePageRouteSearcher::ZVHomePageRouteSearcher()
    : engine_(ne::NaviEngine::init(ZVNaviClock::shared())), dataPath_(freshDataFolder()) {
    engine_->set_naviCtrl(controlBlock(0, dataPath_));
}

ZVHomePageRouteSearcher::~ZVHomePageRouteSearcher() = default;

void ZVHomePageRouteSearcher::adoptEngine(Engine engine) {
    engine_ = std::move(engine);
}

ZVRouteSummaryInfoPtr ZVRouteSummaryInfo::ofRoute(const DriveNavigationInfo& route) {
    auto summary = std::make_shared<ZVRouteSummaryInfo>();
    summary->routeId = route.routeId;
    summary->distance = static_cast<unsigned long>(std::max(0.0, route.distance));
    summary->time =
        route.route ? static_cast<unsigned long>(std::max(0, route.route->time)) * 1000 : 0;
    summary->tacitc = route.tactic;
    summary->charge = route.charge;
    return summary;
}
