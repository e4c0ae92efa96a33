#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"
#include "tests/fixtures/roadnet/RoadLayouts.h"
#include "tests/naviengine/TestFolder.h"

using namespace norvi::map::naviengine;
namespace fs = std::filesystem;
namespace rf = roadnet_fixtures;

namespace {

class RoadNetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = navitest::FreshTestFolder("roadnet", '_');
        folder = dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<LineKey> query(NaviRoadNet& net, const _Point_t& at, double radius) {
        std::vector<LineKey> keys;
        EXPECT_EQ(net.QueryLinks(keys, NaviUtil::Makebound(at, radius)), 1);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    fs::path dir;
    std::string folder;
};

LineKey keyOf(const _Point_t& a, const _Point_t& b) {
    return {{int(std::floor(a.x)), int(std::floor(a.y))},
            {int(std::floor(b.x)), int(std::floor(b.y))}};
}

}  // namespace

// The whole road network path: a 40-link route into the link tables and the file index, the
// index's parameters on disk, and a box query that finds exactly one link.
TEST_F(RoadNetTest, navi_roadnet) {
    Model model;
    rf::BuildStaircaseRoute(model, 40);
    NaviRoadNet net(folder);
    ASSERT_NE(net.m_index, nullptr);
    EXPECT_EQ(net.AddRoute(&model, false), 40);
    EXPECT_EQ(net.m_links.size(), 40u);
    EXPECT_EQ(net.m_nodes.size(), 41u);
    for (const char* suffix : {"", ".Data", ".DirPD", ".DataPD"}) {
        EXPECT_TRUE(fs::exists(folder + "RD" + suffix)) << suffix;
    }
    // The parameter block reaches the disk at close; reopen to go on querying.
    ASSERT_EQ(CloseRST(&net.m_index), 1);
    std::ifstream in(folder + "RD.DirPD", std::ios::binary);
    int32_t prm[128];
    in.read(reinterpret_cast<char*>(prm), sizeof prm);
    EXPECT_GE(prm[kPrmHeight], 2);
    EXPECT_EQ(prm[kPrmDirMax], 25);
    EXPECT_EQ(prm[kPrmDataMax], 15);
    EXPECT_EQ(prm[kPrmRecords], 40);
    ASSERT_EQ(OpenRST(&net.m_index, net.m_path), 1);

    const _Point_t mid = rf::StaircaseLinkMiddle(model, 17);
    const auto keys = query(net, mid, 15.0);  // a 30 m box
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], keyOf(model.routePoints[34], model.routePoints[36]));
    EXPECT_EQ(net.m_curRouteLink, keyOf(model.routePoints[0], model.routePoints[2]));
    EXPECT_EQ(net.m_nextRouteLink, keyOf(model.routePoints[2], model.routePoints[4]));

    // Offering link 17 again is refused and changes nothing.
    NaviLink again =
        rf::MakeLink({model.routePoints[34], model.routePoints[35], model.routePoints[36]}, 0);
    const auto nodesBefore = net.m_nodes.at(keys[0].from).pSucc;
    EXPECT_EQ(net.AddLink(again, 1, 2), NaviRoadNet::kDuplicateLink);
    EXPECT_EQ(net.m_nodes.at(keys[0].from).pSucc, nodesBefore);
    EXPECT_EQ(net.m_links.size(), 40u);
    delete[] again.pPoints;
}

TEST_F(RoadNetTest, TwoWayLinkGivesBothKeysAndSuccessors) {
    //  A------B
    //  |
    //  C
    const auto links = rf::ParseAsciiMap({
        "A------B",
        "|       ",
        "C       ",
    });
    ASSERT_EQ(links.size(), 2u);
    NaviRoadNet net(folder);
    const auto& ab = links[0];
    ASSERT_EQ(ab.from, 'A');
    EXPECT_EQ(net.AddLink(rf::MakeLink({ab.a, ab.b}, 2), 'A', 'B'), 1);
    const auto& ac = links[1];
    EXPECT_EQ(net.AddLink(rf::MakeLink({ac.a, ac.b}, 0), 'A', 'C'), 1);
    const LineKey fwd = keyOf(ab.a, ab.b), back = keyOf(ab.b, ab.a);
    const _Point_t mid{(ab.a.x + ab.b.x) / 2, ab.a.y};
    auto keys = query(net, mid, 5.0);
    std::vector<LineKey> want = {fwd, back};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want);
    const NaviNode& a = net.m_nodes.at(fwd.from);
    const NaviNode& b = net.m_nodes.at(fwd.to);
    const NaviNode& c = net.m_nodes.at(keyOf(ac.a, ac.b).to);
    EXPECT_EQ(a.iNodeId, 'A');
    EXPECT_EQ(b.iNodeId, 'B');
    EXPECT_EQ(b.pSucc, std::vector<PointKey>{fwd.from});
    EXPECT_EQ(a.iSuccNum, 2);
    EXPECT_EQ(c.iSuccNum, 0);  // a one-way link's new end node has no successors
    EXPECT_EQ(net.m_links.at(back).pPoints[0].x, ab.b.x);
}

TEST_F(RoadNetTest, ReversedLinkKeepsIdsWithTheirNodesAndDuplicateLeavesCallerPoints) {
    NaviRoadNet net(folder);
    const _Point_t p1{rf::kOriginX + 0.9, rf::kOriginY},
        p2{rf::kOriginX + 100, rf::kOriginY + 50.2}, p3{rf::kOriginX + 200.5, rf::kOriginY + 100};
    NaviLink link = rf::MakeLink({p1, p2, p3}, 1);
    _Point_t* pts = link.pPoints;
    EXPECT_EQ(net.AddLink(link, 11, 33), 1);
    const LineKey key = keyOf(p3, p1);
    ASSERT_EQ(net.m_links.count(key), 1u);
    const NaviLink& stored = net.m_links.at(key);
    EXPECT_EQ(stored.iDir, 0);
    EXPECT_EQ(stored.pPoints[0].x, p3.x);
    EXPECT_GT(stored.dLength, 0);
    EXPECT_EQ(net.m_nodes.at(key.from).iNodeId, 33);
    EXPECT_EQ(net.m_nodes.at(key.to).iNodeId, 11);
    EXPECT_EQ(pts, stored.pPoints);  // taken over, not copied

    // The same link offered again against its points: refused, the caller's points untouched.
    NaviLink dup = rf::MakeLink({p1, p2, p3}, 1);
    EXPECT_EQ(net.AddLink(dup, 11, 33), NaviRoadNet::kDuplicateLink);
    EXPECT_EQ(dup.pPoints[0].x, p1.x);
    delete[] dup.pPoints;
    // Floors map nearby coordinates onto one node.
    EXPECT_EQ(key.to.x, int(rf::kOriginX));
    NaviLink shortLink = rf::MakeLink({p1}, 0);
    EXPECT_EQ(net.AddLink(shortLink, 1, 2), NaviRoadNet::kNotALink);
    delete[] shortLink.pPoints;
}

TEST_F(RoadNetTest, AddRouteWithResetKeepsOnlyTheRouteAndTheExtraLink) {
    Model model;
    rf::BuildStaircaseRoute(model, 3);
    NaviRoadNet net(folder);
    EXPECT_EQ(net.AddLink(rf::MakeLink({{1, 1}, {2, 2}}, 0), 1, 2), 1);
    const _Point_t e0{rf::kOriginX - 300, rf::kOriginY}, e1{rf::kOriginX - 100, rf::kOriginY};
    model.extraLink = true;
    model.extraNaviLink = rf::MakeLink({e0, e1}, 0);
    model.extraLinkFirstNodeId = 7;
    model.extraLinkLastNodeId = 8;
    EXPECT_EQ(net.AddRoute(&model, true), 3);
    EXPECT_EQ(net.m_links.size(), 4u);
    EXPECT_EQ(net.m_links.count(keyOf({1, 1}, {2, 2})), 0u);
    EXPECT_EQ(net.m_links.count(keyOf(e0, e1)), 1u);
    EXPECT_EQ(net.m_path, folder + "RD");
    EXPECT_TRUE(fs::exists(folder + "RD.DirPD"));
    // Taking the same route again: every route link and the extra one are duplicates, and the
    // refused copies are freed (ASan keeps this honest).
    EXPECT_EQ(net.AddRoute(&model, false), 3);
    EXPECT_EQ(net.m_links.size(), 4u);
    EXPECT_EQ(query(net, rf::StaircaseLinkMiddle(model, 1), 10.0).size(), 1u);
}

TEST_F(RoadNetTest, RouteEdgeCases) {
    NaviRoadNet net(folder);
    EXPECT_EQ(net.AddRoute(nullptr, false), 1);
    Model one;
    rf::BuildStaircaseRoute(one, 1);
    const LineKey before = net.m_nextRouteLink;
    EXPECT_EQ(net.AddRoute(&one, true), 1);
    EXPECT_EQ(net.m_nextRouteLink, before);
    Model broken;
    rf::BuildStaircaseRoute(broken, 5);
    broken.routeLinks[3].lastPoint = 999;  // outside the point list: stop there
    EXPECT_EQ(net.AddRoute(&broken, true), 3);
    EXPECT_EQ(net.m_links.size(), 3u);
}

TEST_F(RoadNetTest, WithoutAnIndexLinksAreStillStored) {
    NaviRoadNet net(folder + "missing/");  // the folder does not exist: no index
    EXPECT_EQ(net.m_index, nullptr);
    EXPECT_EQ(net.AddLink(rf::MakeLink({{10, 10}, {20, 20}}, 0), 1, 2), 0);
    EXPECT_EQ(net.m_links.size(), 1u);
    std::vector<LineKey> keys;
    EXPECT_EQ(net.QueryLinks(keys, {0, 0, 100, 100}), 0);
    EXPECT_TRUE(keys.empty());
}

TEST_F(RoadNetTest, DestructorRemovesTheIndexFiles) {
    {
        NaviRoadNet net(folder);
        EXPECT_TRUE(fs::exists(folder + "RD.Data"));
    }
    for (const char* suffix : {"", ".Data", ".DirPD", ".DataPD"}) {
        EXPECT_FALSE(fs::exists(folder + "RD" + suffix)) << suffix;
    }
}

// A road network is made at every reroute: an index that cannot be made (here its folder is
// missing, as on a full disk or short of descriptors) is said once while that lasts, and again
// once an index was made in between.
TEST_F(RoadNetTest, AnIndexThatCannotBeMadeIsSaidOnceWhileItLasts) {
    const auto lines = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("Open RST error"); at != std::string::npos;
             at = text.find("Open RST error", at + 1))
            ++n;
        return n;
    };
    { NaviRoadNet made(folder); }
    testing::internal::CaptureStderr();
    for (int reroute = 0; reroute < 5; ++reroute) NaviRoadNet net(folder + "missing/");
    { NaviRoadNet made(folder); }
    for (int reroute = 0; reroute < 5; ++reroute) NaviRoadNet net(folder + "missing/");
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 2u);
}
