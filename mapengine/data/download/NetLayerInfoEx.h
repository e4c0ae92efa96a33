#pragma once

#include "mapengine/data/model/Pyramid.h"

namespace VodizIva {

// A tile as the download tasks describe it.
class NetLayerInfoEx : public vodiziva::engine::model::Tile {
  public:
    NetLayerInfoEx() = default;
    NetLayerInfoEx(const vodiziva::engine::model::Tile& t) : Tile(t) {}
    NetLayerInfoEx& operator=(const vodiziva::engine::model::Tile& t) {
        if (this != &t) setTileInfo(t.getLayer(), t.getImageX(), t.getImageY(), t.getType());
        return *this;
    }
    int getImgX() const { return getImageX(); }
    int getImgY() const { return getImageY(); }
};

}  // namespace VodizIva
