// Tile pictures left out of a frame, or drawn in part, must leave the frame's pixels as they were;
// so must buildings drawn from buffer objects, in part, or after their context was lost.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <functional>
#include <memory>
#include <thread>

#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/render/GLBitmapLoc.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gl/Context.h"

using namespace mapengine;

namespace {

constexpr int kSide = 96;

// One frame of `nodes` as MapView draws it, looking straight down at (x, y).
gfx::Bitmap drawFrame(gl::Context& gl, MapView& view, const std::vector<RenderNode*>& nodes,
                      const std::vector<bool>* skip = nullptr) {
    Camera frame(*view.getCamera());
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadCameraMatrices(frame);
    TextureBinder binder;
    std::vector<RenderNode*> list = nodes;
    binder.bindGLTextures(&list);
    drawRenderNodes(list, frame, skip);
    gfx::Bitmap out;
    EXPECT_TRUE(gl.readPixels(out));
    return out;
}

bool samePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getColor(x, y) != b.getColor(x, y)) return false;
    return true;
}

struct Scene {
    std::unique_ptr<gl::Context> gl;
    MapView view;
    MemoryManager memory;
    std::vector<std::unique_ptr<Texture>> tiles;

    bool open() {
        std::string error;
        gl = gl::Context::create(kSide, kSide, &error);
        if (!gl || !gl->makeCurrent()) return false;
        view.setSize(kSide, kSide);
        view.setZoom(17);
        view.getCamera()->setLocationXY(1000, 1000);
        return true;
    }
    // A picture of `side` texels whose top left corner lies at (left, top), `scale` map units
    // a texel, its
    // texels, 565 or 4444, from `paint`.
    Texture* add(int type, int side, double left, double top, double scale,
                 const std::function<uint16_t(int x, int y)>& paint) {
        auto t = std::make_unique<Texture>(17, &memory);
        t->bitmap.allocPixels(type, side, side);
        auto* texels = static_cast<uint16_t*>(t->bitmap.pixels);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) texels[y * side + x] = paint(x, y);
        t->origin = Point3D(left, top, 0);
        t->anchor = Point3D(0, 0, 0);
        t->pixelGeoLength = float(scale);
        tiles.push_back(std::move(t));
        return tiles.back().get();
    }
    std::vector<RenderNode*> list() const {
        std::vector<RenderNode*> out;
        for (const auto& t : tiles) out.push_back(t.get());
        return out;
    }
};

uint16_t checker(int x, int y) {
    return ((x / 3 + y / 5) % 2) ? 0x8204 : 0x250C;
}

TEST(TileDraw, ATrimmedOverlayDrawsTheSamePixelsAndAnEmptyOneNone) {
    Scene s;
    ASSERT_TRUE(s.open()) << "no GLES 1.1 context";
    const double g = s.view.getCamera()->getPixelGeoLength() * 1.37;  // filtered, not 1:1
    s.add(1, 64, 1000 - 40 * g, 1000 + 40 * g, g, checker);
    // Premultiplied 4444: a half-transparent column, then opaque ones.
    Texture* overlay = s.add(2, 64, 1000 - 30 * g, 1000 + 30 * g, g, [](int x, int y) {
        if (y < 20 || y >= 27 || x < 33 || x >= 41) return uint16_t(0);
        return uint16_t(x == 33 ? 0x4218 : 0xC36F);
    });
    const gfx::Bitmap whole = drawFrame(*s.gl, s.view, s.list());
    overlay->trimToContent();
    EXPECT_EQ(overlay->drawLeft, 31);
    EXPECT_EQ(overlay->drawRight, 43);
    EXPECT_EQ(overlay->drawTop, 18);
    EXPECT_EQ(overlay->drawBottom, 29);
    EXPECT_TRUE(samePixels(whole, drawFrame(*s.gl, s.view, s.list())));

    // Nothing on it: nothing drawn, the frame as without it, and neither pixels nor a texture
    // kept for it.
    s.tiles.pop_back();
    Texture* blank =
        s.add(2, 64, 1000 - 30 * g, 1000 + 30 * g, g, [](int, int) { return uint16_t(0); });
    blank->trimToContent();
    EXPECT_FALSE(blank->bitmap.hasPixels());
    const gfx::Bitmap empty = drawFrame(*s.gl, s.view, s.list());
    EXPECT_EQ(blank->bitmap.textureId, 0u);
    s.tiles.pop_back();
    EXPECT_TRUE(samePixels(empty, drawFrame(*s.gl, s.view, s.list())));
}

TEST(TileDraw, PicturesWhollyUnderLaterOpaqueOnesOrOffTheViewAreLeftOut) {
    Scene s;
    ASSERT_TRUE(s.open()) << "no GLES 1.1 context";
    const double g = s.view.getCamera()->getPixelGeoLength();
    // A parent picture at half the detail, then its four children over it.
    const double left = 1000 - 64 * g, top = 1000 + 64 * g;
    s.add(1, 64, left, top, 2 * g, [](int, int) { return uint16_t(0xF800); });
    for (int i = 0; i < 4; ++i)
        s.add(1, 64, left + (i % 2) * 64 * g, top - (i / 2) * 64 * g, g, checker);
    // Far off the view.
    s.add(1, 64, 5000, 5000, g, checker);
    const double view[4] = {1000 - 48 * g, 1000 - 48 * g, 1000 + 48 * g, 1000 + 48 * g};
    std::vector<bool> hidden = hiddenTilePictures(s.list(), view[0], view[1], view[2], view[3]);
    EXPECT_EQ(hidden, std::vector<bool>({true, false, false, false, false, true}));
    EXPECT_TRUE(samePixels(drawFrame(*s.gl, s.view, s.list()),
                           drawFrame(*s.gl, s.view, s.list(), &hidden)));

    // A child missing where the view sees it: the parent shows there and stays. A child
    // missing outside the view does not matter.
    const auto without = [&](size_t child, double right) {
        std::vector<RenderNode*> list = s.list();
        list.erase(list.begin() + long(child));
        return bool(hiddenTilePictures(list, view[0], view[1], right, view[3])[0]);
    };
    EXPECT_FALSE(without(4, view[2]));
    EXPECT_TRUE(without(4, 1000 - g));
    // Translucent or turned pictures hide nothing.
    s.tiles[4]->bitmap.type = 2;
    EXPECT_FALSE(hiddenTilePictures(s.list(), view[0], view[1], view[2], view[3])[0]);
    s.tiles[4]->bitmap.type = 1;
    s.tiles[4]->rotation = 90;
    EXPECT_FALSE(hiddenTilePictures(s.list(), view[0], view[1], view[2], view[3])[0]);
}

// One block: a box's four walls and its roof, wound as the tile renderer winds them.
void addBlock(BuildingNode& node, double x0, double y0, double x1, double y1, double h) {
    const Point3D ring[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    for (int i = 0; i < 4; ++i) {
        const Point3D &a = ring[i], &b = ring[i + 1];
        node.addTriangle(Point3D(b.x, b.y, h), Point3D(a.x, a.y, h), a);
        node.addTriangle(Point3D(b.x, b.y, h), a, b);
    }
    node.addTriangle(Point3D(x0, y0, h), Point3D(x1, y0, h), Point3D(x1, y1, h));
    node.addTriangle(Point3D(x0, y0, h), Point3D(x1, y1, h), Point3D(x0, y1, h));
    node.endBlock();
}

// A street grid of `n` × `n` blocks round the view's centre, `spacing` texels apart, row by row;
// `keep` picks the blocks by their centre's distance from the view's centre, in texels.
std::unique_ptr<BuildingNode> blocks(Scene& s, int n, double spacing,
                                     const std::function<bool(double, double)>& keep = {}) {
    const double g = s.view.getCamera()->getPixelGeoLength();
    auto node = std::make_unique<BuildingNode>(17);
    const double half = n * spacing / 2;
    node->origin = Point3D(1000 - half * g, 1000 - half * g, 0);
    node->height = int(6 * g);
    node->startTime = 1;  // risen
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const double x = col * spacing, y = row * spacing;
            if (keep && !keep(x - half, y - half)) continue;
            addBlock(*node, x * g, y * g, (x + 0.7 * spacing) * g, (y + 0.6 * spacing) * g,
                     (2 + (row * 7 + col * 3) % 5) * g);
        }
    s.view.getCamera()->setNow(100000);
    return node;
}

TEST(TileDraw, BuildingsDrawTheSamePictureWithWallsCulledAndOnlyTheirRunsInView) {
    Scene s;
    ASSERT_TRUE(s.open()) << "no GLES 1.1 context";
    std::unique_ptr<BuildingNode> node = blocks(s, 30, 14);
    node->pack();
    ASSERT_GT(node->chunks.size(), 3u);
    BuildingNode::cullWalls = false;
    const gfx::Bitmap everyWall = drawFrame(*s.gl, s.view, {node.get()});
    BuildingNode::cullWalls = true;
    const gfx::Bitmap culled = drawFrame(*s.gl, s.view, {node.get()});
    EXPECT_TRUE(samePixels(everyWall, culled));
    EXPECT_GT(node->chunksDrawn(), 0);
    EXPECT_LT(node->chunksDrawn(), int(node->chunks.size()));
    EXPECT_FALSE(samePixels(culled, drawFrame(*s.gl, s.view, {})));
    // The runs left out draw nothing: the blocks near the view alone give the same picture.
    std::unique_ptr<BuildingNode> near = blocks(
        s, 30, 14, [](double x, double y) { return std::max(std::abs(x), std::abs(y)) < 70; });
    EXPECT_TRUE(samePixels(culled, drawFrame(*s.gl, s.view, {near.get()})));
}

TEST(TileDraw, ANodeDrawsTheSameInAContextMadeAfterItsFirstWentAndInTwoAtOnce) {
    Scene s;
    ASSERT_TRUE(s.open()) << "no GLES 1.1 context";
    std::unique_ptr<BuildingNode> node = blocks(s, 20, 14), other = blocks(s, 20, 14);
    const gfx::Bitmap first = drawFrame(*s.gl, s.view, {node.get()});
    // Tiles are let go on the refresh thread, while the GL thread draws.
    std::thread([&] { other.reset(); }).join();
    s.gl.reset();
    ASSERT_TRUE(s.open());
    EXPECT_TRUE(samePixels(first, drawFrame(*s.gl, s.view, {node.get()})));
    // Two live contexts in turn (two map views).
    std::unique_ptr<gl::Context> second = gl::Context::create(kSide, kSide);
    ASSERT_TRUE(second);
    for (gl::Context* gl : {second.get(), s.gl.get(), second.get()}) {
        ASSERT_TRUE(gl->makeCurrent());
        EXPECT_TRUE(samePixels(first, drawFrame(*gl, s.view, {node.get()})));
    }
}

}  // namespace
