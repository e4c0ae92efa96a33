#pragma once

#include <optional>
#include <string>

// The server addresses that no query fixes itself. Built-in values, overridden key by key by
// "ServerUrlConfig.plist" in Documents; nothing is cached, so a replaced file counts at the
// next read.
class ZVConfigURL {
  public:
    enum UrlType {
        kRouteSearch = 0,
        kMapTile = 1,
        kMapStyle = 2,
        kCityPack = 3,
        kCityList = 4,
        kUpdateCheck = 5,
        kRate = 6,
        kNaviLog = 7
    };

    static ZVConfigURL& sharedInstance();
    static ZVConfigURL& sharedConfigUrl() { return sharedInstance(); }

    // The raw look-up: without the file, the built-in value of the types that have one;
    // with it, the file's non-empty text for the type's key, else nothing.
    std::optional<std::string> readUrlType(int type) const;

    std::string routeSearchServerUrl() const;
    std::string mapTileServerUrl() const;
    std::string mapStyleUrl() const;
    std::optional<std::string> citypackServerUrl() const;
    std::optional<std::string> cityListServerUrl() const;
    std::string updateCheckServerUrl() const;
    std::string rateServerUrl() const;
    std::optional<std::string> simunavLog() const;

    static std::optional<std::string> builtInValue(int type);

  private:
    ZVConfigURL() = default;
};
