#include "mapsdk/QMTile.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mapsdk/engine/NQECamera.h"
#include "platform/ns/Json.h"

namespace {

int32_t floorDiv(double a, double b) {
    return int32_t(std::floor(a / b));
}

std::string segment(int32_t v) {
    return v >= 0 ? std::to_string(v) : "M" + std::to_string(-int64_t(v));
}

int32_t step(int32_t h, int32_t v) {
    return int32_t(uint32_t(31) * uint32_t(h) + uint32_t(v));
}

}  // namespace

QMTileMetaData::QMTileMetaData(NVMMapPoint p, NVMMapSize s, int16_t level, int32_t layerId)
    : level_(level), layerId_(layerId) {
    imageX_ = floorDiv(p.x, s.width);
    imageY_ = floorDiv(p.y, s.height);
    pathX_ = floorDiv(imageX_, 200.0);
    pathY_ = floorDiv(imageY_, 200.0);
    mapRect_ = {{s.width * imageX_, s.height * imageY_}, s};
}

QMTileMetaData::QMTileMetaData(const NVMMapRect& r, int16_t level, int32_t layerId)
    : QMTileMetaData(r.origin, r.size, level, layerId) {}

QMTileMetaData::QMTileMetaData(const QMTileMetaData& other)
    : QMTileMetaData(other.mapRect_, other.level_, other.layerId_) {}

std::string QMTileMetaData::path() const {
    std::call_once(pathOnce_, [this] {
        path_ = std::to_string(layerId_) + "/" + segment(pathX_) + "/" + segment(pathY_) + "/" +
                segment(imageX_) + "_" + segment(imageY_);
    });
    return path_;
}

std::string QMTileMetaData::description() const {
    char text[120];
    std::snprintf(text, sizeof text, "level: %d, image:(%d, %d), path:(%d, %d)", int(level_),
                  imageX_, imageY_, pathX_, pathY_);
    return text;
}

bool QMTileMetaData::isEqualToTileMetaData(const QMTileMetaData* o) const {
    if (o == nullptr) return false;
    return layerId_ == o->layerId_ && imageX_ == o->imageX_ && imageY_ == o->imageY_;
}

int32_t QMTileMetaData::hash() const {
    int32_t h = 7;
    for (int32_t v : {int32_t(level_), layerId_, pathX_, pathY_, imageX_, imageY_}) h = step(h, v);
    return h;
}

void QMTileMetaData::encode(ns::KeyedArchiver& c) const {
    Json::Value rect(Json::arrayValue);
    for (double v :
         {mapRect_.origin.x, mapRect_.origin.y, mapRect_.size.width, mapRect_.size.height})
        rect.append(double(float(v)));
    c.encodeArray("map rect", rect);
    c.encodeInt32("level", level_);
    c.encodeInt32("layer id", layerId_);
    c.encodeInt32("pathX", pathX_);
    c.encodeInt32("pathY", pathY_);
    c.encodeInt32("imageX", imageX_);
    c.encodeInt32("imageY", imageY_);
    c.encodeString("path", path());
    Json::Value point(Json::arrayValue);
    point.append(double(float(point_.x)));
    point.append(double(float(point_.y)));
    c.encodeArray("point", point);
}

bool QMTileMetaData::init(ns::KeyedUnarchiver& d) {
    // A stored file's numbers: an entry of another type (jsoncpp throws converting it) or
    // beyond a float leaves the value as it was.
    const auto numbers = [](const Json::Value& list, Json::ArrayIndex count, double limit) {
        std::vector<double> out;
        if (!list.isArray() || list.size() != count) return out;
        for (const Json::Value& v : list)
            if (const auto n = ns::json::number(v, -limit, limit)) out.push_back(*n);
        if (out.size() != count) out.clear();
        return out;
    };
    if (const auto r = numbers(d.decodeArray("map rect"), 4, FLT_MAX); !r.empty())
        mapRect_ = {{float(r[0]), float(r[1])}, {float(r[2]), float(r[3])}};
    level_ = int16_t(d.decodeInt32("level"));
    layerId_ = d.decodeInt32("layer id");
    pathX_ = d.decodeInt32("pathX");
    pathY_ = d.decodeInt32("pathY");
    imageX_ = d.decodeInt32("imageX");
    imageY_ = d.decodeInt32("imageY");
    const std::string stored = d.decodeString("path");
    std::call_once(pathOnce_, [&] { path_ = stored; });
    if (const auto p = numbers(d.decodeArray("point"), 2, DBL_MAX); !p.empty())
        point_ = {p[0], p[1]};
    return true;
}

int32_t QMTileLayerIdForLevel(int level) {
    return level == 18 ? 792 : 728 - level;
}

std::optional<QMTileMetaDataSet> QMTileMetaDatasInMapRect(const NQEPyramid& pyramid,
                                                          const NVMMapRect& r, int level) {
    const double tw = pyramid.tileGeoWidthInLevel(level);
    const double th = pyramid.tileGeoHeightInLevel(level);
    const int32_t layer = QMTileLayerIdForLevel(level);
    QMTileMetaDataSet set;
    // A rectangle without area covers no tile, wherever it lies.
    if (!(tw > 0) || !(th > 0) || !(r.size.width > 0) || !(r.size.height > 0)) return std::nullopt;
    for (double x = tw * std::floor(r.origin.x / tw); x < r.origin.x + r.size.width; x += tw)
        for (double y = th * std::floor(r.origin.y / th); y < r.origin.y + r.size.height; y += th)
            set.emplace(NVMMapPoint{x, y}, NVMMapSize{tw, th}, int16_t(level), layer);
    if (set.empty()) return std::nullopt;
    return set;
}

std::shared_ptr<QMTile> QMTile::copy() const {
    auto t = std::make_shared<QMTile>(metaData(), type);
    t->setTileData(tileData());
    return t;
}

int32_t QMTile::hash() const {
    auto m = metaData();
    return step(step(7, type), m ? m->hash() : 0);
}

bool QMTile::isEqualToTile(const QMTile* other) const {
    if (other == nullptr) return false;
    auto a = metaData(), b = other->metaData();
    const bool same = a ? a->isEqualToTileMetaData(b.get()) : b == nullptr;
    return same && type == other->type;
}

bool QMTile::setTileDataIfValid(std::vector<uint8_t> data) {
    setTileData(std::move(data));
    if (isValid()) return true;
    setTileData({});
    return false;
}

std::shared_ptr<QMTileMetaData> QMTile::metaData() const {
    std::lock_guard<std::mutex> g(lock_);
    return metaData_;
}
void QMTile::setMetaData(std::shared_ptr<QMTileMetaData> m) {
    std::lock_guard<std::mutex> g(lock_);
    metaData_ = std::move(m);
}
std::vector<uint8_t> QMTile::tileData() const {
    std::lock_guard<std::mutex> g(lock_);
    return tileData_;
}
void QMTile::setTileData(std::vector<uint8_t> d) {
    std::lock_guard<std::mutex> g(lock_);
    tileData_ = std::move(d);
}
std::string QMTile::tileURL() const {
    std::lock_guard<std::mutex> g(lock_);
    return tileURL_;
}
void QMTile::setTileURL(std::string url) {
    std::lock_guard<std::mutex> g(lock_);
    tileURL_ = std::move(url);
}
