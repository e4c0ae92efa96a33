#include "naviengine/src/session/NaviManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"
#include "naviengine/src/session/NaviCore.h"
#include "naviengine/src/session/NaviSession.h"

namespace norvi::map::naviengine {
namespace {

constexpr long kStartTag = 100;

void diagnostic(const char* message, int code, int line) {
    std::fprintf(stderr, "%s (code %d)at \"%s\":%d: %s\n", message, code, "NaviManager.cpp", line,
                 std::strerror(code));
}

// A player needs a voice callback; without one the prompts are dropped silently.
int silentVoice(void*, int, const char*) {
    return 0;
}

// The whole fix, guidance fields included (the record's assignment copies only the measured
// and matched ones).
void copyWholeFix(Location_info_t& dst, const Location_info_t& src) {
    dst = src;
    dst.spareValue = src.spareValue;
    dst.guidIndex = src.guidIndex;
    dst.isReroute = src.isReroute;
    dst.yawDist = src.yawDist;
    dst.yawTime = src.yawTime;
    dst.isYaw = src.isYaw;
    dst.lastSt = src.lastSt;
    dst.naviSt = src.naviSt;
    dst.mapState = src.mapState;
    dst.distToNaviPoint = src.distToNaviPoint;
    dst.note = src.note;
}

// A receiver may hand over a fix it could not measure. A position that is not a number can
// never be matched and would poison every distance summed from it (the off-route distance
// stays NaN and no reroute ever fires), so such a fix is refused; a course, speed or accuracy
// that is not a number is taken as unknown, which the engine already reads from a negative one.
bool usableFix(const Location_info_t& fix) {
    return std::isfinite(fix.x) && std::isfinite(fix.y);
}

void markUnmeasured(Location_info_t& fix) {
    for (double* v : {&fix.speed, &fix.bearing, &fix.accuracy}) {
        if (!std::isfinite(*v)) *v = -1.0;
    }
}

}  // namespace

const std::string NaviManager::mVersion = "RiroZavizoRUV_0.9.2_Beta3_r351";

NaviManager::NaviManager() : NaviManager(NaviClock::real()) {}

NaviManager::NaviManager(std::shared_ptr<NaviClock> clock) : clock_(std::move(clock)) {
    alloc();
}

NaviManager::~NaviManager() {
    release();
}

void NaviManager::logLine(const char* text) {
    Logger::NaviLog(Logger::kText, text);
}

int NaviManager::alloc() {
    release();
    m_pNaviCtrl = NaviControl_t::allocEngineBlock(0);
    if (!m_pNaviCtrl) return kNaviNoMemory;
    NaviControl_t* c = m_pNaviCtrl.get();
    c->naviMode = kNaviModeNone;
    c->cmd = kCmdNone;
    c->status = kStatusInitial;
    c->posCount = 0;
    c->options = 7;
    c->yawCountThreshold = 5;
    c->yawDistThreshold = 70.0;
    c->matchRadius = 40.0;
    c->netSearchDist = 400.0;
    c->curFix.validity = 0.0;
    session_ = std::make_unique<NaviSession>(c, clock_);
    Logger::Init(c->dataPath, c->uuid);
    return 0;
}

int NaviManager::release() {
    if (!m_pNaviCtrl) return 0;
    Stop();
    session_.reset();
    m_pNaviCtrl.reset();
    return 0;
}

int NaviManager::init(const NaviControl_t& app) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return 0;
    c->copySettingsFrom(app);
    c->matchRadius = 40.0;
    // The trip logs and the transfer trace go where the host keeps the engine's data; the block
    // allocated before the host's settings arrived had no folder, which would leave them in the
    // working directory.
    if (!c->dataPath.empty()) {
        const bool slash = c->dataPath.back() == '/';
        Logger::Init(slash ? c->dataPath : c->dataPath + "/", c->uuid);
        DataFetcher::SetTraceFolder(c->dataPath);
    }
    return 0;
}

int NaviManager::Start() {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return kNaviNoControlBlock;
    NaviSession& s = *session_;
    {
        pthread_mutex_lock(&c->dataMutex);
        if (!c->roadNet) c->roadNet = std::make_unique<NaviRoadNet>(c->dataPath);
        pthread_mutex_unlock(&c->dataMutex);
    }
    DataFetcher::ClearDataSize();
    Logger::StartLog();
    logLine("Init network OK");
    logLine("Init pDownloadlst OK");
    logLine("Init pDownloadIDs OK");
    if (!c->model) c->model = std::make_unique<Model>(c->dataPath);
    c->model->topologyDownloads = 0;
    c->model->topologyBytes = 0;
    logLine("Init pModel OK");
    if (!c->player) {
        c->player = std::make_unique<Player>(c->context,
                                             c->ttsCallback ? c->ttsCallback : silentVoice, clock_);
    }
    c->player->clearArrivalHook();
    c->player->setBckgCallback(c->ttsBckgCallback);
    logLine("Init pPlayer OK");

    {
        pthread_mutex_lock(&c->dataMutex);
        for (int i = 0; i < c->posCount && i < 2; ++i) c->posList[i] = Location_info_t{};
        c->posCount = 0;
        pthread_mutex_unlock(&c->dataMutex);
    }
    naviStatus = kSessionRunning;

    std::string text;
    std::string notice = c->naviMode == kNaviModeBackground ? "NEED" : "";
    {
        pthread_mutex_lock(&c->dataMutex);
        const std::string guiding = c->model->serverTemplates[111];
        if (c->stateCallback != nullptr) {
            pthread_mutex_unlock(&c->dataMutex);
            c->stateCallback(c->context, kStatusStarted, guiding.c_str());
            pthread_mutex_lock(&c->dataMutex);
            c->status = kStatusStarted;
        }
        NaviPoint first;
        double dist = 0;
        c->model->FindCurNaviPoint({0, 0}, LineKey{}, first, text, notice, dist, 0, false);
        pthread_mutex_unlock(&c->dataMutex);
    }
    if (c->player && !text.empty()) {
        const bool straightOn = text == "前方路口直行," || text == "前方路口直行";
        if (!straightOn && !notice.empty() && notice != "NEED" &&
            c->naviMode == kNaviModeBackground) {
            _Nav_info_t info{};
            info.guidance = notice;
            c->player->playBckgGuidance(text, kGuidLevelUrgent, kStartTag, info);
        } else {
            c->player->playGuidance(text, kGuidLevelUrgent, kStartTag);
        }
    }

    if (s.core.running()) {
        s.core.requestCancel();
        s.cancelAll();
        s.core.join();
    }
    // The junction pictures are cached where the control block names, joined to a file name.
    s.generator.picFolder =
        c->picPath.empty() || c->picPath.back() == '/' ? c->picPath : c->picPath + "/";
    pthread_mutex_lock(&c->ctrlMutex);
    c->cmd = kCmdNone;
    s.signalsSeen = s.signalsSent;  // only fixes handed over from now on wake the new thread
    pthread_mutex_unlock(&c->ctrlMutex);
    if (!s.core.start([&s] { NaviFunc(s); })) {
        logLine("Start() pthread_create error");
        diagnostic("Start() pthread_create error", EAGAIN, __LINE__);
        return EAGAIN;
    }
    logLine("Init coreThread OK");
    DataFetcher::SetStartRequest();
    DownloadInfo record;
    record.type = 0;
    record.params = "no";
    record.starttime = record.endtime = s.now();
    _RouteService_info_t first;
    if (c->model->GetRouteServiceInfo(first) == 0) record.logID = first.logId;
    Logger::NaviLog(Logger::kDownload, &record);
    logLine("Start Log OK");
    return 0;
}

int NaviManager::Stop() {
    NaviControl_t* c = m_pNaviCtrl.get();
    int result = kNaviCoreNotRunning;
    if (session_) {
        NaviSession& s = *session_;
        if (s.core.running()) {
            s.core.requestCancel();
            s.cancelAll();
            result = s.core.join();
            if (result != 0) {
                logLine("Stop() cancel core thread error");
                diagnostic("Stop() cancel core thread error", result, __LINE__);
            }
        } else {
            s.core.join();
        }
    }
    if (c != nullptr && session_) {
        NaviSession& s = *session_;
        pthread_mutex_lock(&c->dataMutex);
        c->posCount = 0;
        c->navInfo.bIsCallbacked = false;
        pthread_mutex_unlock(&c->dataMutex);
        struct Kind {
            Worker& worker;
            const char* log;
            const char* diag;
        };
        Kind kinds[] = {
            {s.mapMatch, "Stop() cancel mapmatch error", "Stop() cancel core mapmatch error"},
            {s.network, "Stop() cancel handleNetwork error",
             "Stop() cancel core handleNetwork error"},
            {s.reroute, "Stop() cancel handleRoute error", "Stop() cancel core handleRoute error"},
        };
        for (Kind& k : kinds) {
            if (!k.worker.running()) {
                k.worker.join();
                continue;
            }
            k.worker.requestCancel();
            s.clock->wake();
            result = k.worker.join();
            if (result != 0) {
                logLine(k.log);
                diagnostic(k.diag, result, __LINE__);
            }
        }
        pthread_mutex_lock(&c->dataMutex);
        c->downloadList.clear();
        c->downloadedIds.clear();
        c->model.reset();
        if (c->roadNet) dropTopo(*c->roadNet);
        c->roadNet.reset();
        pthread_mutex_unlock(&c->dataMutex);
        c->player.reset();
    }
    naviStatus = kSessionStopped;
    Logger::StopLog();
    return result;
}

int NaviManager::Pause() {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr || !session_->core.running()) {
        Logger::StopLog();
        return kNaviCoreNotRunning;
    }
    pthread_mutex_lock(&c->ctrlMutex);
    c->cmd = kCmdPause;
    pthread_mutex_lock(&c->dataMutex);
    c->posCount = 0;
    pthread_mutex_unlock(&c->dataMutex);
    session_->signalCore();
    pthread_mutex_unlock(&c->ctrlMutex);
    naviStatus = kSessionPaused;
    pthread_mutex_lock(&c->dataMutex);
    c->status = kStatusGuiding;
    pthread_mutex_unlock(&c->dataMutex);
    Logger::StopLog();
    return 0;
}

int NaviManager::Resume() {
    NaviControl_t* c = m_pNaviCtrl.get();
    DataFetcher::ClearDataSize();
    Logger::StartLog();
    if (c == nullptr || !session_->core.running()) return kNaviCoreNotRunning;
    pthread_mutex_lock(&c->ctrlMutex);
    c->cmd = kCmdProcessFix;
    if (!c->player) {
        c->player = std::make_unique<Player>(c->context,
                                             c->ttsCallback ? c->ttsCallback : silentVoice, clock_);
    }
    c->player->clearArrivalHook();
    c->player->setBckgCallback(c->ttsBckgCallback);
    session_->signalCore();
    pthread_mutex_unlock(&c->ctrlMutex);
    naviStatus = kSessionRunning;
    pthread_mutex_lock(&c->dataMutex);
    c->status = kStatusResumed;
    pthread_mutex_unlock(&c->dataMutex);
    return 0;
}

// The mode is read by the core pass (under ctrlMutex) and by the workers (under dataMutex).
void NaviManager::writeMode(int mode) {
    NaviControl_t* c = m_pNaviCtrl.get();
    pthread_mutex_lock(&c->ctrlMutex);
    pthread_mutex_lock(&c->dataMutex);
    c->naviMode = mode;
    pthread_mutex_unlock(&c->dataMutex);
    pthread_mutex_unlock(&c->ctrlMutex);
}

int NaviManager::SetBackgroundStatus() {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return kNaviNoControlBlock;
    writeMode(kNaviModeBackground);
    if (c->player) c->player->playGuidance("导航将继续", kGuidLevelTurn, kStartTag);
    return 0;
}

int NaviManager::ResumeFromBckg() {
    if (!m_pNaviCtrl) return kNaviNoControlBlock;
    writeMode(kNaviModeForeground);
    return 0;
}

int NaviManager::SetMode(int mode) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return kNaviNoControlBlock;
    if (!session_->core.running()) {
        writeMode(mode);
        return kNaviCoreNotRunning;
    }
    pthread_mutex_lock(&c->ctrlMutex);
    pthread_mutex_lock(&c->dataMutex);
    c->naviMode = mode;
    pthread_mutex_unlock(&c->dataMutex);
    session_->signalCore();
    pthread_mutex_unlock(&c->ctrlMutex);
    return 0;
}

bool NaviManager::isRouteReady() {
    NaviControl_t* c = m_pNaviCtrl.get();
    return c != nullptr && c->model && !c->model->vecRouteServiceInfo.empty();
}

int NaviManager::locationChanged(const Location_info_t* fix) {
    if (fix == nullptr || !usableFix(*fix)) return kNaviNoFix;
    if (Logger::recording) Logger::NaviLog(Logger::kTrackFix, fix);
    Logger::NaviLog(Logger::kRawFix, fix);
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr || !session_->core.running()) return kNaviCoreNotRunning;
    logLine("location changed!");
    pthread_mutex_lock(&c->ctrlMutex);
    pthread_mutex_lock(&c->dataMutex);
    copyWholeFix(c->curFix, *fix);
    markUnmeasured(c->curFix);
    c->curFix.matchedPoint = {fix->x, fix->y};
    c->curFix.isYaw = false;
    c->curFix.yawTime = 0;
    c->curFix.yawDist = 0;
    c->curFix.lastSt = c->status;
    c->curFix.locStatus = 0;
    pthread_mutex_unlock(&c->dataMutex);
    if (c->cmd != kCmdPause && c->cmd != kCmdEnd) c->cmd = kCmdProcessFix;
    session_->signalCore();
    pthread_mutex_unlock(&c->ctrlMutex);
    return 0;
}

// ---------------------------------------------------------------- route requests

template <typename Request>
int NaviManager::planRoute(Request request) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return kNaviNoControlBlock;
    if (!c->model) c->model = std::make_unique<Model>(c->dataPath);
    c->model->callbackContext = c->context;
    c->model->routeInfoCallback = c->routeInfoPBCallback;
    int result = request(*c->model, &c->dataMutex);
    // The application may plan without listening; its result still returns here.
    if (c->routeCallback != nullptr) {
        int copy = result;
        c->routeCallback(c->context, &copy);
    }
    if (result == 0) {
        SetMode(kNaviModeForeground);
        pthread_mutex_lock(&c->dataMutex);
        c->yawDist = 0.0;
        if (!c->roadNet) c->roadNet = std::make_unique<NaviRoadNet>(c->dataPath);
        addRouteToNet(*c->roadNet, c->model.get(), false);
        pthread_mutex_unlock(&c->dataMutex);
    }
    return result;
}

int NaviManager::SetRouteEx(const std::vector<_Point_t>& starts, int range, _Point_t end,
                            std::vector<_Point_t> vias, bool traffic, int tactic, int mode,
                            int choice, bool retime) {
    std::vector<_Point_t> pts = starts;
    _Point_t start;
    if (!pts.empty()) MeanPoint(pts, start);
    return SetRouteEx(start, range, end, std::move(vias), traffic, tactic, mode, choice, retime);
}

int NaviManager::SetRouteEx(_Point_t start, int range, _Point_t end, std::vector<_Point_t> vias,
                            bool traffic, int tactic, int mode, int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(start, range, end, tactic, mode, vias, traffic, mu, 0, choice, retime);
    });
}

int NaviManager::SetRouteEx(const std::string& startUid, const std::string& endUid,
                            std::vector<_Point_t> vias, bool traffic, int tactic, int mode,
                            int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(startUid, endUid, tactic, mode, vias, traffic, mu, 0, choice, retime);
    });
}

int NaviManager::SetRouteEx(_Point_t start, int range, const std::string& endUid,
                            std::vector<_Point_t> vias, bool traffic, int tactic, int mode,
                            int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(start, range, endUid, tactic, mode, vias, traffic, mu, 0, choice, retime);
    });
}

int NaviManager::SetRouteEx(const std::string& startUid, _Point_t end, std::vector<_Point_t> vias,
                            bool traffic, int tactic, int mode, int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(startUid, end, tactic, mode, vias, traffic, mu, 0, choice, retime);
    });
}

int NaviManager::SetRouteEx(const std::string& favouriteId, _Point_t start, int range, bool traffic,
                            int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(favouriteId, start, range, traffic, mu, choice, retime);
    });
}

int NaviManager::SetRouteEx(const std::string& sharedId, bool traffic, int choice, bool retime) {
    return planRoute([&](Model& m, pthread_mutex_t* mu) {
        return m.DoRoute(sharedId, traffic, mu, choice, retime);
    });
}

// The jam-avoiding requests run on the session that guides: its core reads the route model
// under the data lock while a request waits for the route service, so the model is touched only
// under that lock (and looked up again after the transfer: a stop may have freed it), and an
// offer it takes is switched to by the core's next pass. The application hears of the offer
// through the jam-switch callback once the lock is released.
int NaviManager::jamRequest(const std::function<int(std::iostream&, DownloadInfo&)>& fetch,
                            bool forgetFavourite, std::vector<_Traffic_info_t>& traffic,
                            bool& alternative) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return kNaviNoControlBlock;
    pthread_mutex_lock(&c->dataMutex);
    if (!c->model) c->model = std::make_unique<Model>(c->dataPath);
    c->model->callbackContext = c->context;
    c->model->routeInfoCallback = c->routeInfoPBCallback;
    if (forgetFavourite) c->model->favoriteRouteId.clear();
    pthread_mutex_unlock(&c->dataMutex);

    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    const int code = fetch(stream, info);

    std::function<void()> tellLater;
    pthread_mutex_lock(&c->dataMutex);
    int result = kNaviNoControlBlock;
    alternative = false;
    if (c->model) {
        result = c->model->TakeJamReply(code, stream, traffic, info, tellLater);
        alternative = c->model->hasOpt;
    }
    pthread_mutex_unlock(&c->dataMutex);
    if (tellLater) tellLater();
    return result;
}

int NaviManager::SetRouteEx(const std::string& routeId, _Point_t start, int timeLeft,
                            std::vector<_Traffic_info_t>& traffic, int /*choice*/,
                            bool& alternative, const std::string& ts) {
    return jamRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetSkipJamRoute(routeId, start, timeLeft, &stream, info, ts);
        },
        true, traffic, alternative);
}

int NaviManager::SetRouteEx(const std::string& routeId, _Point_t start, int linkId, int timeLeft,
                            const std::string& refRoute, std::vector<_Traffic_info_t>& traffic,
                            int /*choice*/, bool& alternative, const std::string& ts) {
    return jamRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetRefNaviRoute(routeId, start, linkId, timeLeft, refRoute, &stream,
                                                info, ts);
        },
        false, traffic, alternative);
}

// ---------------------------------------------------------------- settings

void NaviManager::SetContext(void* context) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return;
    c->context = context;
    if (c->model) c->model->callbackContext = context;
    if (c->player) c->player->setContext(context);
}

void NaviManager::SetServer(const std::string& url) {
    if (!url.empty()) DataFetcher::setUrlService(url);
}

void NaviManager::SetDataType(int type) {
    DataFetcher::SetDataType(type >= 2 ? 0 : type);
}

void NaviManager::SetUUID(const std::string& uuid) {
    if (uuid.empty()) return;
    DataFetcher::SetUUID(uuid);
    Logger::SetLoggerId(uuid);
}

void NaviManager::SetUsrParams(const std::string& params) {
    DataFetcher::SetUsrParams(params);
    Logger::SetLoggerId(params);
}

void NaviManager::SetOptTactics(const std::string& tactics) {
    DataFetcher::SetOptTactics(tactics);
}

void NaviManager::SetDeviceModel(int model) {
    if (m_pNaviCtrl) m_pNaviCtrl->deviceModel = model;
    Logger::SetDeviceModel(model);
}

void NaviManager::SetTrafficGuidanceOption(bool on) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr) return;
    if (on) {
        c->options |= kOptTrafficPrompts;
    } else {
        c->options &= ~kOptTrafficPrompts;
    }
}

void NaviManager::SetCurlCancelFlag(bool cancel) {
    DataFetcher::SetCurlCancelFlag(cancel);
}

// ---------------------------------------------------------------- queries

void NaviManager::GetRoutePoints(std::vector<_Point_t>& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c != nullptr && c->model) out = c->model->routePoints;
}

void NaviManager::GetNaviPoints(std::vector<_Point_t>& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr || !c->model) return;
    const Model& m = *c->model;
    for (const NaviPoint& p : m.naviPoints) {
        if (p.idx >= 0 && p.idx < static_cast<int>(m.routePoints.size())) {
            out.push_back(m.routePoints[p.idx]);
        }
    }
}

int NaviManager::GetRouteServiceInfo(_RouteService_info_t& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    return (c != nullptr && c->model) ? c->model->GetRouteServiceInfo(out) : kNaviNoModel;
}

int NaviManager::GetReRouteServiceInfo(_RouteService_info_t& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c == nullptr || !c->model) return kNaviNoModel;
    if (c->model->vecRouteServiceInfo.empty()) return kNaviNoModel;
    return c->model->GetReRouteServiceInfo(out);
}

int NaviManager::FetchTrafficDetail(std::vector<std::string> ids, std::vector<_Traffic_info_t>& out,
                                    const std::string& ts) {
    NaviControl_t* c = m_pNaviCtrl.get();
    return (c != nullptr && c->model) ? c->model->DoTrafficDetail(ids, out, ts) : kNaviNoModel;
}

int NaviManager::FetchTrafficSummary(std::vector<std::string> ids,
                                     std::vector<_Traffic_info_t>& out, const std::string& ts) {
    NaviControl_t* c = m_pNaviCtrl.get();
    return (c != nullptr && c->model) ? c->model->DoTrafficSummary(ids, out, ts) : kNaviNoModel;
}

int NaviManager::SaveFavoriteRoute(const std::string& routeId, bool traffic, bool remove) {
    NaviControl_t* c = m_pNaviCtrl.get();
    return (c != nullptr && c->model) ? c->model->SaveFavoriteRoute(routeId, traffic, remove)
                                      : kNaviNoModel;
}

void NaviManager::uploadErrorStream(const std::string& logId) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c != nullptr && c->model) c->model->uploadRouteStream(logId);
}

void NaviManager::getRouteLogID(std::string& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c != nullptr && c->model) c->model->getRouteLogID(out);
}

void NaviManager::GetRouteRequestUrl(std::string& out) {
    NaviControl_t* c = m_pNaviCtrl.get();
    if (c != nullptr && c->model) c->model->GetRouteRequestUrl(out);
}

void NaviManager::getNaviEngineVersion(std::string& out) {
    out = mVersion;
}

}  // namespace norvi::map::naviengine
