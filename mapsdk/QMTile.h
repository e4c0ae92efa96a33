#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "mapsdk/NVMGeometry.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ui/Geometry.h"

class NQEPyramid;

// One square tile of the map's tile service at a level: its map square, column and row, and the
// folder numbers of its request path.
class QMTileMetaData : public ns::Archivable {
  public:
    QMTileMetaData() = default;
    QMTileMetaData(NVMMapPoint p, NVMMapSize tileSize, int16_t level, int32_t layerId);
    QMTileMetaData(const NVMMapRect& r, int16_t level, int32_t layerId);
    QMTileMetaData(const QMTileMetaData& other);
    QMTileMetaData& operator=(const QMTileMetaData&) = delete;

    // "layer/pathX/pathY/imageX_imageY", negatives written "M" and their absolute value.
    std::string path() const;
    std::string description() const;
    bool isEqualToTileMetaData(const QMTileMetaData* other) const;
    int32_t hash() const;
    bool operator==(const QMTileMetaData& other) const { return isEqualToTileMetaData(&other); }

    NVMMapRect mapRect() const { return mapRect_; }
    int16_t level() const { return level_; }
    int32_t layerId() const { return layerId_; }
    int32_t pathX() const { return pathX_; }
    int32_t pathY() const { return pathY_; }
    int32_t imageX() const { return imageX_; }
    int32_t imageY() const { return imageY_; }
    void setImageX(int32_t v) { imageX_ = v; }
    void setImageY(int32_t v) { imageY_ = v; }
    ui::Point point() const { return point_; }

    std::string archiveClassName() const override { return "QMTileMetaData"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    NVMMapRect mapRect_;
    int16_t level_ = 0;
    int32_t layerId_ = 0;
    int32_t imageX_ = 0, imageY_ = 0, pathX_ = 0, pathY_ = 0;
    mutable std::once_flag pathOnce_;
    mutable std::string path_;
    ui::Point point_;
};

struct QMTileMetaDataHash {
    size_t operator()(const QMTileMetaData& m) const { return size_t(uint32_t(m.hash())); }
};
using QMTileMetaDataSet = std::unordered_set<QMTileMetaData, QMTileMetaDataHash>;

// The descriptors covering `rect` at `level`, none when the set is empty.
std::optional<QMTileMetaDataSet> QMTileMetaDatasInMapRect(const NQEPyramid& pyramid,
                                                          const NVMMapRect& rect, int level);
// The tile service's layer number of a level.
int32_t QMTileLayerIdForLevel(int level);

// A descriptor with its downloaded data. The base tile accepts no data; subclasses decide.
class QMTile {
  public:
    QMTile() : QMTile(nullptr, 0) {}
    QMTile(std::shared_ptr<QMTileMetaData> metaData, int32_t type)
        : type(type), metaData_(std::move(metaData)) {}
    virtual ~QMTile() = default;

    // Same descriptor (shared), type and data; the URL stays behind.
    virtual std::shared_ptr<QMTile> copy() const;
    int32_t hash() const;
    bool isEqualToTile(const QMTile* other) const;
    virtual bool isValid() const { return false; }
    bool setTileDataIfValid(std::vector<uint8_t> data);
    bool cacheable() const { return type != 2; }

    std::shared_ptr<QMTileMetaData> metaData() const;
    void setMetaData(std::shared_ptr<QMTileMetaData> m);
    std::vector<uint8_t> tileData() const;
    void setTileData(std::vector<uint8_t> d);
    std::string tileURL() const;
    void setTileURL(std::string url);

    int32_t type = 0;

  private:
    mutable std::mutex lock_;
    std::shared_ptr<QMTileMetaData> metaData_;
    std::vector<uint8_t> tileData_;
    std::string tileURL_;
};
