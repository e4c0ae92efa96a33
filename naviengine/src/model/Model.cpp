#include "naviengine/src/model/Model.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/StoredFile.h"
#include "naviengine/src/model/CheckedNumber.h"
#include "naviengine/src/pb/guidance.pb.h"

namespace norvi::map::naviengine {

namespace {

std::atomic<unsigned> g_tempSerial{0};

// Some hundred phrases of a line each: a cache past this is not one the engine wrote.
constexpr size_t kTemplateCacheLimitBytes = 4 << 20;

// Unique within the process even for names made in the same second.
std::string UniqueSuffix() {
    return std::to_string(static_cast<long>(time(nullptr))) + "_" +
           std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(g_tempSerial++);
}

}  // namespace

Model::Model() : Model(std::string()) {}

Model::Model(const std::string& path) : dataPath(path) {
    pthread_mutex_init(&modelMutex, nullptr);
    pthread_mutex_init(&trafficMutex, nullptr);
    errorStreamFile = "errorRouteStream_" + UniqueSuffix() + ".tmp";
    optRouteInfo.logId = "NO_LOGID";
    if (!dataPath.empty()) LoadLocalTemplates();
}

Model::~Model() {
    Clear();
    clearOpt();
    vecRouteServiceInfo.clear();
    std::remove(errorStreamFile.c_str());
    delete[] extraNaviLink.pPoints;
    pthread_mutex_destroy(&trafficMutex);
    pthread_mutex_destroy(&modelMutex);
}

int Model::Clear() {
    prevManoeuvre = nextManoeuvre = nextNaviPoint = curCamera = 0;
    curWayPoint = 1;
    curLinkIndex = -1;
    routePoints.clear();
    routeLinks.clear();
    naviPoints.clear();
    cameras.clear();
    segments.clear();
    vecWayPoints.clear();
    routeLinkIndex.clear();
    return 0;
}

void Model::clearOpt() {
    hasOpt = false;
    nearFork = false;
    optCameras.clear();
    optNaviPoints.clear();
    optWayPoints.clear();
    optRouteLinks.clear();
    optSegments.clear();
    optPoints.clear();
    optRouteInfo.steps.clear();
    optRouteInfo.viaPoints.clear();
    optRouteInfo.waypoints.clear();
    optRouteInfo.routeSegments.clear();
}

int Model::switchRoute() {
    // Without an alternative there is nothing to switch to: the current route stays.
    pthread_mutex_lock(&modelMutex);
    if (!hasOpt) {
        pthread_mutex_unlock(&modelMutex);
        return 0;
    }
    Clear();
    routePoints = optPoints;
    routeLinks = optRouteLinks;
    naviPoints = optNaviPoints;
    cameras = optCameras;
    segments = optSegments;
    vecWayPoints = optWayPoints;
    for (size_t i = 0; i < routeLinks.size(); ++i) {
        routeLinkIndex.emplace(routeLinks[i].key, static_cast<int>(i));
    }
    if (vecRouteServiceInfo.size() > 1) vecRouteServiceInfo.resize(1);
    optRouteInfo.optTimeSaved = optTimeSaved;
    vecRouteServiceInfo.push_back(optRouteInfo);
    clearOpt();
    netLinkCursor = 0;
    netQueuedLength = 0;
    etaLogPending = true;
    pthread_mutex_unlock(&modelMutex);

    pthread_mutex_lock(&trafficMutex);
    trafficValid = true;
    travelled = jamStartDist = jamLength = 0;
    trafficRefresh = true;
    useSummaryTraffic = false;
    detailTraffic = vecRouteServiceInfo.back().traffic;
    routeId = detailTraffic.routeId;
    pthread_mutex_unlock(&trafficMutex);
    routeChanged = true;
    return 0;
}

int Model::GetRouteLinks(std::vector<RouteLink>& out) const {
    out = routeLinks;
    return 0;
}

int Model::FindLinkInRoute(const LineKey& key, RouteLink& out, int& index) const {
    auto it = routeLinkIndex.find(key);
    if (it == routeLinkIndex.end() || it->second < 0 ||
        it->second >= static_cast<int>(routeLinks.size())) {
        return 0;
    }
    out = routeLinks[it->second];
    index = it->second;
    return 1;
}

// ---- template cache ----

std::string Model::TemplateCachePath() const {
    return dataPath + "/" + "localTemplate.cache";
}

namespace {

void StripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// "type:<t>,id:<n>,template:<text>" with the text kept whole, spaces included. The file is
// written from the route service's templates, so its numbers are read whole and in range.
bool ParseTemplateLine(const std::string& line, int& type, int& id, std::string& text) {
    std::string_view rest(line);
    const auto field = [&rest](std::string_view key, int& out) {
        if (rest.substr(0, key.size()) != key) return false;
        rest.remove_prefix(key.size());
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return false;
        const std::optional<int> v = TextIntegerOf<int>(rest.substr(0, comma));
        if (!v) return false;
        out = *v;
        rest.remove_prefix(comma + 1);
        return true;
    };
    constexpr std::string_view kText = "template:";
    if (!field("type:", type) || !field("id:", id) || rest.substr(0, kText.size()) != kText)
        return false;
    text = std::string(rest.substr(kText.size()));
    return true;
}

}  // namespace

bool Model::LoadLocalTemplates() {
    const std::string path = TemplateCachePath();
    // A FIFO in the cache's place is refused, not waited on; a folder or an outsized file is no
    // cache either, and the whole set is asked for again.
    std::string bytes, why;
    const StoredRead found = ReadStoredFile(path, kTemplateCacheLimitBytes, bytes, &why);
    if (found != StoredRead::kRead) {
        if (found == StoredRead::kRefused || found == StoredRead::kUnreadable)
            NaviConsoleLine(NaviConsoleLevel::kWarning,
                            "guidance templates not read: " + path + " (" + why + ")");
        // The first launch has no cache yet: nothing went wrong.
        NaviConsoleLine(NaviConsoleLevel::kDebug,
                        "@@@@@@@@@@------=======> template file open failed!!!   " + path);
        templateVersion = "-1";
        DataFetcher::SetTemplateVersion(templateVersion);
        return true;
    }
    std::istringstream in(bytes);
    std::string line;
    std::string version = "-1";
    if (std::getline(in, line)) {
        StripLineEnd(line);
        const std::string key = "templateVersion:";
        const size_t at = line.find(key);
        if (line.rfind("type:", 0) == 0 && at != std::string::npos) {
            std::string v = line.substr(at + key.size());
            const size_t ws = v.find_first_of(" \t");
            if (ws != std::string::npos) v.resize(ws);
            if (!v.empty()) version = v;
        }
    }
    while (std::getline(in, line)) {
        StripLineEnd(line);
        int type = 0, id = 0;
        std::string text;
        if (!ParseTemplateLine(line, type, id, text)) continue;
        if (type == 1) serverTemplates.emplace(id, text);
        if (type == 2) constants.emplace(id, text);
    }
    templateVersion = version;
    DataFetcher::SetTemplateVersion(templateVersion);
    return false;
}

void Model::ReplaceTemplates(const com::norvi::proto::GuidanceTemplate& set) {
    serverTemplates.clear();
    constants.clear();
    templateVersion = std::to_string(set.version());
    DataFetcher::SetTemplateVersion(templateVersion);

    std::string body = "type:0,templateVersion:" + templateVersion + "\r\n";
    bool oneLineEach = true;
    const auto add = [&body, &oneLineEach](int type, int id, const std::string& text) {
        if (text.find_first_of("\r\n") != std::string::npos) oneLineEach = false;
        body += "type:" + std::to_string(type) + ",id:" + std::to_string(id) + ",template:" + text +
                "\r\n";
    };
    for (const auto& t : set.templates()) {
        serverTemplates.emplace(t.id(), t.text());
        add(1, t.id(), t.text());
    }
    for (const auto& c : set.constants()) {
        constants.emplace(c.id(), c.text());
        add(2, c.id(), c.text());
    }
    if (dataPath.empty()) return;
    const std::string path = TemplateCachePath();
    if (!oneLineEach) {
        // The file keeps one text a line: a text with a line break would come back cut, or as
        // a line of its own. No cache then, and the next start asks for the whole set again.
        NaviConsoleLine(NaviConsoleLevel::kWarning,
                        "guidance templates hold a line break: not cached");
        std::remove(path.c_str());
        return;
    }
    // Written aside and renamed, so that models sharing the folder never read half a file.
    std::string why;
    if (!ReplaceStoredFile(path, body, 0644, &why))
        NaviConsoleLine(NaviConsoleLevel::kWarning,
                        "guidance templates not cached: " + path + " (" + why + ")");
}

// ---- summaries, log id, favourites ----

int Model::GetRouteServiceInfo(_RouteService_info_t& info) const {
    if (vecRouteServiceInfo.empty()) return 1;
    info = vecRouteServiceInfo.front();
    return 0;
}

int Model::GetReRouteServiceInfo(_RouteService_info_t& info) const {
    if (vecRouteServiceInfo.empty()) return 1;
    info = vecRouteServiceInfo.back();
    return 0;
}

void Model::getRouteLogID(std::string& out) const {
    out = vecRouteServiceInfo.empty() ? std::string() : vecRouteServiceInfo.back().logId;
}

void Model::GetRouteRequestUrl(std::string& url) const {
    url = requestUrl;
}

int Model::SaveFavoriteRoute(std::string id, bool withTraffic, bool remove) {
    return DataFetcher::PutFavoriteRoute(id, withTraffic && traffic, remove);
}

void Model::uploadRouteStream(std::string text) {
    // The report is only prepared: there is no upload address for it.
    const size_t size = static_cast<size_t>(replySize) + text.size() + 5;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "Can't malloc enough memory");
        return;
    }
    const int32_t length = static_cast<int32_t>(text.size());
    std::memcpy(buffer.get(), &length, sizeof length);
    std::memcpy(buffer.get() + sizeof length, text.c_str(), text.size() + 1);
}

}  // namespace norvi::map::naviengine
