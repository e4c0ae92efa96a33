#include "app/Home/SmallPoint.h"

#include <json/value.h>

#include <functional>

#include "Common/Query/CMEngineQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Json.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<SmallPoint>("SmallPoint"),
     ns::ArchiveClasses::add<QMTileMetaData>("QMTileMetaData"), true);
}  // namespace

std::string SmallPoint::fullDataId() const {
    return cpid.empty() ? dataId : cpid + "_" + dataId;
}

bool SmallPoint::isEqual(const SmallPoint* other) const {
    if (other == this) return true;
    return other && other->dataId == dataId && other->cpid == cpid;
}

int64_t SmallPoint::hash() const {
    const std::hash<std::string> h;
    // Wrapping arithmetic, as the hash it mirrors.
    return int64_t(37 * uint64_t(h(dataId)) + uint64_t(h(cpid)) + 1369);
}

std::shared_ptr<SmallPoint> SmallPoint::copy() const {
    return std::make_shared<SmallPoint>(*this);
}

void SmallPoint::encode(ns::KeyedArchiver& coder) const {
    coder.encodeInt32("style", style);
    coder.encodeObject("coordinate", coordinate.get());
    coder.encodeString("dataid", dataId);
    coder.encodeString("cpid", cpid);
    coder.encodeObject("tile meta", tileMetaData.get());
    coder.encodeObject("feature", feature.get());
    coder.encodeString("title", pointTitle);
    coder.encodeString("name", name);
    coder.encodeString("address", address);
}

bool SmallPoint::init(ns::KeyedUnarchiver& decoder) {
    style = decoder.decodeInt32("style");
    coordinate = decoder.decodeObject<Coord>("coordinate");
    dataId = decoder.decodeString("dataid");
    cpid = decoder.decodeString("cpid");
    tileMetaData = decoder.decodeObject<QMTileMetaData>("tile meta");
    feature = decoder.decodeObject<PoiFeature>("feature");
    pointTitle = decoder.decodeString("title");
    name = decoder.decodeString("name");
    address = decoder.decodeString("address");
    return true;
}

PetrolBrand petrolBrandOfTitle(const std::string& title) {
    if (title.empty() || title.find(kPetrolChinaKeyword) != std::string::npos)
        return PetrolBrand::kPetroChina;
    if (title.find(kSinopecKeyword) != std::string::npos) return PetrolBrand::kSinopec;
    return PetrolBrand::kOther;
}

bool isPetrolKeyword(const std::string& keyword) {
    return keyword == kPetrolOtherKeyword || keyword == kPetrolChinaKeyword ||
           keyword == kSinopecKeyword || keyword == kPetrolAllKeyword;
}

namespace {
std::string& smallPointHost() {
    static std::string host = "http://smallpoint.zuvo.cn";
    return host;
}
std::string& mapStoreHost() {
    static std::string host = "http://mapstore.zuvo.cn";
    return host;
}
}  // namespace

std::string smallPointServiceHost() {
    return smallPointHost();
}
void setSmallPointServiceHost(std::string base) {
    smallPointHost() = std::move(base);
}
std::string mapStoreServiceHost() {
    return mapStoreHost();
}
void setMapStoreServiceHost(std::string base) {
    mapStoreHost() = std::move(base);
}

namespace {

float floatOf(const Json::Value& v) {
    return v.isNumeric() ? v.asFloat() : 0.0f;
}
std::string textOf(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    return {};
}

}  // namespace

SmallPointList parseSmallPointReply(const std::optional<std::string>& text,
                                    const std::shared_ptr<QMTileMetaData>& tile, bool named) {
    SmallPointList points;
    const auto body = QMGetJSONString(text);
    if (!body) return points;
    const auto json = JSONObject(*body);
    if (!json || !json->isObject()) return points;
    const Json::Value& fs = (*json)["fs"];
    if (!fs.isArray()) return points;
    const int32_t style = tile && tile->level() > 15 ? 1 : 0;
    for (const Json::Value& item : fs) {
        // Thinning compares every pair of a tile's points: a tile shows a few dozen at most.
        if (points.size() == kMaxSmallPointsPerTile) break;
        if (!item.isObject()) continue;
        const Json::Value& rect = item["rect"];
        if (!rect.isArray() || rect.size() < 4) continue;
        const float across = floatOf(rect[0]) + floatOf(rect[2]);
        const float down = floatOf(rect[1]) + floatOf(rect[3]);
        if (!(across > 0 && down > 0)) continue;
        auto p = std::make_shared<SmallPoint>();
        p->style = style;
        p->coordinate = Coord::coordWithX(double(floatOf(item["x"])), double(floatOf(item["y"])));
        p->cpid = textOf(item["cpid"]);
        p->dataId = textOf(item["id"]);
        const Json::Value& param = item["param"];
        if (param.isArray() && !param.empty()) p->pointTitle = textOf(param[0]);
        if (named) p->name = p->pointTitle;
        p->tileMetaData = tile;
        points.push_back(std::move(p));
    }
    return points;
}
