#include "app/Queries/BusQueries.h"

#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ReplyValues.h"

namespace {

std::string sixDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

std::string joined(const std::vector<std::string>& parts, const char* with) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : with) + p;
    return out;
}

}  // namespace

std::string BusTransferQueryParams::makeUrl() const {
    std::string url = ServerHosts::searchEngineHost() + "/EngineV6/bus/json?" +
                      "from=" + startType + ":" + escape(startDesc) + "&to=" + endType + ":" +
                      escape(endDesc) + "&avoid=" + std::to_string(swLimit) +
                      "&tactic=" + std::to_string(tactic_) + "&city=" + escape(city) +
                      "&maxresultcount=" + std::to_string(maxNum) + "&maxdist=" + maxDist +
                      "&cb=_&hidden_MapTool=" + "busex2.QueryBusTransfer" +
                      "&hidden_Variant=QueryFlag==NORMAL";
    if (!startLineUids.empty()) url += "&startlineuid=" + joined(startLineUids, ",");
    if (!endLineUids.empty()) url += "&endlineuid=" + joined(endLineUids, ",");
    url += "&moblog=d:" + UIDeviceExtension::keychainUDID() +
           ",u:" + UIApplicationExtension::UVID() + ",pd:" +
           QMJsonText(QMJsonMember(UIApplicationExtension::environments(), "_product.id"))
               .value_or("") +
           ",s:" + std::to_string(searchCount);
    return stringByAddingPercentEscapesUsingEncoding(url);
}

std::string QMAroundBusQuery::url() const {
    const std::string base =
        ServerHosts::mapSiteHost() + "/EngineV5/Engine?cb=_&hidden_MapTool=search5.ArroundBus";
    if (!dataId.empty()) return base + "&dataid=" + dataId;
    if (coordinate)
        return base + "&x=" + sixDecimals(coordinate->x()) + "&y=" + sixDecimals(coordinate->y());
    return {};
}

void QMAroundBusQuery::executeAsynchronous() {
    if (dataId.empty() && !coordinate) return;
    CMEngineJsonQuery::executeAsynchronous();
}

void QMAroundBusQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                       const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock())
        d->aroundBusQueryDidFinishWithResult(*this,
                                             parseAroundBusStations(json.value_or(Json::Value())));
}

void QMAroundBusQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                        const ns::Error& error) {
    if (auto d = delegate.lock()) d->aroundBusQueryDidFinishWithError(*this, error);
}

std::string QMBusLineQuery::url() const {
    const std::string base = ServerHosts::mapSiteHost() + "/EngineV5/Engine?cb=_&hidden_APPID=8639";
    if (lineUID != 0)
        return base +
               "&hidden_MapTool=busex2.BusLineClustringList&hidden_Variant=FeatureDescType==UID,,"
               "!!BusLineUid==" +
               std::to_string(lineUID) + "!!JsonFlag==1&hidden_DISABLEQDS=true";
    return base + "&hidden_MapTool=busex2.BusStoptoLine&hidden_Variant=BusStopId==" + stationId +
           "!!JsonFlag==1&hidden_DISABLEQDS=true";
}

void QMBusLineQuery::executeAsynchronous() {
    if (lineUID == 0 && stationId.empty()) {
        // Asking for the stop "" would only bring back an empty line.
        if (auto d = delegate.lock())
            d->busLineQueryDidFinishWithError(
                *this, ns::Error(kBusQueryErrorDomain, kBusQueryErrorNothingToAsk));
        return;
    }
    CMEngineJsonQuery::executeAsynchronous();
}

void QMBusLineQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                     const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock())
        d->busLineQueryDidFinishWithResult(*this, parseBusLine(json.value_or(Json::Value())));
}

void QMBusLineQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) {
    if (auto d = delegate.lock()) d->busLineQueryDidFinishWithError(*this, error);
}

void QMBusTransferQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                         const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock())
        d->busTransferQueryDidFinishWithResult(*this,
                                               parseBusTransfer(json.value_or(Json::Value())));
}

void QMBusTransferQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                          const ns::Error& error) {
    if (auto d = delegate.lock()) d->busTransferQueryDidFinishWithError(*this, error);
}

std::string QMBusTransferDetailQuery::url() const {
    if (!route || index < 0 || size_t(index) >= route->groups.size() || !route->groups[index])
        return {};
    const BusTransferRouteGroup& g = *route->groups[size_t(index)];
    std::vector<std::string> pieces;
    for (std::string_view piece : replyvalue::split(g.dets, ';'))
        pieces.emplace_back(piece.substr(0, piece.find(':')));
    const Coord s = route->startCoord ? *route->startCoord : Coord();
    const Coord e = route->endCoord ? *route->endCoord : Coord();
    return stringByAddingPercentEscapesUsingEncoding(
        ServerHosts::searchEngineHost() + "/EngineV6/busdetail/json?" +
        "groupid=" + std::to_string(g.gid) + "&dets=" + joined(pieces, ":") +
        "&city=" + escape(route->city) + "&startname=" + escape(route->start) +
        "&endname=" + escape(route->end) + "&startxy=" + sixDecimals(s.x()) + "," +
        sixDecimals(s.y()) + "&endxy=" + sixDecimals(e.x()) + "," + sixDecimals(e.y()) +
        "&subtime=" + std::to_string(g.subTime) + "&cb=_&hidden_MapTool=" +
        "busex2.BusQueryDetails" + "&hidden_Variant=&hidden_DISABLEQDS=true");
}

void QMBusTransferDetailQuery::engineJsonQueryResponseWithJson(
    CMEngineJsonQuery&, const std::optional<Json::Value>& json) {
    auto detail = parseBusTransferDetail(json.value_or(Json::Value()));
    detail->requestURL = url();
    if (auto d = delegate.lock()) d->busTransferDetailQueryDidFinishWithResult(*this, detail);
}

void QMBusTransferDetailQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                                const ns::Error& error) {
    if (auto d = delegate.lock()) d->busTransferDetailQueryDidFinishWithError(*this, error);
}
