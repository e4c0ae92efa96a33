#include "app/Queries/DriveNavParser.h"

#include "Common/Util/JsonAccess.h"
#include "app/Queries/ReplyValues.h"

using namespace replyvalue;

namespace {

// The text between a step's brackets: caption, type, x, y, price, distance, toll start name,
// toll start x and y, as many as are given.
DriveNavigationTagPtr parseTag(std::string_view body) {
    auto tag = std::make_shared<DriveNavigationTag>();
    const auto parts = split(body, ',');
    if (parts.size() < 2) {
        tag->caption = std::string(body);
        return tag;
    }
    tag->caption = std::string(parts[0]);
    tag->type = int32Of(parts[1]);
    if (parts.size() >= 4)
        tag->coord = std::make_shared<Coord>(doubleOf(parts[2]), doubleOf(parts[3]));
    if (parts.size() >= 5) {
        tag->price = float(doubleOf(parts[4]));
        if (tag->price > 0) tag->chargeCount = 1;
    }
    if (parts.size() >= 6) tag->distance = float(doubleOf(parts[5]));
    if (parts.size() >= 9) {
        tag->tollStartName = std::string(parts[6]);
        tag->tollStartGeo = std::make_shared<Coord>(doubleOf(parts[7]), doubleOf(parts[8]));
    }
    return tag;
}

// Stored routes were totalled this way: the running sum is cut to a whole number in single
// precision at every tag, so two tolls of 5.5 make 10.
void countTolls(const std::vector<DriveNavigationTagPtr>& tags, DriveNavigationInfo& info) {
    for (const auto& tag : tags) {
        if (!(tag->price > 0)) continue;
        // A price that would carry the total past what a charge can hold is no toll.
        const float total = float(info.charge) + tag->price;
        if (!(total < 2147483648.0f)) continue;
        info.charge = int32_t(total);
        info.chargeCount += int32_t(tag->chargeCount);
    }
}

CoordPtr coordOf(const Json::Value& dict) {
    return std::make_shared<Coord>(real(dict, "x"), real(dict, "y"));
}

const Json::Value& listIn(const Json::Value& dict, const char* outer, const char* inner) {
    return QMJsonMember(QMJsonMember(dict, outer), inner);
}

}  // namespace

DriveNavigationStepPtr parseStep(const Json::Value& s) {
    auto step = std::make_shared<DriveNavigationStep>();
    step->index = integer32(s, "id");
    const Json::Value& upper = QMJsonMember(s, "Desc");
    const std::string text =
        QMJsonText(upper.isNull() ? QMJsonMember(s, "desc") : upper).value_or("");
    std::string& desc = step->desc;
    desc.reserve(text.size());
    size_t open = std::string::npos;  // where the open tag's text starts
    // Brackets and commas are ASCII, so scanning bytes never splits a character.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            open = i + 1;
        } else if (c == ']' && open != std::string::npos) {
            auto tag = parseTag(std::string_view(text).substr(open, i - open));
            desc += '[';
            desc += tag->caption;
            desc += ']';
            step->tags.push_back(std::move(tag));
            open = std::string::npos;
        } else if (open == std::string::npos) {
            desc += c;
        }
    }
    if (auto sub = parseSteps(s)) step->steps = std::move(*sub);
    return step;
}

std::optional<std::vector<DriveNavigationStepPtr>> parseSteps(const Json::Value& d) {
    const Json::Value* entry = &listIn(d, "Steps", "Step");
    if (entry->isNull()) entry = &QMJsonMember(d, "steps");
    if (entry->isNull()) return std::nullopt;
    std::vector<DriveNavigationStepPtr> out;
    for (const Json::Value* e : elements(*entry)) out.push_back(parseStep(*e));
    return out;
}

DriveNavigationSegmentPtr parseSegment(const Json::Value* g) {
    if (g == nullptr || g->isNull()) return nullptr;
    auto seg = std::make_shared<DriveNavigationSegment>();
    seg->index = integer32(*g, "id");
    seg->distance = integer32(*g, "distance");
    const Json::Value& way = QMJsonMember(*g, "Way");
    seg->wayLevel = integer32(way, "level");
    seg->wayName = text(way, "name");
    const Json::Value& feature = QMJsonMember(*g, "Feature");
    const Json::Value& b = QMJsonMember(feature, "Bounds");
    seg->bound =
        std::make_shared<Bound>(real(b, "minx"), real(b, "miny"), real(b, "maxx"), real(b, "maxy"));
    seg->caption = text(feature, "caption");
    seg->type = text(feature, "type");
    const Json::Value& p = QMJsonMember(feature, "Points");
    seg->points = featurePoints(p);
    seg->points->precision = integer32(p, "precision");
    seg->points->count = integer32(p, "count");
    if (seg->points->count == 0) seg->points->count = integer32(p, "index");
    if (auto sub = parseSegments(*g)) seg->segments = std::move(*sub);
    return seg;
}

std::optional<std::vector<DriveNavigationSegmentPtr>> parseSegments(const Json::Value& d) {
    const Json::Value& entry = listIn(d, "Segments", "Segment");
    if (entry.isNull()) return std::nullopt;
    std::vector<DriveNavigationSegmentPtr> out;
    for (const Json::Value* e : elements(entry))
        if (auto seg = parseSegment(e)) out.push_back(std::move(seg));
    return out;
}

namespace {

DriveNavigationInfoPtr readNavInfo(const Json::Value& r) {
    auto info = std::make_shared<DriveNavigationInfo>();
    const Json::Value& s = QMJsonMember(r, "Start");
    info->start = text(s, "caption");
    info->startUID = text(s, "uid");
    info->startCity = text(s, "city");
    info->startCoord = coordOf(s);
    const Json::Value& e = QMJsonMember(r, "End");
    info->end = text(e, "caption");
    info->endUID = text(e, "uid");
    info->endCity = text(e, "city");
    info->endCoord = coordOf(e);
    info->tactic = integer32(r, "tactic");
    info->cost = integer32(r, "cost");
    info->level = integer32(r, "level");
    info->distance = real(r, "distance");
    info->time = text(r, "time");
    info->taxiFee = integer32(r, "price");

    const Json::Value& wps = listIn(r, "Waypoints", "Waypoint");
    for (const Json::Value* w : elements(wps))
        info->waypoints.push_back(
            DriveWayPoints::waypointsWithCaption(text(*w, "caption"), coordOf(*w)));
    if (auto steps = parseSteps(r)) info->steps = std::move(*steps);

    for (const auto& step : info->steps) {
        if (step->steps.empty()) {
            countTolls(step->tags, *info);
        } else {
            for (const auto& sub : step->steps) countTolls(sub->tags, *info);
        }
    }

    const Json::Value& routeJson = listIn(r, "Routes", "Route");
    auto route = std::make_shared<DriveNavigationRoute>();
    route->distance = double(integer(routeJson, "distance"));
    route->time = integer32(routeJson, "time");
    if (auto segs = parseSegments(routeJson)) route->segments = std::move(*segs);
    info->route = std::move(route);

    for (const Json::Value* n : elements(listIn(r, "NaviPoints", "NaviPoint"))) {
        auto p = std::make_shared<DriveNavigationPoint>();
        p->index = integer32(*n, "idx");
        p->roadLevel = integer32(*n, "roadLevel");
        p->type = integer32(*n, "type");
        p->turnning = integer32(*n, "turnTo");
        p->nextRoadType = integer32(*n, "gotoRoadType");
        p->name = text(*n, "name");
        p->directionName = text(*n, "direction");
        p->nextRoad = text(*n, "gotoRoad");
        if (const auto fork = QMJsonText(QMJsonMember(*n, "forkRoad"))) {
            const auto parts = split(*fork, ',');
            if (parts.size() >= 2) {
                p->forkRoadCount = int32Of(parts[0]);
                p->forkRoadIndex = int32Of(parts[1]);
            }
        }
        info->naviPoints.push_back(std::move(p));
    }
    for (const Json::Value* c : elements(listIn(r, "Cameras", "Camera"))) {
        auto cam = std::make_shared<DriveNavigationCamera>();
        cam->index = integer32(*c, "idx");
        cam->type = integer32(*c, "type");
        cam->speed = float(real(*c, "speed"));
        info->cameras.push_back(std::move(cam));
    }
    return info;
}

}  // namespace

DriveNavigationInfoPtr parseNavInfo(const Json::Value& r) {
    auto info = readNavInfo(r);
    info->rawJSON = r;
    return info;
}

DriveNavigationInfoPtr parseNavInfo(Json::Value&& r) {
    auto info = readNavInfo(r);
    info->rawJSON = std::move(r);
    return info;
}

std::shared_ptr<DriveNavigationResult> parseDriveNavResult(const Json::Value& j) {
    Json::Value copy = j;
    return parseDriveNavResult(std::move(copy));
}

std::shared_ptr<DriveNavigationResult> parseDriveNavResult(Json::Value&& j) {
    auto result = std::make_shared<DriveNavigationResult>();
    Json::Value none;
    Json::Value& body = j.isObject() && j.isMember("response") ? j["response"] : none;
    const std::string type = text(body, "type");
    if (type == "MIDDLE") {
        result->type = 1;
        const Json::Value& sets = listIn(body, "recommends", "resultset");
        for (const Json::Value* set : elements(sets)) {
            const std::string id = text(*set, "id");
            if (id == "1") result->startRec = QueryRecommends::fromJSON(*set);
            if (id == "2") result->endRec = QueryRecommends::fromJSON(*set);
        }
    } else if (type == "final" || type == "FINAL") {
        result->type = 2;
        // The reply is ours: the route keeps it without a copy.
        result->navInfo = parseNavInfo(std::move(body));
    }
    return result;
}
