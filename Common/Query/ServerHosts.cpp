#include "Common/Query/ServerHosts.h"

#include <mutex>

#include "platform/ns/Bundle.h"
#include "platform/ns/Files.h"

namespace {

std::mutex& heldMutex() {
    static std::mutex m;
    return m;
}

std::string& heldText() {
    static std::string text;
    return text;
}

std::string heldOverride() {
    std::lock_guard<std::mutex> g(heldMutex());
    return heldText();
}

std::string host(const char* key, const char* builtIn) {
    const Json::Value dict = ServerHosts::overrideDictionary();
    const Json::Value& v = dict.isObject() ? dict[key] : Json::Value::nullSingleton();
    if (v.isString() && !v.asString().empty()) {
        std::string s = v.asString();
        while (!s.empty() && s.back() == '/') s.pop_back();
        return s;
    }
    return builtIn;
}

}  // namespace

std::string ServerHosts::overrideFilePath() {
    return ns::paths::documents() + "/ServerUrlConfig.plist";
}

Json::Value ServerHosts::overrideDictionary() {
    Json::Value dict;
    if (auto held = heldOverride(); !held.empty()) {
        dict = ns::plist::parse(held);
    } else {
        const std::string path = overrideFilePath();
        if (!ns::files::exists(path)) return Json::Value();
        dict = ns::plist::readFile(path);
    }
    return dict.isObject() ? dict : Json::Value();
}

bool ServerHosts::hasOverride() {
    return !heldOverride().empty() || ns::files::exists(overrideFilePath());
}

void ServerHosts::holdOverride(const std::string& plistText) {
    std::lock_guard<std::mutex> g(heldMutex());
    heldText() = plistText;
}

std::string ServerHosts::apiEngineHost() {
    return host("APIEngineHost", "http://api.zuvomap.com");
}
std::string ServerHosts::searchEngineHost() {
    return host("SearchEngineHost", "http://search.zuvomap.com");
}
std::string ServerHosts::geocodingHost() {
    return host("GeocodingHost", "http://geo.zuvomap.com");
}
std::string ServerHosts::mapDataHost() {
    return host("MapDataHost", "http://mapdata.zuvomap.com");
}
std::string ServerHosts::mapSiteHost() {
    return host("MapSiteHost", "http://map.zuvomap.com");
}
std::string ServerHosts::logCollectorHost() {
    return host("LogCollectorHost", "http://pb.zuvomap.com");
}
std::string ServerHosts::engineConfigHost() {
    return host("EngineConfigHost", "http://engine.zuvomap.com");
}

std::string ServerHosts::imageStoreHost() {
    return host("ImageStoreHost", "http://img.zuvomap.com");
}
