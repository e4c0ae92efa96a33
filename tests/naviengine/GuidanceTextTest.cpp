#include <gtest/gtest.h>

#include "naviengine/src/guidance/GuidanceGenerator.h"
#include "naviengine/src/guidance/GuidancePhrases.h"

using namespace norvi::map::naviengine;

TEST(GuidanceGenerator, GenerateExSpeaksTheDistance) {
    const GuidanceGenerator g("前方*d右转");
    const std::pair<int, const char*> cases[] = {
        {2000, "前方两公里右转"},  {2500, "前方2.5公里右转"}, {12000, "前方12公里右转"},
        {150, "前方150米右转"},    {165, "前方150米右转"},    {7, "前方7米右转"},
        {22000, "前方22公里右转"},
    };
    for (const auto& [dist, want] : cases) {
        std::string out;
        EXPECT_EQ(g.GenerateEx(dist, out), 0);
        EXPECT_EQ(out, want) << dist;
    }
}

TEST(GuidanceGenerator, GenerateExTextWithoutDistanceOnlyWhenAsked) {
    const GuidanceGenerator g("前方*d右转");
    std::string out, none;
    g.GenerateEx(300, out, none);
    EXPECT_EQ(out, "前方300米右转");
    EXPECT_TRUE(none.empty());
    std::string wanted = "x";
    g.GenerateEx(300, out, wanted);
    EXPECT_EQ(wanted, "前方右转");
    // Without a marker the written distance is stripped.
    const GuidanceGenerator written("前方500米后右转");
    std::string stripped = "x";
    written.GenerateEx(300, out, stripped);
    EXPECT_EQ(stripped, "前方,然后右转");
}

TEST(GuidanceGenerator, DistStripperCases) {
    const std::pair<const char*, const char*> cases[] = {
        {"前方2公里后右转", "前方,然后右转"},
        {"前方500米后右转", "前方,然后右转"},
        {"前方500米右转", "前方右转"},
        {"前方两公里右转", "前方右转"},
        {"2公里后右转", ",然后右转"},
        {"前方米右转", "前方米右转"},
        {"前方1.5公里右转", "前方右转"},
        {"前方右转,500米后左转", "前方右转,500米后左转"},
        {"500米", ""},
    };
    for (const auto& [in, want] : cases) {
        std::string s = in;
        GuidanceGenerator::DistStripper(s);
        EXPECT_EQ(s, want) << in;
    }
}

TEST(GuidanceGenerator, CameraAndSpeedLimitPrompts) {
    const GuidanceGenerator cam("前方*d有*c，限速*s");
    std::string out;
    cam.GenerateCam(500, 3, 60, out);
    EXPECT_EQ(out, "前方500米有限速摄像头，限速60");
    // Without a limit the whole limit clause goes, with the comma that leads into it.
    const std::pair<const char*, const char*> noLimit[] = {
        {"前方*d有*c，限速*s", "前方500米有摄像头"},
        {"前方*d有*c,限速*s公里", "前方500米有摄像头"},
        {"前方*d有*c，限速*s公里，请减速", "前方500米有摄像头，请减速"},
        {"限速*s的*c在前方*d", "限速的摄像头在前方500米"},
        {"前方*d有*c", "前方500米有摄像头"},
    };
    for (const auto& [templ, want] : noLimit) {
        GuidanceGenerator(templ).GenerateCam(500, 3, 0, out);
        EXPECT_EQ(out, want) << templ;
    }
    const GuidanceGenerator limit("当前道路限速*s");
    limit.GenerateSpeedLimit(80, out);
    EXPECT_EQ(out, "当前道路限速80公里");
}

TEST(GuidanceGenerator, CopiesAreDeep) {
    GuidanceGenerator a("t");
    a.elementIds = {1, 7};
    a.roadNames[0] = "R";
    GuidanceGenerator b = a;
    b.elementIds.push_back(3);
    b.roadNames[0] = "S";
    b.played = true;
    EXPECT_EQ(a.elementIds.size(), 2u);
    EXPECT_EQ(a.roadNames[0], "R");
    EXPECT_FALSE(a.played);
}

TEST(GuidancePhrases, TableHoldsThe32PhrasesAndDistinctRows) {
    EXPECT_STREQ(GuidancePhrases[0], "开始导航");
    EXPECT_STREQ(GuidancePhrases[16], GuidancePhrases[0]);
    EXPECT_STREQ(GuidancePhrases[15], "正在定位并获取路线，请稍侯");
    EXPECT_STREQ(GuidancePhrases[19], "正在定位并获取路线，请稍候");
    EXPECT_STREQ(GuidancePhrases[25], "从*第几个*出口离开");
    EXPECT_STREQ(GuidancePhrases[31], "前方*距离*到达终点");
    EXPECT_STREQ(GuidancePlaceholders[13], "*第N个*");
}
