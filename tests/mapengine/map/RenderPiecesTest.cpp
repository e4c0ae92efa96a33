#include <gtest/gtest.h>

#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/render/GLBitmapLoc.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/render/TileRender.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/PixelPack.h"

using namespace mapengine;
using VodizIva::Bound;

namespace {

TEST(PackedTexture, PacksBottomLeftAndKeepsOnlyMaximalFreeRectangles) {
    PackedTexture atlas(16);
    atlas.Init(3, 128, 128);
    Bound a, b, c;
    ASSERT_TRUE(atlas.Insert(a, 50, 20));
    EXPECT_EQ(a, Bound(0, 50, 0, 20));
    ASSERT_EQ(atlas.freeRects.size(), 2u);
    EXPECT_EQ(atlas.freeRects[0], Bound(0, 128, 20, 128));
    EXPECT_EQ(atlas.freeRects[1], Bound(50, 128, 0, 128));
    ASSERT_TRUE(atlas.Insert(b, 40, 10));
    EXPECT_EQ(b, Bound(50, 90, 0, 10));
    for (int i = 0; i < 20; ++i) atlas.Insert(c, 17, 9);
    for (size_t i = 0; i < atlas.freeRects.size(); ++i)
        for (size_t j = 0; j < atlas.freeRects.size(); ++j) {
            if (i == j) continue;
            const Bound &x = atlas.freeRects[i], &y = atlas.freeRects[j];
            EXPECT_FALSE(x.minx >= y.minx && x.maxx <= y.maxx && x.miny >= y.miny &&
                         x.maxy <= y.maxy)
                << x.toString() << " inside " << y.toString();
        }
    const auto before = atlas.freeRects;
    Bound none;
    EXPECT_FALSE(atlas.Insert(none, 129, 1));
    EXPECT_EQ(atlas.freeRects, before);
}

TEST(PackedTexture, DescribesOnlyPackedRectangles) {
    PackedTexture atlas(16);
    atlas.Init(3, 128, 128);
    Bound r;
    ASSERT_TRUE(atlas.Insert(r, 10, 10));
    TextureRenderInfo info;
    info.position = framework::Point3D<double>(5, 6, 0);
    EXPECT_FALSE(atlas.setSubTextureRenderInfo(Bound(1, 11, 0, 10), info));
    EXPECT_TRUE(atlas.setSubTextureRenderInfo(r, info));
    ASSERT_NE(atlas.subTextures[r], nullptr);
    EXPECT_EQ(atlas.subTextures[r]->position.x, 5);
}

TEST(PackedTexture, RotationTurnsCounterClockwise) {
    const Point3D p = mapPoint(Point3D(1, 0, 0), Point3D(0, 0, 0), -90);
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
}

TEST(BuildingNode, ADegenerateWallIsSkippedNotDividedByZero) {
    BuildingNode node(17);
    Point3D n;
    EXPECT_FALSE(norm(Point3D(1, 1, 0), Point3D(1, 1, 0), Point3D(1, 1, 5), n));
    EXPECT_FALSE(node.addTriangle(Point3D(1, 1, 5), Point3D(1, 1, 5), Point3D(1, 1, 0)));
    EXPECT_TRUE(node.vertices.empty());
    EXPECT_TRUE(node.addTriangle(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(0, 2, 0)));
    ASSERT_EQ(node.normals.size(), 9u);
    for (float v : node.normals) EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(node.normals[2], 1.0f);
}

TEST(BuildingNode, RisesOverFourHundredMsFromItsFirstFrame) {
    BuildingNode node(17);
    node.height = 40;
    const struct {
        int64_t afterMs;
        double height;
    } steps[] = {{0, 0}, {100, 10}, {200, 20}, {399, 39.9}, {400, 40}, {5000, 40}};
    for (const auto& step : steps)
        EXPECT_DOUBLE_EQ(node.riseHeight(700000 + step.afterMs), step.height) << step.afterMs;
}

TEST(BuildingNode, PacksTheSameTrianglesInOrderIntoSharedVerticesAndBoundedChunks) {
    // Enough blocks of walls and a roof for indices to need a second base.
    BuildingNode node(17);
    std::vector<size_t> blockEnds;
    for (int b = 0; b < 4000; ++b) {
        const double x = b % 64 * 10, y = b / 64 * 10, h = 5 + b % 7;
        const Point3D ring[] = {{x, y, 0}, {x + 6, y, 0}, {x + 6, y + 6, 0}, {x, y + 6, 0}};
        for (int i = 0; i < 4; ++i) {
            const Point3D &a = ring[i], &c = ring[(i + 1) % 4];
            node.addTriangle(Point3D(c.x, c.y, h), Point3D(a.x, a.y, h), a);
            node.addTriangle(Point3D(c.x, c.y, h), a, c);
        }
        node.addTriangle(Point3D(x, y, h), Point3D(x + 6, y, h), Point3D(x + 6, y + 6, h));
        node.addTriangle(Point3D(x, y, h), Point3D(x + 6, y + 6, h), Point3D(x, y + 6, h));
        node.endBlock();
        blockEnds.push_back(node.vertices.size() / 3);
    }
    const std::vector<float> vertices = node.vertices, normals = node.normals;
    node.pack();
    EXPECT_TRUE(node.vertices.empty());
    ASSERT_EQ(node.indices.size(), vertices.size() / 3);
    EXPECT_LT(node.mesh.size(), vertices.size() / 3);
    std::set<uint32_t> bases;
    size_t k = 0;
    for (size_t j = 0; j < node.chunks.size(); ++j) {
        const BuildingNode::Chunk& c = node.chunks[j];
        ASSERT_EQ(c.firstIndex, k);
        bases.insert(c.baseVertex);
        for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i, ++k) {
            const size_t m = size_t(c.baseVertex) + node.indices[i];
            ASSERT_LT(m, node.mesh.size());
            const BuildingNode::MeshVertex& v = node.mesh[m];
            const float at[] = {v.x, v.y, v.z};
            const int8_t normal[] = {v.nx, v.ny, v.nz};
            for (int a = 0; a < 3; ++a) {
                ASSERT_EQ(at[a], vertices[3 * k + size_t(a)]) << k;
                // The normal in 127ths, to the nearest; a wall's has no rise at all.
                const float n = normals[3 * k + size_t(a)];
                ASSERT_NEAR(normal[a] / 127.0f, n, 0.5f / 127) << k;
                ASSERT_EQ(normal[a] == 0, n == 0) << k;
                EXPECT_GE(at[a], c.lo[a]);
                EXPECT_LE(at[a], c.hi[a]);
            }
        }
        // A chunk ends where a block does, unless the base moves on under it.
        const bool atBlockEnd = std::binary_search(blockEnds.begin(), blockEnds.end(), k);
        EXPECT_TRUE(atBlockEnd || node.chunks[j + 1].baseVertex != c.baseVertex) << k;
    }
    EXPECT_EQ(k, vertices.size() / 3);
    EXPECT_GE(bases.size(), 2u);
    EXPECT_GT(node.chunks.size(), 100u);
}

// The packed triangles of a node as GL draws them, in order: each corner's place and normal.
std::vector<std::array<float, 6>> drawnCorners(const BuildingNode& node) {
    std::vector<std::array<float, 6>> out;
    for (const BuildingNode::Chunk& c : node.chunks)
        for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
            const BuildingNode::MeshVertex& v = node.mesh[size_t(c.baseVertex) + node.indices[i]];
            out.push_back({v.x, v.y, v.z, float(v.nx), float(v.ny), float(v.nz)});
        }
    return out;
}

TEST(BuildingNode, BlocksAddedPackedDrawTheTrianglesTheirFacesAddedOneByOneDraw) {
    // Rings as tiles bring them: closed (the last point the first again), with a repeated
    // point, collinear points, a concave corner, one running clockwise (its roof faces down),
    // and enough of them for a second base.
    const std::vector<std::vector<TPPLPoint>> shapes = {
        {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}},
        {{0, 0}, {3, 0}, {6, 0}, {6, 0}, {6, 4}, {3, 4}, {3, 8}, {0, 8}, {0, 0}},
        {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}},
        {{0.1, 0.2}, {7.3, 0.05}, {7.9, 3.3}, {4.4, 2.2}, {1.5, 6.6}, {0.1, 0.2}},
    };
    BuildingNode packed(17), added(17);
    for (int b = 0; b < 3000; ++b) {
        std::vector<TPPLPoint> ring = shapes[size_t(b) % shapes.size()];
        for (TPPLPoint& p : ring) p.x += b % 50 * 10, p.y += b / 50 * 10;
        const double h = 4 + b % 9 * 1.6;
        std::vector<uint32_t> roof;
        triangulateEarClipping(ring, roof);
        packed.addBlock(ring, h, roof);
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            const Point3D ti(ring[i].x, ring[i].y, h), tj(ring[i + 1].x, ring[i + 1].y, h);
            const Point3D bi(ring[i].x, ring[i].y, 0), bj(ring[i + 1].x, ring[i + 1].y, 0);
            added.addTriangle(tj, ti, bi);
            added.addTriangle(tj, bi, bj);
        }
        for (size_t t = 0; t + 3 <= roof.size(); t += 3)
            added.addTriangle(Point3D(ring[roof[t]].x, ring[roof[t]].y, h),
                              Point3D(ring[roof[t + 1]].x, ring[roof[t + 1]].y, h),
                              Point3D(ring[roof[t + 2]].x, ring[roof[t + 2]].y, h));
        added.endBlock();
    }
    packed.pack();
    added.pack();
    const auto a = drawnCorners(packed), b = drawnCorners(added);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
    // Every corner within its chunk's box, and the chunks on more than one base.
    std::set<uint32_t> bases;
    for (const BuildingNode::Chunk& c : packed.chunks) {
        bases.insert(c.baseVertex);
        for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
            const BuildingNode::MeshVertex& v =
                packed.mesh[size_t(c.baseVertex) + packed.indices[i]];
            const float at[] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(at[k], c.lo[k]);
                ASSERT_LE(at[k], c.hi[k]);
            }
        }
    }
    EXPECT_GE(bases.size(), 2u);
    EXPECT_LE(packed.mesh.size(), a.size() * 3 / 4);
}

TEST(BuildingNode, AFaceThatBarelyRisesIsNotPackedAsAWall) {
    // Walls (no rise) are the faces turned away from the eye that are left out before GL:
    // a face leaning a thousandth keeps a rise of one 127th and is never taken for one.
    BuildingNode node(17);
    ASSERT_TRUE(node.addTriangle({0, 0, 0}, {10, 0, 0}, {10, 0.01, 10}));
    ASSERT_TRUE(node.addTriangle({0, 0, 0}, {10, 0, 10}, {0, 0, 10}));
    node.pack();
    ASSERT_FALSE(node.mesh.empty());
    EXPECT_NE(node.mesh.front().nz, 0);
    EXPECT_EQ(node.mesh.back().nz, 0);
}

TEST(EarClipping, TriangulatesCounterClockwiseRingsOnly) {
    std::list<std::vector<TPPLPoint>> out;
    EXPECT_TRUE(triangulateEarClipping({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, out));
    EXPECT_EQ(out.size(), 2u);
    out.clear();
    EXPECT_TRUE(triangulateEarClipping({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, out));
    EXPECT_EQ(out.size(), 4u);
    out.clear();
    EXPECT_FALSE(triangulateEarClipping({{0, 0}, {0, 4}, {4, 4}, {4, 0}}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(triangulateEarClipping({{0, 0}, {1, 1}}, out));
}

// A tile at level 17 whose left-bottom corner is (250000, 250000): 250 map units, 512 pixels.
struct TileFixture {
    vodiziva::engine::model::Pyramid pyramid;
    vodiziva::engine::model::Tile tile{pyramid.getLayer(17), 1000, 1000, 1};
    std::vector<VodizIva::GeometryLayer*> layers;
    std::vector<std::unique_ptr<VodizIva::Symbolizer>> styles;

    ~TileFixture() {
        for (auto* l : layers) delete l;
    }
    VodizIva::GeometryLayer* layer() {
        if (layers.empty()) layers.push_back(new VodizIva::GeometryLayer());
        return layers.back();
    }
    VodizIva::Feature* polygon(double x0, double y0, double x1, double y1,
                               const std::string& name) {
        auto* seq = VodizIva::PointSequence::createDefaultSeq();
        for (auto [x, y] : std::vector<std::pair<double, double>>{
                 {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
            seq->add(tile.getGeoLeft() + x, tile.getGeoBottom() + y);
        auto* f = new VodizIva::Feature();
        f->geometry = new VodizIva::GeoPolygon(seq);
        f->attribute = new VodizIva::Attribute();
        f->attribute->name = name;
        layer()->features.push_back(f);
        return f;
    }
    VodizIva::RegionSymbolizer* region(uint32_t fill, int index) {
        auto* r = new VodizIva::RegionSymbolizer();
        r->fillColor = fill;
        r->index = index;
        styles.emplace_back(r);
        return r;
    }
};

TEST(TileRender, FillsPolygonsInStyleOrderAndSkipsTransparentFills) {
    TileFixture t;
    t.polygon(0, 0, 250, 250, "land")->geometryStyle = t.region(0xFF00FF00, 5);
    // Listed after the land but with a lower index: drawn first, so the land covers it.
    t.polygon(0, 0, 125, 125, "water")->geometryStyle = t.region(0xFF0000FF, 2);
    t.polygon(125, 125, 250, 250, "glass")->geometryStyle = t.region(0x00FF0000, 9);
    gfx::Bitmap pixels;
    ASSERT_TRUE(pixels.allocPixels(gfx::PixelFormat::kARGB8888, 512, 512));
    {
        gfx::Canvas canvas(pixels);
        TileRender().renderGeo(&canvas, t.layers, t.tile);
    }
    EXPECT_EQ(pixels.getColor(100, 400) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixels.getColor(400, 100) & 0xFFFFFF, 0x00FF00u);
}

// Polygons of one style are filled and outlined together when their pixels cannot meet: the
// picture must be the one drawn polygon by polygon, whether they stand apart, touch, overlap,
// or have wide miter joins and see-through outlines.
TEST(TileRender, PolygonsDrawnTogetherGiveThePixelsOfPolygonsDrawnOneByOne) {
    TileFixture t;
    const auto cascade = [](uint32_t color, float width, int cap, int join) {
        auto* c = new VodizIva::LineCascade();  // the style's to delete
        c->color = color, c->width = width, c->cap = cap, c->join = join;
        return c;
    };
    VodizIva::RegionSymbolizer* houses = t.region(0xFFE6DFD6, 3);
    houses->cascades = {cascade(0xFFD3C9BD, 1, 2, 3)};
    VodizIva::RegionSymbolizer* blocks = t.region(0xFF8090A0, 4);
    blocks->cascades = {cascade(0xFFD3C9BD, 1, 2, 3), cascade(0x80402010, 3, 3, 2)};
    // Rows of squares 3 units wide, a row's gaps from overlapping (-1) to apart (2.5).
    double y = 2;
    for (VodizIva::RegionSymbolizer* style : {houses, blocks})
        for (double gap : {-1.0, 0.0, 0.25, 0.5, 1.0, 1.5, 2.5}) {
            for (double x = 2; x < 240; x += 3 + gap)
                t.polygon(x, y, x + 3, y + 3, "house")->geometryStyle = style;
            y += 3 + gap + 1;
        }
    std::vector<StyledFeature> features;
    TileRender::filter(t.layers, 3, features);
    ASSERT_GT(features.size(), 500u);
    const auto draw = [&](bool together) {
        gfx::Bitmap pixels;
        pixels.allocPixels(gfx::PixelFormat::kARGB8888, 512, 512);
        gfx::Canvas canvas(pixels);
        canvas.clear(0xFFEFEFEF);
        TileRender render;
        if (together) {
            render.renderPolygons(&canvas, features, t.tile);
        } else {
            for (const StyledFeature& f : features) render.renderPolygon(&canvas, f, t.tile);
        }
        canvas.flush();
        std::vector<uint8_t> bytes;
        for (int row = 0; row < 512; ++row)
            bytes.insert(bytes.end(), pixels.row(row), pixels.row(row) + 512 * 4);
        return bytes;
    };
    const std::vector<uint8_t> together = draw(true), apart = draw(false);
    ASSERT_EQ(together.size(), apart.size());
    size_t differing = 0;
    for (size_t i = 0; i < together.size(); ++i) differing += together[i] != apart[i];
    EXPECT_EQ(differing, 0u);
}

// Outlines of small polygons are blended from the coverage Cairo gave the first outline of
// their shape: the picture must be the one Cairo strokes polygon by polygon, for slanted and
// straight sides, holes, several cascades with their joins and caps, dashes, shapes met again
// elsewhere on other colours, and outlines cut by the tile's edge (which Cairo strokes).
TEST(TileRender, OutlinesBlendedFromKeptCoverageAreTheOnesCairoStrokes) {
    TileFixture t;
    const auto cascade = [](uint32_t color, float width, int cap, int join,
                            std::vector<float> dashes = {}) {
        auto* c = new VodizIva::LineCascade();  // the style's to delete
        c->color = color, c->width = width, c->cap = cap, c->join = join;
        c->dashes = std::move(dashes);
        return c;
    };
    VodizIva::RegionSymbolizer* houses = t.region(0xFFE6DFD6, 3);
    houses->cascades = {cascade(0xFFD3C9BD, 1, 2, 3)};
    VodizIva::RegionSymbolizer* yards = t.region(0xFF90A080, 4);
    yards->cascades = {cascade(0xFF506040, 3, 3, 2), cascade(0xFFFFFFFF, 1.5f, 0, 0)};
    VodizIva::RegionSymbolizer* fences = t.region(0xFFC0C0F0, 5);
    fences->cascades = {cascade(0xFF203040, 2, 1, 1, {3, 2})};
    // Map units: 250 to the tile's 512 pixels. Slanted sides over several rows, a notch, a
    // thin sliver; each shape again elsewhere and once across the tile's left edge.
    const std::vector<std::vector<std::pair<double, double>>> shapes = {
        {{0, 0}, {2.5, 0}, {2.5, 2.5}, {0.5, 2.5}, {0.5, 0.5}},
        {{0, 0}, {3, 0.6}, {2.4, 3.7}, {-0.5, 2.9}},
        {{0, 0}, {6, 1}, {1, 2}},
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
        {{0, 0}, {1.2, 5}, {0.4, 5.3}},
    };
    const auto add = [&](const std::vector<std::pair<double, double>>& ring, double x, double y,
                         VodizIva::RegionSymbolizer* style, bool hole = false) {
        auto* seq = VodizIva::PointSequence::createDefaultSeq();
        for (auto [px, py] : ring)
            seq->add(t.tile.getGeoLeft() + x + px, t.tile.getGeoBottom() + y + py);
        auto* polygon = new VodizIva::GeoPolygon(seq);
        if (hole) {
            auto* in = VodizIva::PointSequence::createDefaultSeq();
            for (auto [px, py] :
                 std::vector<std::pair<double, double>>{{1, 1}, {1, 3}, {3, 3}, {3, 1}})
                in->add(t.tile.getGeoLeft() + x + px, t.tile.getGeoBottom() + y + py);
            polygon->addHole(in);
        }
        auto* f = new VodizIva::Feature();
        f->geometry = polygon;
        f->attribute = new VodizIva::Attribute();
        f->attribute->name = "house";
        f->geometryStyle = style;
        t.layer()->features.push_back(f);
    };
    double y = 4;
    for (VodizIva::RegionSymbolizer* style : {houses, yards, fences}) {
        for (int copy = 0; copy < 3; ++copy)
            for (size_t s = 0; s < shapes.size(); ++s)
                add(shapes[s], 8 + 9.3 * double(s) + 60 * copy, y + 0.7 * copy, style);
        add(shapes[3], 150, y, style, true);
        add(shapes[1], -1, y, style);
        add(shapes[2], -8, y, style);  // wholly off the tile
        y += 12;
    }
    // Under part of them, a field of another colour.
    t.polygon(60, 0, 120, 250, "field")->geometryStyle = t.region(0xFF3070B0, 1);
    std::vector<StyledFeature> features;
    TileRender::filter(t.layers, 3, features);
    const auto bytesOf = [](const gfx::Bitmap& pixels) {
        std::vector<uint8_t> bytes;
        for (int row = 0; row < pixels.height(); ++row)
            bytes.insert(bytes.end(), pixels.row(row), pixels.row(row) + pixels.width() * 4);
        return bytes;
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second one blends every outline kept
        gfx::Bitmap ours, cairo;
        ours.allocPixels(gfx::PixelFormat::kARGB8888, 512, 512);
        cairo.allocPixels(gfx::PixelFormat::kARGB8888, 512, 512);
        {
            gfx::Canvas canvas(ours);
            canvas.clear(0xFFEFEFEF);
            TileRender().renderPolygons(&canvas, features, t.tile);
        }
        {
            gfx::Canvas canvas(cairo);
            canvas.clear(0xFFEFEFEF);
            TileRender render;
            for (const StyledFeature& f : features) {
                // One polygon a batch: filled, then stroked by Cairo.
                auto* style = static_cast<VodizIva::RegionSymbolizer*>(f.symbolizer);
                auto* polygon = static_cast<VodizIva::GeoPolygon*>(f.geometry);
                gfx::Path path;
                const auto addRing = [&](const VodizIva::PointSequence* seq) {
                    for (unsigned i = 0; i < seq->size(); ++i) {
                        const float px =
                            float(std::trunc(512 * (seq->getPointX(i) - t.tile.getGeoLeft()) /
                                             t.tile.getGeoWidth()));
                        const float py =
                            float(std::trunc(512 * (t.tile.getGeoTop() - seq->getPointY(i)) /
                                             t.tile.getGeoHeight()));
                        if (i == 0)
                            path.moveTo(px, py);
                        else
                            path.lineTo(px, py);
                    }
                };
                addRing(polygon->getPointSequence());
                for (unsigned i = 0; i < polygon->getHoleCount(); ++i)
                    addRing(polygon->getHolePointSequence(i));
                gfx::Paint fill;
                fill.color = style->fillColor;
                canvas.drawPath(path, fill);
                renderLineWithCascades(&canvas, path, style->cascades);
            }
        }
        const std::vector<uint8_t> a = bytesOf(ours), b = bytesOf(cairo);
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); i += 4) differing += std::memcmp(&a[i], &b[i], 4) != 0;
        EXPECT_EQ(differing, 0u) << "pass " << pass;
    }
}

TEST(TileRender, BuildingsBecomeOneNodeAsHighAsTheHighest) {
    TileFixture t;
    for (auto [x, h] : std::vector<std::pair<double, float>>{{10, 10}, {60, 30}, {110, 20}}) {
        VodizIva::Feature* f = t.polygon(x, 10, x + 30, 40, "_LB_");
        f->attribute->floats[0] = h;
    }
    std::vector<RenderNode*> nodes;
    TileRender().renderBuildings(t.layers, t.tile, nodes);
    ASSERT_EQ(nodes.size(), 1u);
    auto* node = static_cast<BuildingNode*>(nodes[0]);
    EXPECT_EQ(node->height, 48);
    // Four walls of two triangles and a roof of two per building, three indices each.
    EXPECT_EQ(node->indices.size(), 3u * (8 + 2) * 3);
    delete node;

    TileFixture flat;
    flat.polygon(10, 10, 40, 40, "_LB_");
    nodes.clear();
    TileRender().renderBuildings(flat.layers, flat.tile, nodes);
    EXPECT_TRUE(nodes.empty());
}

TEST(TileRender, HalfTransparentWebpPicturesArePremultiplied) {
    // A 2 x 2 picture of grey 100 at half alpha, drawn over an opaque white tile.
    const uint8_t rgba[16] = {100, 100, 100, 128, 100, 100, 100, 128,
                              100, 100, 100, 128, 100, 100, 100, 128};
    uint8_t* webp = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba, 2, 2, 8, &webp);
    ASSERT_GT(size, 0u);
    const std::string bytes(reinterpret_cast<char*>(webp), size);
    WebPFree(webp);
    TileFixture t;
    gfx::Bitmap pixels;
    ASSERT_TRUE(pixels.allocPixels(gfx::PixelFormat::kARGB8888, 64, 64));
    pixels.eraseColor(0xFFFFFFFF);
    {
        gfx::Canvas canvas(pixels);
        EXPECT_TRUE(
            TileRender().renderImg(&canvas, bytes, Point3D(0, 0, 0), Point3D(64, 64, 0), t.tile));
    }
    // 100 * 0.5 + 255 * 0.5 = 177; an unpremultiplied picture would give 227.
    EXPECT_NEAR(int((pixels.getColor(32, 32) >> 8) & 0xFF), 177, 3);
}

// Drawing through a tile canvas leaves the texture as a canvas straight over its pixels does,
// whatever the texture held and whatever the thread's last tile left behind.
TEST(TileCanvas, LeavesTheSameTextureAsACanvasOverItsPixels) {
    const auto scene = [](gfx::Canvas& c, float shift) {
        gfx::Paint fill;
        fill.color = 0xFF3080C0;
        fill.antiAlias = true;
        c.drawCircle(20 + shift, 24, 9.5f, fill);
        gfx::Paint half;
        half.color = 0x80F04020;
        c.drawRect({shift, 40, 50 + shift, 47}, half);
    };
    struct Case {
        const char* name;
        int type;
        bool oldContent;  // drawn over an earlier picture, not a fresh texture
        float shift;
    };
    const Case cases[] = {
        {"fresh 565", 1, false, 0},
        {"fresh 565 after a tile that drew elsewhere", 1, false, 13},
        {"565 over an earlier picture", 1, true, 5},
        {"fresh 4444", 2, false, 3},
        {"4444 over an earlier picture", 2, true, 7},
        {"fresh 565 again", 1, false, 0},
    };
    MemoryManager memory;
    for (const Case& c : cases) {
        GLBitmapLoc ours(&memory), straight(&memory);
        ASSERT_TRUE(ours.allocPixels(c.type, 64, 64));
        ASSERT_TRUE(straight.allocPixels(c.type, 64, 64));
        gfx::Bitmap a, b;
        ours.wrapInto(a);
        straight.wrapInto(b);
        if (c.oldContent)
            for (gfx::Bitmap* bm : {&a, &b}) {
                gfx::Canvas old(*bm);
                scene(old, 30);
            }
        {
            TileCanvas canvas(ours);
            scene(canvas.canvas(), c.shift);
        }
        {
            gfx::Canvas canvas(b);
            scene(canvas, c.shift);
        }
        EXPECT_EQ(std::memcmp(ours.pixels, straight.pixels, 64 * 64 * 2), 0) << c.name;
    }
}

TEST(TileCanvas, Packs565AsTheCanvasDoes) {
    std::vector<uint32_t> in;
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t shift : {0u, 8u, 16u}) in.push_back(0xFF000000u | (v << shift));
    for (uint32_t v = 0; v < 256; v += 3)
        in.push_back(0xFF000000u | v | ((255 - v) << 8) | (v << 16));
    std::vector<uint16_t> ours(in.size()), theirs(in.size());
    packRow565(in.data(), reinterpret_cast<uint8_t*>(ours.data()), int(in.size()));
    gfx::detail::packRow(gfx::PixelFormat::kRGB565, in.data(),
                         reinterpret_cast<uint8_t*>(theirs.data()), int(in.size()));
    EXPECT_EQ(ours, theirs);
}

TEST(GLBitmapLoc, FreshContentAndPooling) {
    MemoryManager memory;
    {
        GLBitmapLoc grey(&memory), clear(&memory);
        ASSERT_TRUE(grey.allocPixels(1, 256, 256));
        EXPECT_TRUE(grey.allocPixels(3, 8, 8));
        EXPECT_EQ(grey.type, 1);
        gfx::Bitmap view;
        view.wrapPixels(gfx::PixelFormat::kRGB565, 256, 256, grey.pixels);
        EXPECT_LE(std::abs(int(view.getColor(7, 7) & 0xFF) - 239), 4);
        ASSERT_TRUE(clear.allocPixels(2, 256, 256));
        EXPECT_EQ(static_cast<uint16_t*>(clear.pixels)[100], 0);
        EXPECT_FALSE(GLBitmapLoc(&memory).allocPixels(0, 4, 4));
    }
    EXPECT_EQ(memory.list(0x20000)->count, 2);
    void* again = memory.mallocMem(0x20000);
    EXPECT_EQ(memory.list(0x20000)->count, 1);
    memory.freeMem(0x20000, again);
    // The list takes at most capacity + 1 buffers.
    for (int i = 0; i < 30; ++i) memory.freeMem(0x20000, std::malloc(0x20000));
    EXPECT_EQ(memory.list(0x20000)->count, 21);
}

}  // namespace

namespace {

TEST(GLBitmap, EnlargesToPowersOfTwo) {
    using vodiziva::engine::graphics::GLBitmap;
    gfx::Bitmap pixels;
    ASSERT_TRUE(pixels.allocPixels(gfx::PixelFormat::kARGB8888, 100, 30));
    pixels.eraseColor(0xFF112233);
    const GLBitmap source(std::move(pixels));
    EXPECT_FALSE(source.isGLAllowed());
    zedor::core::AutoPtr<GLBitmap> allowed = source.toGLAllowed();
    EXPECT_EQ(allowed->bitmap.width(), 128);
    EXPECT_EQ(allowed->bitmap.height(), 32);
    EXPECT_FLOAT_EQ(allowed->getGlTextureWidth(), 0.78125f);
    EXPECT_FLOAT_EQ(allowed->getGlTextureHeight(), 0.9375f);
    EXPECT_EQ(allowed->getOriWidth(), 100);
    EXPECT_EQ(allowed->bitmap.getColor(99, 29), 0xFF112233u);
    EXPECT_EQ(allowed->bitmap.getColor(120, 31) >> 24, 0u);
    EXPECT_TRUE(allowed->isGLAllowed());
    gfx::Bitmap one;
    one.allocPixels(gfx::PixelFormat::kA8, 1, 1);
    EXPECT_FALSE(GLBitmap(std::move(one)).isGLAllowed());
}

}  // namespace
