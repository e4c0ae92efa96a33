#include <gtest/gtest.h>

#include "mapengine/annot/LayoutHandler.h"
#include "mapengine/annot/LayoutLine.h"
#include "mapengine/annot/LayoutPoint.h"
#include "mapengine/annot/ZRtree.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "tests/fixtures/annot/LabelFixtures.h"

namespace {

using VodizIva::Bound;
using namespace vodiziva::engine::annot;

TEST(LayoutHandlerTest, ZoneOfAngle) {
    const int cases[][2] = {{44, 0},  {45, 1},  {134, 1}, {135, 2}, {314, 3},
                            {315, 0}, {-45, 0}, {-46, 3}, {405, 1}};
    for (auto& c : cases) EXPECT_EQ(c[1], LayoutHandler::getZoneByAngle(c[0])) << c[0];
}

TEST(LayoutHandlerTest, RatioHalvesPerLevelAndStopsAtNineteen) {
    EXPECT_DOUBLE_EQ(0.244140625, LayoutHandler::getPixelToGeoRatio(19));
    EXPECT_DOUBLE_EQ(0.48828125, LayoutHandler::getPixelToGeoRatio(18));
    EXPECT_DOUBLE_EQ(125.0, LayoutHandler::getPixelToGeoRatio(10));
    EXPECT_DOUBLE_EQ(0.244140625, LayoutHandler::getPixelToGeoRatio(21));
}

TEST(LayoutHandlerTest, WeightOfRankStyleAndAttribute) {
    annot_fixtures::LabelWorld world;
    auto* style = world.pointLabelStyle("w", {}, 0, 0, 0, 0);
    style->labelWeight = 3;
    VodizIva::Feature* f = world.point("p", 0, 0, "K", "x", nullptr, style, 0);
    f->attribute->floats[0] = 0.5f;
    f->attribute->floats[1] = 2;
    EXPECT_DOUBLE_EQ(2003000.5, LayoutHandler::calculateWeight(f, 16));
    f->labelStyle = nullptr;
    EXPECT_DOUBLE_EQ(2000000.5, LayoutHandler::calculateWeight(f, 16));
    delete f;
}

TEST(LayoutHandlerTest, ZoneTwoTurnsTheBoxAboutThePoint) {
    Bound box(10, 20, 0, 4);
    LayoutHandler::rotate(box, framework::Point2D<double>(5, 0), 2);
    EXPECT_EQ(Bound(-10, 0, -4, 0), box);
}

class PointBoxTest : public ::testing::Test {
  protected:
    LayoutPoint candidate(int anchor) {
        LayoutPoint p(19, anchor, feature, 0, true, false, 0);
        p.textWidth = 40;
        p.textHeight = 16;
        p.gapX = 4;
        p.gapY = 2;
        return p;
    }
    annot_fixtures::LabelWorld world;
    VodizIva::Feature* feature = world.point("p", 1000, 2000, "K", "x", nullptr, nullptr, 5);
    ~PointBoxTest() override { delete feature; }
};

TEST_F(PointBoxTest, TextToTheRightOfThePoint) {
    LayoutPoint p = candidate(5);
    Bound box;
    double ox = 0, oy = 0;
    ASSERT_EQ(0, p.allocPointLabelBound(box, ox, oy));
    EXPECT_FLOAT_EQ(1000.9765625f, box.minx);
    EXPECT_FLOAT_EQ(1010.7421875f, box.maxx);
    EXPECT_FLOAT_EQ(1998.046875f, box.miny);
    EXPECT_FLOAT_EQ(2001.953125f, box.maxy);
    EXPECT_EQ(4, ox);
    EXPECT_EQ(-8, oy);
}

TEST_F(PointBoxTest, EveryAnchorPlacesTheTextOnItsSide) {
    // anchor, offset x, offset y (pixels, y down)
    const double cases[][3] = {{0, -20, -8}, {1, -44, -8}, {2, -44, -18}, {3, -20, -18},
                               {4, 4, -18},  {6, 4, 2},    {7, -20, 2},   {8, -44, 2},
                               {9, 4, -8},   {14, 4, -8}};
    for (auto& c : cases) {
        LayoutPoint p = candidate(int(c[0]));
        Bound box;
        double ox = 99, oy = 99;
        p.allocPointLabelBound(box, ox, oy);
        EXPECT_EQ(c[1], ox) << "anchor " << c[0];
        EXPECT_EQ(c[2], oy) << "anchor " << c[0];
        EXPECT_GT(box.getWidth(), 0) << "anchor " << c[0];
    }
}

class LineTest : public ::testing::Test {
  protected:
    LayoutLine lineOf(const std::vector<std::pair<double, double>>& pts, const std::string& name) {
        feature = world.line("road", pts, "R", name, style);
        auto tile = world.tileAt(14, 1000, 1000);
        return LayoutLine(19, feature, 0, 0, tile);
    }
    ~LineTest() override { delete feature; }
    annot_fixtures::LabelWorld world;
    VodizIva::LabelSymbolizer* style = world.roadStyle("line-rule", {14}, 0, 0);
    VodizIva::Feature* feature = nullptr;
};

TEST_F(LineTest, SegmentAnglesFollowTheDrawingDirection) {
    LayoutLine line = lineOf({{0, 0}, {100, 0}}, "x");
    line.ratio = 1;
    auto seq = [](std::vector<std::pair<double, double>> pts) {
        auto* s = new VodizIva::PointArraySequence(0);
        for (auto& [x, y] : pts) s->add(x, y);
        return std::unique_ptr<VodizIva::PointSequence>(s);
    };
    struct Case {
        double x1, y1;
        int angle;
    } cases[] = {{100, 0, 90}, {-100, 0, -90}, {0, -100, 0}, {0, 100, -180}};
    for (const Case& c : cases) {
        auto s = seq({{0, 0}, {c.x1, c.y1}});
        auto item = line.getPointOnLineByDistance(s.get(), 10, 2, 2);
        ASSERT_FALSE(item.isNull());
        EXPECT_EQ(c.angle, item->angle) << c.x1 << "," << c.y1;
    }
    auto s = seq({{0, 0}, {100, 0}});
    EXPECT_TRUE(line.getPointOnLineByDistance(s.get(), 100, 2, 2).isNull()) << "past the end";
    auto item = line.getPointOnLineByDistance(s.get(), 30, 2, 3);
    EXPECT_EQ(Bound(28, 32, -3, 3), item->box);
}

TEST_F(LineTest, NameReadsLeftToRightWhicheverWayTheRoadIsDrawn) {
    FontHandlerFreeType* fonts = FontHandlerFreeType::getInstance();
    for (bool reversed : {false, true}) {
        double a = reversed ? 1180 : 820, b = reversed ? 820 : 1180;
        LayoutLine line = lineOf({{a, 1000}, {b, 1000}}, "长安街");
        ZRtree tree;
        RoadNameRegister names;
        std::vector<zedor::core::AutoPtr<vodiziva::engine::annotation::TextAnnotation2D>> out;
        line.layout2D(fonts, &tree, &names, out);
        ASSERT_EQ(3u, out.size()) << reversed;
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_LT(out[i - 1]->anchorPosition.x, out[i]->anchorPosition.x) << reversed;
        for (auto& label : out) EXPECT_EQ(0, label->rotation) << reversed;
        for (auto& entry : names) delete entry.second;
        delete feature;
        feature = nullptr;
    }
}

TEST_F(LineTest, LinesThatCannotCarryTheNameGetNone) {
    FontHandlerFreeType* fonts = FontHandlerFreeType::getInstance();
    const std::vector<std::vector<std::pair<double, double>>> cases = {
        {{1000, 1000}},                // a single point
        {{1000, 1000}, {1004, 1000}},  // too short
        {{1000, 1000},
         {1004, 1000},
         {1000, 1000.01},
         {1004, 1000.02},
         {1000, 1000.03},
         {1004, 1000.04}},  // hairpins
    };
    for (auto& pts : cases) {
        LayoutLine line = lineOf(pts, "长安街道");
        ZRtree tree;
        RoadNameRegister names;
        std::vector<zedor::core::AutoPtr<vodiziva::engine::annotation::TextAnnotation2D>> out;
        line.layout2D(fonts, &tree, &names, out);
        EXPECT_TRUE(out.empty()) << pts.size();
        for (auto& entry : names) delete entry.second;
        delete feature;
        feature = nullptr;
    }
}

TEST_F(LineTest, CharacterWithoutGlyphIsLeftOutAndTheRestDraws) {
    LayoutLine line = lineOf({{820, 1000}, {1180, 1000}}, "长\x01街");
    ZRtree tree;
    RoadNameRegister names;
    std::vector<zedor::core::AutoPtr<vodiziva::engine::annotation::TextAnnotation2D>> out;
    line.layout2D(FontHandlerFreeType::getInstance(), &tree, &names, out);
    ASSERT_EQ(2u, out.size());
    for (auto& label : out) EXPECT_FALSE(label->secondImage.isNull());
    for (auto& entry : names) delete entry.second;
}

TEST_F(LineTest, UnknownModeTextGivesNoLabel) {
    auto* free = world.roadStyle("mode-free", {14}, 0, 0, "Free");
    feature = world.line("road", {{820, 1000}, {1180, 1000}}, "R", "长安街", free);
    LayoutLine line(19, feature, 0, 0, world.tileAt(14, 1000, 1000));
    EXPECT_NE(0, line.generateLineLabel(FontHandlerFreeType::getInstance()));
}

}  // namespace
