#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Path.h"

namespace gfx {
class Canvas;
}

namespace VodizIva {
class Feature;
class Geometry;
class GeometryLayer;
class LabelSymbolizer;
class LineCascade;
class LineSymbolizer;
class RegionSymbolizer;
class Symbolizer;
}  // namespace VodizIva

namespace mapengine {

class BuildingNode;
class GLBitmapLoc;
struct PixelMapper;
class RenderNode;

// A canvas over a tile texture's pixels; what was drawn is in the texture once it goes. It
// draws into this thread's working pixels, kept from tile to tile, and a texture of one colour
// (a fresh one) is neither converted in nor written back where nothing was drawn: a tile with
// little on it costs little more than what is on it.
class TileCanvas {
  public:
    explicit TileCanvas(GLBitmapLoc& texture);
    ~TileCanvas();
    TileCanvas(const TileCanvas&) = delete;
    TileCanvas& operator=(const TileCanvas&) = delete;
    gfx::Canvas& canvas() { return *canvas_; }

  private:
    struct Working;
    gfx::Bitmap target_;  // the texture's pixels
    Working* work_;
    bool uniform_ = false;
    uint32_t background_ = 0;  // the working pixel of a one-colour texture
    std::unique_ptr<gfx::Canvas> canvas_;
};

// One simple geometry paired with the style that draws it, for one draw pass.
struct StyledFeature {
    VodizIva::Symbolizer* symbolizer = nullptr;
    VodizIva::LabelSymbolizer* labelSymbolizer = nullptr;
    int bucketKey = -1;
    VodizIva::Geometry* geometry = nullptr;
    VodizIva::Feature* feature = nullptr;
    VodizIva::GeometryLayer* layer = nullptr;
};

// Turns one tile's data into its texture pixels and its building block. Raster worker only.
class TileRender {
  public:
    using Layers = std::vector<VodizIva::GeometryLayer*>;
    using Tile = vodiziva::engine::model::Tile;

    bool renderGeo(gfx::Canvas* canvas, const Layers& layers, const Tile& tile);
    bool renderImg(gfx::Canvas* canvas, const std::string& bytes,
                   const framework::Point3D<double>& topLeft,
                   const framework::Point3D<double>& bottomRight, const Tile& tile);
    void renderBuildings(const Layers& layers, const Tile& tile, std::vector<RenderNode*>& nodes);
    void renderPolygons(gfx::Canvas* canvas, const Layers& layers, const Tile& tile);
    // The polygons in the order given, as one renderPolygon after another draws them.
    void renderPolygons(gfx::Canvas* canvas, const std::vector<StyledFeature>& features,
                        const Tile& tile);
    void renderLines(gfx::Canvas* canvas, const Layers& layers, const Tile& tile);
    double renderPolygon(gfx::Canvas* canvas, const StyledFeature& f, const Tile& tile);
    double renderLine(gfx::Canvas* canvas, const StyledFeature& f, VodizIva::LineSymbolizer* style,
                      VodizIva::LabelSymbolizer* arrow, const Tile& tile);
    double renderBuilding(const StyledFeature& f, const Tile& tile, BuildingNode& node);
    // Styled features of one geometry type, in draw order (style index ascending, stable).
    static void filter(const Layers& layers, int geometryType, std::vector<StyledFeature>& out);
    static void filterTo(VodizIva::GeometryLayer* layer, VodizIva::Feature* feature,
                         VodizIva::Geometry* geometry, int geometryType,
                         std::vector<StyledFeature>& out);
    // This thread keeps what Cairo's strokes of small outlines covered, by shape, from tile
    // to tile (a few hundred kilobytes at most); this lets it go.
    static void forgetKeptOutlines();

  private:
    // Polygons of one style whose pixels cannot meet are drawn together: one fill and one
    // stroke per cascade for the lot instead of per polygon. Drawing them one by one would give
    // the same pixels, as none of them touches another's, but each Cairo call has a fixed cost
    // that thousands of small house footprints would pay over and over.
    bool batchPolygon(gfx::Canvas* canvas, const StyledFeature& f, const PixelMapper& m);
    void drawBatch();

    gfx::Path path;
    gfx::Path batch_;      // every polygon of the batch, for its outlines
    gfx::Path batchFill_;  // those the canvas could not fill itself
    gfx::Canvas* batchCanvas_ = nullptr;
    VodizIva::RegionSymbolizer* batchStyle_ = nullptr;
};

// Working pixels to RGB 565, as gfx::detail::packRow converts them.
void packRow565(const uint32_t* src, uint8_t* dst, int width);

void renderLineWithCascades(gfx::Canvas* canvas, const gfx::Path& path,
                            const std::vector<VodizIva::LineCascade*>& cascades);

// Ear clipping of a simple counter-clockwise polygon; false when it could not finish (the
// triangles found so far stay in `out`).
struct TPPLPoint {
    double x = 0;
    double y = 0;
};
bool triangulateEarClipping(const std::vector<TPPLPoint>& polygon,
                            std::list<std::vector<TPPLPoint>>& out);
// The same triangles, three points each, appended to `out`.
bool triangulateEarClipping(const std::vector<TPPLPoint>& polygon, std::vector<TPPLPoint>& out);
// The same triangles as indices into `polygon`, three each, appended to `out`.
bool triangulateEarClipping(const std::vector<TPPLPoint>& polygon, std::vector<uint32_t>& out);

}  // namespace mapengine
