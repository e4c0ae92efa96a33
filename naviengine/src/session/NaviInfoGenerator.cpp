#include "naviengine/src/session/NaviInfoGenerator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/model/GarminGenerator.h"
#include "naviengine/src/model/Model.h"

namespace norvi::map::naviengine {
namespace {

constexpr const char* kStartPrompt = "开始导航";
constexpr long kTagDefault = 100;
constexpr long kTagIdle = 10;
// The route service's time for a traffic segment it gives no speed for.
constexpr double kStandstillSegmentSeconds = 15.0;

void logText(const std::string& text) {
    Logger::NaviLog(Logger::kText, text.c_str());
}

std::string format(const char* fmt, long a, long b = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string templateText(Model& model, int id) {
    return model.serverTemplates[id];  // an id the set lacks yields (and adds) an empty text
}

bool isStraightOnText(const std::string& t) {
    return t == "前方路口直行," || t == "前方路口直行";
}

}  // namespace

NaviInfoGenerator::NaviInfoGenerator()
    : now([] { return static_cast<long>(std::time(nullptr)); }) {}

bool NaviInfoGenerator::takeArrival(Model& model, Player& player, _Nav_info_t& info,
                                    const char* logLine) {
    if (!player.takeArrival(info.arrivalCallback)) return false;
    logText(format(logLine, model.nextManoeuvre, static_cast<long>(model.naviPoints.size())));
    logText(format("ETA_LOG: endTime=%ld", now()));
    return true;
}

double NaviInfoGenerator::restOfRoute(const Model& m, int i) {
    const auto& pts = m.routePoints;
    const bool same = restFor_ == pts.data() && rest_.size() == pts.size() && !pts.empty() &&
                      pts.front().x == restFirst_.x && pts.front().y == restFirst_.y &&
                      pts.back().x == restLast_.x && pts.back().y == restLast_.y;
    if (!same) {
        rest_.assign(pts.size(), 0.0);
        for (int k = static_cast<int>(pts.size()) - 2; k >= 0; --k) {
            rest_[k] = rest_[k + 1] + NaviUtil::Distance(pts[k], pts[k + 1]);
        }
        restFor_ = pts.data();
        if (!pts.empty()) {
            restFirst_ = pts.front();
            restLast_ = pts.back();
        }
    }
    return i >= 0 && i < static_cast<int>(rest_.size()) ? rest_[i] : 0.0;
}

float NaviInfoGenerator::RouteProgress(int distToNaviPoint, double stretch) {
    // Two manoeuvres at one place leave a stretch of no length: nothing to divide by.
    if (!(stretch > 0)) return 0.0f;
    const double p = 1.0 - distToNaviPoint / stretch;
    return p < 0 ? 0.0f : static_cast<float>(p);
}

namespace {

// Metres from `at` to the end of the link's shape: from the nearest point of the nearest
// segment on. Negative when the link's shape is not within the route's points.
double RestOfLink(const std::vector<_Point_t>& pts, const RouteLink& link, const _Point_t& at) {
    const int first = link.firstPoint, last = link.lastPoint;
    if (first < 0 || last >= static_cast<int>(pts.size()) || first >= last) return -1;
    int nearest = first;
    double best = -1;
    for (int i = first; i < last; ++i) {
        const _Point_t& a = pts[i];
        const _Point_t& b = pts[i + 1];
        const _Point_t foot = NaviUtil::IsProjectOnLineSegment(at, a, b)
                                  ? NaviUtil::ProjectPoint(at, a, b)
                                  : (NaviUtil::Distance(at, a) < NaviUtil::Distance(at, b) ? a : b);
        const double d = NaviUtil::Distance(at, foot);
        if (best < 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    return NaviUtil::Distance(at, pts[nearest + 1]) +
           NaviUtil::Length(pts, nearest + 1, last - nearest);
}

}  // namespace

int NaviInfoGenerator::EstimateTimeToEnd(const Model& model, int k, const _Point_t& at) const {
    const auto& links = model.routeLinks;
    const int n = static_cast<int>(links.size());
    // Switched off, the estimate is the route's own: no link takes the traffic's time.
    const std::vector<_Traffic_segment_t> traffic =
        model.noTrafficEta ? std::vector<_Traffic_segment_t>{} : model.LinkTraffic();
    // A link without traffic, or with a length or speed below 0, keeps its own travel time.
    const auto timedByTraffic = [&](int m) {
        return m < static_cast<int>(traffic.size()) && traffic[m].length >= 0 &&
               traffic[m].speed >= 0;
    };
    // As the service times a segment: 15 s where it gives no speed.
    const auto trafficMs = [&](int m, double metres) {
        const int kmh = traffic[m].speed;
        return (kmh == 0 ? kStandstillSegmentSeconds : metres * 3.6 / kmh) * 1000;
    };
    // A negative extra time from the service would take time off the drive.
    const auto fixedMs = [&](int m) { return std::max(0, links[m].fixedSecs) * 1000.0; };

    // Milliseconds are summed as they are and rounded once: cut to whole seconds link by link,
    // links shorter than a second of driving would count for nothing, and a long route of
    // short links would seem minutes from its end.
    double e = 0;
    int m = k < 0 ? 0 : k;
    if (k >= 0 && k < n && timedByTraffic(k)) {
        // Only the part of the current link still ahead is driven.
        const double rest = RestOfLink(model.routePoints, links[k], at);
        if (rest >= 0) {
            e += trafficMs(k, rest) + fixedMs(k);
            ++m;
        }
    }
    for (; m < n; ++m) {
        e += fixedMs(m) + (timedByTraffic(m) ? trafficMs(m, traffic[m].length)
                                             : std::max(0, links[m].travelTime));
    }
    return static_cast<int>(std::llround(std::min(e, static_cast<double>(INT_MAX))));
}

int NaviInfoGenerator::Generate(Model* model, Player* player, Location_info_t& fix,
                                _Nav_info_t& info, Navi_status_t status, int passKind) {
    if (!promptTimeStarted) {
        promptTimeStarted = true;
        lastPromptTime = now();
    }
    info.guidance.clear();
    if (model == nullptr) return 0;
    Model& m = *model;

    if (fix.y > 1.0 && fix.x > 1.0 && passKind == kPassStartInit) {
        m.nextManoeuvre = 1;
        if (info.timeToEnd == 0 && !m.vecRouteServiceInfo.empty()) {
            info.timeToEnd = m.vecRouteServiceInfo.front().routeTime * 1000;
            if (info.timeToEnd < kShortRouteMs) info.bIsArriveTimePlayed = true;
        }
        return 0;
    }
    if (passKind > 0) {
        lastNaviIdx = 0;
        info.iArrowState = 1;
    }
    info.garmin.clear();

    if (fix.locStatus != 2) {
        if (status == 2 && player != nullptr)
            player->playGuidance(kStartPrompt, kGuidLevelUrgent, kTagDefault);
        info.speed = static_cast<float>(fix.cleanSpeed);
        info.bYawed = true;
        fix.isYaw = true;
        return 0;
    }

    RouteLink link;
    int k = -1;
    if (m.FindLinkInRoute(fix.curLink, link, k) == 0) {
        info.bYawed = true;
        fix.isYaw = true;
        const LineKey reversed{uturnLink.to, uturnLink.from};
        if (uturnPending && m.uturnCount < 2 && fix.curLink == reversed) {
            uturnPending = false;
            ++m.uturnCount;
        } else {
            uturnPending = false;
            m.uturnCount = 0;
        }
        // Standing at the destination off the route, fix after fix: the arrival is said once.
        if (player != nullptr && m.NearEnd(fix) == 1 &&
            takeArrival(
                m, *player, info,
                "Ending log from naviInfoGen deviating: curNaviPoint=%ld naviPointsSize=%ld")) {
            const std::string arrive = templateText(m, 120);
            if (info.naviMode == kNaviModeBackground) {
                info.guidance = arrive;
                player->playBckgGuidance(arrive, kGuidLevelUrgent, kTagDefault, info);
            } else {
                player->playGuidance(arrive, kGuidLevelUrgent, kTagDefault);
            }
        }
        info.speed = static_cast<float>(fix.cleanSpeed);
        m.curLinkIndex = -1;
        if (status == 2 && player != nullptr)
            player->playGuidance(kStartPrompt, kGuidLevelUrgent, kTagDefault);
        return 0;
    }
    m.curLinkIndex = k;
    info.bYawed = false;
    fix.isYaw = false;
    m.uturnCount = 0;

    info.location = fix.matchedPoint;
    info.speed = static_cast<float>(fix.cleanSpeed);
    info.timeToEnd = EstimateTimeToEnd(m, k, fix.matchedPoint);
    if (m.etaLogPending) {
        logText(format("ETA_LOG: curTime=%ld ETA_ms=%ld", now(), info.timeToEnd));
        m.etaLogPending = false;
    }

    NaviPoint np;
    std::string text;
    std::string second = info.naviMode == kNaviModeBackground ? "NEED" : "";
    double d = 0;
    const bool fresh = !(status == 1 || status == 9);
    if (m.FindCurNaviPoint(fix.matchedPoint, fix.curLink, np, text, second, d, fix.speed, fresh) !=
        0) {
        trafficAndCameras(m, player, fix, info, np);
        return 0;
    }

    if (m.forkOptEnabled && (info.iGuidOption & 0x08) != 0) {
        std::string forkText;
        double forkDist = 0;
        if (m.isNearForkPoint(fix.matchedPoint, np, fix.curLink, forkText, forkDist) &&
            player != nullptr) {
            m.nearFork = true;
        }
        char note[160];
        std::snprintf(note, sizeof note,
                      "OPT_ST=%c dist=%lf trigDist=%d logID=", m.nearFork ? 'Y' : 'N', forkDist,
                      m.trigDist);
        fix.note = note + m.logId;
        if (m.nearFork) return 0;
    } else {
        fix.note = "NO_OPT";
    }

    const int count = static_cast<int>(m.naviPoints.size());
    info.curRoadName = np.roadName;
    info.nextRoadName = np.gotoRoad;
    info.distToNaviPoint = static_cast<int>(d);
    info.turnTo = np.turnTo;
    info.type = np.type;
    info.roadLevel = np.roadLevel;
    info.nFork = np.forkCount;
    info.idxFork = np.forkIndex;
    if (m.nextNaviPoint >= 0 && m.nextNaviPoint < count) {
        const NaviPoint& next = m.naviPoints[m.nextNaviPoint];
        double tail = next.distanceToTail;
        // A reply without the distance to the end leaves it 0 before the destination: measure
        // the rest of the route instead of announcing the next manoeuvre as the end.
        const int points = static_cast<int>(m.routePoints.size());
        if (tail <= 0 && m.nextNaviPoint < count - 1 && next.idx >= 0 && next.idx < points) {
            tail = restOfRoute(m, next.idx);
        }
        info.distToEnd = static_cast<int>(d + tail);
    }
    double total = 0;
    for (int i = m.prevManoeuvre; i < m.nextManoeuvre && i < count; ++i) {
        if (i < 0) continue;
        total += m.naviPoints[i].distanceToNext;
        if (i >= m.nextNaviPoint) info.distToNaviPoint += m.naviPoints[i].distanceToNext;
    }
    info.percent = np.idx > 0 ? RouteProgress(info.distToNaviPoint, total) : 0.0f;

    info.iMapState = 0;
    const bool newPoint = lastNaviIdx != np.idx;
    if (np.type == kPointDestination) {
        info.iArrowState = 2;
    } else if (!newPoint && lastNaviIdx != 0) {
        if (!(info.iArrowState == 1 && !info.bIsCallbacked)) {
            info.iIdxNaviPoint = np.idx;
            info.iArrowState = 0;
        }
    } else {
        info.iIdxNaviPoint = np.idx;
        info.iArrowState = 1;
        info.bIsCallbacked = false;
    }

    int near = 0;
    if (np.generators.size() >= 2) {
        const bool longRange = np.roadLevel == 1 || np.roadLevel == 4;
        if (np.generators[0].trigerDist > (longRange ? 2000 : 300)) near = 1;
    }
    int mapState;
    bool nearPending = false;
    if (m.nextManoeuvre >= 0 && m.nextManoeuvre < count) {
        const NaviPoint& man = m.naviPoints[m.nextManoeuvre];
        nearPending = man.generators.size() >= 2 && !man.generators[near].played;
    }
    if (np.type <= 4 && !text.empty() && !nearPending) {
        mapState = 1;
    } else {
        mapState = (lastNaviIdx != 0 && lastNaviIdx != np.idx) ? 2 : 0;
    }
    info.iMapState = mapState;
    fix.mapState = mapState;

    if (passKind == kPassResumeInit) return 0;

    if (text.empty()) {
        if (player != nullptr && now() - lastPromptTime > kIdleReminderSeconds &&
            info.distToNaviPoint > kIdleReminderMinMetres) {
            GuidanceGenerator idle(templateText(m, 108));
            std::string reminder;
            idle.GenerateEx(info.distToNaviPoint, reminder);
            player->playGuidance(reminder, kGuidLevelIdle, kTagIdle);
            lastPromptTime = now();
        }
    } else {
        info.guidance = text;
        const Navi_guid_level level = info.turnTo == 0 ? kGuidLevelStraight : kGuidLevelTurn;
        info.guidanceLevel = level;
        if (status == 2 && player != nullptr && text.find(kStartPrompt) == std::string::npos) {
            player->playGuidance(kStartPrompt, kGuidLevelUrgent, kTagDefault);
        }
        if (player != nullptr) {
            std::string spoken = text;
            if (!m.promptPrefix.empty()) {
                spoken = m.promptPrefix + text;
                m.promptPrefix.clear();
            }
            if (info.naviMode == kNaviModeBackground && !second.empty() && second != "NEED" &&
                !isStraightOnText(text)) {
                if (second.back() == ',') second.pop_back();
                info.guidance = second;
                player->playBckgGuidance(spoken, level, kTagDefault, info);
            } else {
                player->playGuidance(spoken, level, kTagDefault);
            }
        }
        lastPromptTime = now();
        lastPromptLen = static_cast<int>(text.size()) / 10;
    }

    if ((np.type == kPointDestination || m.nextManoeuvre == count - 1) && player != nullptr &&
        m.NearEnd(fix) == 1 && m.nextManoeuvre >= 0 && m.nextManoeuvre < count) {
        const auto& gens = m.naviPoints[m.nextManoeuvre].generators;
        // A drop-out may carry the vehicle past a prompt's window unheard; such a prompt can
        // no longer be due (the distance only shrinks), and arrival must not wait for it.
        const bool nothingDue =
            std::all_of(gens.begin(), gens.end(), [d](const GuidanceGenerator& g) {
                return g.played || (g.minDist != INT_MAX && d <= g.minDist);
            });
        if (nothingDue) {
            takeArrival(m, *player, info,
                        "Ending log from no deviating: curNaviPoint=%ld naviPointsSize=%ld");
        }
    }

    info.picSource = info.picType = 0;
    if (!(info.naviMode == kNaviModeBackground || (info.iGuidOption & 0x02) == 0 ||
          np.garmin.empty())) {
        GarminGenerator pictures(picFolder, m.picVersion);
        std::string path;
        const bool present = pictures.Check(np.garmin, path) == 0;
        const bool nearSpoken =
            !np.generators.empty() &&
            np.generators[static_cast<size_t>(near) < np.generators.size() ? near : 0].played;
        if (present && nearSpoken && m.nextNaviPoint == m.nextManoeuvre &&
            info.distToNaviPoint <= kPictureMaxMetres) {
            info.garmin = path;
            info.picSource = np.picSource;
            info.picType = np.picType;
        }
    }
    lastNaviIdx = np.idx;
    trafficAndCameras(m, player, fix, info, np);
    return 0;
}

void NaviInfoGenerator::trafficAndCameras(Model& m, Player* player, const Location_info_t& fix,
                                          _Nav_info_t& info, const NaviPoint& np) {
    if (now() - lastPromptTime < lastPromptLen) {
        NaviConsoleLine(NaviConsoleLevel::kDebug, "LastPeriod " + std::to_string(lastPromptLen));
        return;
    }
    lastPromptLen = 0;
    if ((info.iGuidOption & 0x10) != 0 && m.trafficPrompts) {
        if (!m.vecRouteServiceInfo.empty()) {
            m.travelled = m.vecRouteServiceInfo.back().distance - info.distToEnd;
        }
        std::string text;
        double dist = 0;
        if (m.processTrafficGuid(fix.matchedPoint, np, fix.curLink, text, dist) == 0 &&
            player != nullptr) {
            player->playGuidance(text, kGuidLevelStraight, kTagDefault);
            lastPromptTime = now();
            lastPromptLen = static_cast<int>(text.size()) / 10;
        }
    }
    if (now() - lastPromptTime < lastPromptLen) return;
    lastPromptLen = 0;
    if ((info.iGuidOption & 0x01) == 0) return;
    Camera cam;
    std::string text;
    double dist = 0;
    if (m.FindCurCamera(fix.matchedPoint, np, fix.curLink, cam, text, dist) != 0) return;
    if (text.empty()) {
        info.iCameraState = cam.announced != 0 ? 0 : 2;
        return;
    }
    info.iCameraState = 1;
    if (cam.pointIndex >= 0 && cam.pointIndex < static_cast<int>(m.routePoints.size())) {
        info.cameraPoint = m.routePoints[cam.pointIndex];
    }
    info.camSpeedLimit = cam.speedLimit;
    if (player != nullptr) {
        player->playGuidance(text, kGuidLevelCamera, kTagDefault);
        lastPromptTime = now();
    }
}

}  // namespace norvi::map::naviengine
