#pragma once

#include <atomic>
#include <string>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/core/Object.h"
#include "mapengine/utility/core/String.h"

namespace mapengine {
// Tile layer types; ids 9 to 254 are custom layers.
enum LayerType {
    LAYER_DISPLAY = 0,
    LAYER_VECTOR = 1,
    LAYER_SATELLITE = 2,
    LAYER_SATELLITE_ROAD = 3,
    LAYER_TRAFFIC_PICTURE = 4,
    LAYER_ECITY = 5,
    LAYER_IMAGE_MAP = 6,
    LAYER_OVERLAY = 7,
    LAYER_VECTOR_TRAFFIC = 8,
};
}  // namespace mapengine

namespace vodiziva::engine::model {

class Layer;
class Pyramid;
using Point = framework::Point3D<double>;

// Writes a negative number as "M" and its absolute value.
std::string formatWithM(int n);

// The key of one tile: image column and row, layer type and level (through its layer).
class Tile : public zedor::core::Object {
  public:
    Tile() = default;
    Tile(const Layer* layer, int x, int y, int type)
        : imageX(x), imageY(y), type(type), layer(layer) {}
    Tile(const Tile&) = default;
    Tile& operator=(const Tile&) = default;
    ~Tile() override = default;

    bool equals(const zedor::core::Object& other) const override;
    zedor::core::String toString() const override;

    void setTileInfo(const Layer* l, int x, int y, int t) {
        layer = l, imageX = x, imageY = y, type = t;
    }
    void setType(int t) { type = t; }
    void setLevel(int level);
    void setImageX(int x) { imageX = x; }
    void setImageY(int y) { imageY = y; }
    const Layer* getLayer() const { return layer; }
    int getType() const { return type; }
    int getLevel() const;
    int getDisplayLevel() const;
    int getDataLevel() const { return getLevel() + 1; }
    int getImageX() const { return imageX; }
    int getImageY() const { return imageY; }
    int getPathX() const;
    int getPathY() const;
    std::string getPath() const;
    std::string getECityPath() const;
    double getPixelGeoLength() const { return getGeoWidth() / getPixelWidth(); }
    double getGeoWidth() const;
    double getGeoHeight() const;
    int getPixelWidth() const;
    int getPixelHeight() const;
    double getGeoLeft() const { return imageX * getGeoWidth(); }
    double getGeoRight() const { return (imageX + 1) * getGeoWidth(); }
    double getGeoBottom() const { return imageY * getGeoHeight(); }
    double getGeoTop() const { return (imageY + 1) * getGeoHeight(); }
    double getGeoCenterX() const { return (imageX + 0.5) * getGeoWidth(); }
    double getGeoCenterY() const { return (imageY + 0.5) * getGeoHeight(); }
    Point getGeoCenter() const { return Point(getGeoCenterX(), getGeoCenterY(), 0); }
    Point getGeoLeftTop() const { return Point(getGeoLeft(), getGeoTop(), 0); }
    Point getGeoRightTop() const { return Point(getGeoRight(), getGeoTop(), 0); }
    Point getGeoRightBottom() const { return Point(getGeoRight(), getGeoBottom(), 0); }
    Point getGeoLeftBottom() const { return Point(getGeoLeft(), getGeoBottom(), 0); }
    VodizIva::Bound getGeoBound() const;
    void getGeoBound(VodizIva::Bound& out) const;
    bool operator<(const Tile& other) const;
    explicit operator bool() const { return layer != nullptr; }
    Tile getUpperTile() const;
    Tile getLowerTileLeftTop() const { return lower(2 * imageX, 2 * imageY + 1); }
    Tile getLowerTileRightTop() const { return lower(2 * imageX + 1, 2 * imageY + 1); }
    Tile getLowerTileRightBottom() const { return lower(2 * imageX + 1, 2 * imageY); }
    Tile getLowerTileLeftBottom() const { return lower(2 * imageX, 2 * imageY); }
    zedor::collection::Array<Tile> getLowerTiles() const;
    zedor::collection::Array<Tile> getNeighborTiles() const;
    Tile getLeftTile() const { return Tile(layer, imageX - 1, imageY, type); }
    Tile getRightTile() const { return Tile(layer, imageX + 1, imageY, type); }
    Tile getTopTile() const { return Tile(layer, imageX, imageY + 1, type); }
    Tile getBottom() const { return Tile(layer, imageX, imageY - 1, type); }
    std::string getId() const;
    // Same fields; what hashed and ordered containers of tiles compare.
    bool operator==(const Tile& o) const {
        return layer == o.layer && imageX == o.imageX && imageY == o.imageY && type == o.type;
    }

    int imageX = 0;
    int imageY = 0;
    int type = 0;
    const Layer* layer = nullptr;

  private:
    Tile lower(int x, int y) const;
};

// One level of the pyramid.
class Layer : public zedor::core::Object {
  public:
    Layer() = default;
    Layer(const Pyramid* pyramid, int index) : index(index), pyramid(pyramid) {}
    ~Layer() override = default;

    Tile getTile(const Point& p, int type) const;
    Tile getTileByImageXY(int x, int y, int type) const { return Tile(this, x, y, type); }
    void getTilesByRadius(const Point& center, double inner, double outer,
                          zedor::collection::Array<Tile>* out, int type) const;
    double getTileGeoWidth(int type) const;
    double getTileGeoHeight(int type) const;
    double getTileGeoArea(int type) const { return getTileGeoWidth(type) * getTileGeoHeight(type); }
    int getLayerIndex() const { return index; }
    int getLayerId() const { return index == 18 ? 792 : 728 - index; }
    int getECityId() const { return 18 - index; }
    const Layer* getUpper() const;
    const Layer* getLower() const;
    const Pyramid* getPyramid() const { return pyramid; }
    bool isBottomLayer() const;
    bool isTopLayer() const;

    int index = 18;
    const Pyramid* pyramid = nullptr;
};

// The 19 levels and the tile size rules.
class Pyramid {
  public:
    static constexpr int kLevels = 19;

    Pyramid();
    Pyramid(const Pyramid&) = delete;
    Pyramid& operator=(const Pyramid&) = delete;
    virtual ~Pyramid() = default;

    const Layer* getLayer(int level) const {
        return level < 0 || level >= kLevels ? nullptr : &layers[level];
    }
    const Layer* getBottomLayer() const { return &layers[kLevels - 1]; }
    const Layer* getTopLayer() const { return &layers[0]; }
    Layer* getLayer(int level) { return level < 0 || level >= kLevels ? nullptr : &layers[level]; }
    int getLayerCount() const { return kLevels; }
    double getPixelGeoWidth(int level, int type) const {
        return getTileGeoWidth(level, type) / getTilePixelWidth(type);
    }
    double getPixelGeoHeight(int level, int type) const { return getPixelGeoWidth(level, type); }
    int getTilePixelWidth(int type) const;
    int getTilePixelHeight(int type) const { return getTilePixelWidth(type); }
    double getTileGeoWidth(int level, int type) const;
    double getTileGeoHeight(int level, int type) const { return getTileGeoWidth(level, type); }
    double getTileGeoWidthBottom(int type) const;
    double getTileGeoHeightBottom(int type) const { return getTileGeoWidthBottom(type); }

    zedor::collection::Array<Layer> layers;
    // Written by the main thread while the e-city layer is shown, read by the others.
    std::atomic<bool> ecity{false};
};

}  // namespace vodiziva::engine::model

namespace mapengine {
class TileToolkit {
  public:
    static bool convTileToSubTiles(const vodiziva::engine::model::Tile& tile, int type,
                                   zedor::collection::Array<vodiziva::engine::model::Tile>& out);
};
}  // namespace mapengine
