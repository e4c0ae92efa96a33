// Local map matching over small maps drawn as text, fed the way the core loop feeds it: a list
// of the previous and the latest fix with their cleaned speed and course.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/matching/LocalMatch.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "naviengine/src/model/Model.h"
#include "tests/fixtures/roadnet/RoadLayouts.h"
#include "tests/naviengine/TestFolder.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rl = roadnet_fixtures;

class LocalMatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = navitest::FreshTestFolder("match");
        net_ = std::make_unique<ne::NaviRoadNet>(dir_.string() + "/");
    }
    void TearDown() override {
        ne::dropTopo(*net_);
        net_.reset();
        std::filesystem::remove_all(dir_);
    }
    void load(const std::vector<std::string>& map, double cell) {
        for (const rl::AsciiLink& l : rl::ParseAsciiMap(map, cell)) {
            keys_[std::string{l.from, l.to}] = {{int(l.a.x), int(l.a.y)}, {int(l.b.x), int(l.b.y)}};
            ASSERT_GE(net_->AddLink(rl::MakeLink({l.a, l.b}, 0), l.from, l.to), 0);
        }
    }
    // The route is the given links, in order.
    void route(const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i)
            model_.routeLinkIndex[keys_.at(names[i])] = int(i);
    }
    // One fix through the matcher as the core hands it over; the match result.
    int feed(double x, double y, double bearing, double speed) {
        ne::Location_info_t f;
        f.x = x;
        f.y = y;
        f.bearing = f.cleanBearing = bearing;
        f.speed = f.cleanSpeed = speed;
        f.accuracy = 10;
        f.matchedPoint = {x, y};
        if (n_ < 2) {
            list_[n_++] = f;
        } else {
            list_[0] = list_[1];
            list_[1] = f;
        }
        return ne::MapMatch(*net_, list_, n_, 40.0, &model_);
    }
    const ne::Location_info_t& latest() const { return list_[n_ - 1]; }

    std::filesystem::path dir_;
    std::unique_ptr<ne::NaviRoadNet> net_;
    std::map<std::string, ne::LineKey> keys_;
    ne::Model model_;
    ne::Location_info_t list_[2];
    int n_ = 0;
};

// Two one-way roads side by side, about 23 m apart; the route runs on the upper one.
//   A----------B      route, eastbound
//
//   C----------D      parallel, eastbound
const std::vector<std::string> kParallel = {
    "A----------B",
    "            ",
    "C----------D",
};

TEST_F(LocalMatchTest, ParallelRoadDoesNotPullTheVehicleOffTheRoute) {
    load(kParallel, 15.0);
    route({"AB"});
    const double top = rl::kOriginY + 30.0, gap = 30.0;
    // Fixes wander between the roads, every third one nearer the wrong road.
    int matched = 0;
    for (int i = 0; i < 14; ++i) {
        const double off = (i % 3 == 2) ? 0.6 : 0.3;  // share of the gap below the route
        const int r = feed(rl::kOriginX + 5 + i * 11.0, top - off * gap, 90.0, 8.5);
        if (i == 0) continue;
        EXPECT_EQ(r, 0) << "fix " << i;
        EXPECT_EQ(latest().locStatus, 2) << "fix " << i;
        EXPECT_EQ(latest().curLink, keys_.at("AB")) << "fix " << i;
        EXPECT_NEAR(latest().matchedPoint.y, top, 1.0);
        ++matched;
    }
    EXPECT_EQ(matched, 13);
}

TEST_F(LocalMatchTest, FirstFixWithoutCourseAndNoRoadNearIsNotMatched) {
    load(kParallel, 15.0);
    EXPECT_EQ(feed(rl::kOriginX - 500, rl::kOriginY - 500, -1.0, 0.0), ne::kMatchNone);
    EXPECT_EQ(latest().locStatus, 0);
    EXPECT_EQ(latest().matchedPoint.x, rl::kOriginX - 500);
    EXPECT_TRUE(latest().curLink.isNone());
}

TEST_F(LocalMatchTest, StandingStillKeepsThePreviousMatch) {
    load(kParallel, 15.0);
    route({"AB"});
    ASSERT_EQ(feed(rl::kOriginX + 50, rl::kOriginY + 28, 84.0, 8.0), 0);
    const ne::Location_info_t first = latest();
    ASSERT_EQ(first.locStatus, 2);
    EXPECT_NEAR(first.matchedBearing, 90.0, 0.5) << "the road's course, not the measured one";
    EXPECT_EQ(feed(rl::kOriginX + 52, rl::kOriginY + 27, 70.0, 0.4), 0);
    EXPECT_EQ(feed(rl::kOriginX + 53, rl::kOriginY + 26, 70.0, 0.4), 0) << "0.8 m/s together";
    EXPECT_EQ(latest().curLink, first.curLink);
    EXPECT_NEAR(latest().matchedBearing, 90.0, 0.5);
    EXPECT_EQ(net_->m_deviation, -1);
}

TEST(BestMatch, NoCandidatesChangeNothing) {
    ne::NaviRoadNet net(std::filesystem::temp_directory_path().string() + "/bm-" +
                        std::to_string(getpid()));
    net.m_radiusFactor = 1.7f;
    ne::_Point_t q;
    double az = 0;
    int seg = 0;
    EXPECT_EQ(ne::BestMatch(net, {1, 1}, {0, 0}, 0, 10, {}, q, az, seg, nullptr), -1);
    EXPECT_FLOAT_EQ(net.m_radiusFactor, 1.7f);
}

}  // namespace
