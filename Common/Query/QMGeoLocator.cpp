#include "Common/Query/QMGeoLocator.h"

#include <cstdio>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Sandbox.h"

namespace {

std::string& clientId() {
    static std::string* made = [] {
        auto* s = new std::string;
        platform::test::Sandbox::registerReset("geolocator", [s] { s->clear(); });
        return s;
    }();
    return *made;
}

std::string text(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key)).value_or("");
}

}  // namespace

std::optional<std::string> QMGeoLocation::locationDescription() const {
    if (!address.empty()) return address;
    std::string joined = province + city + district;
    if (joined.empty()) return std::nullopt;
    return joined;
}

QMGeoLocator::~QMGeoLocator() {
    cancel();
}

void QMGeoLocator::setEngineAPIClientID(const std::string& id) {
    clientId() = id;
}

std::string QMGeoLocator::engineAPIClientID() {
    return clientId();
}

std::string QMGeoLocator::requestAddress() const {
    char points[96];
    std::snprintf(points, sizeof points, "%f,%f", coordinate ? coordinate->x() : 0.0,
                  coordinate ? coordinate->y() : 0.0);
    return ServerHosts::geocodingHost() + "/engine/api/regeocoder/json?points=" + points +
           "&type=0&clientid=" + clientId();
}

void QMGeoLocator::locate() {
    cancel();
    if (!coordinate) return;
    request_ = net::Request::create(stringByAddingPercentEscapesUsingEncoding(requestAddress()));
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void QMGeoLocator::cancel() {
    if (!request_) return;
    // The request being delivered is forgotten before the delegate hears of it, so the one
    // here is never running its callbacks now; cancelling it also drops a reply that has
    // arrived but not been delivered.
    request_->setFinished({});
    request_->setFailed({});
    request_->cancel();
    request_.reset();
}

std::optional<QMGeoLocation> QMGeoLocator::parseReply(const std::optional<std::string>& body) {
    if (!body) return std::nullopt;
    const std::optional<Json::Value> json = JSONObject(*body);
    if (!json || text(*json, "status") != "ok") return std::nullopt;
    const Json::Value& data = QMJsonMember(QMJsonMember(*json, "response"), "data");
    if (!data.isArray() || data.empty() || !data[0].isObject()) return std::nullopt;
    QMGeoLocation place;
    place.address = text(data[0], "address");
    place.province = text(data[0], "province");
    place.city = text(data[0], "city");
    place.district = text(data[0], "district");
    if (!place.locationDescription()) return std::nullopt;
    return place;
}

void QMGeoLocator::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    // The status plays no part: whatever body came is read, and anything unreadable is none.
    std::optional<QMGeoLocation> place =
        finished ? parseReply(request.responseString()) : std::nullopt;
    request_.reset();
    if (auto d = delegate.lock()) d->geoLocator(*this, place);
}
