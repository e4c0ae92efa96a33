#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/map/render/GLBitmapLoc.h"

namespace framework {
class Projection;
}

namespace mapengine {

using Point3D = framework::Point3D<double>;

// Something the GL thread draws: a tile texture (1), a building block (2) or a label atlas (3).
class RenderNode {
  public:
    explicit RenderNode(int level = 0) : level(level) {}
    virtual ~RenderNode() = default;
    RenderNode(const RenderNode&) = delete;
    RenderNode& operator=(const RenderNode&) = delete;

    // 1 when the node wants another frame soon.
    virtual int draw_real(framework::Projection& camera) = 0;
    virtual int getNodeType() const = 0;
    virtual void setLayerType(int t) { layerType = t; }
    virtual int getLayerType() const { return layerType; }
    virtual void dumpTo(const char*) {}
    int getLevel() const { return level; }

    int layerType = 0;
    int level;
    bool visible = true;
};

class TextureNode : public RenderNode {
  public:
    using RenderNode::RenderNode;
    virtual GLBitmapLoc* getGLBitmap() = 0;

    bool bound = false;
};

// One tile picture as a textured quad.
class Texture : public TextureNode {
  public:
    Texture(int level, MemoryManager* memory) : TextureNode(level), bitmap(memory) {}
    int draw_real(framework::Projection& camera) override;
    int getNodeType() const override { return 1; }
    GLBitmapLoc* getGLBitmap() override { return &bitmap; }
    void dumpTo(const char* dir) override;
    // Narrows the drawn quad to the texels that are not fully transparent, with a margin for
    // the linear filter, on a picture drawn over others (the traffic and overlay layers);
    // a picture with nothing on it is not drawn at all. Run where the picture was drawn.
    void trimToContent();

    Point3D origin;
    Point3D anchor;
    float rotation = 0;
    float pixelGeoLength = 1.0f;
    GLBitmapLoc bitmap;
    // The part of the picture drawn, in texels: all of it unless trimmed; empty draws nothing.
    int drawLeft = 0, drawTop = 0, drawRight = -1, drawBottom = -1;
    std::vector<float> vertices;
    std::vector<float> texCoords;
};

// The unit normal of triangle abc; false (and `out` zero) for a degenerate triangle.
bool norm(const Point3D& a, const Point3D& b, const Point3D& c, Point3D& out);

// The extruded buildings of one tile, rising over 400 ms from their first draw.
class BuildingNode : public RenderNode {
  public:
    explicit BuildingNode(int level) : RenderNode(level) {}
    ~BuildingNode() override;
    int draw_real(framework::Projection& camera) override;
    int getNodeType() const override { return 2; }
    // A degenerate triangle (no area, so no normal) is skipped; false then.
    bool addTriangle(const Point3D& a, const Point3D& b, const Point3D& c);
    // How high the buildings stand at `nowMs`: from 0 at the first call up to `height` after
    // riseDuration.
    double riseHeight(int64_t nowMs);

    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<std::vector<float>*> faces;
    Point3D origin;
    int counter1 = 0, counter2 = 0, counter3 = 0;
    int height = 0;
    int counter4 = 0;
    int64_t startTime = 0;
    int64_t riseDuration = 400;
    std::string name;
};

}  // namespace mapengine
