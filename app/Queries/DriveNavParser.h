#pragma once

#include <json/value.h>

#include <memory>
#include <optional>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Queries/DriveNavigationInfo.h"

// The JSON form of a driving route reply turned into route records. Stateless: any thread.

struct DriveNavigationResult {
    int32_t type = 0;  // 0 nothing usable, 1 choose the start or end, 2 a final route
    std::shared_ptr<QueryRecommends> startRec;
    std::shared_ptr<QueryRecommends> endRec;
    DriveNavigationInfoPtr navInfo;
};

DriveNavigationStepPtr parseStep(const Json::Value& step);
// Nothing when the dictionary holds no steps.
std::optional<std::vector<DriveNavigationStepPtr>> parseSteps(const Json::Value& dict);
// Nothing for a missing segment.
DriveNavigationSegmentPtr parseSegment(const Json::Value* segment);
std::optional<std::vector<DriveNavigationSegmentPtr>> parseSegments(const Json::Value& dict);
DriveNavigationInfoPtr parseNavInfo(const Json::Value& route);
// The same, keeping the given value as the record's raw reply without copying it.
DriveNavigationInfoPtr parseNavInfo(Json::Value&& route);
std::shared_ptr<DriveNavigationResult> parseDriveNavResult(const Json::Value& reply);
std::shared_ptr<DriveNavigationResult> parseDriveNavResult(Json::Value&& reply);
