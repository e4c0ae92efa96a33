#pragma once

// The route service's JSON route reply ("nav5.Navigation"), rebuilt from a protocol-buffer
// route message or from a route model. Route sharing posts it as the shared route's reply,
// so its keys, nesting and value types are a wire format.

#include <json/value.h>

#include <optional>
#include <string>

#include "app/Queries/DriveNavigationInfo.h"

namespace com::norvi::proto {
class PathResult;
}

class ZVPBParseTools {
  public:
    static ZVPBParseTools& sharedInstance();

    // The reply dictionary of the message's first path; nothing for a null message or one
    // without a path (no reply can be written for it).
    std::optional<Json::Value> parseFromPathResult(const com::norvi::proto::PathResult* result);
    // The same, flat.
    std::optional<FlatDictionary> writeFromPathResult(const com::norvi::proto::PathResult* result);
    // The model's own reply when it has one, otherwise one built from the model.
    Json::Value parseFromNaviInfo(const DriveNavigationInfo& info);

    // "%d天%d小时%d分钟", "%d小时%d分钟" or "%d分钟" of a duration in minutes.
    static std::string timeFormatFromRawTime(int minutes);

  private:
    ZVPBParseTools() = default;
};

// DriveNavigationInfo(specialPoints): the model's reply, built and kept on first use.
const Json::Value& getJsonResponse(DriveNavigationInfo& info);
