#include <json/json.h>

#include <cstdio>
#include <exception>
#include <sstream>

#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/model/CheckedNumber.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/model/ModelSupport.h"
#include "naviengine/src/pb/toplogymatch.pb.h"

namespace norvi::map::naviengine {

namespace pb = com::norvi::proto;
using namespace model_support;

namespace {

// Direction code of the road network for the service's link direction; -1 when it has none.
int DirectionCode(int direction) {
    switch (direction) {
        case 3:
            return 1;
        case 2:
            return 0;
        case 1:
            return 2;
        default:
            return -1;
    }
}

// Appends one link to both lists; a link without a known direction is left out, so the two
// lists keep matching one to one.
bool AppendLink(int direction, int roadClass, const std::string& shape, int from, int to,
                std::vector<NaviLink>& naviLinks, std::vector<RouteLink>& routeLinks) {
    const int code = DirectionCode(direction);
    if (code < 0) return false;
    const std::vector<_Point_t> pts = QMDecodeCoordinatesOfRoadNetwork(shape);
    NaviLink link;
    link.iDir = code;
    link.cAttr = static_cast<unsigned char>(roadClass);
    link.bTopo = false;
    link.iPntNum = static_cast<int>(pts.size());
    if (!pts.empty()) {
        link.pPoints = new _Point_t[pts.size()];
        std::copy(pts.begin(), pts.end(), link.pPoints);
    }
    naviLinks.push_back(link);
    RouteLink pair;
    pair.startNodeId = from;
    pair.endNodeId = to;
    routeLinks.push_back(pair);
    return true;
}

// Reads a map-match reply whole, keeps its digest in `info` and parses it; kNaviBadReply when it is
// empty or does not parse.
int ReadMatchedLinks(std::iostream& stream, DownloadInfo& info, pb::MatchedLinks& reply) {
    const std::string bytes = ReadAllBytes(stream);
    if (bytes.empty()) return kNaviBadReply;
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    info.md5 = md5.toString();
    return ParseReply(reply, bytes) ? 0 : kNaviBadReply;
}

void AppendLinks(const pb::MatchedLinks& reply, std::vector<NaviLink>& naviLinks,
                 std::vector<RouteLink>& links) {
    for (const pb::ToplogyLink& l : reply.links()) {
        AppendLink(l.direction(), l.road_class(), l.shape(), l.from_node_id(), l.to_node_id(),
                   naviLinks, links);
    }
}

bool KeyFromShape(const std::vector<_Point_t>& pts, LineKey& key) {
    if (pts.size() < 2) return false;  // a key needs a first and a last point
    key = {{static_cast<int>(pts.front().x), static_cast<int>(pts.front().y)},
           {static_cast<int>(pts.back().x), static_cast<int>(pts.back().y)}};
    return true;
}

bool ParseJson(std::iostream& stream, Json::Value& root) {
    const std::string text = ReadAllBytes(stream);
    Json::Reader reader(Json::Features::all());
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader.parse(text, root) || !root.isObject()) return false;
    } catch (const std::exception&) {
        return false;
    }
    const Json::Value& status = JsonMember(root, "status");
    return !(status.isString() && status.asString() == "EXCEPTION");
}

int JsonInt(const Json::Value& v, const char* key) {
    return JsonIntegerOf<int>(JsonMember(v, key)).value_or(0);
}

std::string JsonText(const Json::Value& v, const char* key) {
    const Json::Value& x = JsonMember(v, key);
    return x.isString() ? x.asString() : std::string();
}

}  // namespace

int Model::ReadRoadnetTopologyData(std::vector<int> nodeIds, int distance, bool isOut,
                                   std::vector<NaviLink>& naviLinks,
                                   std::vector<RouteLink>& links) {
    std::stringstream stream;
    DownloadInfo info;
    const int code = DataFetcher::GetRoadnetTopologyData(nodeIds, distance, isOut, &stream, info);
    if (code != 0) {
        Logger::NaviLog(Logger::kDownload, &info);
        return kNaviTransferFailed;
    }
    ++topologyDownloads;
    topologyBytes += static_cast<int>(ReadAllBytes(stream).size());
    const int type = DataFetcher::GetDataType();
    if (type == DATA_TYPE_JSON) return ParseLinkBoundData(stream, naviLinks, links);
    int result = 0;
    if (type == DATA_TYPE_PB) result = ParseLinkBoundDataPB(stream, naviLinks, links, info);
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

int Model::DoServerMapMatch(std::vector<_Point_t> points, int distance,
                            std::vector<NaviLink>& naviLinks, std::vector<RouteLink>& links,
                            Location_info_t& fix) {
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "NO_LOGID";
    const int code = DataFetcher::GetMM(points, distance, &stream, info);
    if (code != 0) {
        Logger::NaviLog(Logger::kDownload, &info);
        return code;
    }
    const int type = DataFetcher::GetDataType();
    if (type == DATA_TYPE_PB) {
        const int result = ParseTopologyLinkDataPB(stream, fix, naviLinks, links, info);
        Logger::NaviLog(Logger::kDownload, &info);
        return result;
    }
    if (type == DATA_TYPE_JSON) {
        const int result = ParseLinkBoundData(stream, naviLinks, links);
        if (result != 0) {
            Logger::NaviLog(Logger::kDownload, &info);
            return result;
        }
        if (ParseMMData(stream, fix) != 0) Logger::NaviLog(Logger::kDownload, &info);
        return 0;
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return kNaviBadReply;  // no reply format to read it with
}

int Model::ParseLinkBoundDataPB(std::iostream& stream, std::vector<NaviLink>& naviLinks,
                                std::vector<RouteLink>& links, DownloadInfo& info) {
    pb::MatchedLinks reply;
    if (const int failed = ReadMatchedLinks(stream, info, reply)) return failed;
    info.logID = reply.log_id();
    if (reply.status() != 1) return reply.status();
    AppendLinks(reply, naviLinks, links);
    return 0;
}

int Model::ParseTopologyLinkDataPB(std::iostream& stream, Location_info_t& fix,
                                   std::vector<NaviLink>& naviLinks, std::vector<RouteLink>& links,
                                   DownloadInfo& info) {
    pb::MatchedLinks reply;
    if (const int failed = ReadMatchedLinks(stream, info, reply)) return failed;
    if (reply.status() != 1) return reply.status();
    info.logID = reply.log_id();
    if (!reply.has_matched_link() || reply.matched_link().ByteSizeLong() == 0) return kNaviBadReply;
    LineKey key;
    if (!KeyFromShape(QMDecodeCoordinatesOfRoadNetwork(reply.matched_link().shape()), key)) {
        return kNaviBadReply;
    }
    fix.curLink = key;
    if (reply.has_matched_point() && reply.matched_point().ByteSizeLong() != 0) {
        fix.matchedPoint = {static_cast<double>(reply.matched_point().x()),
                            static_cast<double>(reply.matched_point().y())};
    }
    AppendLinks(reply, naviLinks, links);
    return 0;
}

int Model::ParseLinkBoundData(std::iostream& stream, std::vector<NaviLink>& naviLinks,
                              std::vector<RouteLink>& links) {
    Json::Value root;
    if (!ParseJson(stream, root)) return 1;
    const Json::Value& list = JsonMember(JsonMember(root, "response"), "links");
    std::vector<Json::Value> items;
    if (list.isArray()) {
        for (const Json::Value& e : list) items.push_back(e);
    } else if (list.isObject()) {
        items.push_back(list);
    }
    for (const Json::Value& e : items) {
        AppendLink(JsonInt(e, "dir"), 0, JsonText(e, "line"), JsonInt(e, "sid"), JsonInt(e, "eid"),
                   naviLinks, links);
    }
    return 0;
}

int Model::ParseMMData(std::iostream& stream, Location_info_t& fix) {
    Json::Value root;
    if (!ParseJson(stream, root)) return 1;
    const Json::Value& root_link = JsonMember(JsonMember(root, "response"), "rootLink");
    if (root_link.isNull()) return 0;
    LineKey key;
    if (KeyFromShape(QMDecodeCoordinatesOfRoadNetwork(JsonText(root_link, "line")), key)) {
        fix.curLink = key;
    }
    const std::string matched = JsonText(JsonMember(root, "response"), "matchedPoint");
    if (!matched.empty()) {
        double x = fix.matchedPoint.x, y = fix.matchedPoint.y;
        const int got = std::sscanf(matched.c_str(), "%lf,%lf", &x, &y);
        if (got >= 1) fix.matchedPoint.x = x;
        if (got >= 2) fix.matchedPoint.y = y;
    }
    return 0;
}

}  // namespace norvi::map::naviengine
