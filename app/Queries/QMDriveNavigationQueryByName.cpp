#include "app/Queries/QMDriveNavigationQueryByName.h"

#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ReplyValues.h"

using namespace replyvalue;

std::string DriveQueryNameParams::makeUrl() const {
    std::string url = ServerHosts::apiEngineHost() + "/engine/api/navpoisearch/json?";
    if (startName) url += "&startname=" + escape(*startName);
    if (endName) url += "&endname=" + escape(*endName);
    char rest[192];
    std::snprintf(rest, sizeof rest, "&bound=%f,%f,%f,%f&choicely=%i", bound ? bound->minX() : 0.0,
                  bound ? bound->minY() : 0.0, bound ? bound->maxX() : 0.0,
                  bound ? bound->maxY() : 0.0, choicely);
    url += "&uvid=" + uvid + rest;
    if (moblog) {
        url += "&moblog=d:" + UIDeviceExtension::keychainUDID() +
               ",u:" + UIApplicationExtension::UVID() + ",pd:" +
               QMJsonText(QMJsonMember(UIApplicationExtension::environments(), "_product.id"))
                   .value_or("");
    }
    return stringByAddingPercentEscapesUsingEncoding(url);
}

namespace {

std::optional<std::vector<QueryRecommendDetailPtr>> candidates(const Json::Value& list,
                                                               bool withDataId) {
    const Json::Value& items = QMJsonMember(list, "items");
    if (!items.isArray() || items.empty()) return std::nullopt;
    std::vector<QueryRecommendDetailPtr> out;
    for (const auto& item : items) {
        auto d = std::make_shared<QueryRecommendDetail>();
        if (withDataId) d->dataid = text(item, "dataid");
        d->address = text(item, "address");
        d->uid = text(item, "uid");
        d->name = text(item, "caption");
        d->category = text(item, "category");
        d->county = text(item, "county");
        d->province = text(item, "province");
        d->subCategory = text(item, "subcategory");
        d->coord = std::make_shared<Coord>(real(item, "x"), real(item, "y"));
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

std::shared_ptr<DriveNavigationQueryNameResult> parseDriveNavNameResult(
    const std::optional<Json::Value>& reply) {
    auto result = std::make_shared<DriveNavigationQueryNameResult>();
    if (!reply) return result;
    if (text(*reply, "status") == "OK") {
        const Json::Value& body = QMJsonMember(*reply, "result");
        result->endResultArray = candidates(QMJsonMember(body, "endPoiList"), true);
        result->startResultArray = candidates(QMJsonMember(body, "startPoiList"), false);
    } else {
        const Json::Value& error = QMJsonMember(*reply, "error");
        result->error_msg = text(error, "msg");
        result->error_id = integer32(error, "id");
    }
    return result;
}

void QMDriveNavigationQueryByName::engineJsonQueryResponseWithJson(
    CMEngineJsonQuery&, const std::optional<Json::Value>& json) {
    if (auto d = delegate.lock())
        d->driveNavigationQueryByNameDidFinishWithResult(*this, parseDriveNavNameResult(json));
}

void QMDriveNavigationQueryByName::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                                    const ns::Error& error) {
    if (auto d = delegate.lock()) d->driveNavigationQueryByNameDidFinishWithError(*this, error);
}
