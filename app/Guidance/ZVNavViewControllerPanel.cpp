// Guidance updates: each engine record turned into the panel, the junction picture, map zoom,
// camera marks, the turn arrow and the distance counters the route screen reports later.
#include <cmath>
#include <cstdio>

#include "Common/Log/WebLogger.h"
#include "app/Guidance/ZVNavBridge.h"
#include "app/Guidance/ZVNavViewController.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Timer.h"
#include "platform/ns/UserDefaults.h"

namespace {

// The digit a character stands for: ASCII or full-width.
std::optional<int> digitOf(char32_t c) {
    if (c >= U'0' && c <= U'9') return int(c - U'0');
    if (c >= 0xFF10 && c <= 0xFF19) return int(c - 0xFF10);
    return std::nullopt;
}

// Decodes one UTF-8 character at `i` (the text is valid UTF-8); returns its length.
size_t decode(const std::string& s, size_t i, char32_t& out) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > s.size()) len = 1;
    out = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) out = (out << 6) | (b(k) & 0x3F);
    return len;
}

}  // namespace

std::string ZVNavViewController::roadNameTextToShowText(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        char32_t c = 0;
        const size_t len = decode(name, i, c);
        if (const auto d = digitOf(c)) {
            out += char('0' + *d);
        } else if (c >= 0xFF21 && c <= 0xFF3A) {
            out += char('A' + (c - 0xFF21));
        } else {
            out.append(name, i, len);
        }
        i += len;
    }
    return out;
}

std::optional<std::string> ZVNavViewController::turnIconName(int t, int n, int i, int d) {
    const bool gateway = t == 3 || t == 4;
    if (t == 1 && n >= 3 && i == n) return "navi_fork_rightest";
    if (t == 1 && n >= 3 && i == 1) return "navi_fork_leftest";
    if (t == 1 && n == 3 && i == 2) return "navi_divergence_middle";
    if (gateway && (d == -1 || d == -2 || d == -3)) return "navi_gateway_to_right";
    if (gateway && (d == 1 || d == 2 || d == 3)) return "navi_gateway_to_left";
    if (t == 6) return "navi_start";
    if (t == 7) return "navi_reach";
    if (t == 0 && (d == -2 || d == -3)) return "navi_right";
    if (d == 5) return "navi_turn_right_U-turn";
    if (t == 1 && n >= 2 && i == 2) return "navi_fork_right";
    if (t == 1 && n >= 2 && i == 1) return "navi_fork_left";
    if (t == 0 && (d == 2 || d == 3)) return "navi_left";
    if (d == 4) return "navi_turn_left_U-turn";
    if (t == 0 && d == 0) return std::nullopt;
    if (t == 2) return "navi_island";
    if (t == 0 && d == -1) return "navi_slight_right";
    if (t == 0 && d == 1) return "navi_slight_left";
    if (t == 1 && n >= 4) return "navi_fork_left_n";
    return std::nullopt;
}

void ZVNavViewController::handleNavInfo(const ZVNaviInfo& r) {
    const int length = routeInfo ? static_cast<int>(routeInfo->distance) : 0;
    timeToEnd_ = r.timeToEnd / 1000;
    if (isFirstNavInfo()) {
        showNavigationProgressBar();
        navigationProgressBar()->setTimeToEnd(timeToEnd_);
        setIsFirstNavInfo(false);
        sendLog(1401);
    }
    // A record beyond the route's end (a growing distance) counts as the start of the route.
    if (r.distToEnd >= length) {
        distanceToEnd_ = length;
        distanceToStrat_ = 0;
    } else {
        distanceToEnd_ = std::max(0, r.distToEnd);
    }
    const int driven = std::max(0, length - distanceToEnd_ - distanceToStrat_);
    allDistance_ += driven;
    unPostNavdistance_ += driven;
    if (unPostNavdistance_ >= kUnpostStepMetres) {
        auto& defaults = ns::UserDefaults::standard();
        defaults.setInteger(
            kUnpostNavRecordDistanceKey,
            defaults.integerWithin(kUnpostNavRecordDistanceKey, 0, kMostUnpostNavRecord)
                    .value_or(0) +
                unPostNavdistance_);
        unPostNavdistance_ = 0;
    }
    distanceToStrat_ = std::max(0, length - distanceToEnd_);
    // 0 / 0 at the very start is no progress, not NaN.
    const int trip = allDistance_ + distanceToEnd_;
    trafficBarPosition_ = trip > 0 ? float(allDistance_) / float(trip) : 0.0f;
    updateLocationInTrafficBar(trafficBarPosition_);
    updateTrafficBarColorWithPassedDistance();
    if (allDistance_ > kMoreThanMetres)
        if (auto d = delegate()) d->navMoreThan100m();
    hideNavigationLoadingBar();
    if (trafficNotifyView_) {
        if (distanceToNextTrafficSegment() > kJamNearMetres) {
            updateTrafficNotification();
        } else {
            dismissTrafficNofity();
            stopHighLightTraffic();
        }
    }

    const std::string garmin = r.garmin.value_or("");
    if (garmin.empty() || dragMapWhenGarmin_) {
        if (garmin.empty()) dragMapWhenGarmin_ = false;
        hideRoadGuide();
        showNavigationProgressBar();
        {
            QMNavigationProgressView& p = *navigationProgressBar();
            p.setProgress(r.percent);
            std::string road = r.nextRoadName.value_or("");
            if (road.empty()) road = kUnnamedRoad;
            const std::string shown = roadNameTextToShowText(road);
            if (shown != p.enteringRoad()) p.setEnteringRoad(shown);
            p.setDistanceToDest(r.distToEnd);
            p.setLeftTurnDistance(r.distToNaviPoint);
            if (const auto icon = turnIconName(r.type, r.nFork, r.idxFork, r.turnTo)) {
                if (auto image = gfx::Image::named(*icon)) {
                    driveHintName_ = *icon;
                    p.setDriveHintImage(std::move(image));
                    p.setTurnIndexNumber(r.type == 2
                                             ? std::optional<std::string>(std::to_string(r.idxFork))
                                             : std::nullopt);
                }
            }
        }
    } else {
        showRoadGuide(garmin, r.picSource, r.picType, r.distToNaviPoint,
                      r.nextRoadName.value_or(""));
        hideNavigationProgressBar();
    }
    if (r.iMapState == 2) mapZoomOut();
    if (r.iMapState == 1) mapZoomIn(r.iIdxNaviPoint);
    if (r.iCameraState == 2) clearCameraOnMap();
    if (r.iCameraState == 1) drawCameraOnMap(r.cameraPoint, r.camSpeedLimit);
    if (r.iArrowState == 2) clearDirectOnMap();
    if (r.iArrowState == 1) drawNaviArrowOnMapWithIndexNaviPointInRoad(r.iIdxNaviPoint, true);
}

void ZVNavViewController::setArriveTime() {
    navigationProgressBar()->setTimeToEnd(timeToEnd_);
}

void ZVNavViewController::changeArriveState() {
    setArriveTime();
    sendLog(1417);
    if (arriveTimeTimer_) arriveTimeTimer_->invalidate();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    arriveTimeTimer_ = ns::Timer::scheduled(kArriveTimeSeconds, true, [weak] {
        if (auto self = weak.lock()) self->setArriveTime();
    });
}

void ZVNavViewController::tapTurnType() {
    sendLog(1416);
}

void ZVNavViewController::touchViewEnd() {
    hideRoadGuide();
    dragMapWhenGarmin_ = true;
}
