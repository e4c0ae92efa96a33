#include "app/Queries/DriveNavigationInfo.h"

#include <mutex>

#include "app/Queries/ArchiveLists.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<DriveNavigationTag>("DriveNavigationTag"),
     ns::ArchiveClasses::add<DriveNavigationStep>("DriveNavigationStep"),
     ns::ArchiveClasses::add<DriveNavigationSegment>("DriveNavigationSegment"),
     ns::ArchiveClasses::add<DriveNavigationRoute>("DriveNavigationRoute"),
     ns::ArchiveClasses::add<DriveWayPoints>("DriveWayPoints"),
     ns::ArchiveClasses::add<DriveNavigationInfo>("DriveNavigationInfo"), true);

Json::Value arrayOrEmpty(const Json::Value& v) {
    return v.isArray() ? v : Json::Value(Json::arrayValue);
}

}  // namespace

struct DriveNavigationReply::State {
    std::once_flag written;
    Writer write;
    FlatDictionary flat;
    bool isFlat = false;
    // The tree, made from the flat dictionary on first use, or given.
    mutable std::once_flag treeMade;
    mutable Json::Value tree;
    mutable std::vector<const Json::Value*> nodes;  // where each flat entry is in the tree

    const Json::Value& json() const {
        std::call_once(treeMade, [this] { flat.toJson(tree, &nodes); });
        return tree;
    }
};

DriveNavigationReply::DriveNavigationReply(Json::Value dictionary)
    : state_(std::make_shared<State>()) {
    state_->tree = std::move(dictionary);
    std::call_once(state_->written, [] {});
    std::call_once(state_->treeMade, [] {});
}

DriveNavigationReply DriveNavigationReply::deferred(Writer write) {
    DriveNavigationReply reply;
    reply.state_ = std::make_shared<State>();
    reply.state_->write = std::move(write);
    return reply;
}

const DriveNavigationReply::State* DriveNavigationReply::written() const {
    if (!state_) return nullptr;
    State& s = *state_;
    std::call_once(s.written, [&s] {
        if (!s.write) return;
        s.flat = s.write();
        s.isFlat = true;
        s.write = nullptr;  // lets go of the message it was written from
    });
    return &s;
}

const Json::Value& DriveNavigationReply::value() const {
    const State* s = written();
    return s ? s->json() : Json::Value::nullSingleton();
}

DriveNavigationReply::Ref DriveNavigationReply::operator[](const char* key) const {
    const State* s = written();
    if (!s) return Ref()[key];
    return s->isFlat ? Ref(s, FlatDictionary::kRoot)[key] : Ref(&s->tree)[key];
}

bool DriveNavigationReply::isNull() const {
    const State* s = written();
    return !s || (s->isFlat ? s->flat.isNull() : s->tree.isNull());
}

// A Ref reads either a tree (`tree_`, the null value's when it is nothing) or an entry of the
// flat dictionary; anything but walking an object or an array is answered by the entry's own
// Json::Value, so that conversions and wrong types behave as in the tree. Lookups go through a
// const Json::Value: its failures are the const reads' failures.
DriveNavigationReply::Ref::Ref() : tree_(&Json::Value::nullSingleton()) {}

Json::Value DriveNavigationReply::Ref::scalar() const {
    return state_->flat.scalar(index_);
}

DriveNavigationReply::Ref DriveNavigationReply::Ref::member(const char* key, size_t length) const {
    const FlatDictionary& flat = state_->flat;
    if (flat.kind(index_) == FlatDictionary::Kind::Object) {
        const FlatDictionary::Index i = flat.member(index_, key, length);
        return i == FlatDictionary::kNone ? Ref() : Ref(state_, i);
    }
    const Json::Value self = scalar();
    (void)self[std::string(key, length)];  // null for null; otherwise the tree's exception
    return Ref();
}

DriveNavigationReply::Ref DriveNavigationReply::Ref::operator[](const char* key) const {
    return tree_ ? Ref(&(*tree_)[key]) : member(key, std::strlen(key));
}

DriveNavigationReply::Ref DriveNavigationReply::Ref::operator[](const std::string& key) const {
    return tree_ ? Ref(&(*tree_)[key]) : member(key.data(), key.size());
}

DriveNavigationReply::Ref DriveNavigationReply::Ref::operator[](Json::ArrayIndex index) const {
    if (tree_) return Ref(&(*tree_)[index]);
    const FlatDictionary& flat = state_->flat;
    if (flat.kind(index_) == FlatDictionary::Kind::Array) {
        const FlatDictionary::Index i = flat.element(index_, index);
        return i == FlatDictionary::kNone ? Ref() : Ref(state_, i);
    }
    const Json::Value self = scalar();
    (void)self[index];
    return Ref();
}

DriveNavigationReply::Ref DriveNavigationReply::Ref::operator[](int index) const {
    if (tree_) return Ref(&(*tree_)[index]);
    if (index < 0) {
        const Json::Value self = scalar();
        (void)self[index];  // the tree's exception for a negative index
        return Ref();
    }
    return (*this)[static_cast<Json::ArrayIndex>(index)];
}

bool DriveNavigationReply::Ref::isMember(const char* key) const {
    if (tree_) return tree_->isMember(key);
    if (isObject())
        return state_->flat.member(index_, key, std::strlen(key)) != FlatDictionary::kNone;
    return scalar().isMember(key);
}

Json::ArrayIndex DriveNavigationReply::Ref::size() const {
    return tree_ ? tree_->size() : state_->flat.size(index_);
}

bool DriveNavigationReply::Ref::empty() const {
    if (tree_) return tree_->empty();
    return isObject() || isArray() ? size() == 0 : scalar().empty();
}

bool DriveNavigationReply::Ref::isNull() const {
    return tree_ ? tree_->isNull() : state_->flat.kind(index_) == FlatDictionary::Kind::Null;
}

bool DriveNavigationReply::Ref::isObject() const {
    return tree_ ? tree_->isObject() : state_->flat.kind(index_) == FlatDictionary::Kind::Object;
}

bool DriveNavigationReply::Ref::isArray() const {
    return tree_ ? tree_->isArray() : state_->flat.kind(index_) == FlatDictionary::Kind::Array;
}

bool DriveNavigationReply::Ref::isString() const {
    return tree_ ? tree_->isString() : state_->flat.kind(index_) == FlatDictionary::Kind::String;
}

std::string DriveNavigationReply::Ref::asString() const {
    return tree_ ? tree_->asString() : scalar().asString();
}

int DriveNavigationReply::Ref::asInt() const {
    return tree_ ? tree_->asInt() : scalar().asInt();
}

double DriveNavigationReply::Ref::asDouble() const {
    return tree_ ? tree_->asDouble() : scalar().asDouble();
}

bool DriveNavigationReply::Ref::asBool() const {
    return tree_ ? tree_->asBool() : scalar().asBool();
}

DriveNavigationReply::Ref::operator const Json::Value&() const {
    if (tree_) return *tree_;
    state_->json();
    return index_ < state_->nodes.size() ? *state_->nodes[index_] : Json::Value::nullSingleton();
}

void DriveNavigationTag::encode(ns::KeyedArchiver& c) const {
    c.encodeString("caption", caption);
    c.encodeInt32("type", type);
    c.encodeObject("coord", coord.get());
    c.encodeFloat("price", price);
    c.encodeInt32("chargeCount", int32_t(chargeCount));
    c.encodeFloat("distance", distance);
    c.encodeString("tollStartName", tollStartName);
    c.encodeObject("tollStartGeo", tollStartGeo.get());
}

bool DriveNavigationTag::init(ns::KeyedUnarchiver& d) {
    caption = d.decodeString("caption");
    type = d.decodeInt32("type");
    coord = d.decodeObject<Coord>("coord");
    price = d.decodeFloat("price");
    chargeCount = uint32_t(d.decodeInt32("chargeCount"));
    distance = d.decodeFloat("distance");
    tollStartName = d.decodeString("tollStartName");
    tollStartGeo = d.decodeObject<Coord>("tollStartGeo");
    return true;
}

void DriveNavigationStep::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("index", index);
    c.encodeString("desc", desc);
    c.encodeArray("steps", archivedList(steps));
    c.encodeArray("tags", archivedList(tags));
}

bool DriveNavigationStep::init(ns::KeyedUnarchiver& d) {
    index = d.decodeInt32("index");
    desc = d.decodeString("desc");
    steps = unarchivedList<DriveNavigationStep>(d.decodeArray("steps"));
    tags = unarchivedList<DriveNavigationTag>(d.decodeArray("tags"));
    return true;
}

std::shared_ptr<const FeaturePoints::Points> DriveNavigationSegment::getMapPoints() {
    if (!mapPoints_) mapPoints_ = points ? points->decodedPoints() : nullptr;
    return *mapPoints_;
}

std::shared_ptr<const FeaturePoints::Levels> DriveNavigationSegment::getLevels() {
    if (!levels_) levels_ = points ? points->decodedLevels() : nullptr;
    return *levels_;
}

void DriveNavigationSegment::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("index", index);
    c.encodeInt32("distance", distance);
    c.encodeInt32("wayLevel", wayLevel);
    c.encodeString("wayName", wayName);
    c.encodeObject("bound", bound.get());
    c.encodeString("caption", caption);
    c.encodeString("type", type);
    c.encodeObject("points", points.get());
    c.encodeArray("segments", archivedList(segments));
    c.encodeInt32("locationinroute", locationInRoute);
}

bool DriveNavigationSegment::init(ns::KeyedUnarchiver& d) {
    index = d.decodeInt32("index");
    distance = d.decodeInt32("distance");
    wayLevel = d.decodeInt32("wayLevel");
    wayName = d.decodeString("wayName");
    bound = d.decodeObject<Bound>("bound");
    caption = d.decodeString("caption");
    type = d.decodeString("type");
    points = d.decodeObject<FeaturePoints>("points");
    segments = unarchivedList<DriveNavigationSegment>(d.decodeArray("segments"));
    locationInRoute = d.decodeInt32("locationinroute");
    return true;
}

void DriveNavigationRoute::encode(ns::KeyedArchiver& c) const {
    c.encodeDouble("distance", distance);
    c.encodeInt32("time", time);
    c.encodeArray("segments", archivedList(segments));
    c.encodeInt32("index", index);
    c.encodeObject("firstPoint", firstPoint.get());
    c.encodeObject("lastPoint", lastPoint.get());
    c.encodeArray("routeLink", archivedList(routeLinks));
}

bool DriveNavigationRoute::init(ns::KeyedUnarchiver& d) {
    distance = d.decodeDouble("distance");
    time = d.decodeInt32("time");
    segments = unarchivedList<DriveNavigationSegment>(d.decodeArray("segments"));
    index = d.decodeInt32("index");
    firstPoint = d.decodeObject<Coord>("firstPoint");
    lastPoint = d.decodeObject<Coord>("lastPoint");
    routeLinks = unarchivedList<DriveNavigationRouteLink>(d.decodeArray("routeLink"));
    return true;
}

void DriveWayPoints::encode(ns::KeyedArchiver& c) const {
    c.encodeString("caption", caption);
    c.encodeObject("coord", coord.get());
    c.encodeInt32("index", index);
    c.encodeBool("viaPoint", viaPoint);
    c.encodeFloat("pct", pct);
}

bool DriveWayPoints::init(ns::KeyedUnarchiver& d) {
    *this = DriveWayPoints(d.decodeString("caption"), d.decodeObject<Coord>("coord"));
    pct = d.decodeFloat("pct");
    viaPoint = d.decodeBool("viaPoint");
    index = d.decodeInt32("index");
    return true;
}

std::optional<std::vector<DriveWayPointsPtr>> DriveNavigationInfo::draggedPoints() const {
    if (waypoints.size() < 3) return std::nullopt;
    std::vector<DriveWayPointsPtr> out;
    for (size_t i = 1; i + 1 < waypoints.size(); ++i)
        if (waypoints[i] && !waypoints[i]->viaPoint) out.push_back(waypoints[i]);
    return out;
}

void DriveNavigationInfo::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("tactic", tactic);
    c.encodeInt32("cost", cost);
    c.encodeDouble("distance", distance);
    c.encodeString("time", time);
    c.encodeInt32("time_ms", time_ms);
    c.encodeInt32("level", level);
    c.encodeInt32("taxiFee", taxiFee);
    c.encodeInt32("charge", charge);
    c.encodeInt32("chargeCount", chargeCount);
    c.encodeString("start", start);
    c.encodeString("startType", startType);
    c.encodeObject("startCoord", startCoord.get());
    c.encodeString("startCity", startCity);
    c.encodeString("startUID", startUID);
    c.encodeString("end", end);
    c.encodeString("endType", endType);
    c.encodeObject("endCoord", endCoord.get());
    c.encodeString("endCity", endCity);
    c.encodeString("endUID", endUID);
    c.encodeArray("waypoints", archivedList(waypoints));
    c.encodeArray("steps", archivedList(steps));
    c.encodeObject("route", route.get());
    c.encodeArray("routes", arrayOrEmpty(routes));
    c.encodeArray("naviPoints", archivedList(naviPoints));
    c.encodeArray("cameras", archivedList(cameras));
    c.encodeString("routeId", routeId);
    c.encodeString("dataVersion", dataVersion);
    c.encodeString("requestURL", requestURL);
    c.encodeString("fromURL", fromURL);
    c.encodeObject("request", request.get());
    c.encodeObject("extra", extra.get());
    c.encodeBool("isSavedInServer", isSavedInServer);
    c.encodeArray("viaPoints", archivedList(viaPoints));
    c.encodeArray("wayPointsIndex", arrayOrEmpty(wayPointsIndex));
    c.encodeDictionary("jsonresponse", jsonResponse.value());
}

bool DriveNavigationInfo::init(ns::KeyedUnarchiver& d) {
    tactic = d.decodeInt32("tactic");
    cost = d.decodeInt32("cost");
    distance = d.decodeDouble("distance");
    time = d.decodeString("time");
    time_ms = d.decodeInt32("time_ms");
    level = d.decodeInt32("level");
    taxiFee = d.decodeInt32("taxiFee");
    charge = d.decodeInt32("charge");
    chargeCount = d.decodeInt32("chargeCount");
    start = d.decodeString("start");
    startType = d.decodeString("startType");
    startCoord = d.decodeObject<Coord>("startCoord");
    startCity = d.decodeString("startCity");
    startUID = d.decodeString("startUID");
    end = d.decodeString("end");
    endType = d.decodeString("endType");
    endCoord = d.decodeObject<Coord>("endCoord");
    endCity = d.decodeString("endCity");
    endUID = d.decodeString("endUID");
    waypoints = unarchivedList<DriveWayPoints>(d.decodeArray("waypoints"));
    steps = unarchivedList<DriveNavigationStep>(d.decodeArray("steps"));
    route = d.decodeObject<DriveNavigationRoute>("route");
    routes = d.decodeArray("routes");
    naviPoints = unarchivedList<DriveNavigationPoint>(d.decodeArray("naviPoints"));
    cameras = unarchivedList<DriveNavigationCamera>(d.decodeArray("cameras"));
    routeId = d.decodeString("routeId");
    dataVersion = d.decodeString("dataVersion");
    requestURL = d.decodeString("requestURL");
    fromURL = d.decodeString("fromURL");
    request = d.decodeObject<DriveNavigationRequest>("request");
    extra = d.decodeObject("extra");
    isSavedInServer = d.decodeBool("isSavedInServer");
    viaPoints = unarchivedList<DriveNavigationViaPoint>(d.decodeArray("viaPoints"));
    wayPointsIndex = d.decodeArray("wayPointsIndex");
    jsonResponse = d.decodeDictionary("jsonresponse");
    return true;
}
