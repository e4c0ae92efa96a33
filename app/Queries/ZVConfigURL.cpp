#include "app/Queries/ZVConfigURL.h"

#include "Common/Query/ServerHosts.h"
#include "platform/ns/Files.h"

namespace {

constexpr const char* kKeys[] = {"RouteSearch", "MapTile",     "MapStyle", "CityPack",
                                 "CityList",    "UpdateCheck", "Rate",     "NaviLog"};

}  // namespace

ZVConfigURL& ZVConfigURL::sharedInstance() {
    // Made once, under the static's own guard, and never freed.
    static ZVConfigURL* instance = new ZVConfigURL;
    return *instance;
}

std::optional<std::string> ZVConfigURL::builtInValue(int type) {
    switch (type) {
        case kRouteSearch:
            return ServerHosts::apiEngineHost() + "/navi/";
        case kMapTile:
            return ServerHosts::mapDataHost() + "/geometry";
        case kMapStyle:
            return ServerHosts::mapDataHost() + "/style";
        case kUpdateCheck:
            return ServerHosts::apiEngineHost() + "/contentservice/appversion/iphone.json";
        case kRate:
            return ServerHosts::apiEngineHost() + "/mobilenotify/notify/rate";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> ZVConfigURL::readUrlType(int type) const {
    if (!ServerHosts::hasOverride()) return builtInValue(type);
    if (type < 0 || type > kNaviLog) return std::nullopt;
    const Json::Value dict = ServerHosts::overrideDictionary();
    if (!dict.isObject()) return std::nullopt;
    const Json::Value& v = dict[kKeys[type]];
    if (!v.isString() || v.asString().empty()) return std::nullopt;
    return v.asString();
}

namespace {
std::string orBuiltIn(const ZVConfigURL& c, int type) {
    if (auto v = c.readUrlType(type)) return *v;
    return ZVConfigURL::builtInValue(type).value_or("");
}
}  // namespace

std::string ZVConfigURL::routeSearchServerUrl() const {
    return orBuiltIn(*this, kRouteSearch);
}
std::string ZVConfigURL::mapTileServerUrl() const {
    return orBuiltIn(*this, kMapTile);
}
std::string ZVConfigURL::mapStyleUrl() const {
    return orBuiltIn(*this, kMapStyle);
}
std::optional<std::string> ZVConfigURL::citypackServerUrl() const {
    return readUrlType(kCityPack);
}
std::optional<std::string> ZVConfigURL::cityListServerUrl() const {
    return readUrlType(kCityList);
}
std::string ZVConfigURL::updateCheckServerUrl() const {
    return orBuiltIn(*this, kUpdateCheck);
}
std::string ZVConfigURL::rateServerUrl() const {
    return orBuiltIn(*this, kRate);
}
std::optional<std::string> ZVConfigURL::simunavLog() const {
    return readUrlType(kNaviLog);
}
