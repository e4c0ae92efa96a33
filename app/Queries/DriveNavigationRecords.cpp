#include "app/Queries/DriveNavigationRecords.h"

#include "app/Queries/ArchiveLists.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<DriveNavigationRequest>("DriveNavigationRequest"),
     ns::ArchiveClasses::add<DriveNavigationPoint>("DriveNavigationPoint"),
     ns::ArchiveClasses::add<DriveNavigationCamera>("DriveNavigationCamera"),
     ns::ArchiveClasses::add<DriveNavigationRouteLink>("DriveNavigationRouteLink"),
     ns::ArchiveClasses::add<DriveNavigationViaInfo>("DriveNavigationViaInfo"),
     ns::ArchiveClasses::add<DriveNavigationVia>("DriveNavigationVia"),
     ns::ArchiveClasses::add<DriveNavigationExtra>("DriveNavigationExtra"),
     ns::ArchiveClasses::add<DriveNavigationViaPoint>("DriveNavigationViaPoint"), true);

}  // namespace

void DriveNavigationRequest::encode(ns::KeyedArchiver& c) const {
    c.encodeString("start", start);
    c.encodeString("end", end);
    c.encodeString("viaPoints", viaPoints);
    c.encodeString("dragPoints", dragPoints);
    c.encodeString("userid", userId);
    c.encodeString("bound", bound);
    c.encodeInt32("tactic", tactic);
    c.encodeInt32("mode", mode);
    c.encodeInt32("mapLevel", mapLevel);
    c.encodeInt32("templateVersion", templateVersion);
    c.encodeBool("deviation", deviation);
    c.encodeBool("useTraffic", useTraffic);
}

bool DriveNavigationRequest::init(ns::KeyedUnarchiver& d) {
    start = d.decodeString("start");
    end = d.decodeString("end");
    viaPoints = d.decodeString("viaPoints");
    dragPoints = d.decodeString("dragPoints");
    userId = d.decodeString("userid");
    bound = d.decodeString("bound");
    tactic = d.decodeInt32("tactic");
    mode = d.decodeInt32("mode");
    mapLevel = d.decodeInt32("mapLevel");
    templateVersion = d.decodeInt32("templateVersion");
    deviation = d.decodeBool("deviation");
    useTraffic = d.decodeBool("useTraffic");
    return true;
}

void DriveNavigationPoint::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("index", index);
    c.encodeString("name", name);
    c.encodeInt32("roadLevel", roadLevel);
    c.encodeInt32("type", type);
    c.encodeInt32("turnning", turnning);
    c.encodeInt32("forkRoadCount", forkRoadCount);
    c.encodeInt32("forkRoadIndex", forkRoadIndex);
    c.encodeString("directionName", directionName);
    c.encodeString("nextRoad", nextRoad);
    c.encodeInt32("nextRoadType", nextRoadType);
}

bool DriveNavigationPoint::init(ns::KeyedUnarchiver& d) {
    index = d.decodeInt32("index");
    name = d.decodeString("name");
    roadLevel = d.decodeInt32("roadLevel");
    type = d.decodeInt32("type");
    turnning = d.decodeInt32("turnning");
    forkRoadCount = d.decodeInt32("forkRoadCount");
    forkRoadIndex = d.decodeInt32("forkRoadIndex");
    directionName = d.decodeString("directionName");
    nextRoad = d.decodeString("nextRoad");
    nextRoadType = d.decodeInt32("nextRoadType");
    return true;
}

void DriveNavigationCamera::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("index", index);
    c.encodeInt32("type", type);
    c.encodeFloat("speed", speed);
}

bool DriveNavigationCamera::init(ns::KeyedUnarchiver& d) {
    index = d.decodeInt32("index");
    type = d.decodeInt32("type");
    speed = d.decodeFloat("speed");
    return true;
}

void DriveNavigationRouteLink::encode(ns::KeyedArchiver& c) const {
    c.encodeInt32("pointIndex", pointIndex);
    c.encodeInt32("travelTime", travelTime);
    c.encodeInt32("fromNodeID", fromNodeID);
    c.encodeInt32("toNodeID", toNodeID);
    c.encodeInt32("speedLimit", speedLimit);
    c.encodeInt32("linkID", linkID);
    c.encodeBool("forward", forward != 0);
}

bool DriveNavigationRouteLink::init(ns::KeyedUnarchiver& d) {
    pointIndex = d.decodeInt32("pointIndex");
    travelTime = d.decodeInt32("travelTime");
    fromNodeID = d.decodeInt32("fromNodeID");
    toNodeID = d.decodeInt32("toNodeID");
    speedLimit = d.decodeInt32("speedLimit");
    linkID = d.decodeInt32("linkID");
    forward = d.decodeBool("forward") ? 1 : 0;
    return true;
}

void DriveNavigationViaInfo::encode(ns::KeyedArchiver& c) const {
    c.encodeString("infoId", infoId);
    c.encodeString("name", name);
    c.encodeInt32("x", x);
    c.encodeInt32("y", y);
    c.encodeString("address", address);
}

bool DriveNavigationViaInfo::init(ns::KeyedUnarchiver& d) {
    infoId = d.decodeString("infoId");
    name = d.decodeString("name");
    x = d.decodeInt32("x");
    y = d.decodeInt32("y");
    address = d.decodeString("address");
    return true;
}

void DriveNavigationVia::encode(ns::KeyedArchiver& c) const {
    c.encodeString("name", name);
    c.encodeString("style", style);
    c.encodeString("requestURL", requestURL);
    c.encodeString("key", key);
    c.encodeArray("viaInfos", archivedList(viaInfos));
    c.encodeInt32("type", type);
    c.encodeInt32("count", count);
    c.encodeBool("city", city);
    c.encodeBool("show", show);
    c.encodeBool("init", inited);
    c.encodeBool("lock", lock);
}

bool DriveNavigationVia::init(ns::KeyedUnarchiver& d) {
    name = d.decodeString("name");
    style = d.decodeString("style");
    requestURL = d.decodeString("requestURL");
    key = d.decodeString("key");
    viaInfos = unarchivedList<ns::Archivable>(d.decodeArray("viaInfos"));
    type = d.decodeInt32("type");
    count = d.decodeInt32("count");
    city = d.decodeBool("city");
    show = d.decodeBool("show");
    inited = d.decodeBool("init");
    lock = d.decodeBool("lock");
    return true;
}

void DriveNavigationExtra::encode(ns::KeyedArchiver& c) const {
    c.encodeString("startName", startName);
    c.encodeString("endName", endName);
    c.encodeArray("vias", archivedList(vias));
}

bool DriveNavigationExtra::init(ns::KeyedUnarchiver& d) {
    startName = d.decodeString("startName");
    endName = d.decodeString("endName");
    vias = unarchivedList<DriveNavigationVia>(d.decodeArray("vias"));
    return true;
}

void DriveNavigationViaPoint::encode(ns::KeyedArchiver& c) const {
    c.encodeString("uid", uid);
    c.encodeString("caption", caption);
    c.encodeString("type", type);
    c.encodeString("city", city);
    c.encodeDouble("lat", lat);
    c.encodeDouble("lon", lon);
}

bool DriveNavigationViaPoint::init(ns::KeyedUnarchiver& d) {
    uid = d.decodeString("uid");
    caption = d.decodeString("caption");
    type = d.decodeString("type");
    city = d.decodeString("city");
    lat = d.decodeDouble("lat");
    lon = d.decodeDouble("lon");
    return true;
}
