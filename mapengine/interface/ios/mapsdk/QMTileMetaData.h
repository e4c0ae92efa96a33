#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"
#include "platform/ns/Geometry.h"
#include "platform/ns/KeyedArchive.h"

// One square tile of the map's tile service: its square on the map, its column and row, the
// folders the service files it under and its request path. Plain data, usable on any thread.
class QMTileMetaData : public ns::Archivable {
  public:
    QMTileMetaData() = default;
    // Any point inside a tile gives the same descriptor.
    QMTileMetaData(NVMMapPoint point, NVMMapSize tileSize, int16_t level, int32_t layerId);
    QMTileMetaData(const NVMMapRect& rect, int16_t level, int32_t layerId);

    // The tile service's layer of a level: 792 at the bottom level, 728 - level above it.
    static int32_t layerIdForLevel(int level);

    // A fresh descriptor of the same tile: numbers and path are worked out again.
    QMTileMetaData copy() const { return QMTileMetaData(mapRect_, level_, layerId_); }

    const NVMMapRect& mapRect() const { return mapRect_; }
    int16_t level() const { return level_; }
    int32_t layerId() const { return layerId_; }
    int32_t imageX() const { return imageX_; }
    int32_t imageY() const { return imageY_; }
    int32_t pathX() const { return pathX_; }
    int32_t pathY() const { return pathY_; }
    // Only the numbers change: path, folders and rectangle stay as they were.
    void setImageX(int32_t x) { imageX_ = x; }
    void setImageY(int32_t y) { imageY_ = y; }
    // "layer/pathX/pathY/imageX_imageY", negative numbers written "M" and their magnitude.
    const std::string& path() const { return path_; }
    ns::Point point() const { return point_; }
    void setPoint(ns::Point p) { point_ = p; }

    std::string description() const;
    // Same tile of the same layer; level and folders are not compared.
    bool isEqualToTileMetaData(const QMTileMetaData* other) const;
    bool operator==(const QMTileMetaData& other) const { return isEqualToTileMetaData(&other); }
    uint32_t hash() const;

    std::string archiveClassName() const override { return "QMTileMetaData"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

    struct Hasher {
        size_t operator()(const QMTileMetaData& m) const { return m.hash(); }
    };

  private:
    NVMMapRect mapRect_;
    int16_t level_ = 0;
    int32_t layerId_ = 0;
    int32_t imageX_ = 0;
    int32_t imageY_ = 0;
    int32_t pathX_ = 0;
    int32_t pathY_ = 0;
    std::string path_;
    ns::Point point_;
};

using QMTileMetaDataSet = std::unordered_set<QMTileMetaData, QMTileMetaData::Hasher>;

// The tiles of a level that cover a rectangle, tiles being tileSize map units square at that
// level; nothing when no tile is covered (an empty rectangle).
std::optional<QMTileMetaDataSet> QMTileMetaDatasInMapRect(const NVMMapRect& rect, int level,
                                                          NVMMapSize tileSize);
