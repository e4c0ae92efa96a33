#pragma once

// The synchronisation's wire forms of favourites: the saved-route objects it sends and reads,
// and what an answered item changes in its record (the upload's and the download's tables).
#include <json/value.h>

#include <string>
#include <vector>

class DriveNavigationInfo;
class DriveNavigationSegment;
struct ZVFavourite;
namespace ns {
class Archivable;
}

namespace route_json {

// A text value, or the plain text of a number; empty for anything else.
std::string text(const Json::Value& v);
// The decimal text of a value read as a 64-bit integer; "0" when missing or not a number.
std::string int64Text(const Json::Value& v);

Json::Value extraObject(const ns::Archivable* extra);
Json::Value detailObject(const DriveNavigationInfo& info);

// Reads the route detail of a "data" object into `info`. `download` applies the download's
// rules (trimmed route id, "via", the request's tactic, "viaPoint", segment ids).
void readDetail(const Json::Value& detail, DriveNavigationInfo& info, bool download);
void readSegments(const Json::Value& list,
                  std::vector<std::shared_ptr<DriveNavigationSegment>>& out, bool download);

// Applies an answered item with status code 1, 2 or 3 to its record. Rows replaced under an
// old data id are added to `replacedDataIds` (upload only).
void applyAnswer(ZVFavourite& f, const Json::Value& item, int code, bool download,
                 std::vector<std::string>& replacedDataIds);

}  // namespace route_json
