#include "naviengine/src/session/NaviCore.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>

#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/matching/LocalMatch.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/session/GuidancePrompts.h"
#include "naviengine/src/session/NaviSession.h"

namespace norvi::map::naviengine {
namespace {

constexpr long kTag = 100;
constexpr long kWeakSignalGapSeconds = 31;
constexpr long kSpeedingGapSeconds = 60;
constexpr int kSpeedingFixes = 6;
constexpr int kArrivalPromptMs = 300000;

// The fix record carries the off-route distance in whole metres; a jump across the map can
// exceed what an int holds, so the record saturates rather than overflows.
int wholeMetres(double metres) {
    if (!(metres > 0)) return 0;
    return metres >= 2147483647.0 ? 2147483647 : static_cast<int>(metres);
}

// dataMutex, released early where an application callback must run without it.
class DataLock {
  public:
    explicit DataLock(NaviControl_t* c) : m_(&c->dataMutex) { pthread_mutex_lock(m_); }
    ~DataLock() {
        if (held_) pthread_mutex_unlock(m_);
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    void unlock() {
        if (held_) pthread_mutex_unlock(m_);
        held_ = false;
    }
    void lock() {
        if (!held_) pthread_mutex_lock(m_);
        held_ = true;
    }

  private:
    pthread_mutex_t* m_;
    bool held_ = true;
};

void logText(const char* text) {
    Logger::NaviLog(Logger::kText, text);
}

std::string templateText(NaviControl_t* c, int id) {
    return c->model ? c->model->serverTemplates[id] : std::string();
}

void play(NaviControl_t* c, const std::string& text, Navi_guid_level level, long tag = kTag) {
    if (c->player && !text.empty()) c->player->playGuidance(text, level, tag);
}

_Point_t positionOf(const Location_info_t& f) {
    return f.locStatus != 0 ? f.matchedPoint : _Point_t{f.x, f.y};
}

void callState(NaviControl_t* c, StateCallback cb, int state, const std::string& text) {
    if (cb != nullptr) cb(c->context, state, text.c_str());
}

}  // namespace

// ---------------------------------------------------------------- the core thread

void NaviFunc(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    if (c == nullptr) return;
    pthread_mutex_lock(&c->ctrlMutex);
    {
        DataLock data(c);
        c->navInfo.iGuidOption = c->options;
        c->navInfo.arrivalCallback = c->arrivalCallback;
        c->yawCount = 0;
        c->yawDist = 0.0;
    }
    InitNaviInfo(s, c->navInfo, false);
    {
        DataLock data(c);
        c->curFix.isYaw = c->navInfo.bYawed;
    }
    c->lastCmd = kCmdProcessFix;
    s.firstPass = true;
    for (;;) {
        while (s.signalsSeen == s.signalsSent && !s.core.cancelled()) {
            if (pthread_cond_wait(&c->cond, &c->ctrlMutex) != 0) {
                logText("signalCmd status error");
                pthread_mutex_unlock(&c->ctrlMutex);
                return;
            }
        }
        if (s.core.cancelled()) break;
        s.signalsSeen = s.signalsSent;
        if (c->curFix.validity == 0.0) continue;
        UpdatePosList(c);
        if (c->cmd == kCmdProcessFix) {
            NaviPass(s);
            s.notePass();
        } else if (c->cmd == kCmdEnd) {
            c->lastCmd = kCmdEnd;
            break;
        } else {
            c->lastCmd = c->cmd;
        }
    }
    pthread_mutex_unlock(&c->ctrlMutex);
}

int InitNaviInfo(NaviSession& s, _Nav_info_t& info, bool resumed) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    Location_info_t fix;
    if (c->model && !c->model->routePoints.empty()) {
        fix.x = c->model->routePoints.front().x;
        fix.y = c->model->routePoints.front().y;
        fix.matchedPoint = c->model->routePoints.front();
        fix.curLink = c->model->startLinkKey;
    }
    fix.locStatus = 2;
    info.bYawed = false;
    info.bIsArriveTimePlayed = false;
    if (c->model && !c->model->vecRouteServiceInfo.empty() && c->lastCmd != kCmdEnd) {
        info.distToEnd = static_cast<int>(c->model->vecRouteServiceInfo.back().distance);
        c->model->trafficGuidCallback = c->trafficGuidanceCallback;
        c->model->trafficSwitchCallback = c->trafficJamSwitchCallback;
        c->model->callbackContext = c->context;
    }
    info.naviMode = c->naviMode;
    s.generator.Generate(
        c->model.get(), c->player.get(), fix, info, c->status,
        resumed ? NaviInfoGenerator::kPassResumeInit : NaviInfoGenerator::kPassStartInit);
    return 0;
}

void UpdatePosList(NaviControl_t* c) {
    pthread_mutex_lock(&c->dataMutex);
    if (c->cmd != kCmdPause) {
        if (c->posCount < 2) {
            c->posList[c->posCount] = c->curFix;
            ++c->posCount;
        } else {
            c->posList[0] = c->posList[1];
            c->curFix.locStatus = 0;
            c->posList[1] = c->curFix;
        }
    }
    pthread_mutex_unlock(&c->dataMutex);
}

void CleanLocation(NaviControl_t* c) {
    DataLock data(c);
    if (c->posCount == 1) {
        Location_info_t& f = c->posList[0];
        f.cleanBearing = f.bearing < 0 ? 0.0 : f.bearing;
        f.cleanSpeed = f.speed < 0 ? 0.0 : f.speed;
        return;
    }
    if (c->posCount < 2) return;
    const Location_info_t& prev = c->posList[0];
    Location_info_t& last = c->posList[1];
    const double d = NaviUtil::Distance({prev.x, prev.y}, {last.x, last.y});
    const double dt = last.time == prev.time ? 1.0 : static_cast<double>(last.time - prev.time);
    if (last.speed < 0 || (last.speed == 0.0 && prev.speed <= 0.0)) {
        last.cleanSpeed = d / dt;
    } else {
        last.cleanSpeed = last.speed;
    }
    if (last.bearing >= 0) {
        last.cleanBearing = last.bearing;
    } else if (d == 0.0) {
        last.cleanBearing = prev.cleanBearing;
    } else {
        last.cleanBearing = NaviUtil::Azimuth({prev.x, prev.y}, {last.x, last.y});
    }
}

int LocalMapMatch(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    if (c->posCount == 0) return 1;
    int result = kMatchNone;
    if (c->roadNet) {
        c->roadNet->m_deviceModel = c->deviceModel;
        result = MapMatch(*c->roadNet, c->posList, c->posCount, c->matchRadius, c->model.get());
        c->yawCountAdjust = c->roadNet->m_deviation;
    }
    Location_info_t& last = c->posList[c->posCount - 1];
    if (c->posCount == 2 && last.locStatus != 2) {
        const Location_info_t& prev = c->posList[0];
        const _Point_t a = positionOf(prev), b = positionOf(last);
        if (a.x != b.x || a.y != b.y) last.cleanBearing = NaviUtil::Azimuth(a, b);
        if (std::cos((prev.cleanBearing - last.cleanBearing) / 360.0 * 6.283) < 0) {
            last.cleanBearing = prev.cleanBearing;
        }
    }
    c->curFix = last;
    const double turn = std::fabs(c->curFix.bearing - c->curFix.cleanBearing);
    if ((turn < 15 || turn > 345) && c->curFix.speed >= 5.0 && c->roadNet) {
        c->roadNet->m_turnAccum = 0.0;
    }
    if (c->mapMatchCallback != nullptr) {
        Location_info_t copy = c->curFix;
        data.unlock();
        c->mapMatchCallback(c->context, &copy);
        data.lock();
    }
    SpeedingCheck(s);
    if (result != 0 || c->naviMode != kNaviModeNone) return result;

    // Cruising without a route: ask for the road network around the vehicle.
    const Location_info_t& latest = c->posList[c->posCount - 1];
    if (c->status == kStatusRerouting && latest.speed < 1.0) {
        c->downloadList.clear();
        return 0;
    }
    std::vector<int> ids;
    if (c->roadNet) SearchEdgeNode(*c->roadNet, ids, c->curFix.curLink, c->netSearchDist);
    for (int id : ids) {
        if (c->downloadedIds.count(id) != 0) continue;
        if (c->downloadList.size() >= kDownloadListCap) c->downloadList.pop_front();
        c->downloadList.push_back(id);
    }
    data.unlock();
    if (!ids.empty()) s.network.start([&s] { DownLoadNetworkFuc(s); });
    return 0;
}

int RouteMatch(NaviSession& s, _Nav_info_t& info) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    info.iGuidOption = c->options;
    info.arrivalCallback = c->arrivalCallback;
    if (c->model) {
        Model& m = *c->model;
        m.trafficSwitchCallback = c->trafficJamSwitchCallback;
        if (m.trafficGuidCallback == nullptr) {
            m.trafficGuidCallback = c->trafficGuidanceCallback;
            m.callbackContext = c->context;
        }
        // The application's switches, as the pass reads them from the model: traffic prompts
        // only while the model holds traffic worth reading.
        m.trafficPrompts = (c->options & kOptTrafficPrompts) != 0 && m.TrafficDataValid();
        m.forkOptEnabled = (c->options & kOptForkPrompts) != 0;
    }
    if (c->status == kStatusResumed) c->curFix.locStatus = 2;
    info.naviMode = c->naviMode;
    const int kind = (c->status == kStatusResumed || c->status == kStatusStarted)
                         ? NaviInfoGenerator::kPassStartedOrResumed
                         : NaviInfoGenerator::kPassOrdinary;
    s.generator.Generate(c->model.get(), c->player.get(), c->curFix, info, c->status, kind);
    c->curFix.distToNaviPoint = info.distToNaviPoint;
    ArrivalTimeCheck(s, info);
    return 0;
}

int OnGuide(NaviSession& s, _Nav_info_t& info) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    if (!info.bYawed && c->status != kStatusGuiding && c->status != kStatusStarted &&
        c->status != kStatusWeakSignal) {
        c->status = kStatusGuiding;
        const std::string text = templateText(c, 111);
        data.unlock();
        callState(c, c->stateCallback, kStatusGuiding, text);
        data.lock();
    }
    if (c->curFix.bearing < 0 && c->curFix.speed < 0) {
        WeakSignalCheck(s);
    } else {
        s.lastWeakGpsPromptTime = s.now();
        if (!info.bYawed || c->status == kStatusResumed) c->status = kStatusGuiding;
    }
    if (c->naviInfoCallback != nullptr &&
        (c->status == kStatusGuiding || c->status == kStatusRerouteOk ||
         c->status == kStatusWeakSignal)) {
        info.bIsCallbacked = true;
        Location_info_t fix = c->curFix;
        _Nav_info_t copy = info;
        data.unlock();
        c->naviInfoCallback(c->context, &fix, &copy);
    }
    return 0;
}

double DistPerMove(NaviControl_t* c) {
    if (c == nullptr || c->posCount < 2) return 0.0;
    return NaviUtil::Distance(positionOf(c->posList[0]), positionOf(c->posList[1]));
}

namespace {

// The prompts of a pass reach the application after the pass's record: the player speaks on a
// thread of its own, and would otherwise hand over a prompt about the manoeuvre the pass has
// just made the next one while the record that shows it is still to come.
class PassPrompts {
  public:
    explicit PassPrompts(Player* player) : player_(player) {
        if (player_ != nullptr) player_->openPass();
    }
    ~PassPrompts() {
        if (player_ != nullptr) player_->closePass();
    }
    PassPrompts(const PassPrompts&) = delete;
    PassPrompts& operator=(const PassPrompts&) = delete;

  private:
    Player* player_;
};

}  // namespace

void NaviPass(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    // The player lives from Start to Stop, which ends this thread before it frees the player.
    const PassPrompts prompts(c->player.get());
    if (c->lastCmd != kCmdProcessFix) {
        InitNaviInfo(s, c->navInfo, true);
        c->lastCmd = kCmdProcessFix;
    }
    CleanLocation(c);
    LocalMapMatch(s);
    int locStatus;
    {
        DataLock data(c);
        locStatus = c->posCount > 0 ? c->posList[c->posCount - 1].locStatus : 0;
    }
    RouteMatch(s, c->navInfo);
    OnGuide(s, c->navInfo);
    if (s.firstPass && (c->options & kOptSummaryAndArrivalTime) != 0) {
        DoMileageGuid(s, c->navInfo);
        s.firstPass = false;
    }
    bool pendingSwitch;
    {
        DataLock data(c);
        pendingSwitch = c->model && c->model->hasOpt;
    }
    if (pendingSwitch) OnSwitchRoute(s);

    bool yawed;
    {
        DataLock data(c);
        c->curFix.lastSt = c->status;
        c->curFix.naviSt = c->naviMode;
        yawed = c->navInfo.bYawed;
    }
    if (!yawed) {
        bool extend = false;
        {
            DataLock data(c);
            c->yawDist = 0.0;
            c->yawCount = 0;
            c->curFix.yawDist = 0;
            c->curFix.yawTime = 0;
            Model* m = c->model.get();
            if (m != nullptr) {
                const bool first = m->vecRouteServiceInfo.size() == 1;
                _RouteService_info_t latest;
                const int got =
                    first ? m->GetRouteServiceInfo(latest)
                          : (m->vecRouteServiceInfo.empty() ? 1 : m->GetReRouteServiceInfo(latest));
                if (got == 0) {
                    const double driven = latest.distance - c->navInfo.distToEnd;
                    if (m->netQueuedLength - driven < kNetworkAheadMetres) {
                        m->netDownloadTarget =
                            first ? kNetworkTargetFirstRouteMetres : kNetworkTargetRerouteMetres;
                        extend = true;
                    }
                }
            }
        }
        if (extend) StartDownLoadNetwork(s);
    } else {
        OffRouteBranch(s, locStatus);
    }
    Location_info_t logged;
    {
        DataLock data(c);
        if (c->model) c->curFix.guidIndex = c->model->nextNaviPoint;
        logged = c->curFix;
    }
    Logger::NaviLog(Logger::kMatchedFix, &logged);
}

// ---------------------------------------------------------------- off the route

void OffRouteBranch(NaviSession& s, int locStatus) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    c->curFix.isYaw = true;

    if (c->status == kStatusRerouteOk || c->status == kStatusStillOffRoute) {
        c->status = kStatusStillOffRoute;
        c->curFix.lastSt = kStatusStillOffRoute;
        const std::string still = templateText(c, 113);
        if (c->stateRepeat == 0) {
            data.unlock();
            callState(c, c->stateCallback, kStatusRerouteOk, still);
            data.lock();
        }
        if (c->stateRepeat <= 6) {
            ++c->stateRepeat;
            if (c->stateRepeat == 6) play(c, still, kGuidLevelUrgent);
        }
    } else {
        c->stateRepeat = 0;
    }

    s.forcedTrigger = false;
    if (c->posCount == 1 || c->status == kStatusResumed) {
        c->yawDist = c->yawDistThreshold + 1.0;
        c->yawCount = c->yawCountThreshold + 1;
        c->curFix.yawDist = wholeMetres(c->yawDist);
        c->curFix.yawTime = c->yawCount;
        s.forcedTrigger = true;
    }
    if (locStatus != 1) {
        c->yawDist += DistPerMove(c);
        c->yawCount += 1 + c->yawCountAdjust;
        c->curFix.yawDist = wholeMetres(c->yawDist);
        c->curFix.yawTime = c->yawCount;
    }

    Model* m = c->model.get();
    if (m != nullptr && m->NearEnd(c->curFix) == 1) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Ending log from no deviating: curNaviPoint=%d naviPointsSize=%d",
                      m->nextManoeuvre, static_cast<int>(m->naviPoints.size()));
        logText(line);
        if (c->player && c->player->takeArrival(c->arrivalCallback)) {
            play(c, templateText(c, 120), kGuidLevelUrgent);
            std::snprintf(line, sizeof line, "ETA_LOG: endTime=%ld", s.now());
            logText(line);
        }
    }

    bool uturn = false;
    if (m != nullptr && m->checkStartDirection && m->routePoints.size() >= 2) {
        const _Point_t start{double(m->startPoint.x), double(m->startPoint.y)};
        const double d = NaviUtil::Distance(c->curFix.matchedPoint, start);
        if (d > kStartUturnCheckMetres) {
            m->checkStartDirection = false;
        } else {
            // The route's bearing at its start: its first shape segment.
            const double startBearing = NaviUtil::Azimuth(m->routePoints[0], m->routePoints[1]);
            double a = std::fabs(c->curFix.cleanBearing - startBearing);
            if (a > 180) a = 360 - a;
            uturn = a > 150.0;
            if (uturn && s.now() - s.lastUturnPromptTime >= kUturnPromptGapSeconds) {
                play(c, "请在前方适当位置掉头", kGuidLevelUrgent);
                s.lastUturnPromptTime = s.now();
            }
        }
    }

    const bool fires = c->yawCount >= c->yawCountThreshold &&
                       (c->yawDist >= c->yawDistThreshold || c->yawDist >= 5.0);
    if (!fires) return;
    const bool guiding = c->naviMode == kNaviModeForeground || c->naviMode == kNaviModeBackground;
    if (guiding && !uturn && c->status != kStatusRerouting) {
        s.lastUturnPromptTime = 0;
        s.isReroutingGuidancePlayed = true;
        s.rerouteStartTime = s.now();
        data.unlock();
        OnYaw(s);
        data.lock();
    } else {
        char line[96];
        std::snprintf(line, sizeof line,
                      uturn ? "time:%ld msg= can't goto OnYaw because of u-turn delay"
                            : "time:%ld msg= can't goto OnYaw",
                      static_cast<long>(c->curFix.time));
        logText(line);
    }
    if (c->status == kStatusRerouting && s.isReroutingGuidancePlayed &&
        s.now() - s.rerouteStartTime >= kReroutingNoticeDelaySeconds) {
        play(c, s.forcedTrigger ? std::string("路线规划，请稍后") : templateText(c, 109),
             kGuidLevelUrgent);
        s.isReroutingGuidancePlayed = false;
    }
    if (c->curFix.locStatus == 0) {
        data.unlock();
        ServerMapMatch(s);
    }
}

int OnYaw(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    if (s.reroute.running()) {
        DataLock data(c);
        char line[64];
        std::snprintf(line, sizeof line, "time:%ld msg= kill_err not fit",
                      static_cast<long>(c->curFix.time));
        logText(line);
        return 0;
    }
    DataLock data(c);
    if (c->status != kStatusRerouting) {
        c->status = kStatusRerouting;
        const std::string text = templateText(c, 112);
        data.unlock();
        callState(c, c->stateCallback, kStatusRerouting, text);
        data.lock();
    }
    if (s.reroute.start([&s] { DownLoadRoute(s); })) c->curFix.isReroute = true;
    return 0;
}

void DownLoadRoute(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    Model* m = c->model.get();
    if (m == nullptr) return;
    const double course = c->curFix.bearing;
    const _Point_t start = positionOf(c->curFix);
    // Taken under the lock: a host setting the block up for its next guidance writes them under
    // it while this download may still run.
    const auto yawCallback = c->yawCallback;
    void* const context = c->context;
    data.unlock();

    const double t0 = s.clock->now();
    int result = m->DoReRoute(start, &c->dataMutex, course);
    if (yawCallback != nullptr) {
        int copy = result;
        yawCallback(context, &copy);
    }
    if (s.reroute.cancelled()) return;

    if (result == 0) {
        data.lock();
        c->yawDist = 0.0;
        c->yawCount = 0;
        NaviPoint np;
        std::string text, second;
        double dist = 0;
        const int found = m->FindCurNaviPoint(c->curFix.matchedPoint, LineKey{}, np, text, second,
                                              dist, c->curFix.speed, false);
        if (found == 0) {
            _Nav_info_t& info = c->navInfo;
            _RouteService_info_t latest;
            if (!m->vecRouteServiceInfo.empty()) m->GetReRouteServiceInfo(latest);
            info.distToEnd = static_cast<int>(latest.routeDistance);
            info.timeToEnd = latest.routeTime * 1000;
            info.bIsArriveTimePlayed = info.timeToEnd < 200000;
            info.roadLevel = np.roadLevel;
            info.curRoadName = np.name;
            info.distToNaviPoint = static_cast<int>(dist < 0.01 ? np.distanceToNext : dist);
            info.speed = (c->curFix.speed > 0.0 && c->curFix.speed < 100.0)
                             ? static_cast<float>(c->curFix.speed)
                             : 0.0f;
            const int count = static_cast<int>(m->naviPoints.size());
            int i = m->nextNaviPoint < 0 ? 0 : m->nextNaviPoint;
            while (i < count - 1 && m->naviPoints[i].type == kPointJunction &&
                   m->naviPoints[i].turnTo == kTurnStraight) {
                info.distToNaviPoint += m->naviPoints[i].distanceToNext;
                ++i;
            }
            if (i < count) {
                const NaviPoint& at = m->naviPoints[i];
                info.nextRoadName = at.gotoRoad;
                info.type = at.type;
                info.turnTo = at.turnTo;
                info.nFork = at.forkCount;
                info.idxFork = at.forkIndex;
                if (i != count - 1) {
                    info.iIdxNaviPoint = at.idx;
                    info.iArrowState = 1;
                }
            }
        }
        if (!text.empty() && c->status != kStatusRerouteOk) {
            c->status = kStatusRerouteOk;
            c->stateRepeat = 0;
            const std::string ok = templateText(c, 110);
            Location_info_t fix = c->curFix;
            _Nav_info_t info = c->navInfo;
            data.unlock();
            callState(c, c->stateCallback, kStatusRerouteOk, ok);
            if (c->naviInfoCallback != nullptr) c->naviInfoCallback(c->context, &fix, &info);
            data.lock();
        }
        if (c->roadNet) addRouteToNet(*c->roadNet, m, true);
        return;
    }

    if (result != kNaviTransferFailed) {
        char line[48];
        std::snprintf(line, sizeof line, "错误代码%d", result);
        logText(line);
    }
    const double waited = s.clock->now() - t0;
    if (waited < kRerouteIntervalSeconds) {
        if (!s.clock->sleepFor(kRerouteIntervalSeconds - waited, s.reroute.cancelFlag())) return;
    }
    data.lock();
    c->status = kStatusRerouteFailed;
    const bool report = c->stateRepeat == 0;
    const std::string failed = templateText(c, 107);
    data.unlock();
    if (report) callState(c, c->stateCallback, kStatusRerouteFailed, failed);
}

int OnSwitchRoute(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    if (s.reroute.running()) return 0;
    DataLock data(c);
    if (c->status == kStatusRerouting || !c->model) return 0;
    c->status = kStatusRerouting;
    Model* m = c->model.get();
    if (c->trafficJamSwitchCallback == nullptr) {
        m->hasOpt = false;
        m->nearFork = false;
        return 0;
    }
    // The fork's own prompt tells the driver which way the new route leaves the old one.
    std::string prompt;
    if (!m->forkNaviPoint.generators.empty()) {
        const GuidanceGenerator& fork = m->forkNaviPoint.generators.front();
        fork.GenerateEx(fork.trigerDist, prompt);
    }
    m->switchRoute();
    data.unlock();
    int zero = 0;
    c->trafficJamSwitchCallback(c->context, &zero);
    data.lock();
    if (c->roadNet) addRouteToNet(*c->roadNet, m, false);
    data.unlock();
    if (!prompt.empty()) play(c, prompt, kGuidLevelTurn, 200);
    return 0;
}

// ---------------------------------------------------------------- road network

int StartDownLoadNetwork(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    Model* m = c->model.get();
    if (m == nullptr || !c->roadNet) return 0;
    int queued = 0;
    double sum = 0.0;
    const int links = static_cast<int>(m->routeLinks.size());
    while (m->netLinkCursor < links - 1 && sum < m->netDownloadTarget) {
        const RouteLink& rl = m->routeLinks[m->netLinkCursor];
        const double len =
            NaviUtil::Length(m->routePoints, rl.firstPoint, rl.lastPoint - rl.firstPoint + 1);
        if (c->downloadedIds.count(rl.endNodeId) == 0) {
            c->downloadList.push_back(rl.endNodeId);
            ++queued;
        }
        sum += len;
        ++m->netLinkCursor;
    }
    m->netQueuedLength += sum;
    const bool any = !c->downloadList.empty();
    data.unlock();
    if (any) s.network.start([&s] { DownLoadNetworkFuc(s); });
    return queued;
}

void DownLoadNetworkFuc(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    Model* m = c->model.get();
    while (m != nullptr && !c->downloadList.empty()) {
        std::vector<int> batch;
        while (batch.size() < kTopologyBatch && !c->downloadList.empty()) {
            batch.push_back(c->downloadList.front());
            c->downloadList.pop_front();
        }
        const int distance = static_cast<int>(c->netSearchDist);
        data.unlock();
        if (s.network.cancelled()) return;
        std::vector<NaviLink> links;
        std::vector<RouteLink> pairs;
        const int result = m->ReadRoadnetTopologyData(batch, distance, true, links, pairs);
        if (s.network.cancelled()) {
            for (NaviLink& l : links) delete[] l.pPoints;
            return;
        }
        data.lock();
        if (result == 0) {
            for (std::size_t i = 0; i < links.size(); ++i) {
                const int added =
                    c->roadNet && i < pairs.size()
                        ? c->roadNet->AddLink(links[i], pairs[i].startNodeId, pairs[i].endNodeId)
                        : NaviRoadNet::kDuplicateLink;
                if (added == NaviRoadNet::kDuplicateLink || added == NaviRoadNet::kNotALink) {
                    delete[] links[i].pPoints;
                }
            }
            c->downloadedIds.insert(batch.begin(), batch.end());
        } else {
            for (NaviLink& l : links) delete[] l.pPoints;
        }
    }
}

int ServerMapMatch(NaviSession& s) {
    s.mapMatch.start([&s] { DownLoadMapMatch(s); });
    return 0;
}

void DownLoadMapMatch(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    Model* m = c->model.get();
    if (c->posCount == 0 || m == nullptr) return;
    std::vector<_Point_t> points;
    for (int i = 0; i < c->posCount; ++i) points.push_back({c->posList[i].x, c->posList[i].y});
    const int dist = static_cast<int>(std::ceil(c->netSearchDist)) / 2;
    data.unlock();
    if (s.mapMatch.cancelled()) return;
    std::vector<NaviLink> links;
    std::vector<RouteLink> pairs;
    Location_info_t matched;
    const int result = m->DoServerMapMatch(points, dist, links, pairs, matched);
    data.lock();
    if (result == 0 && c->naviMode == kNaviModeNone) {
        c->yawDist = 0.0;
        c->yawCount = 0;
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
        const int added =
            c->roadNet && i < pairs.size() && !s.mapMatch.cancelled()
                ? c->roadNet->AddLink(links[i], pairs[i].startNodeId, pairs[i].endNodeId)
                : NaviRoadNet::kDuplicateLink;
        if (added == NaviRoadNet::kDuplicateLink || added == NaviRoadNet::kNotALink) {
            delete[] links[i].pPoints;
        }
    }
}

// ---------------------------------------------------------------- summary and warnings

int DoMileageGuid(NaviSession& s, _Nav_info_t& info) {
    NaviControl_t* c = s.ctrl;
    DataLock data(c);
    if (!c->model || c->model->vecRouteServiceInfo.empty()) return 0;
    const _RouteService_info_t& first = c->model->vecRouteServiceInfo.front();
    bool shortRoute = false;
    const std::string text =
        MileageText(static_cast<int>(first.routeDistance), first.routeTime, s.now(), shortRoute);
    if (shortRoute) info.bIsArriveTimePlayed = true;
    play(c, text, kGuidLevelTurn);
    return 0;
}

// Called from RouteMatch with dataMutex held.
void ArrivalTimeCheck(NaviSession& s, _Nav_info_t& info) {
    NaviControl_t* c = s.ctrl;
    if (info.timeToEnd > kArrivalPromptMs || info.bIsArriveTimePlayed ||
        (c->options & kOptSummaryAndArrivalTime) == 0 || !c->player) {
        return;
    }
    play(c, ArrivalTimePromptText(s.now()), kGuidLevelStraight);
    info.bIsArriveTimePlayed = true;
}

// Called from OnGuide with dataMutex held.
void WeakSignalCheck(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    if (s.now() - s.lastWeakGpsPromptTime < kWeakSignalGapSeconds) return;
    if (c->stateCallback != nullptr) {
        c->status = kStatusWeakSignal;
        play(c, templateText(c, 115), kGuidLevelWeakSignal);
    }
    s.lastWeakGpsPromptTime = s.now();
}

// Called from LocalMapMatch with dataMutex held.
void SpeedingCheck(NaviSession& s) {
    NaviControl_t* c = s.ctrl;
    if (c->posCount == 0 || !c->model) return;
    const Location_info_t& f = c->posList[c->posCount - 1];
    RouteLink link;
    int index = 0;
    if (f.locStatus != 2 || c->model->FindLinkInRoute(f.curLink, link, index) == 0) return;
    // A link without a known limit (0) is never a reason to warn.
    if ((c->options & kOptSpeedingWarnings) != 0 && c->player && link.speedLimit > 0 &&
        f.cleanSpeed * 3.6 > link.speedLimit &&
        s.now() - s.lastSpeedPromptTime > kSpeedingGapSeconds) {
        if (++c->speedingCount >= kSpeedingFixes) {
            c->speedingCount = 0;
            GuidanceGenerator g(templateText(c, link.speedLimit > 40 ? 102 : 130));
            std::string text;
            g.GenerateSpeedLimit(link.speedLimit, text);
            play(c, text, kGuidLevelWeakSignal);
            s.lastSpeedPromptTime = s.now();
        }
        return;
    }
    c->speedingCount = 0;
}

}  // namespace norvi::map::naviengine
