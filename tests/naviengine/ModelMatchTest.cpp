// Server map match and road topology: links and node pairs for the local road network.

#include <gtest/gtest.h>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/model/Model.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

using namespace norvi::map::naviengine;
namespace rf = routefixtures;
namespace pb = com::norvi::proto;

class ModelMatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DataFetcher::setUrlService(service_.baseUrl());
        DataFetcher::SetDataType(DATA_TYPE_PB);
        DataFetcher::failurePauseMs = 0;
    }
    void TearDown() override {
        for (NaviLink& l : links_) delete[] l.pPoints;
        DataFetcher::SetDataType(DATA_TYPE_PB);
    }

    rf::FakeRouteService service_;
    Model model_;
    std::vector<NaviLink> links_;
    std::vector<RouteLink> pairs_;
};

TEST_F(ModelMatchTest, MapMatchGivesLinksNodesTheMatchedPointAndLink) {
    pb::MatchedLinks reply = rf::MakeMatchedLinks();
    auto* odd = reply.add_links();  // a direction without a meaning is left out
    *odd = reply.links(0);
    odd->set_direction(pb::LINK_DIR_4);
    service_.setReply("mapmatch/", rf::Bytes(reply));
    Location_info_t fix;
    ASSERT_EQ(model_.DoServerMapMatch({{1, 2}, {3, 4}}, 50, links_, pairs_, fix), 0);
    ASSERT_EQ(links_.size(), 3u);
    ASSERT_EQ(pairs_.size(), 3u);
    const int dirs[] = {2, 0, 1};  // service directions 1, 2, 3
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(links_[i].iDir, dirs[i]);
        EXPECT_EQ(links_[i].cAttr, 4);
        EXPECT_EQ(links_[i].iPntNum, 2);
        EXPECT_EQ(pairs_[i].startNodeId, reply.links(i).from_node_id());
        EXPECT_EQ(pairs_[i].endNodeId, reply.links(i).to_node_id());
    }
    EXPECT_DOUBLE_EQ(fix.matchedPoint.x, rf::kOriginX + 40);
    const LineKey expected{{rf::kOriginX, rf::kOriginY}, {rf::kOriginX + 100, rf::kOriginY}};
    EXPECT_EQ(fix.curLink, expected);

    reply.clear_matched_link();
    service_.setReply("mapmatch/", rf::Bytes(reply));
    EXPECT_EQ(model_.DoServerMapMatch({{1, 2}}, 50, links_, pairs_, fix), kNaviBadReply);
    EXPECT_EQ(links_.size(), 3u);
}

TEST_F(ModelMatchTest, TopologyCountsDownloadsAndAStatusAppendsNothing) {
    service_.setReply("link/topology/", rf::Bytes(rf::MakeTopologyReply()));
    ASSERT_EQ(model_.ReadRoadnetTopologyData({1, 2}, 500, true, links_, pairs_), 0);
    EXPECT_EQ(links_.size(), 3u);
    EXPECT_EQ(model_.topologyDownloads, 1);
    EXPECT_EQ(model_.topologyBytes, static_cast<int>(rf::Bytes(rf::MakeTopologyReply()).size()));

    pb::MatchedLinks refused = rf::MakeTopologyReply();
    refused.set_status(303);
    service_.setReply("link/topology/", rf::Bytes(refused));
    EXPECT_EQ(model_.ReadRoadnetTopologyData({1}, 500, false, links_, pairs_), 303);
    EXPECT_EQ(links_.size(), 3u);
    service_.setReply("link/topology/", "", 404);
    EXPECT_EQ(model_.ReadRoadnetTopologyData({1}, 500, false, links_, pairs_), kNaviTransferFailed);
}

TEST_F(ModelMatchTest, JsonRepliesInBothRequests) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    const std::string line = rf::EncodeCoordinates({{100, 200}, {160, 200}}, true);
    service_.setReply("link/topology/",
                      "{\"response\":{\"links\":[{\"dir\":3,\"line\":\"" + line +
                          "\",\"sid\":5,\"eid\":6},{\"dir\":2,\"line\":\"" + line + "\"}]}}",
                      200, "application/json");
    ASSERT_EQ(model_.ReadRoadnetTopologyData({1}, 500, true, links_, pairs_), 0);
    ASSERT_EQ(links_.size(), 2u);
    EXPECT_EQ(links_[0].iDir, 1);
    EXPECT_EQ(links_[0].cAttr, 0);
    EXPECT_EQ(pairs_[0].startNodeId, 5);
    EXPECT_EQ(pairs_[1].startNodeId, 0);
    EXPECT_EQ(pairs_[1].endNodeId, 0);

    service_.setReply("mapmatch/",
                      "{\"response\":{\"links\":[],\"rootLink\":{\"line\":\"" + line +
                          "\"},\"matchedPoint\":\"\"}}",
                      200, "application/json");
    Location_info_t fix;
    fix.matchedPoint = {7, 8};
    ASSERT_EQ(model_.DoServerMapMatch({{1, 2}}, 50, links_, pairs_, fix), 0);
    EXPECT_DOUBLE_EQ(fix.matchedPoint.x, 7) << "an empty matched point leaves it";
    const LineKey expected{{100, 200}, {160, 200}};
    EXPECT_EQ(fix.curLink, expected);

    service_.setReply("mapmatch/", "{\"status\":\"EXCEPTION\"}", 200, "application/json");
    EXPECT_EQ(model_.DoServerMapMatch({{1, 2}}, 50, links_, pairs_, fix), 1);
}

// jsoncpp throws when a member of a text, list or number is asked for: such a "response"
// holds no links and no matched link.
TEST_F(ModelMatchTest, JsonRepliesWhoseResponseIsNotAnObjectHoldNothing) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    for (const char* shape : {"\"x\"", "[1]", "5"}) {
        SCOPED_TRACE(shape);
        const std::string reply = std::string(R"({"ret":0,"response":)") + shape + "}";
        service_.setReply("link/topology/", reply, 200, "application/json");
        links_.clear();
        pairs_.clear();
        EXPECT_EQ(model_.ReadRoadnetTopologyData({1}, 500, true, links_, pairs_), 0);
        EXPECT_TRUE(links_.empty());
        service_.setReply("mapmatch/", reply, 200, "application/json");
        Location_info_t fix;
        fix.matchedPoint = {7, 8};
        EXPECT_EQ(model_.DoServerMapMatch({{1, 2}}, 50, links_, pairs_, fix), 0);
        EXPECT_DOUBLE_EQ(fix.matchedPoint.x, 7);
    }
    // A link or root link of another shape is left out.
    service_.setReply("link/topology/", R"({"response":{"links":[5,"x",[1]]}})", 200,
                      "application/json");
    EXPECT_EQ(model_.ReadRoadnetTopologyData({1}, 500, true, links_, pairs_), 0);
    service_.setReply("mapmatch/", R"({"response":{"rootLink":"x","matchedPoint":[1]}})", 200,
                      "application/json");
    Location_info_t fix;
    EXPECT_EQ(model_.DoServerMapMatch({{1, 2}}, 50, links_, pairs_, fix), 0);
}

// A node id that is no whole int (a fraction, beyond an int, a text) reads as missing, never
// as a truncated or wrapped id.
TEST_F(ModelMatchTest, JsonNodeIdsThatAreNoIntReadAsMissing) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    const std::string line = rf::EncodeCoordinates({{100, 200}, {160, 200}}, true);
    const std::string other = rf::EncodeCoordinates({{300, 400}, {360, 400}}, true);
    service_.setReply("link/topology/",
                      "{\"response\":{\"links\":[{\"dir\":3,\"line\":\"" + line +
                          "\",\"sid\":5.5,\"eid\":4294967301},{\"dir\":3,\"line\":\"" + other +
                          "\",\"sid\":\"7\",\"eid\":1e300}]}}",
                      200, "application/json");
    ASSERT_EQ(model_.ReadRoadnetTopologyData({1}, 500, true, links_, pairs_), 0);
    ASSERT_EQ(pairs_.size(), 2u);
    for (const auto& p : pairs_) {
        EXPECT_EQ(p.startNodeId, 0);
        EXPECT_EQ(p.endNodeId, 0);
    }
}

}  // namespace
