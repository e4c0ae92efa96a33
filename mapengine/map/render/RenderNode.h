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
struct TPPLPoint;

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
    // Never the same for two nodes of one process, also for one made where a freed one stood:
    // draw lists are told apart by it.
    const uint64_t serial = nextSerial();

  private:
    static uint64_t nextSerial();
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
    // a picture with nothing on it is not drawn at all and gives its pixels back. Run where
    // the picture was drawn.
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
//
// The raster worker adds each block's triangles and packs them into shared vertices drawn by
// index, in runs of consecutive blocks (chunks) with their bounds, so that a frame draws only
// the chunks it can see, in the order the blocks were added (they blend over each other). The
// GL thread draws them from memory as client arrays, the walls turned away from the eye left
// out first.
class BuildingNode : public RenderNode {
  public:
    // A run of consecutive blocks: indices [firstIndex, firstIndex + indexCount), counted from
    // vertex baseVertex (shared by the chunks of up to 65536 vertices), and the box they lie in
    // (node units).
    struct Chunk {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t baseVertex = 0;
        float lo[3] = {0, 0, 0};
        float hi[3] = {0, 0, 0};
    };
    // Chunks end after the block that takes them past this many vertices: small enough to
    // leave out most of what is off the view, while chunks in view side by side draw at once.
    static constexpr uint32_t kChunkVertices = 256;

    explicit BuildingNode(int level) : RenderNode(level) {}
    ~BuildingNode() override;
    int draw_real(framework::Projection& camera) override;
    int getNodeType() const override { return 2; }
    // A degenerate triangle (no area, so no normal) is skipped; false then.
    bool addTriangle(const Point3D& a, const Point3D& b, const Point3D& c);
    // Closes the block whose triangles were added since the last call.
    void endBlock();
    // One block straight into the packed form: a wall along each edge of `ring` (node units;
    // a last point that repeats the first closes it) from the ground up to `h`, each as the
    // two triangles (top of its end, top of its start, foot of its start) and (top of its end,
    // foot of its start, foot of its end), then a roof at `h` of the triangles `roof` (ring
    // indices, three a triangle). The triangles and the picture are those of the same faces
    // added by addTriangle and packed; only the sharing differs: a wall's two triangles share
    // its four corners, a roof's share its ring. A node takes its blocks either way, not both.
    void addBlock(const std::vector<TPPLPoint>& ring, double h, const std::vector<uint32_t>& roof);
    // Turns the added triangles into shared vertices, indices and chunks, freeing them. The
    // same triangles in the same order, vertex for vertex.
    void pack();
    bool packed() const { return packed_; }
    // How high the buildings stand at `nowMs`: from 0 at the first call up to `height` after
    // riseDuration.
    double riseHeight(int64_t nowMs);
    // How many chunks the last draw drew.
    int chunksDrawn() const { return chunksDrawn_; }
    // Walls turned away from the eye are left out before GL sees them; turned off, every wall
    // goes to GL (the same picture), to compare.
    static bool cullWalls;

    // Added triangles (x y z per vertex), three vertices each, until packed.
    std::vector<float> vertices;
    std::vector<float> normals;
    // A packed vertex: its place (node units) and its normal in 127ths. Sixteen bytes instead
    // of six floats' 24: a city's blocks hold hundreds of thousands of them. A normal with any
    // rise keeps one, so walls (no rise) stay told apart.
    struct MeshVertex {
        float x = 0, y = 0, z = 0;
        int8_t nx = 0, ny = 0, nz = 0;
        int8_t unused = 0;
    };
    static_assert(sizeof(MeshVertex) == 16);
    // Packed: one per shared vertex, indices from their chunk's baseVertex.
    std::vector<MeshVertex> mesh;
    std::vector<uint16_t> indices;
    std::vector<Chunk> chunks;
    Point3D origin;
    int counter1 = 0, counter2 = 0, counter3 = 0;
    int height = 0;
    int counter4 = 0;
    int64_t startTime = 0;
    int64_t riseDuration = 400;
    std::string name;

  private:
    void drawChunks(const float* mvp, const float* eye);
    // A chunk from the next index on, on a base of its own when `newBase`.
    void startChunk(bool newBase);
    // A vertex of the current chunk; its index from the chunk's base.
    uint16_t addVertex(float x, float y, float z, const Point3D& normal);

    std::vector<uint32_t> blockEnds_;  // vertex counts at each endBlock
    // While blocks are added packed: the current chunk's base and the vertices it has.
    uint32_t base_ = 0, chunkVertices_ = 0;
    bool blocksPacked_ = false;
    bool packed_ = false;
    int chunksDrawn_ = 0;
};

}  // namespace mapengine
