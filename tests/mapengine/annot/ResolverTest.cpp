#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mapengine/annot/AnnotHandler.h"
#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "tests/fixtures/annot/LabelFixtures.h"

namespace {

using VodizIva::Bound;
using vodiziva::engine::annot::AnnotHandler;
using vodiziva::engine::annot::FontHandlerFreeType;
using vodiziva::engine::annot::LabelCache;
using vodiziva::engine::annotation::Annotations;
using vodiziva::engine::annotation::TextAnnotation2D;
using vodiziva::engine::model::Tile;
using zedor::core::AutoPtr;

constexpr uint32_t kFontColor = 0xFF1040C0;
constexpr uint32_t kHaloColor = 0xFFFFFF00;
constexpr double kCentreX = 12958250, kCentreY = 4825250;  // inside one level-16 tile
constexpr float kRepeatPixels = 200;

std::vector<mapengine::PackedTexture*> atlases(const mapengine::AnnotResult& result) {
    std::vector<mapengine::PackedTexture*> out;
    for (mapengine::RenderNode* node : result.nodes)
        out.push_back(dynamic_cast<mapengine::PackedTexture*>(node));
    return out;
}

class ResolverTest : public ::testing::Test {
  protected:
    void SetUp() override { LabelCache::instance().clear(); }
    void TearDown() override { LabelCache::instance().clear(); }

    // The city block of the label job: a bus stop, a landmark with an icon and a main road.
    std::vector<VodizIva::GeometryLayer*>* block(double dx, bool withPoints) {
        std::vector<VodizIva::Feature*> features;
        if (withPoints) {
            auto* poiText =
                world.pointLabelStyle("poi", {16, 0xFF000000, 2, 0xFFFFFFFF}, 1, 4, 2, 6);
            auto* busText =
                world.pointLabelStyle("bus", {12, 0xFF000000, 2, 0xFFFFFFFF}, 1, 3, 2, 6);
            auto* icon = world.iconStyle("poi-icon", annot_fixtures::pngSquare(16, 16, 0xFFE04020));
            auto* busIcon =
                world.iconStyle("bus-icon", annot_fixtures::pngSquare(10, 10, 0xFF2080E0));
            features.push_back(world.point("bus-1", kCentreX - 120 + dx, kCentreY - 80, "BUS",
                                           "公交站", busIcon, busText, -1));
            features.push_back(world.point("poi-1", kCentreX + 60 + dx, kCentreY + 70, "POI",
                                           "天安门", icon, poiText, 5));
        }
        auto* road = world.roadStyle("road", {18, kFontColor, 4, kHaloColor}, kRepeatPixels, 20);
        features.push_back(
            world.line("road-" + std::to_string(int(dx)),
                       {{kCentreX - 245 + dx, kCentreY}, {kCentreX + 245 + dx, kCentreY}}, "RD",
                       "长安街", road));
        return world.layers(features);
    }

    int resolve(std::vector<mapengine::AnnotInfo>& infos, std::set<Tile> wanted, float heading = 0,
                float saturation = 1.0f) {
        mapengine::AnnotParam param;
        param.heading = heading;
        param.scale = saturation;
        param.tiles = std::move(wanted);
        mapengine::AnnotResolverZ resolver(nullptr);
        return resolver.resolve(param, infos);
    }

    annot_fixtures::LabelWorld world;
    Tile tileA = world.tileAt(16, kCentreX, kCentreY);
    Tile tileB = world.tileAt(16, kCentreX + 500, kCentreY);
};

TEST_F(ResolverTest, LabelsOneTileWithoutCollisions) {
    mapengine::AnnotResult result;
    result.tile = tileA;
    std::vector<mapengine::AnnotInfo> infos(1);
    infos[0].tile = tileA;
    infos[0].layers = block(0, true);
    infos[0].result = &result;
    EXPECT_EQ(1, resolve(infos, {tileA}));

    AutoPtr<Annotations> set = LabelCache::instance().get(tileA);
    ASSERT_FALSE(set.isNull());
    const auto& labels = set->labels;
    std::vector<const TextAnnotation2D*> road, bus, poi;
    for (auto& l : labels) {
        if (l->key == "bus-1") bus.push_back(l.getPointer());
        if (l->key == "poi-1") poi.push_back(l.getPointer());
        if (l->key == "road-0") road.push_back(l.getPointer());
    }
    ASSERT_EQ(1u, bus.size());
    ASSERT_EQ(1u, poi.size());
    ASSERT_GE(road.size(), 3u);
    EXPECT_EQ(0u, road.size() % 3);
    // Reading order: 长 安 街, left to right along the road.
    for (size_t i = 0; i + 1 < road.size(); ++i) {
        if (i % 3 != 2) {
            EXPECT_LT(road[i]->anchorPosition.x, road[i + 1]->anchorPosition.x);
        }
    }
    EXPECT_TRUE(bus[0]->secondImage.isNull()) << "a level-16 tile shows bus stops by their icon";
    EXPECT_FALSE(poi[0]->secondImage.isNull());
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            if (labels[i]->mustShow || labels[j]->mustShow) continue;
            // Neighbouring characters of one road name share the corners of their boxes,
            // which are made wide enough to hold a turned character.
            if (labels[i]->key == labels[j]->key && !labels[i]->pointFlag) continue;
            EXPECT_FALSE(labels[i]->box.intersect(labels[j]->box))
                << labels[i]->name << " / " << labels[j]->name;
        }

    auto packed = atlases(result);
    ASSERT_FALSE(packed.empty());
    size_t pieces = 0;
    for (auto* atlas : packed) {
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(128, atlas->bitmap.width);
        EXPECT_EQ(128, atlas->bitmap.height);
        for (auto& entry : atlas->subTextures) {
            const auto& info = entry.second;
            ASSERT_NE(nullptr, info);
            ++pieces;
            bool atAnchor = std::any_of(labels.begin(), labels.end(), [&](auto& l) {
                return l->anchorPosition.x == info->position.x &&
                       l->anchorPosition.y == info->position.y;
            });
            EXPECT_TRUE(atAnchor);
        }
    }
    EXPECT_EQ(road.size() + 3, pieces)
        << "one piece per character, the landmark's icon and text, the bus icon";
}

TEST_F(ResolverTest, AtlasShowsFontColourInsideAndHaloAtTheEdges) {
    mapengine::AnnotResult result;
    result.tile = tileA;
    std::vector<mapengine::AnnotInfo> infos(1);
    infos[0].tile = tileA;
    infos[0].layers = block(0, false);
    infos[0].result = &result;
    resolve(infos, {tileA});
    auto packed = atlases(result);
    ASSERT_FALSE(packed.empty());
    gfx::Bitmap atlas;
    ASSERT_TRUE(atlas.wrapPixels(gfx::PixelFormat::kARGB8888, 128, 128, packed[0]->bitmap.pixels));
    std::string dir = ::testing::TempDir();
    std::string png = dir + "/annot_atlas.png";
    ASSERT_TRUE(gfx::writePng(atlas, png));
    // Read the picture back, as a person looking at it would.
    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gfx::Bitmap decoded;
    ASSERT_TRUE(gfx::decodeImage(bytes.data(), bytes.size(), decoded));
    auto near = [](uint32_t a, uint32_t b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > 40) return false;
        return (a >> 24) > 220;
    };
    for (auto& [rect, info] : packed[0]->subTextures) {
        int core = 0, halo = 0;
        bool haloAtEdge = false;
        for (int y = int(rect.miny); y < int(rect.maxy); ++y)
            for (int x = int(rect.minx); x < int(rect.maxx); ++x) {
                uint32_t c = decoded.getColor(x, y);
                if (near(c, kFontColor)) ++core;
                if (near(c, kHaloColor)) {
                    ++halo;
                    // Some halo pixel lies outside every glyph core: it has a transparent or
                    // halo neighbour, never only font-colour neighbours.
                    uint32_t left = decoded.getColor(x - 1, y);
                    if (!near(left, kFontColor)) haloAtEdge = true;
                }
            }
        EXPECT_GT(core, 5) << "glyph core in the font colour";
        EXPECT_GT(halo, 5) << "halo colour round the glyph";
        EXPECT_TRUE(haloAtEdge);
    }
}

TEST_F(ResolverTest, NeighbourKeepsTheSameNameDistance) {
    mapengine::AnnotResult resultA, resultB;
    resultA.tile = tileA;
    resultB.tile = tileB;
    std::vector<mapengine::AnnotInfo> first(1), second(1);
    first[0] = {tileA, block(0, false), nullptr, &resultA};
    resolve(first, {tileA, tileB});
    second[0] = {tileB, block(500, false), nullptr, &resultB};
    resolve(second, {tileA, tileB});

    AutoPtr<Annotations> a = LabelCache::instance().get(tileA),
                         b = LabelCache::instance().get(tileB);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    ASSERT_FALSE(a->labels.empty());
    ASSERT_FALSE(b->labels.empty());
    const double r = 0.9765625;  // level 17 labels on a level-16 tile
    for (auto& lb : b->labels)
        for (auto& la : a->labels) EXPECT_GE(lb->box.distance(la->box), r * kRepeatPixels - 1e-3);
}

TEST_F(ResolverTest, CacheForgetsUnwantedTilesAndRelabelsFreshly) {
    mapengine::AnnotResult r1, r2, r3;
    std::vector<mapengine::AnnotInfo> infos(1);
    infos[0] = {tileA, block(0, false), nullptr, &r1};
    resolve(infos, {tileA});
    size_t placed = LabelCache::instance().get(tileA)->labels.size();
    ASSERT_GT(placed, 0u);
    // Labelling A again is not blocked by A's own earlier labels.
    infos[0].result = &r2;
    resolve(infos, {tileA});
    EXPECT_EQ(placed, LabelCache::instance().get(tileA)->labels.size());
    // A call that no longer wants A drops it, though A is not labelled.
    std::vector<mapengine::AnnotInfo> other(1);
    other[0] = {tileB, nullptr, nullptr, &r3};
    resolve(other, {tileB});
    EXPECT_TRUE(LabelCache::instance().get(tileA).isNull());
    EXPECT_EQ(1u, LabelCache::instance().size());
}

// Every result says which label zone its atlases were made for, also a result without labels.
TEST_F(ResolverTest, ResultCarriesTheZoneOfItsRun) {
    const std::pair<float, int> cases[] = {{0, 0}, {90, 1}, {200, 2}, {-46, 3}};
    for (const auto& [heading, zone] : cases) {
        mapengine::AnnotResult labelled, empty;
        labelled.zone = empty.zone = -1;
        std::vector<mapengine::AnnotInfo> infos(2);
        infos[0] = {tileA, block(0, false), nullptr, &labelled};
        infos[1] = {tileB, nullptr, nullptr, &empty};
        resolve(infos, {tileA, tileB}, heading);
        EXPECT_EQ(labelled.zone, zone) << heading;
        EXPECT_EQ(empty.zone, zone) << heading;
    }
}

TEST_F(ResolverTest, EmptyRequestDoesNothing) {
    std::vector<mapengine::AnnotInfo> none;
    EXPECT_EQ(1, resolve(none, {}));
    EXPECT_EQ(0u, LabelCache::instance().size());
}

TEST_F(ResolverTest, LabelsOfAnotherZoneOccupyNothing) {
    std::vector<mapengine::AnnotInfo> infos;
    AnnotHandler handler(infos, 0, 0, nullptr);
    AutoPtr<Annotations> set(new Annotations());
    set->zone = 1;
    auto* f = world.point("z", 0, 0, "K", "x", nullptr, nullptr, 0);
    AutoPtr<TextAnnotation2D> label(new TextAnnotation2D(
        f, "z", "x", "K", 0, {0, 0}, {0, 0}, nullptr, {0, 0}, nullptr, false, 0, 0, 17, false, 0));
    label->box = Bound(0, 10, 0, 10);
    set->addAnnot2D(label);
    handler.occupy(set);
    EXPECT_FALSE(handler.tree.search(Bound(0, 10, 0, 10)));
    set->zone = 0;
    handler.occupy(set);
    EXPECT_TRUE(handler.tree.search(Bound(0, 10, 0, 10)));
}

class AtlasTest : public ::testing::Test {
  protected:
    AutoPtr<vodiziva::engine::annotation::TextureBitmap> image(int w, int h, uint32_t color) {
        auto t = FontHandlerFreeType::createTextureBitmap(w, h, gfx::PixelFormat::kARGB8888);
        t->image->eraseColor(color);
        return t;
    }
    annot_fixtures::LabelWorld world;
    Tile tile = world.tileAt(16, kCentreX, kCentreY);
    std::vector<mapengine::AnnotInfo> infos;
    AnnotHandler handler{infos, 0, 0, nullptr};
    std::vector<mapengine::RenderNode*> nodes;
    mapengine::PackedTexture* current = nullptr;
    ~AtlasTest() override {
        for (auto* n : nodes) delete n;
    }
};

TEST_F(AtlasTest, WideImageIsCutIntoColumnsOfTheAtlasWidth) {
    mapengine::TextureRenderInfo info;
    info.offset.x = 7;
    handler.addBmp2Texture(image(300, 20, 0xFF00FF00), info, tile, nodes, current);
    std::vector<double> offsets;
    std::vector<float> widths;
    for (auto* node : nodes)
        for (auto& [rect, i] : static_cast<mapengine::PackedTexture*>(node)->subTextures) {
            offsets.push_back(i->offset.x);
            widths.push_back(rect.getWidth());
        }
    std::sort(offsets.begin(), offsets.end());
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ((std::vector<double>{7 - 256, 7 - 128, 7}), offsets);
    EXPECT_EQ((std::vector<float>{44, 128, 128}), widths);
}

TEST_F(AtlasTest, ImageTallerThanAnAtlasLeavesNoEmptyAtlas) {
    mapengine::TextureRenderInfo info;
    handler.addBmp2Texture(image(20, 200, 0xFF00FF00), info, tile, nodes, current);
    EXPECT_TRUE(nodes.empty());
}

TEST_F(AtlasTest, SaturationZeroCopiesInGrey) {
    mapengine::TextureRenderInfo info;
    handler.setSaturation(0);
    handler.addBmp2Texture(image(8, 8, 0xFFFF0000), info, tile, nodes, current);
    ASSERT_EQ(1u, nodes.size());
    auto* atlas = static_cast<mapengine::PackedTexture*>(nodes[0]);
    const Bound& rect = atlas->subTextures.begin()->first;
    gfx::Bitmap view;
    view.wrapPixels(gfx::PixelFormat::kARGB8888, 128, 128, atlas->bitmap.pixels);
    uint32_t c = view.getColor(int(rect.minx) + 4, int(rect.miny) + 4);
    EXPECT_NEAR(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), 2);
    EXPECT_NEAR(int(c >> 8 & 0xFF), int(c & 0xFF), 2);
    handler.setSaturation(1);
    handler.addBmp2Texture(image(8, 8, 0xFFFF0000), info, tile, nodes, current);
    for (auto& [r, i] : atlas->subTextures)
        if (!(r == rect)) {
            EXPECT_EQ(0xFFFF0000u, view.getColor(int(r.minx) + 4, int(r.miny) + 4));
        }
}

}  // namespace
