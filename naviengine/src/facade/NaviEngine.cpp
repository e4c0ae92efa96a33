#include "naviengine/src/facade/NaviEngine.h"

#include <cstdio>
#include <cstring>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/StoredFile.h"
#include "naviengine/src/facade/DeviceIdentity.h"
#include "naviengine/src/guidance/Logger.h"

namespace norvi::map::naviengine {
namespace {

// A fix a second for a day's drive is some 7 MB; more than this is no track of a drive.
constexpr std::size_t kTrackFileLimitBytes = 64 << 20;
constexpr int kDeviceParam = 4;
constexpr char kFixLinePrefix[] = "location:";

void logText(const std::string& text) {
    Logger::NaviLog(Logger::kText, text.c_str());
}

}  // namespace

std::vector<Location_info_t>& NaviEngine::replayFixes() {
    static std::vector<Location_info_t> fixes;
    return fixes;
}

std::size_t& NaviEngine::replayIndex() {
    static std::size_t index = 0;
    return index;
}

std::vector<_Point_t>& NaviEngine::shapePoints() {
    static std::vector<_Point_t> points;
    return points;
}

DeviceModel NaviEngine::getDeviceType(const std::string& platform) {
    return DeviceModelFromPlatform(platform);
}

NaviEngine::NaviEngine(Clock clock) : naviManager(std::move(clock)) {
    const DeviceIdentity& device = DeviceIdentity::shared();
    naviManager.SetDeviceModel(getDeviceType(device.platform));
    setUsrParams(device.keychainUDID, device.visitId, kDeviceParam);
}

NaviEngine::~NaviEngine() = default;  // the manager stops the session, then the block goes

std::shared_ptr<NaviEngine> NaviEngine::init(Clock clock) {
    return std::make_shared<NaviEngine>(std::move(clock));
}

void NaviEngine::set_naviCtrl(ControlBlock control) {
    naviCtrl_ = std::move(control);
}

void NaviEngine::setNaviCtrl(ControlBlock control) {
    naviCtrl_ = std::move(control);
    if (!naviCtrl_) return;
    if (naviCtrl_->uuid.empty()) naviCtrl_->uuid = DeviceIdentity::shared().keychainUDID;
    naviManager.init(*naviCtrl_);
}

void NaviEngine::configure(ControlBlock control, const std::string& url, bool setMode) {
    naviCtrl_ = std::move(control);
    if (naviCtrl_) naviManager.init(*naviCtrl_);
    naviManager.SetDataType(DATA_TYPE_PB);
    naviManager.SetServer(url);
    if (setMode) naviManager.SetMode(naviMode_);
    if (naviCtrl_) naviManager.SetUUID(naviCtrl_->uuid);
}

void NaviEngine::setSearchType(int type) {
    searchType_ = type;
    const DeviceIdentity& d = DeviceIdentity::shared();
    char buf[512];
    if (type >= 0) {
        std::snprintf(buf, sizeof buf, "moblog=d:%s,u:%s,pd:4,st:%d", d.keychainUDID.c_str(),
                      d.visitId.c_str(), type);
    } else {
        std::snprintf(buf, sizeof buf, "moblog=d:%s,u:%s,pd:4", d.keychainUDID.c_str(),
                      d.visitId.c_str());
    }
    SetStrUserParams(buf);
}

int NaviEngine::ReadLocInfo(const std::string& path, std::vector<Location_info_t>& out) {
    out.clear();
    // A track is a file a person names: a FIFO there is refused rather than waited on, and a
    // folder, a device or a file past any drive's length is no track.
    std::string text, why;
    if (ReadStoredFile(path, kTrackFileLimitBytes, text, &why) != StoredRead::kRead) {
        NaviConsoleLine(NaviConsoleLevel::kWarning,
                        "error open file: " + path + (why.empty() ? "" : " (" + why + ")"));
        return kNaviTrackNotOpened;
    }
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Only fix lines are read: the raw fix log this replays opens with its session's start
        // time, which is no fix and no fault.
        if (line.compare(0, sizeof kFixLinePrefix - 1, kFixLinePrefix) != 0) continue;
        Location_info_t fix;
        long time = 0;
        const int got = std::sscanf(line.c_str(),
                                    "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf",
                                    &fix.x, &fix.y, &fix.accuracy, &fix.speed, &time, &fix.bearing);
        // A track that stops making sense is not replayed in part: the drive it would show is
        // not the one recorded.
        if (got != 6) {
            logText("track line " + std::to_string(number) + " malformed: " + path);
            out.clear();
            return kNaviTrackNotOpened;
        }
        fix.time = static_cast<int>(time);
        if (fix.x > 1e-6) out.push_back(fix);
    }
    return kNaviOk;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromRangeTo(
    _Point_t from, int range, _Point_t to, int tactic, int iChoosed, int naviMode,
    const std::string& url, ControlBlock control, bool traffic, bool reTime,
    const std::string& naviLog, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->isRealStopNavi_ = true;
    e->naviLog_ = naviLog;
    e->configure(std::move(control), url, true);
    std::vector<Location_info_t>& fixes = replayFixes();
    if (!e->naviLog_.empty() && ReadLocInfo(e->naviLog_, fixes) != 0) {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "Load Track file Error");
    }
    if (!e->naviLog_.empty() && !fixes.empty()) {
        from = {fixes.front().x, fixes.front().y};
        to = {fixes.back().x, fixes.back().y};
    }
    e->naviManager.SetRouteEx(std::vector<_Point_t>{from}, range, to, {}, traffic, tactic, naviMode,
                              iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromUidToUid(
    const std::string& fromUid, const std::string& toUid, int tactic, int iChoosed, int naviMode,
    const std::string& url, ControlBlock control, bool traffic, bool reTime, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, true);
    e->naviManager.SetRouteEx(fromUid, toUid, {}, traffic, tactic, naviMode, iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromUidTo(
    const std::string& fromUid, _Point_t to, int tactic, int iChoosed, int naviMode,
    const std::string& url, ControlBlock control, bool traffic, bool reTime, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, true);
    e->naviManager.SetRouteEx(fromUid, to, {}, traffic, tactic, naviMode, iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromRangeToUid(
    _Point_t from, int range, const std::string& toUid, int tactic, int iChoosed, int naviMode,
    const std::string& url, ControlBlock control, bool traffic, bool reTime, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, true);
    e->naviManager.SetRouteEx(from, range, toUid, {}, traffic, tactic, naviMode, iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromFav(const std::string& favouriteId,
                                                             _Point_t start, int range,
                                                             int /*tactic*/, int iChoosed,
                                                             int naviMode, const std::string& url,
                                                             ControlBlock control, bool traffic,
                                                             bool reTime, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, true);
    e->naviManager.SetRouteEx(favouriteId, start, range, traffic, iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromShared(
    const std::string& sharedId, int /*tactic*/, int iChoosed, int naviMode, const std::string& url,
    ControlBlock control, bool traffic, bool reTime, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, true);
    e->naviManager.SetRouteEx(sharedId, traffic, iChoosed, reTime);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromJam(
    const std::string& routeId, _Point_t start, int /*tactic*/, int iChoosed, int naviMode,
    const std::string& url, ControlBlock control, int timeLeft,
    std::vector<_Traffic_info_t>& traffic, bool& optRoute, const std::string& ts, Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, false);
    e->naviManager.SetRouteEx(routeId, start, timeLeft, traffic, iChoosed, optRoute, ts);
    return e;
}

std::shared_ptr<NaviEngine> NaviEngine::initWithRouteFromJamWithRef(
    const std::string& routeId, _Point_t start, int linkID, const std::string& refRoute,
    int /*tactic*/, int iChoosed, int naviMode, const std::string& url, ControlBlock control,
    int timeLeft, std::vector<_Traffic_info_t>& traffic, bool& optRoute, const std::string& ts,
    Clock clock) {
    auto e = std::make_shared<NaviEngine>(std::move(clock));
    e->naviMode_ = naviMode;
    e->configure(std::move(control), url, false);
    e->naviManager.SetRouteEx(routeId, start, linkID, timeLeft, refRoute, traffic, iChoosed,
                              optRoute, ts);
    return e;
}

int NaviEngine::requestRouteFromJam(const std::string& routeId, _Point_t start, int iChoosed,
                                    const std::string& url, int timeLeft,
                                    std::vector<_Traffic_info_t>& traffic, bool& optRoute,
                                    const std::string& ts) {
    naviManager.SetServer(url);
    return naviManager.SetRouteEx(routeId, start, timeLeft, traffic, iChoosed, optRoute, ts);
}

int NaviEngine::requestRouteFromJamWithRef(const std::string& routeId, _Point_t start, int linkID,
                                           const std::string& refRoute, int iChoosed,
                                           const std::string& url, int timeLeft,
                                           std::vector<_Traffic_info_t>& traffic, bool& optRoute,
                                           const std::string& ts) {
    naviManager.SetServer(url);
    return naviManager.SetRouteEx(routeId, start, linkID, timeLeft, refRoute, traffic, iChoosed,
                                  optRoute, ts);
}

int NaviEngine::startNavi() {
    replayIndex() = 0;
    return naviManager.Start();
}

int NaviEngine::stopNavi() {
    replayIndex() = 0;
    return isRealStopNavi_ ? naviManager.Stop() : 0;
}

int NaviEngine::locationChanged(const Location_info_t* fix) {
    if (naviLog_.empty()) {
        naviManager.locationChanged(fix);
        return 0;
    }
    std::size_t& at = replayIndex();
    if (at < replayFixes().size()) naviManager.locationChanged(&replayFixes()[at++]);
    return 0;
}

void NaviEngine::getRoute() {
    shapePoints().clear();
    naviManager.GetRoutePoints(shapePoints());
    isRealStopNavi_ = true;
}

std::optional<std::vector<NaviEngine::PlatformPoint>>
NaviEngine::getDirectionPointsWithIndexNaviPointInRoad(int i, bool single) {
    if (shapePoints().empty()) getRoute();
    const auto& pts = shapePoints();
    const int n = static_cast<int>(pts.size());
    if (n == 0 || i >= n) return std::nullopt;
    std::vector<PlatformPoint> out;
    const int last = single ? i + 1 : i + 2;
    for (int k = i - 1; k <= last; ++k) {
        if (k < 0 || k >= n) return std::nullopt;
        out.emplace_back(static_cast<float>(pts[k].x), static_cast<float>(pts[k].y));
    }
    return out;
}

int NaviEngine::getRouteTrafficDetail(std::vector<std::string> ids,
                                      std::vector<_Traffic_info_t>& out, const std::string& url,
                                      const std::string& ts) {
    naviManager.SetServer(url);
    return naviManager.FetchTrafficDetail(std::move(ids), out, ts);
}

int NaviEngine::getRouteTrafficSummary(std::vector<std::string> ids,
                                       std::vector<_Traffic_info_t>& out, const std::string& url,
                                       const std::string& ts) {
    naviManager.SetServer(url);
    return naviManager.FetchTrafficSummary(std::move(ids), out, ts);
}

void NaviEngine::clearLogs() {
    namespace fs = std::filesystem;
    const fs::path root = DeviceIdentity::shared().documentsFolder;
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string rel = fs::relative(p, root, ec).string();
        const bool rd = rel.size() > 3 && rel.ends_with("RD");
        if (p.extension() == ".tmp" || rel.find("RD.Data") != std::string::npos ||
            rel.find("RD.DirPD") != std::string::npos || rd) {
            doomed.push_back(p);
        }
    }
    for (const fs::path& p : doomed) fs::remove_all(p, ec);
}

}  // namespace norvi::map::naviengine
