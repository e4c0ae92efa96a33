#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/NaviLogHook.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/pb/common.pb.h"

namespace norvi::map::naviengine {

// The settings one request is built from, read together so that a setter running meanwhile
// cannot mix two states into one URL.
struct DataFetcher::Settings {
    std::string base;
    std::string fmt;
    std::string up;
    std::string ns;
    std::string cand;
    std::string tv;
    std::string uid;
};

namespace {

// The host's wall clock: on a manual clock a request names the moment the application lives in.
long Now() {
    return static_cast<long>(NaviClock::hostWallNow());
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

// The service takes ranges of 10 to 25 only; smaller ones mean "unknown" (0).
int ClampRange(int range) {
    if (range < 10) return 0;
    if (range > 25) return 25;
    return range;
}

std::string XY(const _Point_t& p) {
    return ConvertToString<double>(p.x) + "," + ConvertToString<double>(p.y);
}

std::string GpsStart(const _Point_t& p, int range, double bearing) {
    return "gps:" + XY(p) + "," + ConvertToString<int>(ClampRange(range)) + "," +
           ConvertToString<int>(static_cast<int>(bearing));
}

std::string XyrStart(const _Point_t& p, int range) {
    return "xyr:" + XY(p) + "," + ConvertToString<int>(ClampRange(range));
}

std::string PointList(const std::vector<_Point_t>& points) {
    std::string out;
    for (const auto& p : points) {
        if (!out.empty()) out += ",";
        out += XY(p);
    }
    return out;
}

template <typename T>
std::string JoinIds(const std::vector<T>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ",";
        if constexpr (std::is_same_v<T, std::string>) {
            out += ids[i];
        } else {
            out += ConvertToString<T>(ids[i]);
        }
    }
    return out;
}

}  // namespace

DataFetcher::Settings DataFetcher::SnapshotSettings(bool readsStartFlag) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    Settings s;
    s.base = urlServer;
    s.fmt = strDataType[dataType == DATA_TYPE_JSON ? 0 : 1];
    s.up = strUPrams;
    if (readsStartFlag) {
        // Only the first request after a guidance start carries the flag; reading clears it.
        const bool first = isStartRequest.exchange(false);
        if (first && !strUPrams.empty()) s.ns = ",ns:1";
    }
    if (!strOptTactics.empty()) s.cand = "&cand=" + strOptTactics;
    s.tv = "&tv=" + strTemplateVersion;
    s.uid = "&userid=" + strUUID;
    return s;
}

void DataFetcher::AddBytes(std::atomic<int32_t>& counter, unsigned long size) {
    counter.fetch_add(static_cast<int32_t>(size));
}

int DataFetcher::Fetch(const std::string& url, std::iostream* stream, DownloadInfo& info, int type,
                       std::atomic<int32_t>& counter, bool routeType) {
    const long start = Now();
    unsigned long size = 0;
    const int result = DoHttpGet(url, stream, size, info.code);
    if (routeType) {
        // Optional tactics go out with one route request only.
        std::lock_guard<std::mutex> lock(settingsMutex);
        strOptTactics.clear();
    }
    AddBytes(counter, size);
    info.type = type;
    info.size = size;
    info.starttime = start;
    info.endtime = Now();
    info.params = "no";
    return result;
}

std::string DataFetcher::RouteTail(const Settings& s, int tactic, int mode,
                                   const std::vector<_Point_t>& viaPoints, int level,
                                   const std::string& deviationKey,
                                   const std::string& deviationValue, bool traffic, bool retime) {
    std::string url =
        "&tactic=" + ConvertToString<int>(tactic) + s.cand + "&mode=" + ConvertToString<int>(mode);
    if (!viaPoints.empty()) url += "&viapoints=" + PointList(viaPoints);
    url += "&level=" + ConvertToString<int>(level) + deviationKey + deviationValue + s.up + s.ns +
           "&time=" + ConvertToString<long>(Now()) + "&traffic=" + Bool(traffic) + "&pictype=webp" +
           "&retime=" + Bool(retime) + s.tv + s.uid;
    return url;
}

int DataFetcher::GetRouteData(const _Point_t& start, int range, const _Point_t& end, int tactic,
                              int mode, const std::vector<_Point_t>& viaPoints, int level,
                              bool deviation, bool traffic, std::iostream* stream, std::string& url,
                              DownloadInfo& info, const std::string& shift, bool retime,
                              double bearing) {
    const Settings s = SnapshotSettings(true);
    const std::string startPart =
        bearing >= 0 ? GpsStart(start, range, bearing) : XyrStart(start, range);
    std::string dev = Bool(deviation);
    if (deviation && !shift.empty()) dev += "&shift=" + shift;
    url = s.base + dirRoute + s.fmt + "?start=" + startPart + "&end=latlon:" + XY(end) +
          RouteTail(s, tactic, mode, viaPoints, level, "&deviation=", dev, traffic, retime);
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetRouteData(const std::string& startUid, const std::string& endUid, int tactic,
                              int mode, const std::vector<_Point_t>& viaPoints, int level,
                              bool deviation, bool traffic, std::iostream* stream, std::string& url,
                              DownloadInfo& info, bool retime) {
    const Settings s = SnapshotSettings(false);
    url = s.base + dirRoute + s.fmt + "?start=uid:" + startUid + "&end=uid:" + endUid +
          RouteTail(s, tactic, mode, viaPoints, level, "&diviation=", Bool(deviation), traffic,
                    retime);
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetRouteData(const _Point_t& start, int range, const std::string& endUid,
                              int tactic, int mode, const std::vector<_Point_t>& viaPoints,
                              int level, bool deviation, bool traffic, std::iostream* stream,
                              std::string& url, DownloadInfo& info, bool retime) {
    const Settings s = SnapshotSettings(false);
    url = s.base + dirRoute + s.fmt + "?start=" + XyrStart(start, range) + "&end=uid:" + endUid +
          RouteTail(s, tactic, mode, viaPoints, level, "&diviation=", Bool(deviation), traffic,
                    retime);
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetRouteData(const std::string& startUid, const _Point_t& end, int tactic,
                              int mode, const std::vector<_Point_t>& viaPoints, int level,
                              bool deviation, bool traffic, std::iostream* stream, std::string& url,
                              DownloadInfo& info, bool retime) {
    const Settings s = SnapshotSettings(false);
    url = s.base + dirRoute + s.fmt + "?start=uid:" + startUid + "&end=latlon:" + XY(end) +
          RouteTail(s, tactic, mode, viaPoints, level, "&diviation=", Bool(deviation), traffic,
                    retime);
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetFavorites(const std::string& routeId, const _Point_t& start, int range,
                              bool traffic, std::iostream* stream, DownloadInfo& info,
                              std::string& url, bool deviation, bool retime, double bearing) {
    const Settings s = SnapshotSettings(true);
    std::string favStart;
    if (bearing >= 0) {
        favStart = "&start=" + GpsStart(start, range, bearing);
    } else if (!(start.x < 0.01 && start.y < 0.01)) {  // below that no position is known yet
        favStart = "&start=" + XyrStart(start, range);
    }
    url = s.base + dirFavorites + "navi/" + "pb" + "?routeid=" + routeId +
          "&traffic=" + Bool(traffic) + s.up + s.ns + favStart + "&retime=" + Bool(retime) +
          s.cand + "&pictype=webp" + "&deviation=" + Bool(deviation) + s.tv + s.uid;
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetSharedRoute(const std::string& sharedId, std::iostream* stream,
                                DownloadInfo& info, bool traffic, bool retime) {
    const Settings s = SnapshotSettings(false);
    const std::string url = s.base + "routerestore/web/" + "pb?sharedid=" + sharedId +
                            "&traffic=" + Bool(traffic) + s.up + "&retime=" + Bool(retime) +
                            s.cand + s.tv + s.uid;
    return Fetch(url, stream, info, kDownloadRoute, routeBytes, true);
}

int DataFetcher::GetSkipJamRoute(const std::string& routeIds, const _Point_t& pos, int travelTime,
                                 std::iostream* stream, DownloadInfo& info, const std::string& ts) {
    const Settings s = SnapshotSettings(false);
    const std::string url = s.base + dirTraffic + "pb?routeids=" + routeIds +
                            "&start=latlon:" + XY(pos) +
                            "&traveltime=" + ConvertToString<int>(travelTime) + s.up +
                            "&deviation=true" + "&ts=" + ts + "&pictype=webp" + s.tv + s.uid;
    return Fetch(url, stream, info, kDownloadTraffic, routeBytes, false);
}

int DataFetcher::GetRefNaviRoute(const std::string& routeIds, const _Point_t& pos, int linkId,
                                 int travelTime, const std::string& refRoute, std::iostream* stream,
                                 DownloadInfo& info, const std::string& ts) {
    const Settings s = SnapshotSettings(false);
    const std::string url = s.base + dirTraffic + "pb?routeids=" + routeIds +
                            "&start=latlon:" + XY(pos) + ",linkid=" + ConvertToString<int>(linkId) +
                            "&traveltime=" + ConvertToString<int>(travelTime) +
                            "&refroute=" + refRoute + s.up + "&deviation=true" + "&ts=" + ts +
                            "&pictype=webp" + s.tv + s.uid;
    return Fetch(url, stream, info, kDownloadTraffic, routeBytes, false);
}

int DataFetcher::GetTrafficDataDetail(const std::vector<std::string>& routeIds,
                                      std::iostream* stream, DownloadInfo& info,
                                      const std::string& ts) {
    const Settings s = SnapshotSettings(false);
    const std::string url =
        s.base + dirTraffic + s.fmt + "?routeids=" + JoinIds(routeIds) + s.up + "&ts=" + ts + s.uid;
    return Fetch(url, stream, info, kDownloadTraffic, trafficBytes, false);
}

int DataFetcher::GetTrafficDataSummary(const std::vector<std::string>& routeIds,
                                       std::iostream* stream, DownloadInfo& info,
                                       const std::string& ts) {
    const Settings s = SnapshotSettings(false);
    const std::string url = s.base + "traffic/summary/" + s.fmt + "?routeids=" + JoinIds(routeIds) +
                            s.up + "&ts=" + ts + s.uid;
    return Fetch(url, stream, info, kDownloadTraffic, trafficBytes, false);
}

int DataFetcher::GetMM(const std::vector<_Point_t>& points, int distance, std::iostream* stream,
                       DownloadInfo& info) {
    const Settings s = SnapshotSettings(true);
    const std::string url = s.base + dirMM + s.fmt + "?points=" + PointList(points) +
                            "&distance=" + ConvertToString<int>(distance) + s.up + s.ns +
                            "&time=" + ConvertToString<long>(Now()) + s.uid;
    return Fetch(url, stream, info, kDownloadMapMatch, mapMatchBytes, false);
}

int DataFetcher::GetRoadnetTopologyData(const std::vector<int>& nodeIds, int distance, bool isOut,
                                        std::iostream* stream, DownloadInfo& info) {
    const Settings s = SnapshotSettings(true);
    const std::string url = s.base + dirLinkTopology + s.fmt + "?nodeid=" + JoinIds(nodeIds) +
                            "&distance=" + ConvertToString<int>(distance) +
                            "&isout=" + Bool(isOut) + s.up + s.ns +
                            "&time=" + ConvertToString<long>(Now()) + s.uid;
    return Fetch(url, stream, info, kDownloadRoadnet, networkBytes, false);
}

int DataFetcher::PutFavoriteRoute(const std::string& routeId, bool traffic, bool unsubscribe) {
    const long start = Now();
    const Settings s = SnapshotSettings(false);
    const std::string url = s.base + dirFavorites +
                            (unsubscribe ? "unsubscribe?routeid=" : "subscribe?routeid=") +
                            routeId + "&traffic=" + Bool(traffic) + s.up + s.uid;
    std::stringstream reply;
    DownloadInfo info;
    unsigned long size = 0;
    const int result = DoHttpGet(url, &reply, size, info.code);
    const long end = Now();
    reply.seekg(0, std::ios::end);
    const std::streamoff length =
        reply.tellg() < 0 ? 0 : static_cast<std::streamoff>(reply.tellg());

    auto record = [&] {
        info.type = kDownloadFavoriteSubscribe;
        info.size = static_cast<unsigned long>(length);
        info.starttime = start;
        info.endtime = end;
        info.logID = "PUT_LOGID";
        NaviLogEntry(0, &info);
    };
    if (result != 0) {
        record();
        return result == kNaviNoTransferHandle ? kNaviTransferFailed : result;
    }
    const std::string bytes = reply.str();
    com::norvi::proto::StatusResponse response;
    // An empty body would parse as a message with every field absent, i.e. "success".
    if (bytes.empty() || !ParseReply(response, bytes)) return kNaviBadReply;
    record();
    return response.status();
}

}  // namespace norvi::map::naviengine
