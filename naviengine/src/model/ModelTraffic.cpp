#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/model/ModelSupport.h"
#include "naviengine/src/pb/traffic.pb.h"

namespace norvi::map::naviengine {

namespace pb = com::norvi::proto;
using namespace model_support;

std::function<long()> Model::trafficClock = [] {
    return static_cast<long>(NaviClock::hostWallNow());
};
long Model::lastTrafficPromptTime = 0;

namespace {

std::string Format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string DistanceText(double x) {
    if (x < 100) return Format("%d米", static_cast<int>(x));
    if (x < 1000) return Format("%d米", static_cast<int>(x) / 100 * 100);
    return Format("%d公里", static_cast<int>((x + 500) / 1000));
}

// Metres down to a multiple of ten.
int Tens(double metres) {
    return static_cast<int>(metres) / 10 * 10;
}

std::string KilometreText(int v, const char* prefix) {
    const int m = v % 1000;
    if (m <= 99) return Format("%s%d公里", prefix, v / 1000);
    if (m <= 950) return Format("%s%.1f公里", prefix, static_cast<double>(v / 1000.0f));
    return Format("%s%d公里", prefix, (v + 50) / 1000);
}

std::string JamLengthText(double length) {
    const int v = Tens(length);
    if (v < 500) return {};
    if (v <= 1000) return Format("，拥堵%d米", v / 100 * 100);
    return KilometreText(v, "，拥堵");
}

}  // namespace

// ---- requests ----

int Model::ProcessTraffic(_Traffic_info_t& record, const pb::TrafficInfo& info) {
    record.routeId = info.route_id();
    record.timestamp = info.timestamp();
    record.updateInterval = info.update_interval();
    record.level = info.level();
    bool lastHasLink = false;
    for (const pb::TrafficSegment& s : info.segments()) {
        record.segments.push_back({s.ext1(), s.jam_level(), s.length(), s.color(), s.link_id(),
                                   s.speed(), s.ext7(), s.start_idx(), s.ext9()});
        lastHasLink = s.has_link_id();
    }
    MutexGuard lock(trafficMutex);
    if ((record.routeId != routeId && !routeId.empty()) || record.segments.empty()) return 0;
    routeChanged = true;
    trafficValid = true;
    if (!lastHasLink) {
        useSummaryTraffic = true;
        summaryTraffic = record;
    } else {
        useSummaryTraffic = false;
        detailTraffic = record;
    }
    trafficRefresh = true;
    jamEndIdx = 0;
    trafficUpdated = true;
    return 0;
}

int Model::ParseTrafficDetailData(std::iostream& stream, std::vector<_Traffic_info_t>& out,
                                  DownloadInfo& info) {
    {
        MutexGuard lock(trafficMutex);
        useSummaryTraffic = false;
    }
    const std::string bytes = ReadAllBytes(stream);
    info.md5 = Md5Hex(bytes);
    pb::TrafficResult reply;
    if (!ParseReply(reply, bytes) || reply.status() != 1) return kNaviBadReply;
    info.logID = reply.log_id();
    for (const pb::TrafficInfo& t : reply.traffic()) {
        _Traffic_info_t record;
        ProcessTraffic(record, t);
        out.push_back(std::move(record));
    }
    MutexGuard lock(trafficMutex);
    trafficRefresh = true;
    trafficUpdated = true;
    jamEndIdx = 0;
    return 0;
}

int Model::TrafficRequest(bool detail, const std::vector<std::string>& routeIds,
                          std::vector<_Traffic_info_t>& out, const std::string& ts) {
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    int result = detail ? DataFetcher::GetTrafficDataDetail(routeIds, &stream, info, ts)
                        : DataFetcher::GetTrafficDataSummary(routeIds, &stream, info, ts);
    if (result == 0) {
        // JSON traffic replies are not read: say so instead of claiming success.
        result = DataFetcher::GetDataType() == DATA_TYPE_PB
                     ? ParseTrafficDetailData(stream, out, info)
                     : kNaviBadReply;
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

int Model::DoTrafficDetail(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                           std::string ts) {
    return TrafficRequest(true, routeIds, out, ts);
}

int Model::DoTrafficSummary(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                            std::string ts) {
    return TrafficRequest(false, routeIds, out, ts);
}

int Model::JamRequest(int code, std::iostream& stream, std::vector<_Traffic_info_t>& out,
                      DownloadInfo& info) {
    int result = code;
    if (code == 0) {
        pthread_mutex_lock(&modelMutex);
        result = parseOptionalData(stream, out, info);
        pthread_mutex_unlock(&modelMutex);
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

int Model::TakeJamReply(int code, std::iostream& stream, std::vector<_Traffic_info_t>& out,
                        DownloadInfo& info, std::function<void()>& tellLater) {
    int result = code;
    if (code == 0) {
        pthread_mutex_lock(&modelMutex);
        const TrafficJamSwitchCallback tell = trafficSwitchCallback;
        void* const context = callbackContext;
        trafficSwitchCallback = nullptr;
        result = parseOptionalData(stream, out, info);
        trafficSwitchCallback = tell;
        if (hasOpt && tell != nullptr) {
            tellLater = [tell, context] {
                int offered = 1;
                tell(context, &offered);
            };
        }
        pthread_mutex_unlock(&modelMutex);
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

int Model::DoRoute(std::string routeIds, _Point_t pos, int travelTime,
                   std::vector<_Traffic_info_t>& out, int /*n*/, std::string ts) {
    favoriteRouteId.clear();
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    const int code = DataFetcher::GetSkipJamRoute(routeIds, pos, travelTime, &stream, info, ts);
    return JamRequest(code, stream, out, info);
}

int Model::DoRoute(std::string routeIds, _Point_t pos, int linkId, int travelTime,
                   std::string refRoute, std::vector<_Traffic_info_t>& out, int /*n*/,
                   std::string ts) {
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    const int code = DataFetcher::GetRefNaviRoute(routeIds, pos, linkId, travelTime, refRoute,
                                                  &stream, info, ts);
    return JamRequest(code, stream, out, info);
}

int Model::parseOptionalData(std::iostream& stream, std::vector<_Traffic_info_t>& out,
                             DownloadInfo& info) {
    clearOpt();
    const std::string bytes = ReadAllBytes(stream);
    if (bytes.empty()) return 1;
    info.md5 = Md5Hex(bytes);
    pb::TrafficResult reply;
    if (!ParseReply(reply, bytes) || reply.status() != 1) return kNaviBadReply;
    info.logID = reply.log_id();
    optLogId = reply.log_id();
    for (const pb::TrafficInfo& t : reply.traffic()) {
        _Traffic_info_t record;
        ProcessTraffic(record, t);
        out.push_back(std::move(record));
    }
    if (!reply.has_fork_point()) return 0;
    optTimeSaved = reply.time_saved();
    const pb::NaviPoint& f = reply.fork_point();
    CopyNaviPointFields(f, forkNaviPoint);
    forkNaviPoint.ext14 = f.ext14();
    forkNaviPoint.roadName.clear();
    forkNaviPoint.forkCount = forkNaviPoint.forkIndex = 0;
    forkIdx = f.fork_idx();
    // The fork is a point of the shape and the vehicle is on a link: the offer stands when the
    // fork lies beyond that link's end (or the vehicle is off the route); a link past the
    // route's last one means the route is behind it.
    const int linkCount = static_cast<int>(routeLinks.size());
    const bool forkAhead =
        curLinkIndex < 0 ||
        (curLinkIndex < linkCount && routeLinks[curLinkIndex].lastPoint < forkNaviPoint.idx);
    if (forkAhead) {
        forkNaviPoint.generators.clear();
        BuildGenerators(f.guidances(), forkNaviPoint.generators);
        trigDist = forkNaviPoint.generators.empty() ? 0 : forkNaviPoint.generators[0].trigerDist;
        forkNaviPoint.closeFollow = false;
        forkNaviPoint.offsetInSegment = 0;
        forkNaviPoint.segmentIndex = 0;
        processOptRouteData(reply.opt_route());
        hasOpt = true;
        if (trafficSwitchCallback != nullptr) {
            int offered = hasOpt ? 1 : 0;
            trafficSwitchCallback(callbackContext, &offered);
        }
    } else {
        clearOpt();  // the offer comes too late
    }
    return 0;
}

// ---- traffic prompts ----

bool Model::TrafficDataValid() const {
    MutexGuard lock(trafficMutex);
    return trafficValid;
}

std::vector<_Traffic_segment_t> Model::LinkTraffic() const {
    const std::string current =
        vecRouteServiceInfo.empty() ? std::string() : vecRouteServiceInfo.back().routeId;
    MutexGuard lock(trafficMutex);
    const _Traffic_info_t& record = useSummaryTraffic ? summaryTraffic : detailTraffic;
    // The record outlives its route (a new route without traffic keeps the old record), and
    // the service may send one segment per run of links: neither lines up with these links.
    if (record.routeId != current || record.segments.size() != routeLinks.size()) return {};
    return record.segments;
}

int Model::processTrafficGuid(_Point_t /*pos*/, NaviPoint /*naviPoint*/, LineKey /*key*/,
                              std::string& text, double& dist) {
    int result = 1;
    int type = 0;
    int start = 0;
    bool callback = false;
    {
        MutexGuard lock(trafficMutex);
        const long now = trafficClock();
        if (jamStartDist + jamLength <= travelled || trafficRefresh) {
            updateTrafficGuidInfo(useSummaryTraffic ? summaryTraffic : detailTraffic);
        }
        if (!trafficValid) return 1;
        // A clock set back (a new manual clock) leaves no gap to keep from a prompt ahead of it.
        if (now >= lastTrafficPromptTime && now - lastTrafficPromptTime < 60) return 1;
        jamCallbackDue = false;
        if (jamType == 3) {
            result = processTrafficJamGuid(text, dist);
        } else if (jamType == 1) {
            result = processTrafficFastGuid(text, dist);
        }
        if (result == 0) lastTrafficPromptTime = now;
        callback = jamCallbackDue;
        jamCallbackDue = false;
        type = jamType;
        start = static_cast<int>(jamStartDist);
    }
    if (callback && trafficGuidCallback != nullptr) {
        trafficGuidCallback(callbackContext, type, start);
    }
    return result;
}

int Model::updateTrafficGuidInfo(_Traffic_info_t record) {
    const std::string current =
        vecRouteServiceInfo.empty() ? std::string() : vecRouteServiceInfo.back().routeId;
    if (record.routeId != current) return 1;
    jamType = 0;
    trafficRefresh = false;
    jamMerged = false;
    jamStartDist = 0;
    jamLength = 0;
    const std::vector<_Traffic_segment_t>& seg = record.segments;
    const int n = static_cast<int>(seg.size());
    if (n == 0) {
        trafficValid = false;
        promptFarDist = INT_MIN;
        return 0;
    }
    const int linkCount = static_cast<int>(routeLinks.size());
    // Traffic may carry more segments than the route has links: names past the links are empty.
    auto cross = [&](int k) -> std::string {
        return k >= 0 && k < linkCount ? routeLinks[k].crossName : std::string();
    };
    auto len = [&](int k) { return seg[k].length; };
    auto lvl = [&](int k) { return seg[k].jamLevel; };
    auto travel = [&](int k) {
        return seg[k].speed != 0 ? seg[k].length * 3.6 / seg[k].speed : 15.0;
    };
    // Short of the start the vehicle has travelled nothing yet; a negative distance would leave
    // the scan before the first segment and read the one before it.
    const double p = std::max(0.0, travelled);

    uint32_t a = 0;
    int i = 0;
    while (i < n && a <= p) {
        a += static_cast<uint32_t>(len(i));
        ++i;
    }
    if (a > p && lvl(i - 1) == 3 && trafficUpdated) {
        const int v = i - 1;
        jamStartDist = static_cast<double>(a) - len(v);
        jamType = 3;
        jamLength = len(v);
        int last = i, gap = 0;
        for (int k = i; k < n; ++k) {
            if (lvl(k) > 3 || gap >= 100) break;
            if (lvl(k) == 3) {
                jamLength += gap + len(k);
                if (gap > 0) jamMerged = true;
                gap = 0;
                last = k;
            } else {
                gap += len(k);
            }
        }
        jamEndIdx = last;
        return 0;
    }
    trafficUpdated = false;

    int prev = jamEndIdx;
    if (prev >= n) {
        jamEndIdx = 0;
        prev = 0;
    }
    int d = i, t = 0, c = 0;
    long W = 0;
    while (d < n && (t < 60 || d <= prev)) {
        t = static_cast<int>(t + travel(d));
        a += static_cast<uint32_t>(len(d));
        W += len(d);
        ++c;
        ++d;
    }
    jamStartDist = 0;
    jamLength = 0;

    struct Remembered {
        bool held = false;
        int level = 0;
        std::string from, to, road;
        int length = 0;
        double start = 0;
        int far = 0, near = 0, end = 0;
    } rem;
    auto restore = [&] {
        jamType = rem.level;
        promptFarDist = rem.far;
        jamLength = rem.length;
        jamStartDist = rem.start;
        promptNearDist = rem.near;
        jamEndIdx = rem.end;
        jamFromCross = rem.from;
        jamToCross = rem.to;
        jamRoadName = rem.road;
    };

    // Where each segment starts along the route: after a dropped or remembered stretch the
    // scan goes on past segments whose lengths it did not add up.
    std::vector<uint32_t> startOf(n + 1, 0);
    for (int k = 0; k < n; ++k) startOf[k + 1] = startOf[k] + static_cast<uint32_t>(len(k));

    bool ended = false;
    while (d < n && !ended) {
        if (lvl(d) > rem.level && lvl(d) != 2) {
            a = startOf[d];
            jamFromCross = d > 0 ? cross(d - 1) : std::string();
            for (int k = std::min(d, linkCount - 1); k >= 0; --k) {
                if (!routeLinks[k].unnamed) {
                    jamRoadName = routeLinks[k].roadName;
                    break;
                }
            }
            jamLength = len(d);
            jamType = lvl(d);
            W += len(d);
            jamStartDist = a;
            double S = seg[d].speed != 0 ? static_cast<double>(len(d)) / seg[d].speed : 0;
            int e = d, gap = 0;
            while (e + 1 < n) {
                const int f = e + 1;
                if (lvl(f) > lvl(d) || gap > 99) break;
                if (lvl(f) == lvl(d)) {
                    jamLength += len(f);
                    if (gap > 0) {
                        jamMerged = true;
                        jamLength += gap;
                        gap = 0;
                    }
                    if (seg[f].speed != 0) S += static_cast<double>(len(f)) / seg[f].speed;
                } else {
                    gap += len(f);
                }
                if (f + 1 < n) W += len(f + 1);  // never past the last segment
                ++c;
                e = f;
            }
            if (jamLength <= 100) {
                a += static_cast<uint32_t>(jamLength);
                jamLength = 0;
                jamType = 0;
                d = e + 1;
                continue;
            }
            promptFarDist = 0;
            promptNearDist = 0;
            if (d > 0) {
                int T = 0;
                for (int j = d; j >= 1; --j) {
                    T = static_cast<int>(T + travel(j));
                    promptFarDist += len(j);
                    if (T <= 59) promptNearDist += len(j);
                    if (T >= 120) break;
                }
            }
            if (lvl(d) == 3 && jamLength > 500) {
                int s3 = 0, s2 = 0;
                for (int j = d, taken = 0; j >= 0 && taken < 3; --j, ++taken) {
                    s3 += len(j);
                    if (taken < 2) s2 += len(j);
                }
                promptFarDist = std::max(promptFarDist, s3);
                promptNearDist = std::max(promptNearDist, s2);
            }
            bool accept = false;
            if (W >= 5000 && c > 0) {
                if (lvl(d) != 3 && rem.held) {
                    restore();
                    ended = true;
                    break;
                }
                accept = true;
            } else if (lvl(d) == 3) {
                accept = true;
            } else {
                rem.held = true;
                rem.level = lvl(d);
                rem.from = jamFromCross;
                rem.to = cross(e);
                rem.road = jamRoadName;
                rem.length = static_cast<int>(jamLength);
                rem.start = a;
                rem.far = promptFarDist;
                rem.near = promptNearDist;
                rem.end = e;
                jamLength = 0;
                a += static_cast<uint32_t>(rem.length);
                ++c;
                d = e + 2;
                continue;
            }
            if (accept) {
                jamEndIdx = e;
                jamToCross = cross(e);
                jamAvgSpeed = S > 0.001 ? static_cast<int>(jamLength / S) : 0;
                ended = true;
            }
        } else {
            if (d == n - 1) {
                if (rem.held) {
                    restore();
                } else {
                    trafficValid = false;
                }
                ended = true;
                break;
            }
            W += len(d);
            a += static_cast<uint32_t>(len(d));
            if (W >= 5000 && c > 0 && rem.held) {
                restore();
                ended = true;
                break;
            }
            ++c;
            ++d;
        }
    }
    if (!ended) {
        // The segments ran out without the last-segment step: the remembered stretch stands.
        if (rem.held) {
            restore();
        } else if (jamType == 0) {
            trafficValid = false;
        }
    }
    if (jamMerged) {
        jamRoadName.clear();
        jamToCross.clear();
        jamFromCross.clear();
    }
    return 0;
}

int Model::processTrafficJamGuid(std::string& text, double& dist) {
    if (jamStartDist <= travelled && travelled < jamStartDist + jamLength && !trafficRefresh) {
        return processTrafficJammingGuid(text, dist);
    }
    if (trafficRefresh || travelled >= jamStartDist) return 1;
    return processTrafficJamPredGuid(text, dist);
}

int Model::processTrafficJamPredGuid(std::string& text, double& dist) {
    if (trafficRefresh || travelled > jamStartDist) {
        trafficRefresh = true;
        return 1;
    }
    const double x = jamStartDist - travelled;
    dist = x;
    if (x > promptFarDist + 100 || x < promptNearDist) {
        if (x < promptNearDist) trafficRefresh = true;
        return 1;
    }
    const std::string A = DistanceText(x);
    const std::string B = JamLengthText(jamLength);
    if (jamToCross == jamFromCross) jamFromCross.clear();
    std::string C;
    if (jamFromCross.empty() && jamToCross.empty()) {
        C.clear();
    } else if (jamFromCross.empty()) {
        C = jamRoadName + jamToCross + "路口";
    } else if (jamToCross.empty()) {
        C = jamRoadName + jamFromCross + "路口";
    } else {
        C = jamRoadName + "从" + jamFromCross + "路口到" + jamToCross + "路口";
    }
    const std::string V =
        (jamAvgSpeed != 0 && jamLength >= 500) ? Format(",平均时速%d公里", jamAvgSpeed) : "";
    if (!C.empty()) {
        text = "前方" + A + "," + C + "附近发生拥堵" + V + B + "\n";
    } else {
        text = "前方" + A + "发生拥堵" + V + B + "\n";
    }
    trafficRefresh = true;
    jamCallbackDue = true;
    return 0;
}

int Model::processTrafficJammingGuid(std::string& text, double& dist) {
    if (trafficRefresh) return 1;
    const double r = jamStartDist + jamLength - travelled;
    dist = r;
    if (r < 100) return 1;
    const int v = Tens(r);
    if (v <= 100) return 1;
    const std::string L = v <= 1000 ? Format("%d米", v) : KilometreText(v, "");
    text = "前方拥堵长度" + L + "\n";
    trafficRefresh = true;
    return 0;
}

int Model::processTrafficFastGuid(std::string& text, double& dist) {
    if (trafficRefresh) return 1;
    if (travelled >= jamStartDist + jamLength) return 1;
    const double x = jamStartDist - travelled;
    dist = x;
    if (promptNearDist <= x && x <= promptFarDist + 100) {
        text = "前方" + jamRoadName + "道路畅通\n";
        trafficRefresh = true;
        return 0;
    }
    // Outside the window there is nothing to say: answering 0 would pass for a prompt and hold
    // the next one back for a minute, past the window of this very stretch.
    if (x < promptNearDist) trafficRefresh = true;
    return 1;
}

}  // namespace norvi::map::naviengine
