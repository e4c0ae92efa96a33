#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/interface/ios/mapsdk/QMTileMetaData.h"
#include "platform/ns/Geometry.h"

namespace gfx {
class Context;
}

// A tile's descriptor with the data downloaded for it. The base accepts no data: subclasses
// say what valid data is and how it draws.
class QMTile {
  public:
    QMTile() : QMTile(nullptr, 0) {}
    QMTile(std::shared_ptr<const QMTileMetaData> metaData, int32_t type);
    virtual ~QMTile() = default;

    // Same class, same descriptor object and type, a copy of the data; no URL.
    virtual std::shared_ptr<QMTile> copy() const;

    int32_t type() const { return type_; }
    std::shared_ptr<const QMTileMetaData> metaData() const;
    void setMetaData(std::shared_ptr<const QMTileMetaData> metaData);
    std::vector<uint8_t> tileData() const;
    void setTileData(std::vector<uint8_t> data);
    std::string tileURL() const;
    void setTileURL(const std::string& url);

    uint32_t hash() const;
    // Same class, equal descriptors and equal type.
    bool isEqual(const QMTile* other) const;
    bool isEqualToTile(const QMTile* other) const;

    virtual bool isValid() const { return false; }
    // Keeps the data only when the tile is valid with it.
    bool setTileDataIfValid(std::vector<uint8_t> data);
    virtual void drawInRect(const ns::Rect&, gfx::Context&) const {}
    bool cacheable() const { return type_ != 2; }

  protected:
    // Subclasses copy into a tile of their own class.
    void copyInto(QMTile& other) const;

  private:
    int32_t type_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<const QMTileMetaData> metaData_;
    std::vector<uint8_t> tileData_;
    std::string tileURL_;
};
