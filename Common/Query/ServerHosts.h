#pragma once

#include <json/value.h>

#include <string>

// The server hosts, named by role. Each has a built-in address; the endpoint override file
// "ServerUrlConfig.plist" in Documents may name another one (keys "APIEngineHost",
// "SearchEngineHost", "GeocodingHost", "MapDataHost", "MapSiteHost"), read again on every
// call so that a replaced file takes effect at once. Addresses have no trailing "/".
struct ServerHosts {
    static std::string apiEngineHost();
    static std::string searchEngineHost();
    static std::string geocodingHost();
    static std::string mapDataHost();
    static std::string mapSiteHost();
    // The usage and track log collector ("LogCollectorHost") and the map engine's
    // configuration service that says what the loggers collect ("EngineConfigHost").
    static std::string logCollectorHost();
    static std::string engineConfigHost();
    // The image store that shared pictures are uploaded to ("ImageStoreHost").
    static std::string imageStoreHost();

    // The override file's path and its dictionary (null when absent or not a dictionary).
    static std::string overrideFilePath();
    static Json::Value overrideDictionary();
    // Whether there is an override: the file, or the one held.
    static bool hasOverride();
    // The host's own override text (a property list), for a home that cannot keep the file (no
    // room): it stands for the file until the process ends or it is replaced; empty text lets
    // the file count again.
    static void holdOverride(const std::string& plistText);
};
