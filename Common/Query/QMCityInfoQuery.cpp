#include "Common/Query/QMCityInfoQuery.h"

#include <cstdio>

#include "Common/Query/QMEngineRequest.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"

QMCityInfoQuery::~QMCityInfoQuery() {
    cancel();
}

std::string QMCityInfoQuery::requestAddress() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "/EngineV5/CityInfo?bounds=%f,%f,%f,%f&cb=_",
                  bound ? bound->minX() : 0.0, bound ? bound->minY() : 0.0,
                  bound ? bound->maxX() : 0.0, bound ? bound->maxY() : 0.0);
    return ServerHosts::searchEngineHost() + buf;
}

void QMCityInfoQuery::query() {
    cancel();
    request_ = QMEngineRequest::initWithEngineUrl(requestAddress(), false);
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void QMCityInfoQuery::cancel() {
    if (!request_) return;
    request_->setFinished({});
    request_->setFailed({});
    request_->cancel();
    request_.reset();
}

std::shared_ptr<QMCityInfo> QMCityInfoQuery::country() {
    auto info = std::make_shared<QMCityInfo>();
    info->province = "全国";
    info->provinceLevel = 4;
    info->provinceCenter = std::make_shared<Coord>(11944000, 4152000);
    return info;
}

void QMCityInfoQuery::getCenter(CoordPtr& center, uint32_t& level, std::optional<std::string>& name,
                                const Json::Value& place) {
    name = std::nullopt;
    if (const Json::Value& n = QMJsonMember(place, "name"); n.isString() && !n.asString().empty())
        name = n.asString();
    const Json::Value& c = QMJsonMember(place, "c");
    if (c.isArray() && c.size() == 3) {
        center = std::make_shared<Coord>(QMJsonDouble(c[0]), QMJsonDouble(c[1]));
        level = uint32_t(QMJsonInt(c[2]));
    } else {
        center = nullptr;
        level = QMCityInfo::kNoLevel;
    }
}

std::shared_ptr<QMCityInfo> QMCityInfoQuery::cityInfoFromReply(
    const std::optional<Json::Value>& json) {
    if (!json || !json->isObject() || json->empty()) return country();
    const bool hasProv = json->isMember("prov");
    const bool hasCity = json->isMember("city");
    const bool hasError = json->isMember("error");
    const int64_t error = QMJsonInt(QMJsonMember(*json, "error"));
    if (!hasProv && !hasCity) {
        if (hasError && error == 0) return country();
        // The service failed and named nothing: a failure, not a record of nowhere.
        if (hasError) return nullptr;
    }
    auto info = std::make_shared<QMCityInfo>();
    getCenter(info->provinceCenter, info->provinceLevel, info->province,
              QMJsonMember(*json, "prov"));
    getCenter(info->cityCenter, info->cityLevel, info->city, QMJsonMember(*json, "city"));
    return info;
}

void QMCityInfoQuery::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    // The request stays current until the next query, cancel or freeing, as callers expect;
    // only its callbacks are dropped.
    request.setFinished({});
    request.setFailed({});
    auto d = delegate.lock();
    if (!d) return;
    if (!finished) {
        d->cityInfoQuery(*this, nullptr);
        return;
    }
    d->cityInfoQuery(
        *this, cityInfoFromReply(QMEngineRequest::responseJsonWithEngineError(request, nullptr)));
}
