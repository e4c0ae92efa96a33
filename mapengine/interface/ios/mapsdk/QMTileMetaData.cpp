#include "mapengine/interface/ios/mapsdk/QMTileMetaData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The service files 200 x 200 tiles per folder.
constexpr double kTilesPerFolder = 200.0;
constexpr int kBottomLevel = 18;
constexpr int32_t kBottomLayerId = 792;
constexpr int32_t kLayerIdBase = 728;

std::string pathNumber(int32_t n) {
    if (n >= 0) return std::to_string(n);
    return "M" + std::to_string(std::llabs(static_cast<long long>(n)));
}

int32_t folderOf(int32_t image) {
    return static_cast<int32_t>(std::floor(image / kTilesPerFolder));
}

}  // namespace

QMTileMetaData::QMTileMetaData(NVMMapPoint point, NVMMapSize tileSize, int16_t level,
                               int32_t layerId)
    : level_(level), layerId_(layerId) {
    imageX_ = static_cast<int32_t>(std::floor(point.x / tileSize.width));
    imageY_ = static_cast<int32_t>(std::floor(point.y / tileSize.height));
    pathX_ = folderOf(imageX_);
    pathY_ = folderOf(imageY_);
    mapRect_ = {{tileSize.width * imageX_, tileSize.height * imageY_}, tileSize};
    path_ = std::to_string(layerId_) + "/" + pathNumber(pathX_) + "/" + pathNumber(pathY_) + "/" +
            pathNumber(imageX_) + "_" + pathNumber(imageY_);
}

QMTileMetaData::QMTileMetaData(const NVMMapRect& rect, int16_t level, int32_t layerId)
    : QMTileMetaData(rect.origin, rect.size, level, layerId) {}

int32_t QMTileMetaData::layerIdForLevel(int level) {
    return level == kBottomLevel ? kBottomLayerId : kLayerIdBase - level;
}

std::string QMTileMetaData::description() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "level: %d, image:(%d, %d), path:(%d, %d)", level_, imageX_,
                  imageY_, pathX_, pathY_);
    return buf;
}

bool QMTileMetaData::isEqualToTileMetaData(const QMTileMetaData* other) const {
    if (!other) return false;
    return layerId_ == other->layerId_ && imageX_ == other->imageX_ && imageY_ == other->imageY_;
}

uint32_t QMTileMetaData::hash() const {
    uint32_t h = 7;
    for (int32_t v : {int32_t{level_}, layerId_, pathX_, pathY_, imageX_, imageY_})
        h = 31u * h + static_cast<uint32_t>(v);
    return h;
}

void QMTileMetaData::encode(ns::KeyedArchiver& coder) const {
    Json::Value rect(Json::arrayValue);
    for (double v :
         {mapRect_.origin.x, mapRect_.origin.y, mapRect_.size.width, mapRect_.size.height})
        rect.append(static_cast<float>(v));
    coder.encodeArray("map rect", rect);
    coder.encodeInt32("level", level_);
    coder.encodeInt32("layer id", layerId_);
    coder.encodeInt32("pathX", pathX_);
    coder.encodeInt32("pathY", pathY_);
    coder.encodeInt32("imageX", imageX_);
    coder.encodeInt32("imageY", imageY_);
    coder.encodeString("path", path_);
    Json::Value point(Json::arrayValue);
    point.append(static_cast<float>(point_.x));
    point.append(static_cast<float>(point_.y));
    coder.encodeArray("point", point);
}

bool QMTileMetaData::init(ns::KeyedUnarchiver& decoder) {
    const Json::Value& rect = decoder.decodeArray("map rect");
    auto at = [&rect](Json::ArrayIndex i) {
        return rect.size() == 4 && rect[i].isNumeric() ? double(rect[i].asFloat()) : 0.0;
    };
    mapRect_ = {{at(0), at(1)}, {at(2), at(3)}};
    level_ = static_cast<int16_t>(decoder.decodeInt32("level"));
    layerId_ = decoder.decodeInt32("layer id");
    pathX_ = decoder.decodeInt32("pathX");
    pathY_ = decoder.decodeInt32("pathY");
    imageX_ = decoder.decodeInt32("imageX");
    imageY_ = decoder.decodeInt32("imageY");
    path_ = decoder.decodeString("path");
    const Json::Value& point = decoder.decodeArray("point");
    if (point.size() == 2 && point[0].isNumeric() && point[1].isNumeric())
        point_ = {point[0].asFloat(), point[1].asFloat()};
    return true;
}

std::optional<QMTileMetaDataSet> QMTileMetaDatasInMapRect(const NVMMapRect& rect, int level,
                                                          NVMMapSize tileSize) {
    const double tw = tileSize.width, th = tileSize.height;
    QMTileMetaDataSet tiles;
    // A rectangle without area covers no tile, wherever it lies within one.
    if (tw > 0 && th > 0 && rect.size.width > 0 && rect.size.height > 0) {
        const int32_t layerId = QMTileMetaData::layerIdForLevel(level);
        for (double x = tw * std::floor(rect.origin.x / tw); x < rect.origin.x + rect.size.width;
             x += tw)
            for (double y = th * std::floor(rect.origin.y / th);
                 y < rect.origin.y + rect.size.height; y += th)
                tiles.insert(
                    QMTileMetaData({x, y}, tileSize, static_cast<int16_t>(level), layerId));
    }
    if (tiles.empty()) return std::nullopt;
    return tiles;
}
