#include "app/Queries/BusModels.h"

#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ArchiveLists.h"
#include "app/Queries/ReplyValues.h"
#include "platform/ns/Text.h"

using namespace replyvalue;

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<AroundBusStation>("AroundBusStation"),
     ns::ArchiveClasses::add<BusLineDetailInfo>("BusLineDetailInfo"),
     ns::ArchiveClasses::add<BusLineFeature>("BusLineFeature"),
     ns::ArchiveClasses::add<BusLine>("BusLine"),
     ns::ArchiveClasses::add<QMBusWalkDetVia>("QMBusWalkDetVia"),
     ns::ArchiveClasses::add<QMBusWalkDet>("QMBusWalkDet"),
     ns::ArchiveClasses::add<BusTransferDetailInfo>("BusTransferDetailInfo"),
     ns::ArchiveClasses::add<BusTransferDetail>("BusTransferDetail"), true);

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

CoordPtr coordOf(const Json::Value& dict, const char* x, const char* y) {
    return std::make_shared<Coord>(real(dict, x), real(dict, y));
}

std::string detailValue(const BusLine& line, const char* key) {
    const auto it = line.detailInfos.find(key);
    return it == line.detailInfos.end() || !it->second ? std::string() : it->second->value;
}

std::string detailName(const BusLine& line, const char* key) {
    const auto it = line.detailInfos.find(key);
    return it == line.detailInfos.end() || !it->second ? std::string() : it->second->name;
}

}  // namespace

void BusLineDetailInfo::encode(ns::KeyedArchiver& c) const {
    c.encodeString("name", name);
    c.encodeString("value", value);
    c.encodeBool("autodisp", autodisp);
}

bool BusLineDetailInfo::init(ns::KeyedUnarchiver& d) {
    name = d.decodeString("name");
    value = d.decodeString("value");
    autodisp = d.decodeBool("autodisp");
    return true;
}

void BusLineFeature::encode(ns::KeyedArchiver& c) const {
    Poi::encode(c);
    c.encodeInt64("ID", ID);
    c.encodeInt32("level", level);
    c.encodeObject("points", points.get());
    c.encodeString("type", type);
}

bool BusLineFeature::init(ns::KeyedUnarchiver& d) {
    Poi::init(d);
    ID = d.decodeInt64("ID");
    level = d.decodeInt32("level");
    points = d.decodeObject<FeaturePoints>("points");
    type = d.decodeString("type");
    return true;
}

std::string BusLine::summary() const {
    std::string out = "总长" + detailValue(*this, kBusLineDetailInfoKeyLineLength) + "\n" +
                      detailValue(*this, kBusLineDetailInfoKeyUnitaryCarfare) +
                      detailName(*this, kBusLineDetailInfoKeyUnitaryCarfare) + "，全程" +
                      detailValue(*this, kBusLineDetailInfoKeyCarfare);
    if (city.find("北京") != std::string::npos && name.find("地铁") == std::string::npos &&
        name.find("机场") == std::string::npos)
        out += "，刷卡优惠";
    const std::string first = detailValue(*this, kBusLineDetailInfoKeyStartTime);
    const std::string last = detailValue(*this, kBusLineDetailInfoKeyEndTime);
    if (!first.empty() && !last.empty()) out += "\n首车" + first + "，末车" + last;
    return out;
}

void BusLine::encode(ns::KeyedArchiver& c) const {
    Poi::encode(c);
    c.encodeInt64("busline.uid", uid);
    c.encodeString("busline.city", city);
    c.encodeObject("busline.lineinfo", lineInfo.get());
    c.encodeArray("busline.stations", archivedList(stations));
    Json::Value infos(Json::objectValue);
    for (const auto& [key, info] : detailInfos)
        if (info) infos[key] = ns::KeyedArchiver::value(*info);
    c.encodeDictionary("busline.detailinfos", infos);
}

bool BusLine::init(ns::KeyedUnarchiver& d) {
    Poi::init(d);
    uid = d.decodeInt64("busline.uid");
    city = d.decodeString("busline.city");
    lineInfo = d.decodeObject<BusLineFeature>("busline.lineinfo");
    stations = unarchivedList<PoiFeature>(d.decodeArray("busline.stations"));
    const Json::Value infos = d.decodeDictionary("busline.detailinfos");
    for (const auto& key : infos.getMemberNames())
        if (auto info = std::dynamic_pointer_cast<BusLineDetailInfo>(
                ns::KeyedUnarchiver::object(infos[key])))
            detailInfos[key] = std::move(info);
    return true;
}

void QMBusWalkDetVia::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("type", type);
    c.encodeDouble("x", x);
    c.encodeDouble("y", y);
}

bool QMBusWalkDetVia::init(ns::KeyedUnarchiver& d) {
    type = d.decodeInt32("type");
    x = d.decodeDouble("x");
    y = d.decodeDouble("y");
    return true;
}

void QMBusWalkDet::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("dist", dist);
    c.encodeArray("coords", archivedList(coords));
    c.encodeArray("vias", archivedList(vias));
}

bool QMBusWalkDet::init(ns::KeyedUnarchiver& d) {
    dist = d.decodeInt32("dist");
    coords = unarchivedList<Coord>(d.decodeArray("coords"));
    vias = unarchivedList<QMBusWalkDetVia>(d.decodeArray("vias"));
    return true;
}

std::string BusTransferDetailInfo::simpleLineName() const {
    size_t at = lineName.find('(');
    if (at == std::string::npos) at = lineName.find("（");
    return at == std::string::npos ? lineName : lineName.substr(0, at);
}

void BusTransferDetailInfo::encode(ns::KeyedArchiver& c) const {
    c.encodeString("uid", uid);
    c.encodeString("lineName", lineName);
    c.encodeInt32("lineType", lineType);
    c.encodeInt32("passStopNum", passStopNum);
    c.encodeString("subwayin", subwayin);
    c.encodeString("subwayout", subwayout);
    c.encodeString("upName", upName);
    c.encodeString("downName", downName);
    c.encodeObject("upCoord", upCoord.get());
    c.encodeObject("downCoord", downCoord.get());
    c.encodeInt32("time", time);
    c.encodeFloat("dist", dist);
    c.encodeInt32("startStopSeq", startStopSeq);
    c.encodeInt32("endStopSeq", endStopSeq);
    c.encodeInt32("walkdist", walkdist);
    c.encodeObject("featurePoints", featurePoints.get());
}

bool BusTransferDetailInfo::init(ns::KeyedUnarchiver& d) {
    uid = d.decodeString("uid");
    lineName = d.decodeString("lineName");
    lineType = d.decodeInt32("lineType");
    passStopNum = d.decodeInt32("passStopNum");
    subwayin = d.decodeString("subwayin");
    subwayout = d.decodeString("subwayout");
    upName = d.decodeString("upName");
    downName = d.decodeString("downName");
    upCoord = d.decodeObject<Coord>("upCoord");
    downCoord = d.decodeObject<Coord>("downCoord");
    time = d.decodeInt32("time");
    dist = d.decodeFloat("dist");
    startStopSeq = d.decodeInt32("startStopSeq");
    endStopSeq = d.decodeInt32("endStopSeq");
    walkdist = d.decodeInt32("walkdist");
    featurePoints = d.decodeObject<FeaturePoints>("featurePoints");
    return true;
}

void BusTransferDetail::setLineInfo(const std::string& info, const std::string& searchStart,
                                    const std::string& searchEnd) {
    if (info == lineInfo) return;
    lineInfo = info;
    rawJSON["lineInfo"] = info;
    rawJSON["searchStart"] = searchStart;
    rawJSON["searchEnd"] = searchEnd;
}

void BusTransferDetail::setSummaryRequestURL(const std::string& url) {
    Json::Value params(Json::objectValue);
    params["url"] = url;
    const size_t q = url.find('?');
    const std::string query = q == std::string::npos
                                  ? std::string()
                                  : stringByUnescapingFullURLUsingEncoding(url.substr(q + 1));
    for (std::string_view pair : split(query, '&')) {
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name(pair.substr(0, eq));
        const std::string value(pair.substr(eq + 1));
        if (name == "from" || name == "to") {
            const size_t colon = value.find(':');
            const std::string kind = colon == std::string::npos ? value : value.substr(0, colon);
            const std::string rest =
                colon == std::string::npos ? std::string() : value.substr(colon + 1);
            const std::string side = name == "from" ? "from" : "to";
            if (kind == "coord") {
                const auto xy = split(rest, ',');
                Json::Value coord(Json::objectValue);
                coord["x"] = doubleOf(xy[0]);
                coord["y"] = xy.size() > 1 ? doubleOf(xy[1]) : 0.0;
                params[side + "Type"] = "COORD";
                params[side + "Coord"] = coord;
            } else if (kind == "name" || kind == "keyword") {
                params[side + "Type"] = "NAME";
                params[side + "Name"] = rest;
            } else if (kind == "uid") {
                params[side + "Type"] = "UID";
                params[side + "Id"] = rest;
            }
        } else if (name == "tactic" || name == "maxdist" || name == "city") {
            params[name] = value;
        } else if (name == "avoid") {
            params["swLimit"] = value;
        }
    }
    summaryRequestParams = std::move(params);
}

void BusTransferDetail::encode(ns::KeyedArchiver& c) const {
    c.encodeString("start", start);
    c.encodeObject("startCoord", startCoord.get());
    c.encodeInt32("startWalkDist", startWalkDist);
    c.encodeString("end", end);
    c.encodeObject("endCoord", endCoord.get());
    c.encodeInt32("endWalkDist", endWalkDist);
    c.encodeFloat("fare", fare);
    c.encodeArray("transferInfos", archivedList(transferInfos));
    c.encodeDictionary("rawJSON", rawJSON);
    c.encodeString("lineInfo", lineInfo);
    c.encodeString("searchStartName", searchStartName);
    c.encodeString("searchEndName", searchEndName);
    c.encodeInt32("walkdist", walkdist);
    c.encodeArray("walkDets", archivedList(walkDets));
    c.encodeString("requestURL", requestURL);
    c.encodeDictionary("summaryRequestParams", summaryRequestParams);
    c.encodeInt32("routeIndex", routeIndex);
    c.encodeInt32("totalTime", totalTime);
    c.encodeInt32("totalDistance", totalDistance);
    c.encodeArray("otherLineNames", otherLineNames);
    c.encodeString("fromURL", fromURL);
}

bool BusTransferDetail::init(ns::KeyedUnarchiver& d) {
    start = d.decodeString("start");
    startCoord = d.decodeObject<Coord>("startCoord");
    startWalkDist = d.decodeInt32("startWalkDist");
    end = d.decodeString("end");
    endCoord = d.decodeObject<Coord>("endCoord");
    endWalkDist = d.decodeInt32("endWalkDist");
    fare = d.decodeFloat("fare");
    transferInfos = unarchivedList<BusTransferDetailInfo>(d.decodeArray("transferInfos"));
    rawJSON = d.decodeDictionary("rawJSON");
    lineInfo = d.decodeString("lineInfo");
    searchStartName = d.decodeString("searchStartName");
    searchEndName = d.decodeString("searchEndName");
    walkdist = d.decodeInt32("walkdist");
    walkDets = unarchivedList<QMBusWalkDet>(d.decodeArray("walkDets"));
    requestURL = d.decodeString("requestURL");
    summaryRequestParams = d.decodeDictionary("summaryRequestParams");
    routeIndex = d.decodeInt32("routeIndex");
    totalTime = d.decodeInt32("totalTime");
    totalDistance = d.decodeInt32("totalDistance");
    otherLineNames = d.decodeArray("otherLineNames");
    fromURL = d.decodeString("fromURL");
    return true;
}

std::optional<std::vector<std::shared_ptr<AroundBusStation>>> parseAroundBusStations(
    const Json::Value& reply) {
    const std::string positions = ns::text::trim(text(reply, "busPosition"), " \t\r\n");
    if (positions.empty()) return std::nullopt;
    const std::string names = text(reply, "busStation");
    const auto posParts = split(positions, ';');
    const auto nameParts = split(names, ',');
    std::vector<std::shared_ptr<AroundBusStation>> out;
    for (size_t i = 0; i < posParts.size() && i < nameParts.size(); ++i) {
        const std::string pos = ns::text::trim(posParts[i], " \t\r\n");
        const std::string line = ns::text::trim(nameParts[i], " \t\r\n");
        if (pos.empty() || line.empty()) continue;
        auto station = std::make_shared<AroundBusStation>();
        station->lineName = line;
        const size_t open = pos.find('{');
        const size_t close = pos.rfind('}');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            const std::string inner = pos.substr(open + 1, close - open - 1);
            for (size_t start = 0;;) {
                const size_t at = inner.find(", ", start);
                const std::string item =
                    inner.substr(start, at == std::string::npos ? at : at - start);
                const size_t eq = item.find('=');
                if (eq != std::string::npos) {
                    const std::string key = item.substr(0, eq);
                    const std::string value = item.substr(eq + 1);
                    if (key == "stopName") station->name = value;
                    if (key == "busStopId1") station->upId = value;
                    if (key == "busStopId2") station->downId = value;
                    if (key == "xy") {
                        const auto xy = split(value, ',');
                        station->coord = std::make_shared<Coord>(
                            doubleOf(xy[0]), xy.size() > 1 ? doubleOf(xy[1]) : 0.0);
                    }
                }
                if (at == std::string::npos) break;
                start = at + 2;
            }
        }
        out.push_back(std::move(station));
    }
    return out;
}

std::shared_ptr<BusLine> parseBusLine(const Json::Value& reply) {
    auto line = std::make_shared<BusLine>();
    line->rawJSON = reply;
    const Json::Value& set = QMJsonMember(QMJsonMember(reply, "response"), "resultset");
    const Json::Value& bl = QMJsonMember(set, "busline");
    line->uid = integer(bl, "id");
    line->name = text(bl, "name");
    line->cpid = int32_t(integer(bl, "cpid"));
    line->dataid = text(bl, "dataid");
    line->city = text(set, "city");
    const auto features = elements(QMJsonMember(QMJsonMember(set, "data"), "feature"));
    for (size_t i = 0; i < features.size(); ++i) {
        const Json::Value& f = *features[i];
        if (i == 0) {
            auto info = std::make_shared<BusLineFeature>();
            info->ID = integer(f, "id");
            info->level = int32_t(integer(f, "level"));
            info->cpid = int32_t(integer(f, "cpid"));
            info->name = text(f, "caption");
            info->type = text(f, "type");
            info->dataid = text(f, "dataid");
            info->points = featurePoints(QMJsonMember(f, "Points"));
            info->rawJson = f;
            line->lineInfo = std::move(info);
        } else {
            line->stations.push_back(std::make_shared<PoiFeature>(f));
        }
    }
    const Json::Value& details = QMJsonMember(set, "DetailInfo");
    for (const char* key : {"linelength", "endtime", "starttime", "filiale", "isunitarycarfare",
                            "iscommutationvalid", "carfare"}) {
        const Json::Value& d = QMJsonMember(details, key);
        if (d.isNull()) continue;
        line->detailInfos[key] = BusLineDetailInfo::infoWithName(text(d, "name"), text(d, "value"));
    }
    return line;
}

std::shared_ptr<BusTransferResult> parseBusTransfer(const Json::Value& reply) {
    auto result = std::make_shared<BusTransferResult>();
    const std::string status = text(reply, "status");
    const Json::Value& response = QMJsonMember(reply, "response");
    if (status == "middle") {
        result->type = 1;
        for (const Json::Value* set : elements(QMJsonMember(response, "resultset"))) {
            const std::string id = text(*set, "id");
            if (id == "1") result->start = QueryRecommends::fromJSON(*set);
            if (id == "2") result->end = QueryRecommends::fromJSON(*set);
        }
        return result;
    }
    if (status != "ok" || text(response, "type") != "FINAL") return result;
    result->type = 2;
    const Json::Value& r = QMJsonMember(response, "routing");
    auto route = std::make_shared<BusTransferRoute>();
    route->start = text(r, "st");
    route->end = text(r, "et");
    route->startType = text(r, "starttype");
    route->endType = text(r, "endtype");
    route->startStopUID = text(r, "startstopuid");
    route->endStopUID = text(r, "endstopuid");
    route->city = text(r, "city");
    route->startUID = text(r, "startuid");
    route->endUID = text(r, "enduid");
    route->startCoord = coordOf(r, "sx", "sy");
    route->endCoord = coordOf(r, "ex", "ey");
    route->maxDist = int32_t(integer(r, "maxdist"));
    route->tactic = int32_t(integer(r, "tactic"));
    route->swLimit = int32_t(integer(r, "swlimit"));
    const Json::Value& groups = QMJsonMember(r, "group");
    const int64_t count = integer(r, "count");
    if (groups.isArray()) {
        for (Json::ArrayIndex i = 0; i < groups.size() && int64_t(i) < count; ++i) {
            const Json::Value& g = groups[i];
            auto group = std::make_shared<BusTransferRouteGroup>();
            group->gid = int32_t(integer(g, "gid"));
            group->time = int32_t(integer(g, "time"));
            group->subTime = int32_t(integer(g, "subtime"));
            group->noOfTrans = int32_t(integer(g, "nooftrans"));
            group->walkDist = int32_t(integer(g, "walkdist"));
            group->fare = float(real(g, "fare"));
            group->toEndDist = int32_t(integer(g, "toenddist"));
            group->dist = int32_t(integer(g, "dist"));
            const Json::Value& lines = QMJsonMember(g, "line");
            if (lines.isArray()) group->lines = lines;
            for (const Json::Value* l : elements(lines)) {
                const std::string dets = text(*l, "dets");
                group->dets += (group->dets.empty() ? "" : ";") + dets;
                const std::string names = text(*l, "linenames");
                group->linesname +=
                    (group->linesname.empty() ? "" : " →") + replaceAll(names, ":", "/");
                const size_t colon = names.find(':');
                if (colon != std::string::npos) {
                    group->hasMoreTransfer = true;
                    group->otherLineName.push_back(replaceAll(names.substr(colon + 1), ":", " "));
                } else {
                    group->otherLineName.emplace_back();
                }
            }
            group->rawJSON = g;
            route->groups.push_back(std::move(group));
        }
    }
    result->route = std::move(route);
    return result;
}

std::shared_ptr<BusTransferDetail> parseBusTransferDetail(const Json::Value& reply) {
    auto detail = std::make_shared<BusTransferDetail>();
    const Json::Value& r = QMJsonMember(reply, "response");
    detail->fare = float(real(r, "fare"));
    const Json::Value& s = QMJsonMember(r, "start");
    detail->start = text(s, "name");
    detail->startCoord = coordOf(s, "x", "y");
    detail->startWalkDist = int32_t(integer(s, "walkdist"));
    const Json::Value& e = QMJsonMember(r, "end");
    detail->end = text(e, "name");
    detail->endCoord = coordOf(e, "x", "y");
    detail->endWalkDist = int32_t(integer(e, "walkdist"));
    detail->lineInfo = text(reply, "lineInfo");
    detail->searchStartName = text(reply, "searchStart");
    detail->searchEndName = text(reply, "searchEnd");
    for (const Json::Value* t : elements(QMJsonMember(r, "transferinfo"))) {
        auto info = std::make_shared<BusTransferDetailInfo>();
        info->uid = text(*t, "uniqueid");
        info->lineName = text(*t, "linename");
        info->lineType = int32_t(integer(*t, "linetype"));
        info->passStopNum = int32_t(integer(*t, "passstopnum"));
        info->subwayin = text(*t, "subwayin");
        info->subwayout = text(*t, "subwayout");
        info->upName = text(*t, "upname");
        info->downName = text(*t, "downname");
        info->upCoord = coordOf(*t, "upx", "upy");
        info->downCoord = coordOf(*t, "downx", "downy");
        info->time = int32_t(integer(*t, "time"));
        info->dist = float(real(*t, "dist"));
        info->startStopSeq = int32_t(integer(*t, "startstopseq"));
        info->endStopSeq = int32_t(integer(*t, "endstopseq"));
        info->walkdist = int32_t(integer(*t, "walkdist"));
        info->featurePoints = featurePoints(QMJsonMember(*t, "points"));
        detail->transferInfos.push_back(std::move(info));
    }
    for (const Json::Value* w : elements(QMJsonMember(r, "walkdets"))) {
        auto walk = std::make_shared<QMBusWalkDet>();
        const std::string line = text(*w, "line");
        const auto numbers = split(line, ',');
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            walk->coords.push_back(
                std::make_shared<Coord>(doubleOf(numbers[i]), doubleOf(numbers[i + 1])));
        walk->dist = int32_t(integer(*w, "dist"));
        for (const Json::Value* v : elements(QMJsonMember(*w, "vias"))) {
            auto via = std::make_shared<QMBusWalkDetVia>();
            via->type = int32_t(integer(*v, "type"));
            via->x = real(*v, "x");
            via->y = real(*v, "y");
            walk->vias.push_back(std::move(via));
        }
        detail->walkDets.push_back(std::move(walk));
    }
    detail->rawJSON = reply.isObject() ? reply : Json::Value(Json::objectValue);
    return detail;
}
