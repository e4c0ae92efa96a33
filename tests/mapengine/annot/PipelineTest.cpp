#include <gtest/gtest.h>

#include "mapengine/annot/AnnotHandler.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "tests/fixtures/annot/LabelFixtures.h"

namespace {

using vodiziva::engine::annot::AnnotHandler;
using vodiziva::engine::annotation::Annotations;

constexpr double X = 12958250, Y = 4825250;

// Runs the placement stages (no atlases) over one tile of level-17 labels.
class PipelineTest : public ::testing::Test {
  protected:
    const Annotations& run(const std::vector<VodizIva::Feature*>& features) {
        infos.resize(1);
        infos[0].tile = tile;
        infos[0].layers = world.layers(features);
        handler = std::make_unique<AnnotHandler>(infos, 0.0f, 0, nullptr);
        handler->initAnnots();
        handler->classifyData();
        handler->layoutOldLines();
        handler->layoutPointsAlwaysOnTop();
        handler->layoutPointsCanBeCovered();
        handler->layoutPointsMustShow();
        handler->layoutNewLines();
        handler->writeTmpToAnnots();
        return *handler->getResult()[0];
    }
    std::vector<std::string> keys(const Annotations& set) {
        std::vector<std::string> out;
        for (auto& l : set.labels) out.push_back(l->key);
        return out;
    }
    VodizIva::Feature* poi(const std::string& uid, double dx, double dy, const std::string& kind,
                           int anchor) {
        return world.point(uid, X + dx, Y + dy, kind, "天安门", icon, text, anchor);
    }

    annot_fixtures::LabelWorld world;
    VodizIva::LabelSymbolizer* text = world.pointLabelStyle("pipe", {16}, 1, 4, 2, 6);
    VodizIva::PointSymbolizer* icon =
        world.iconStyle("pipe-icon", annot_fixtures::pngSquare(12, 12, 0xFF00A000));
    vodiziva::engine::model::Tile tile = world.tileAt(16, X, Y);
    std::vector<mapengine::AnnotInfo> infos;
    std::unique_ptr<AnnotHandler> handler;
};

TEST_F(PipelineTest, BusStopWithoutAnchorStandsRightOrdinaryPointWithoutAnchorNot) {
    const Annotations& set = run({poi("plain", 0, 0, "POI", -1), poi("bus", 0, 100, "BUS", -1)});
    EXPECT_EQ(std::vector<std::string>{"bus"}, keys(set));
}

TEST_F(PipelineTest, MustShowGoesOverAnOrdinaryLabelButNotTheOtherWayRound) {
    const Annotations& set = run(
        {poi("ordinary", 0, 0, "POI", 5), poi("bus", 2, 0, "BUS", 5), poi("late", 4, 0, "POI", 5)});
    // Ordinary points are placed before must-show ones: the first wins its place, the bus stop
    // shows anyway, and an ordinary label at the same place is refused.
    EXPECT_EQ((std::vector<std::string>{"ordinary", "bus"}), keys(set));
    EXPECT_EQ(1u, set.unplaced.count("late"));
}

TEST_F(PipelineTest, OnlyTheFirstOfOverlappingAlwaysOnTopLabelsIsPlacedAndComesLast) {
    const Annotations& set = run({poi("top-1", 0, 0, "CMK", 5), poi("top-2", 3, 0, "EMK", 5),
                                  poi("other", 0, 150, "POI", 5)});
    EXPECT_EQ((std::vector<std::string>{"other", "top-1"}), keys(set));
    EXPECT_EQ(1u, set.unplaced.count("top-2"));
}

TEST_F(PipelineTest, HeavierOfOverlappingOrdinaryPointsWins) {
    auto* light = poi("light", 0, 0, "POI", 5);
    auto* heavy = poi("heavy", 3, 0, "POI", 5);
    heavy->attribute->floats[1] = 1;
    EXPECT_EQ(std::vector<std::string>{"heavy"}, keys(run({light, heavy})));
}

TEST_F(PipelineTest, PointsBelongToTheTileWhoseBoundHoldsThemEdgesIncluded) {
    const VodizIva::Bound b = tile.getGeoBound();
    auto* onEdge = world.point("edge", b.minx, b.miny + 200, "POI", "边", icon, text, 5);
    auto* outside = world.point("out", b.minx - 1, b.miny + 300, "POI", "外", icon, text, 5);
    EXPECT_EQ(std::vector<std::string>{"edge"}, keys(run({onEdge, outside})));
}

TEST_F(PipelineTest, LevelRangeOfTheAttributeDecides) {
    auto* inRange = poi("in", 0, 0, "POI", 5);
    inRange->attribute->ints[0] = 15, inRange->attribute->ints[1] = 17;
    auto* outOfRange = poi("out", 0, 150, "POI", 5);
    outOfRange->attribute->ints[0] = 10, outOfRange->attribute->ints[1] = 12;
    EXPECT_EQ(std::vector<std::string>{"in"}, keys(run({inRange, outOfRange})));
    EXPECT_TRUE(AnnotHandler::isAnnotFeature(inRange, 15));
    EXPECT_FALSE(AnnotHandler::isAnnotFeature(inRange, 18));
}

TEST_F(PipelineTest, ZoneTwoTurnsPointLabelsHalfRound) {
    infos.resize(1);
    infos[0].tile = tile;
    infos[0].layers = world.layers({poi("p", 0, 0, "POI", 5)});
    AnnotHandler turned(infos, 180.0f, 2, nullptr);
    turned.initAnnots();
    turned.classifyData();
    turned.layoutPointsCanBeCovered();
    const auto& labels = turned.getResult()[0]->labels;
    ASSERT_EQ(1u, labels.size());
    EXPECT_EQ(180, labels[0]->rotation);
    EXPECT_LT(labels[0]->box.minx, X - 5) << "the text right of the point turns to its left";
}

}  // namespace
