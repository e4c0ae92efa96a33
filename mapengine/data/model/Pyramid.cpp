#include "mapengine/data/model/Pyramid.h"

#include <cmath>

namespace vodiziva::engine::model {

std::string formatWithM(int n) {
    return n < 0 ? "M" + std::to_string(-static_cast<long long>(n)) : std::to_string(n);
}

bool Tile::equals(const zedor::core::Object& other) const {
    const auto* t = dynamic_cast<const Tile*>(&other);
    return t != nullptr && *this == *t;
}

zedor::core::String Tile::toString() const {
    return zedor::core::String(
        "{layer:" + std::to_string(getLevel()) + " imgx:" + std::to_string(imageX) +
        " imgy:" + std::to_string(imageY) + " type:" + std::to_string(type) + "}");
}

void Tile::setLevel(int level) {
    if (layer == nullptr) return;
    layer = layer->getPyramid() != nullptr ? layer->getPyramid()->getLayer(level) : nullptr;
}

int Tile::getLevel() const {
    return layer == nullptr ? -1 : layer->getLayerIndex();
}

int Tile::getDisplayLevel() const {
    return getLevel() - (getPixelWidth() == 256 ? 1 : 0);
}

int Tile::getPathX() const {
    return static_cast<int>(std::floor(imageX / 200.0));
}
int Tile::getPathY() const {
    return static_cast<int>(std::floor(imageY / 200.0));
}

std::string Tile::getPath() const {
    return std::to_string(layer->getLayerId()) + "/" + formatWithM(getPathX()) + "/" +
           formatWithM(getPathY()) + "/" + formatWithM(imageX) + "_" + formatWithM(imageY);
}

std::string Tile::getECityPath() const {
    return std::to_string(layer->getECityId()) + "/" + formatWithM(imageX) + "," +
           formatWithM(~imageY);
}

double Tile::getGeoWidth() const {
    return layer->getTileGeoWidth(type);
}
double Tile::getGeoHeight() const {
    return layer->getTileGeoHeight(type);
}

int Tile::getPixelWidth() const {
    return layer != nullptr && layer->getPyramid() != nullptr
               ? layer->getPyramid()->getTilePixelWidth(type)
               : 512;
}

int Tile::getPixelHeight() const {
    return getPixelWidth();
}

void Tile::getGeoBound(VodizIva::Bound& out) const {
    out.init(static_cast<float>(getGeoLeft()), static_cast<float>(getGeoBottom()),
             static_cast<float>(getGeoRight()), static_cast<float>(getGeoTop()));
}

VodizIva::Bound Tile::getGeoBound() const {
    VodizIva::Bound b;
    getGeoBound(b);
    return b;
}

bool Tile::operator<(const Tile& o) const {
    if (layer == nullptr || o.layer == nullptr) return false;
    if (layer->getPyramid() != o.layer->getPyramid())
        return layer->getPyramid() < o.layer->getPyramid();
    if (getLevel() != o.getLevel()) return getLevel() < o.getLevel();
    if (type != o.type) return type < o.type;
    if (imageX != o.imageX) return imageX < o.imageX;
    return imageY < o.imageY;
}

Tile Tile::getUpperTile() const {
    if (layer == nullptr) return Tile();
    const Layer* upper = layer->getUpper();
    if (upper == nullptr) return Tile();
    return upper->getTile(getGeoCenter(), type);
}

Tile Tile::lower(int x, int y) const {
    const Layer* l = layer != nullptr ? layer->getLower() : nullptr;
    return l == nullptr ? Tile() : Tile(l, x, y, type);
}

zedor::collection::Array<Tile> Tile::getLowerTiles() const {
    zedor::collection::Array<Tile> out;
    out.add(getLowerTileLeftBottom());
    out.add(getLowerTileRightBottom());
    out.add(getLowerTileRightTop());
    out.add(getLowerTileLeftTop());
    return out;
}

zedor::collection::Array<Tile> Tile::getNeighborTiles() const {
    zedor::collection::Array<Tile> out;
    out.add(getLeftTile());
    out.add(getTopTile());
    out.add(getRightTile());
    out.add(getBottom());
    return out;
}

std::string Tile::getId() const {
    return std::to_string(getLevel()) + "_" + std::to_string(imageX) + "_" +
           std::to_string(imageY) + "_" + std::to_string(type);
}

Tile Layer::getTile(const Point& p, int type) const {
    return Tile(this, static_cast<int>(std::floor(p.x / getTileGeoWidth(type))),
                static_cast<int>(std::floor(p.y / getTileGeoHeight(type))), type);
}

void Layer::getTilesByRadius(const Point& center, double inner, double outer,
                             zedor::collection::Array<Tile>* out, int type) const {
    if (out == nullptr) return;
    const Tile lo = getTile(Point(center.x - outer, center.y - outer, 0), 0);
    const Tile hi = getTile(Point(center.x + outer, center.y + outer, 0), 0);
    const VodizIva::GeoPoint c(static_cast<float>(center.x), static_cast<float>(center.y));
    for (int x = lo.imageX; x <= hi.imageX; ++x) {
        for (int y = lo.imageY; y <= hi.imageY; ++y) {
            Tile t = getTileByImageXY(x, y, type);
            double dmin = 0, dmax = 0;
            t.getGeoBound().getMaxDistance(c, dmin, dmax);
            if (dmin < outer && dmax > inner) out->add(t);
        }
    }
}

double Layer::getTileGeoWidth(int type) const {
    return pyramid != nullptr ? pyramid->getTileGeoWidth(index, type)
                              : std::pow(2.0, 18 - index) * 125.0;
}

double Layer::getTileGeoHeight(int type) const {
    return getTileGeoWidth(type);
}

const Layer* Layer::getUpper() const {
    return pyramid == nullptr ? nullptr : pyramid->getLayer(index - 1);
}
const Layer* Layer::getLower() const {
    return pyramid == nullptr ? nullptr : pyramid->getLayer(index + 1);
}
bool Layer::isBottomLayer() const {
    return pyramid != nullptr && pyramid->getBottomLayer() == this;
}
bool Layer::isTopLayer() const {
    return pyramid != nullptr && pyramid->getTopLayer() == this;
}

Pyramid::Pyramid() {
    for (int i = 0; i < kLevels; ++i) layers.add(Layer(this, i));
}

int Pyramid::getTilePixelWidth(int type) const {
    switch (type) {
        case 0:
        case 1:
        case 7:
        case 8:
            return 512;
        default:
            return 256;
    }
}

double Pyramid::getTileGeoWidth(int level, int type) const {
    return std::pow(2.0, 18 - level) * getTileGeoWidthBottom(type);
}

double Pyramid::getTileGeoWidthBottom(int type) const {
    if (type == 7) type = ecity ? 5 : 1;
    return type == 5 ? 256.0 : 125.0;
}

}  // namespace vodiziva::engine::model

namespace mapengine {

using vodiziva::engine::model::Tile;

bool TileToolkit::convTileToSubTiles(const Tile& tile, int type,
                                     zedor::collection::Array<Tile>& out) {
    out.clear();
    Tile typed(tile);
    typed.setType(type);
    const int p = typed.getPixelWidth();
    if (p == 256) {
        if (tile.getLevel() == 18) {
            out.add(typed);
        } else {
            for (Tile t : tile.getLowerTiles()) {
                t.setType(type);
                out.add(t);
            }
        }
        return true;
    }
    if (p == 512) {
        out.add(typed);
        return true;
    }
    return false;
}

}  // namespace mapengine
