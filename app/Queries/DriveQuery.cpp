#include "app/Queries/DriveQuery.h"

#include <cstdio>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ArchiveLists.h"
#include "app/Queries/ReplyValues.h"

using namespace replyvalue;

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<TaxiFee>("TaxiFee"),
     ns::ArchiveClasses::add<TaxiFeeDetail>("TaxiFeeDetail"), true);

// The engine's application number on the older interface.
constexpr int kEngineAppId = 8639;

std::string sixDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

}  // namespace

std::string DriveQueryParams::makeUrl() const {
    const Bound b = bound ? *bound : Bound();
    return ServerHosts::apiEngineHost() + "/EngineV5/Engine" +
           "?cb=_&hidden_DISABLEQDS=true&hidden_MapTool=" + "nav5.Navigation" +
           "&hidden_Variant=APPID==" + std::to_string(kEngineAppId) +
           "!!JsonFlag==1!!QueryFlag==NORMAL!!Page==1,1!!RecordNum==10!!Tactic==" +
           std::to_string(tactic) + "!!ExactRoute==" + std::to_string(exactRoute) +
           "!!Mode==1!!FeatureType==" + startType + ";" + endType +
           "!!FeatureDesc==" + escape(startDesc) + ";" + escape(endDesc) +
           "!!Bounds==" + sixDecimals(b.minX()) + "," + sixDecimals(b.minY()) + ";" +
           sixDecimals(b.maxX()) + "," + sixDecimals(b.maxY()) +
           "!!Level==" + std::to_string(level) + "!!from==" + (navigate ? "navigator" : "");
}

std::string PoiQueryParams::escapedBound(const Bound& b) {
    return sixDecimals(b.minX()) + "%20" + sixDecimals(b.minY()) + "," + sixDecimals(b.maxX()) +
           "%20" + sixDecimals(b.maxY()) + ":MC";
}

void PoiQueryParams::setBound(BoundPtr bound) {
    bound_ = std::move(bound);
    if (type == 3) featureDesc = bound_ ? escapedBound(*bound_) : std::string();
}

std::shared_ptr<PoiQueryParams> PoiQueryParams::queryParamsWithKeywordUnderBound(
    const std::string& keyword, BoundPtr bound, uint32_t page) {
    auto p = std::make_shared<PoiQueryParams>();
    p->featureDescType = "Name,,2000";
    p->featureDesc = "bounds:ALL";
    p->keyword = keyword;
    p->setBound(std::move(bound));
    p->setPageNum(page);
    return p;
}

std::shared_ptr<PoiQueryParams> PoiQueryParams::queryParamsWithKeywordAroundCoordinate(
    const std::string& keyword, const Coord& center, uint32_t page) {
    auto p = std::make_shared<PoiQueryParams>();
    p->featureDescType = "Coord,,2000";
    p->featureDesc = sixDecimals(center.x()) + " " + sixDecimals(center.y()) + ":MC";
    p->keyword = keyword;
    p->setPageNum(page);
    p->type = 1;
    return p;
}

std::shared_ptr<PoiQueryParams> PoiQueryParams::queryParamsOfCategoryWithKeyword(
    const std::string& keyword, BoundPtr bound, uint32_t page) {
    auto p = std::make_shared<PoiQueryParams>();
    p->featureDescType = "Coord,,2000";
    p->type = 3;
    p->keyword = keyword;
    p->setBound(std::move(bound));
    p->setPageNum(page);
    return p;
}

std::shared_ptr<PoiQueryParams> PoiQueryParams::queryParamsWithDataId(const std::string& dataId) {
    auto p = std::make_shared<PoiQueryParams>();
    p->featureDescType = "UID,,2000";
    p->featureDesc = dataId;
    p->type = 2;
    return p;
}

std::string PoiQueryParams::makeUrl() const {
    return ServerHosts::mapSiteHost() + "/EngineV5/Engine" +
           "?cb=_&hidden_MapTool=" + "local5.MapSearch" +
           "&hidden_DISABLEQDS=true&hidden_Variant=APPID==" + std::to_string(kEngineAppId) +
           "!!FeatureDescType==" + featureDescType + "!!FeatureDesc==" + escape(featureDesc) +
           "!!ObjectLayers==ALL!!ResultOrder==" + std::to_string(pageSize_) + "," +
           std::to_string(pageNum_) + "!!What==" + escape(keyword) +
           "!!Bounds==" + (bound_ ? escapedBound(*bound_) : std::string()) +
           "!!SortType==0!!ThisCity==" + escape(thisCity) + "!!LastCity==" + escape(lastCity) +
           "!!GeomType==7!!QueryInfoFlag==1!!RadiusLimit==0!!JsonFlag==1";
}

std::shared_ptr<TaxiFeeDetail> TaxiFeeDetail::fromJSON(const Json::Value& item) {
    auto d = std::make_shared<TaxiFeeDetail>();
    d->oiltax = real(item, "oiltax");
    d->price = real(item, "price");
    d->desc = text(item, "desc");
    d->city = text(item, "cityname");
    d->startPrice = real(item, "startprice");
    d->kmprice = float(real(item, "kmprice"));
    return d;
}

void TaxiFeeDetail::encode(ns::KeyedArchiver& c) const {
    c.encodeDouble("oiltax", oiltax);
    c.encodeDouble("price", price);
    c.encodeString("desc", desc);
    c.encodeString("city", city);
    c.encodeDouble("startPrice", startPrice);
    c.encodeFloat("kmprice", kmprice);
}

bool TaxiFeeDetail::init(ns::KeyedUnarchiver& d) {
    oiltax = d.decodeDouble("oiltax");
    price = d.decodeDouble("price");
    desc = d.decodeString("desc");
    city = d.decodeString("city");
    startPrice = d.decodeDouble("startPrice");
    kmprice = d.decodeFloat("kmprice");
    return true;
}

void TaxiFee::encode(ns::KeyedArchiver& c) const {
    c.encodeArray("details", archivedList(details));
    c.encodeString("remark", remark);
}

bool TaxiFee::init(ns::KeyedUnarchiver& d) {
    details = unarchivedList<TaxiFeeDetail>(d.decodeArray("details"));
    remark = d.decodeString("remark");
    return true;
}

void QMDriveNavigationQuery::engineJsonQueryResponseWithJson(
    CMEngineJsonQuery&, const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock())
        d->driveNavigationQueryDidFinishWithResult(
            *this, parseDriveNavResult(json.value_or(Json::Value())));
}

void QMDriveNavigationQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                              const ns::Error& error) {
    if (auto d = delegate.lock()) d->driveNavigationQueryDidFinishWithError(*this, error);
}

std::string QMTaxiFeeQuery::url() const {
    return stringByAddingPercentEscapesUsingEncoding(
        ServerHosts::apiEngineHost() + "/EngineV5/Engine" +
        "?cb=_&hidden_MapTool=" + "taxitool.TaxiTool" + "&hidden_Variant=city==" + escape(city) +
        "!!distance==" + sixDecimals(distance));
}

std::shared_ptr<TaxiFee> QMTaxiFeeQuery::parseTaxiFee(const std::optional<Json::Value>& json) {
    if (!json) return nullptr;
    const Json::Value& response = QMJsonMember(*json, "response");
    const Json::Value& list = QMJsonMember(response, "taxi");
    if (list.isNull()) return nullptr;
    auto fee = std::make_shared<TaxiFee>();
    for (const Json::Value* item : elements(list))
        fee->details.push_back(TaxiFeeDetail::fromJSON(*item));
    fee->remark = text(response, "remark");
    return fee;
}

void QMTaxiFeeQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                     const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock()) d->taxiFeeQueryDidFinishWithResult(*this, parseTaxiFee(json));
}

void QMTaxiFeeQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) {
    if (auto d = delegate.lock()) d->taxiFeeQueryDidFinishWithError(*this, error);
}

NavigationQuery::NavigationQuery(std::shared_ptr<DriveQueryParams> params,
                                 std::shared_ptr<NavigationQueryDelegate> delegate)
    : EngineJSONQuery(params ? params->makeUrl() : std::string()),
      params(std::move(params)),
      delegate(std::move(delegate)) {}

void NavigationQuery::execute() {
    self_ = shared_from_this();
    EngineJSONQuery::execute();
}

void NavigationQuery::handleError(const ns::Error& error) {
    const auto keep = std::move(self_);
    if (delegate) delegate->navigationQueryFailed(error, params);
}

void NavigationQuery::handleJSON(const std::optional<Json::Value>& json) {
    const auto keep = std::move(self_);
    if (delegate)
        delegate->navigationQueryResult(parseDriveNavResult(json.value_or(Json::Value())), params);
}

TaxiFeeQuery::TaxiFeeQuery(const std::string& city, double distance,
                           std::shared_ptr<TaxiFeeQueryDelegate> delegate)
    : EngineJSONQuery(stringByAddingPercentEscapesUsingEncoding(
          ServerHosts::apiEngineHost() + "/naviservice/taxi/json?city=" + escape(city) +
          "&distance=" + sixDecimals(distance))),
      delegate(std::move(delegate)) {}

void TaxiFeeQuery::execute() {
    self_ = shared_from_this();
    EngineJSONQuery::execute();
}

void TaxiFeeQuery::handleError(const ns::Error& error) {
    const auto keep = std::move(self_);
    if (delegate) delegate->taxiFeeQueryFailed(error);
}

void TaxiFeeQuery::handleJSON(const std::optional<Json::Value>& json) {
    const auto keep = std::move(self_);
    if (!delegate || !delegate->answersTaxiFee()) return;
    const Json::Value reply = json.value_or(Json::Value());
    if (text(reply, "status") != "OK") {
        delegate->taxiFeeQueryFailedWithMsg(text(reply, "errorMsg"));
        return;
    }
    auto fee = std::make_shared<TaxiFee>();
    for (const Json::Value* item : elements(QMJsonMember(reply, "response"))) {
        fee->details.push_back(TaxiFeeDetail::fromJSON(*item));
    }
    delegate->taxiFee(std::move(fee));
}

void DriveQuery::queryNavigation(std::shared_ptr<DriveQueryParams> params,
                                 std::shared_ptr<NavigationQueryDelegate> delegate) {
    std::make_shared<NavigationQuery>(std::move(params), std::move(delegate))->execute();
}

void DriveQuery::queryTaxiFeeAtCity(const std::string& city, double distance,
                                    std::shared_ptr<TaxiFeeQueryDelegate> delegate) {
    std::make_shared<TaxiFeeQuery>(city, distance, std::move(delegate))->execute();
}
