#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/framework/cache/DBCache.h"
#include "tests/mapengine/data/FakeVersionServer.h"

using namespace VodizIva;
using vodiziva::engine::model::Pyramid;
using vodiziva::engine::model::Tile;

namespace {

// Picture builders' index formats, reachable through a tiny subclass.
class IndexProbe : public PictureUrlBuilder {
  public:
    IndexProbe() : PictureUrlBuilder(2, "B", "png") {}
    using UrlBuilder::getNvMapIndex;
};

class UrlBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("zuvo-url-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        DBCache::setCachePath(folder.string());
        AppInfo::getInstance().platform = "ios";
        AppInfo::getInstance().device = "phone";
        AppInfo::getInstance().appName = "demo";
        DataManager::getInstance().setDensity(1);
    }
    void TearDown() override {
        AppInfo::getInstance() = AppInfo();
        std::filesystem::remove_all(folder);
    }
    // A tile whose data level is `dataLevel`.
    NetLayerInfoEx info(int type, int x, int y, int dataLevel) {
        return NetLayerInfoEx(Tile(pyramid.getLayer(dataLevel - 1), x, y, type));
    }

    std::filesystem::path folder;
    Pyramid pyramid;
};

}  // namespace

TEST_F(UrlBuilderTest, PictureIndexes) {
    IndexProbe p;
    struct Case {
        int x, y, level;
        const char* url;
    } cases[] = {
        {700, 300, 18, "B/711/3/1/700_300.png"}, {-700, 300, 18, "B/711/M4/1/M700_300.png"},
        {-1, 0, 18, "B/711/M1/0/M1_0.png"},      {199, 0, 18, "B/711/0/0/199_0.png"},
        {200, 0, 18, "B/711/1/0/200_0.png"},     {-200, 0, 18, "B/711/M2/0/M200_0.png"},
        {5, -3, 19, "B/792/0/M1/5_M3.png"},      {-5, -3, 10, "B/719/M1/M1/M5_M3.png"},
    };
    for (const Case& k : cases) EXPECT_EQ(p.getNvMapIndex("B", "png", k.x, k.y, k.level), k.url);
    ECityUrlBuilder e("E");
    EXPECT_EQ(e.getNvMapIndex("B", "jpg", 3, 0, 18), "B1/3,M1.jpg");
    EXPECT_EQ(e.getNvMapIndex("B", "jpg", 3, -1, 18), "B1/3,0.jpg");
    EXPECT_EQ(e.getNvMapIndex("B", "jpg", -3, 4, 15), "B4/M3,M5.jpg");
}

TEST_F(UrlBuilderTest, EveryLayerKindsUrlAndKey) {
    mapdata_test::FakeVersionServer server("v42");
    ServiceBases bases;
    bases.mapData = server.base();
    bases.traffic = server.base();
    bases.satellite = "http://sat";
    bases.imageMap = "http://img";
    bases.ecity = "http://ec";
    UrlConvertor registry(bases);
    DataManager::getInstance().setEcityName("beijing");
    const std::string b = server.base();
    struct Case {
        int type, x, y, level, part;
        std::string url, key;
    } cases[] = {
        {1, 700, 300, 18, 0, b + "/geometry/data/0/ios-phone/demo/high/0/0/18/175/75",
         b + "/geometry/data/0/ios-phone/demo/high/0/0/18/175/75_v42"},
        {1, 1001, -3, 17, 0, b + "/geometry/data/0/ios-phone/demo/high/0/0/17/250/0", ""},
        {1, 7, 9, 12, 0, b + "/geometry/data/0/ios-phone/demo/high/0/0/12/7/9", ""},
        {2, 700, 300, 18, 0, "http://sat/seamless1/0/180/711/3/1/700_300.JPG",
         "http://sat/seamless1/0/180/711/3/1/700_300.JPG_2"},
        {3, 700, 300, 18, 0, "http://img/seamless1/0/189/711/3/1/700_300.PNG", ""},
        {4, 700, 300, 18, 0, b + "/ssjt3/lkt/711/3/1/700_300.png", ""},
        {5, 3, 0, 18, 0, "http://ec/seamless1/beijing/mappic/png1/3,M1.jpg",
         "http://ec/seamless1/beijing/mappic/png1/3,M1.jpg_2"},
        {6, 700, 300, 18, 0, "http://img/seamless1/0/188/711/3/1/700_300.png", ""},
        // Data level 14: service zoom 2, image level 13; the corner (10 x 4000, 20 x 4000) at
        // level 13's 8000-unit tiles is (5, 10).
        {8, 10, 20, 14, 0, b + "/TrafficDataServer/DataServlet/road/10000/0/2/13_5_10",
         b + "/TrafficDataServer/DataServlet/road/10000/0/2/13_5_10_v42"},
        {8, 10, 20, 14, 1, b + "/TrafficDataServer/DataServlet/flow/10000/0/2/13_5_10", ""},
        {7, 1, 1, 18, 0, "", ""},
    };
    for (const Case& k : cases) {
        NetLayerInfoEx i = info(k.type, k.x, k.y, k.level);
        EXPECT_EQ(registry.getGeoUrl(i, k.part), k.url) << k.type;
        if (!k.key.empty()) {
            EXPECT_EQ(registry.getGeoSaveKey(i, k.part), k.key) << k.type;
        }
    }
    NetLayerInfoEx outside = info(1, 0, 0, 18);
    outside.setType(300);
    EXPECT_EQ(registry.getGeoUrl(outside, 0), "");
    EXPECT_EQ(registry.getStyleVersion(info(1, 0, 0, 18)), "v42");
}

TEST_F(UrlBuilderTest, StyleRequestDigestDropsTheLastCharacter) {
    mapdata_test::FakeVersionServer server("s7");
    GeoUrlBuilder builder(server.base() + "/geometry", server.base() + "/style", "0", 1);
    NetLayerInfoEx i = info(1, 0, 0, 18);
    EXPECT_EQ(builder.buildStyleURL(i, {}), "");
    // md5("a|a_"): the codes a and a_b joined as "a|a_b|" less two characters.
    EXPECT_EQ(builder.buildStyleURL(i, {"a_b", "a"}),
              server.base() +
                  "/style/special/0/ios-phone/demo/high/0/0/0/s7/30d81ca1b347a1f67083c7b0778fa0a6");
    // A single one-character code gives the digest of the empty text.
    EXPECT_EQ(builder.buildStyleURL(i, {"x"}),
              server.base() +
                  "/style/special/0/ios-phone/demo/high/0/0/0/s7/d41d8cd98f00b204e9800998ecf8427e");
    NetLayerInfoEx other = info(2, 0, 0, 18);
    EXPECT_EQ(builder.buildStyleURL(other, {"a"}), "");
}

TEST_F(UrlBuilderTest, VersionsFromCacheWhenTheServiceIsDown) {
    {
        mapdata_test::FakeVersionServer server("v1");
        GeoUrlBuilder builder(server.base() + "/geometry", server.base() + "/style", "0", 1);
        builder.buildGeoURL(info(1, 0, 0, 10), 0);
        EXPECT_EQ(builder.getGeometryVersion(), "v1");
        // Stored under the version URLs: remember them for the unreachable service below.
        DBCache* c = DBCache::getInstance();
        const std::string d =
            RequestUrlHelper::getDataLatestVersionUrl("http://127.0.0.1:9/geometry", "0");
        const std::string s =
            RequestUrlHelper::getStyleLatestVersionUrl("http://127.0.0.1:9/style", "0", 0);
        c->put(d, "cachedV", 7);
        c->put(s, "cachedS", 7);
    }
    GeoUrlBuilder offline("http://127.0.0.1:9/geometry", "http://127.0.0.1:9/style", "0", 1);
    EXPECT_EQ(offline.buildGeoSaveKey(info(1, 0, 0, 10), 0),
              "http://127.0.0.1:9/geometry/data/0/ios-phone/demo/high/0/0/10/0/0_cachedV");
    EXPECT_EQ(offline.getStyleVersion(), "cachedS");
    // Nothing cached and nothing reachable: the key ends in "_".
    GeoUrlBuilder nothing("http://127.0.0.1:9/g2", "http://127.0.0.1:9/s2", "0", 1);
    EXPECT_EQ(nothing.buildGeoSaveKey(info(1, 0, 0, 10), 0),
              "http://127.0.0.1:9/g2/data/0/ios-phone/demo/high/0/0/10/0/0_");
}

TEST_F(UrlBuilderTest, InitIsSafeFromManyThreads) {
    mapdata_test::FakeVersionServer server("v9");
    GeoUrlBuilder builder(server.base() + "/geometry", server.base() + "/style", "0", 1);
    std::vector<std::thread> threads;
    std::vector<std::string> keys(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { keys[t] = builder.buildGeoSaveKey(info(1, t, 0, 18), 0); });
    for (auto& th : threads) th.join();
    for (const std::string& k : keys) EXPECT_EQ(k.substr(k.size() - 3), "_v9");
    EXPECT_EQ(server.requests.load(), 2);  // one data and one style version request
}

TEST_F(UrlBuilderTest, RegistryReplacesAndRefuses) {
    UrlConvertor registry;
    EXPECT_EQ(registry.regConvertor(nullptr), 0);
    EXPECT_EQ(registry.setTranficLayer("http://t2"), 1);
    EXPECT_EQ(registry.getGeoUrl(info(4, 1, 2, 18), 0), "http://t2/711/0/0/1_2.png");
    EXPECT_EQ(registry.setDefaultLayer("http://g2/geometry", "http://g2/style", "5"), 1);
    EXPECT_EQ(registry.getBuilder(1)->getBuilderType(), 1);
    EXPECT_EQ(AppInfo().getRequestPart(), "none-none/none/high");
}
