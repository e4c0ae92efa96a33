#include <gtest/gtest.h>

#include <string>

#include "naviengine/src/PbParse.h"
#include "naviengine/src/pb/log.pb.h"
#include "naviengine/src/pb/query.pb.h"
#include "naviengine/src/pb/route.pb.h"
#include "naviengine/src/pb/toplogymatch.pb.h"
#include "naviengine/src/pb/traffic.pb.h"
#include "tools/routewriter/RouteFixtures.h"

namespace pb = com::norvi::proto;
using norvi::map::naviengine::ParseReply;

namespace {

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Length-delimited field `number` holding `body`.
std::string Field(int number, const std::string& body) {
    std::string s;
    uint32_t tag = static_cast<uint32_t>(number) << 3 | 2;
    while (tag >= 0x80) {
        s.push_back(static_cast<char>(tag | 0x80));
        tag >>= 7;
    }
    s.push_back(static_cast<char>(tag));
    s.push_back(static_cast<char>(body.size()));  // bodies in these tests stay below 128 bytes
    return s + body;
}

TEST(WireMessages, EngineLogSerialisesToTheDocumentedBytes) {
    pb::Log log;
    log.set_logger_id("a");
    log.set_version("0.8.4");
    log.set_start_time(1);
    EXPECT_EQ(log.SerializeAsString(),
              B({0x0A, 0x01, 'a', 0x12, 0x05, '0', '.', '8', '.', '4', 0x20, 0x01}));

    pb::GPS gps;
    gps.set_navi_mode(pb::NAVI_MODE_2);
    const std::string modeBytes = gps.SerializeAsString();
    EXPECT_EQ(modeBytes.substr(modeBytes.size() - 3), B({0xA0, 0x01, 0x02}));
    gps.set_accuracy_float(1.5f);
    EXPECT_NE(gps.SerializeAsString().find(B({0x3D, 0x00, 0x00, 0xC0, 0x3F})), std::string::npos);

    pb::Log back;
    *log.add_gps() = gps;
    log.add_downloads()->set_code(pb::NET_CODE_28);
    ASSERT_TRUE(ParseReply(back, log.SerializeAsString()));
    EXPECT_EQ(back.gps(0).navi_mode(), pb::NAVI_MODE_2);
    EXPECT_EQ(back.downloads(0).code(), 28);
    EXPECT_EQ(back.GetTypeName(), "com.norvi.proto.Log");
}

TEST(WireMessages, EnumValidityOfTheLogEnums) {
    EXPECT_TRUE(pb::NetCodeE_IsValid(89));
    EXPECT_FALSE(pb::NetCodeE_IsValid(90));
    EXPECT_TRUE(pb::DldType_IsValid(5));
    EXPECT_FALSE(pb::DldType_IsValid(6));
    EXPECT_FALSE(pb::navimode_IsValid(3));
    EXPECT_FALSE(pb::Navi_loc_status_t_IsValid(3));
    EXPECT_TRUE(pb::Navi_status_t_IsValid(9));
    EXPECT_FALSE(pb::Navi_status_t_IsValid(10));
}

// Values outside an enum are dropped: the field stays absent and reads its default.
TEST(WireMessages, UnknownEnumValuesReadAsTheDefault) {
    pb::DownloadInfo dl;
    ASSERT_TRUE(ParseReply(dl, B({0x08, 0x06})));
    EXPECT_FALSE(dl.has_type());

    pb::Path path;
    ASSERT_TRUE(ParseReply(path, B({0x40, 0x03})));  // type 3
    EXPECT_FALSE(path.has_type());
    EXPECT_EQ(path.type(), pb::ROUTE_RESULT_FINAL);

    pb::Camera cam;
    ASSERT_TRUE(ParseReply(cam, B({0x10, 12})));
    EXPECT_EQ(cam.type(), 1);
    ASSERT_TRUE(ParseReply(cam, B({0x10, 20})));
    EXPECT_EQ(cam.type(), 20);

    pb::NaviPoint np;
    ASSERT_TRUE(ParseReply(np, B({0x98, 0x01, 0x05})));  // pic_type 5
    EXPECT_FALSE(np.has_pic_type());
    EXPECT_EQ(np.pic_type(), 0);

    pb::GuidanceElement el;
    for (int v : {0, 4}) {
        ASSERT_TRUE(ParseReply(el, B({0x10, v})));
        EXPECT_EQ(el.var_type(), pb::VAR_TYPE_TEMPLATE);
    }
    ASSERT_TRUE(ParseReply(el, ""));
    EXPECT_EQ(el.var_type(), pb::VAR_TYPE_TEMPLATE);

    // Repeated enum, packed on the wire: 1, 2 and 5 (not a link type).
    pb::ToplogyLink link;
    ASSERT_TRUE(ParseReply(link, B({0x32, 0x03, 0x01, 0x02, 0x05})));
    ASSERT_EQ(link.type_size(), 2);
    EXPECT_EQ(link.type(0), 1);
    EXPECT_EQ(link.type(1), 2);
    EXPECT_EQ(link.direction(), pb::LINK_DIR_1);
}

// A status code this client does not know used to read as 1, so error replies were taken for
// success. It now keeps its value, which no caller reads as success.
TEST(WireMessages, UnknownStatusCodeReadsAsAnError) {
    const std::string status2 = B({0x08, 0x02});
    pb::StatusResponse sr;
    ASSERT_TRUE(ParseReply(sr, status2));
    EXPECT_TRUE(sr.has_status());
    EXPECT_EQ(sr.status(), 2);

    pb::TaxiResult taxi;
    ASSERT_TRUE(ParseReply(taxi, B({0x08, 0x03})));
    EXPECT_EQ(taxi.status(), 3);

    pb::MatchedLinks ml;
    ASSERT_TRUE(ParseReply(ml, B({0x08, 0xE7, 0x07})));  // 999
    EXPECT_EQ(ml.status(), 999);

    pb::TrafficResult tr;
    ASSERT_TRUE(ParseReply(tr, status2));
    EXPECT_NE(tr.status(), 1);

    pb::PathResult pr;
    ASSERT_TRUE(ParseReply(pr, B({0x08, 0xAF, 0x02})));  // 303, a known code
    EXPECT_EQ(pr.status(), pb::STATUS_NO_ROUTE);
    EXPECT_EQ(pr.paths_size(), 0);

    // Absent status is still success.
    for (google::protobuf::MessageLite* m :
         std::initializer_list<google::protobuf::MessageLite*>{&sr, &pr, &tr, &ml}) {
        ASSERT_TRUE(ParseReply(*m, ""));
    }
    EXPECT_EQ(sr.status(), 1);
    EXPECT_EQ(pr.status(), 1);
    EXPECT_EQ(tr.status(), 1);
    EXPECT_EQ(ml.status(), 1);
    EXPECT_FALSE(tr.has_fork_point());
    EXPECT_EQ(tr.traffic_size(), 0);
}

TEST(WireMessages, MissingRequiredValuesFailTheWholeReply) {
    const std::string onlyX = Field(5, B({0x10, 0x07}));  // Point.coord with x only
    const std::string full = Field(5, B({0x08, 0x01, 0x10, 0x07}));
    const std::string onlyY = B({0x08, 0x01});
    const std::string templateNoText = Field(21, B({0x08, 0x07}) + Field(2, B({0x08, 0x01})));
    const std::string templateFull =
        Field(21, B({0x08, 0x07}) + Field(2, B({0x08, 0x01}) + Field(2, "*d")));
    const std::string wayPointNoY = Field(20, Field(20, Field(2, B({0x10, 0x05}))));
    const std::string featureOneCorner =
        Field(20, Field(24, Field(11, Field(11, Field(2, Field(1, B({0x08, 0x01, 0x10, 0x01})))))));

    const struct {
        const char* name;
        std::string bytes;
        bool parses;
    } pathResults[] = {
        {"start without x", Field(5, onlyX), false},
        {"start complete", Field(5, full), true},
        {"start without coord", Field(5, Field(2, "name")), true},
        {"template without text", templateNoText, false},
        {"template complete", templateFull, true},
        {"template set with version only", Field(21, B({0x08, 0x07})), true},
        {"template set without version", Field(21, ""), false},
        {"constant without text", Field(21, B({0x08, 0x07}) + Field(3, B({0x08, 0x01}))), false},
        {"constant complete",
         Field(21, B({0x08, 0x07}) + Field(3, B({0x08, 0x01}) + Field(2, "左转"))), true},
        {"waypoint coord without y", wayPointNoY, false},
        {"feature bounds with one corner", featureOneCorner, false},
        {"unknown field 100 (two-byte tag)", B({0xA0, 0x06, 0x2A}), true},
        {"end-group tag at top level", B({0x0C}), false},
        {"zero tag in the middle", B({0x08, 0x01, 0x00, 0x08, 0x01}), false},
        {"truncated length", B({0x12, 0x05, 'a'}), false},
    };
    for (const auto& c : pathResults) {
        pb::PathResult r;
        EXPECT_EQ(ParseReply(r, c.bytes), c.parses) << c.name;
    }

    pb::MatchedLinks ml;
    EXPECT_FALSE(ParseReply(ml, Field(3, onlyY)));
    pb::TrafficResult tr;
    EXPECT_FALSE(ParseReply(tr, Field(40, Field(5, onlyX))));
    EXPECT_TRUE(ParseReply(tr, Field(40, Field(5, full))));  // opt_route without fork_point
    EXPECT_FALSE(tr.has_fork_point());
}

TEST(WireMessages, UnknownFieldsAndOddEncodingsAreTolerated) {
    pb::Point p;
    ASSERT_TRUE(ParseReply(p, Field(50, "x") + Field(2, "name")));
    EXPECT_EQ(p.caption(), "name");

    pb::ToplogyLink link;
    ASSERT_TRUE(ParseReply(
        link, B({0xD0, 0x0F, 0x01, 0x08, 0x05})));  // field 250 varint, then from_node_id
    EXPECT_EQ(link.from_node_id(), 5);

    pb::LonLat ll;  // field 1 with a wrong wire type is skipped, leaving y missing
    EXPECT_FALSE(ParseReply(ll, Field(1, "zz") + B({0x10, 0x01})));

    pb::Request req;
    ASSERT_TRUE(ParseReply(req, B({0x58, 0x02})));
    EXPECT_TRUE(req.deviation());
    pb::RouteLink rl;
    ASSERT_TRUE(ParseReply(rl, B({0x30, 0x07})));
    EXPECT_TRUE(rl.unnamed());

    pb::TaxiPrice price;  // float field sent as a varint: skipped
    ASSERT_TRUE(ParseReply(price, B({0x08, 0x05})));
    EXPECT_FALSE(price.has_ext1());

    pb::LonLat neg;
    neg.set_x(-1);
    neg.set_y(0);
    EXPECT_EQ(neg.ByteSizeLong(), 2u + 11u);
    pb::LonLat back;
    ASSERT_TRUE(ParseReply(back, neg.SerializeAsString()));
    EXPECT_EQ(back.x(), -1);
}

TEST(WireMessages, DefaultsClearAndCopy) {
    pb::Route route;
    ASSERT_TRUE(ParseReply(route, Field(5, B({0x08, 0x02, 0x10, 0x03}))));
    EXPECT_EQ(route.first_point().x(), 3);
    EXPECT_FALSE(route.has_last_point());
    EXPECT_EQ(route.last_point().x(), 0);

    pb::TrafficInfo info;
    info.set_status(303);
    info.add_segments()->set_speed(5);
    info.Clear();
    EXPECT_EQ(info.status(), 1);
    EXPECT_EQ(info.segments_size(), 0);

    pb::PathResult r = routefixtures::MakePathResult();
    const std::string before = r.SerializeAsString();
    r.CopyFrom(r);
    EXPECT_EQ(r.SerializeAsString(), before);
    EXPECT_EQ(pb::PathResult::default_instance().start().coord().x(), 0);
    EXPECT_EQ(pb::FeatureShapPoint().GetTypeName(), "com.norvi.proto.FeatureShapPoint");
}

TEST(WireMessages, NestingDeeperThanTheLimitIsRejected) {
    auto nestedSteps = [](int depth) {
        pb::PathResult r;
        pb::Step* s = r.add_paths()->add_steps();
        for (int i = 0; i < depth; ++i) s = s->add_steps();
        s->set_desc("deepest");
        return r.SerializeAsString();
    };
    pb::PathResult r;
    EXPECT_TRUE(ParseReply(r, nestedSteps(10)));
    EXPECT_FALSE(ParseReply(r, nestedSteps(80)));

    pb::Step sibling;
    for (int i = 0; i < 3; ++i) sibling.add_steps()->set_id(i);
    sibling.mutable_steps(1)->add_steps()->set_id(10);
    sibling.mutable_steps(1)->add_steps()->set_id(11);
    pb::Step back;
    ASSERT_TRUE(ParseReply(back, sibling.SerializeAsString()));
    EXPECT_EQ(back.steps(2).id(), 2);
    EXPECT_EQ(back.steps(1).steps(1).id(), 11);
}

TEST(WireMessages, FixtureRepliesParseBack) {
    const pb::PathResult route = routefixtures::MakePathResult({3, 3000});
    pb::PathResult r;
    ASSERT_TRUE(ParseReply(r, routefixtures::Bytes(route)));
    EXPECT_EQ(r.paths_size(), 3);
    EXPECT_EQ(r.guidance_template().version(), 7);
    EXPECT_EQ(r.road_book().scenic_points(0).notes_size(), 2);
    EXPECT_EQ(r.road_book().scenic_points(0).notes(1), "注2");
    EXPECT_TRUE(r.paths(0).has_start_link());

    pb::TrafficResult t;
    ASSERT_TRUE(ParseReply(t, routefixtures::Bytes(routefixtures::MakeTrafficResult(true))));
    EXPECT_TRUE(t.has_fork_point());
    EXPECT_EQ(t.opt_route().paths_size(), 1);
    pb::MatchedLinks m;
    ASSERT_TRUE(ParseReply(m, routefixtures::Bytes(routefixtures::MakeMatchedLinks())));
    EXPECT_EQ(m.links_size(), 3);
    EXPECT_EQ(m.matched_point().x(), routefixtures::kOriginX + 40);
}

}  // namespace
