// The topology tree and the edge-node search over small maps drawn as text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "naviengine/src/matching/LocalMatch.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "tests/fixtures/roadnet/RoadLayouts.h"
#include "tests/naviengine/TestFolder.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rl = roadnet_fixtures;

// A junction B with two ways on:
//   A---B---C
//       |
//       D
const std::vector<std::string> kJunction = {
    "A---B---C",
    "    |    ",
    "    D    ",
};

class RoadTopologyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = navitest::FreshTestFolder("topo");
        net_ = std::make_unique<ne::NaviRoadNet>(dir_.string() + "/");
        for (const rl::AsciiLink& l : rl::ParseAsciiMap(kJunction)) {
            const ne::LineKey key = {{int(l.a.x), int(l.a.y)}, {int(l.b.x), int(l.b.y)}};
            keys_[std::string{l.from, l.to}] = key;
            ASSERT_GE(net_->AddLink(rl::MakeLink({l.a, l.b}, 0), l.from, l.to), 0);
        }
    }
    void TearDown() override {
        ne::dropTopo(*net_);
        net_.reset();
        std::filesystem::remove_all(dir_);
    }
    ne::LineKey key(const std::string& name) { return keys_.at(name); }
    // A key that leaves `from`'s end and goes nowhere in the map.
    static ne::LineKey fake(const ne::LineKey& from, int i) {
        return {from.to, {from.to.x + 1000 + i, from.to.y}};
    }

    std::filesystem::path dir_;
    std::unique_ptr<ne::NaviRoadNet> net_;
    std::map<std::string, ne::LineKey> keys_;
};

TEST_F(RoadTopologyTest, HangsLinksWhereTheyConnectAndNoWhereElse) {
    ne::setTopoRoot(*net_, key("AB"));
    ASSERT_NE(net_->m_topoRoot, nullptr);
    EXPECT_EQ(ne::topoAddNode(*net_, key("BC"), net_->m_topoRoot), 1);
    EXPECT_TRUE(net_->m_links.at(key("BC")).bTopo);
    EXPECT_EQ(ne::topoAddNode(*net_, ne::LineKey{{1, 1}, {2, 2}}, net_->m_topoRoot), 0);
    EXPECT_EQ(ne::countTopoNode(net_->m_topoRoot), 2);
}

TEST_F(RoadTopologyTest, NinthChildIsRefusedNotWrittenPastTheSlots) {
    ne::setTopoRoot(*net_, key("AB"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ne::topoAddNode(*net_, fake(key("AB"), i), net_->m_topoRoot), 1);
    }
    EXPECT_EQ(ne::topoAddNode(*net_, fake(key("AB"), 8), net_->m_topoRoot), 0);
    EXPECT_EQ(net_->m_topoRoot->iChildNum, 8);
    EXPECT_EQ(net_->m_topoCount, 8);
}

TEST_F(RoadTopologyTest, RelationToTheCurrentNodeScoresByPathAndLength) {
    ne::setTopoRoot(*net_, key("AB"));
    ASSERT_EQ(ne::topoAddNode(*net_, key("BC"), net_->m_topoRoot), 1);
    ASSERT_EQ(ne::topoAddNode(*net_, key("BD"), net_->m_topoRoot), 1);
    ne::TopoNode* bc = ne::findTopoNode(key("BC"), net_->m_topoRoot);
    const ne::LineKey grandchild = fake(key("BC"), 0);
    ASSERT_EQ(ne::topoAddNode(*net_, grandchild, net_->m_topoRoot), 1);

    struct Case {
        double childMetres;
        int relation;
    };
    for (const Case c : {Case{4, 10}, Case{19, 8}, Case{30, 5}, Case{69, 3}, Case{70, 0}}) {
        bc->dLength = c.childMetres;
        EXPECT_EQ(ne::topoRelationship(*net_, grandchild), c.relation) << c.childMetres;
    }
    EXPECT_EQ(ne::topoRelationship(*net_, key("AB")), 10);
    EXPECT_EQ(ne::topoRelationship(*net_, ne::LineKey{{5, 5}, {6, 6}}), 0);
    net_->m_topoCur = bc;
    EXPECT_EQ(ne::topoRelationship(*net_, key("BD")), 8) << "a sibling";
}

TEST_F(RoadTopologyTest, SixMissesInARowDropTheTreeAMatchBetweenKeepsIt) {
    ne::updateTopo(*net_, key("AB"), 1.0);
    for (int i = 0; i < 5; ++i) ne::updateTopo(*net_);
    ASSERT_NE(net_->m_topoRoot, nullptr);
    ne::updateTopo(*net_, key("AB"), 1.0);
    EXPECT_EQ(net_->m_topoMiss, 0);
    for (int i = 0; i < 6; ++i) ne::updateTopo(*net_);
    EXPECT_EQ(net_->m_topoRoot, nullptr);
    EXPECT_FALSE(net_->m_links.at(key("AB")).bTopo);
}

TEST_F(RoadTopologyTest, GrownTreeIsCutDownToTheAnchorsSubtree) {
    ne::updateTopo(*net_, key("AB"), 1.0);
    ASSERT_EQ(ne::topoAddNode(*net_, key("BC"), net_->m_topoRoot), 1);
    ASSERT_EQ(ne::topoAddNode(*net_, key("BD"), net_->m_topoRoot), 1);
    for (int i = 0; i < 20; ++i) ne::updateTopo(*net_, key("BC"), 1.0);
    ne::TopoNode* bc = ne::findTopoNode(key("BC"), net_->m_topoRoot);
    ASSERT_EQ(net_->m_topoAnchor, bc) << "20 hits while current";
    ne::LineKey last = key("BC");
    for (int i = 0; i < 60; ++i) {
        const ne::LineKey next = fake(last, i);
        ASSERT_EQ(ne::topoAddNode(*net_, next, net_->m_topoRoot), 1);
        last = next;
    }
    ASSERT_GE(net_->m_topoCount, ne::kTopoMaxNodes);
    ne::updateTopo(*net_, last, 1.0);
    EXPECT_EQ(net_->m_topoRoot, bc);
    EXPECT_EQ(bc->pParent, nullptr);
    EXPECT_EQ(net_->m_topoCount, 61);
    EXPECT_FALSE(net_->m_links.at(key("AB")).bTopo) << "freed with the old root";
    EXPECT_FALSE(net_->m_links.at(key("BD")).bTopo);
    EXPECT_TRUE(net_->m_links.at(key("BC")).bTopo);
}

TEST_F(RoadTopologyTest, SearchWithinNoDistanceListsTheLinksAroundTheStart) {
    std::vector<ne::NaviLink> out;
    EXPECT_EQ(ne::searchLinksTopo(*net_, out, key("AB"), 0.0), 3) << "AB, then BC and BD";
    EXPECT_EQ(ne::countTopoNode(net_->m_topoRoot), 3);
}

TEST_F(RoadTopologyTest, EdgeNodeSearchSkipsALinkWhoseEndNodeIsMissing) {
    std::vector<int> ids;
    EXPECT_EQ(ne::SearchEdgeNode(*net_, ids, key("AB"), 1000.0), 2);
    EXPECT_EQ(ids, (std::vector<int>{'C', 'D'}));
    net_->m_nodes.erase(key("BD").to);  // the cache lost D
    ids.clear();
    EXPECT_EQ(ne::SearchEdgeNode(*net_, ids, key("AB"), 1000.0), 1);
    EXPECT_EQ(ids, (std::vector<int>{'C'}));
    EXPECT_EQ(ne::SearchEdgeNode(*net_, ids, ne::LineKey{{1, 1}, {2, 2}}, 10.0), 0);
}

}  // namespace
