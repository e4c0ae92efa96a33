#pragma once

#include <map>
#include <vector>

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "mapengine/map/render/RenderNode.h"

namespace mapengine {

// A square label atlas: rectangles packed by maximal free rectangles (bottom-left rule), each
// with where and how its label is drawn; all its labels drawn in one call.
class PackedTexture : public TextureNode {
  public:
    explicit PackedTexture(int level) : TextureNode(level) {}
    ~PackedTexture() override;

    int getNodeType() const override { return 3; }
    GLBitmapLoc* getGLBitmap() override { return &bitmap; }
    int draw_real(framework::Projection& camera) override { return draw3D(camera); }
    void dumpTo(const char* dir) override;

    void Init(int type, int width, int height);
    bool Insert(VodizIva::Bound& out, int w, int h);
    bool setSubTextureRenderInfo(const VodizIva::Bound& rect, const TextureRenderInfo& info);
    int draw3D(framework::Projection& camera);
    void computeTexCoords(framework::Projection& camera);
    void computePntCoords(framework::Projection& camera);

    std::map<VodizIva::Bound, TextureRenderInfo*> subTextures;
    std::vector<VodizIva::Bound> freeRects;
    GLBitmapLoc bitmap;
    Point3D origin;
    std::vector<float> vertices;
    std::vector<float> texCoords;
    double lastCameraZ = 0;
    bool texCoordsDirty = true;
};

// p turned clockwise by `degrees` about c.
Point3D mapPoint(const Point3D& p, const Point3D& c, double degrees);

}  // namespace mapengine
