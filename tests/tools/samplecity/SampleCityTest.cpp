// The sample city is what the demo, the reference pictures and the benchmarks stand on: it must
// be a city's size and density, the same on every run, with streets that can carry their
// names, and a drive along named streets.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "mapengine/data/layer/BoundUtil.h"
#include "tools/samplecity/SampleCity.h"

namespace {

using tools::SampleCity;

const SampleCity& city() {
    static const SampleCity c;
    return c;
}

TEST(SampleCity, IsACitysSizeWithEveryKindOfPlaceTheStyleDraws) {
    EXPECT_GE(SampleCity::kSide, 6000);
    std::map<std::string, int> count;
    for (const tools::CityFeature& f : city().features()) ++count[f.code];
    EXPECT_GE(count["_LB_"], 10000);
    for (const char* code : {"park",        "water",         "rail",
                             "bridge",      "highway",       "elevated",
                             "ramp",        "road",          "road_minor",
                             "road_oneway", "lane",          "shop",
                             "restaurant",  "parking",       "hotel",
                             "fuel",        "school",        "hospital",
                             "bus_stop",    "metro_station", "railway_station",
                             "landmark",    "district",      "park_name",
                             "water_name"})
        EXPECT_GT(count[code], 0) << code;
    std::set<std::string> names;
    for (const tools::CityStreet& s : city().streets()) names.insert(s.name);
    EXPECT_EQ(names.size(), city().streets().size()) << "every street has its own name";
    EXPECT_GE(names.size(), 300u);

    // The densest 500 m tile (a level-16 display tile) holds thousands of features (more once
    // the engine adds the features its margin reaches).
    const double size = VodizIva::BoundUtil::tileSize(17);
    std::map<std::pair<int, int>, int> perTile;
    for (const tools::CityFeature& f : city().features())
        for (int x = int(f.minx / size); x <= int(f.maxx / size); ++x)
            for (int y = int(f.miny / size); y <= int(f.maxy / size); ++y) ++perTile[{x, y}];
    int densest = 0;
    for (const auto& [tile, n] : perTile) densest = std::max(densest, n);
    EXPECT_GE(densest, 2000);
}

TEST(SampleCity, IsTheSameOnEveryRun) {
    const SampleCity again;
    ASSERT_EQ(again.features().size(), city().features().size());
    const auto [x, y] = city().buildingBlock();
    const double size = VodizIva::BoundUtil::tileSize(SampleCity::serviceLevel(18));
    EXPECT_EQ(again.tilePayload(18, int(x / size), int(y / size)),
              city().tilePayload(18, int(x / size), int(y / size)));
}

// A street that runs along a tile border can carry its name in neither tile.
TEST(SampleCity, NoStreetRunsAlongATileBorder) {
    for (int dataLevel : {18, 19}) {
        const double size = VodizIva::BoundUtil::tileSize(dataLevel);
        for (const tools::CityStreet& s : city().streets()) {
            const auto hugs = [&](auto coordinate) {
                const double border = std::round(coordinate(s.points.front()) / size) * size;
                for (const auto& p : s.points)
                    if (std::abs(coordinate(p) - border) > 2) return false;
                return true;
            };
            EXPECT_FALSE(hugs([](const fixtures::XY& p) { return p.first; }) ||
                         hugs([](const fixtures::XY& p) { return p.second; }))
                << s.name << " at data level " << dataLevel;
        }
    }
}

TEST(SampleCity, TheDemoDriveTurnsFromNamedStreetToNamedStreet) {
    const std::vector<tools::CityStreet> drive = city().demoDrive();
    ASSERT_EQ(drive.size(), 3u);
    for (size_t i = 0; i < drive.size(); ++i) {
        const tools::CityStreet& s = drive[i];
        ASSERT_GE(s.points.size(), 2u);
        EXPECT_FALSE(s.name.empty());
        double length = 0;
        for (size_t k = 0; k + 1 < s.points.size(); ++k)
            length += std::hypot(s.points[k + 1].first - s.points[k].first,
                                 s.points[k + 1].second - s.points[k].second);
        EXPECT_GE(length, 200) << s.name;
        if (i + 1 < drive.size()) {
            const auto &end = s.points.back(), &next = drive[i + 1].points.front();
            EXPECT_LT(std::hypot(end.first - next.first, end.second - next.second), 1) << s.name;
            EXPECT_NE(s.name, drive[i + 1].name);
        }
    }
}

// The services read the outline instead of the city: it must carry every street, ramp and
// labelled point to the last bit, and refuse a damaged file instead of serving half a city.
TEST(SampleCity, TheOutlineCarriesTheServicesPartExactly) {
    const tools::CityOutline outline = city().outline();
    ASSERT_EQ(outline.streets.size(), city().streets().size());
    ASSERT_GT(outline.points.size(), 100u);
    ASSERT_FALSE(outline.ramps.empty());
    EXPECT_EQ(outline.anchor("minorRoad"), city().minorRoadPoint());
    EXPECT_EQ(outline.styleEntry("metro"), city().styleEntry("metro"));
    EXPECT_EQ(outline.styleEntry("road"), "");

    std::string error;
    const auto back = tools::CityOutline::parse(outline.serialise(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->serialise(), outline.serialise());
    for (size_t i = 0; i < outline.streets.size(); ++i) {
        EXPECT_EQ(back->streets[i].name, outline.streets[i].name);
        EXPECT_EQ(back->streets[i].points, outline.streets[i].points);
    }
    EXPECT_EQ(back->ramps, outline.ramps);
    EXPECT_EQ(back->anchors, outline.anchors);
    EXPECT_EQ(back->styleEntries, outline.styleEntries);

    const std::string good = outline.serialise();
    const struct {
        std::string text, reason;
    } damaged[] = {
        {"", "line 0: not a city outline"},
        {"zuvo city outline 2\n", "line 1: not a city outline"},
        {"zuvo city outline 1\nstreet\troad\tA\t1\t2\t3\n", "line 2: bad street points"},
        {"zuvo city outline 1\nramp\t1\tx\n", "line 2: bad ramp points"},
        {"zuvo city outline 1\npoint\tu\tn\tshop\t1\n", "line 2: unknown line \"point\""},
        {"zuvo city outline 1\nstyle\tmetro\t0g\n", "line 2: bad style entry"},
        {"zuvo city outline 1\nbuilding\t1\t2\nend\n", "line 2: unknown line \"building\""},
        {good.substr(0, good.find("\nramp") + 1), "the outline ends early"},
        {good + "ramp\t1\t2\n", "a line after the end"},
    };
    for (const auto& d : damaged) {
        error.clear();
        EXPECT_FALSE(tools::CityOutline::parse(d.text, &error)) << d.reason;
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
    }
}

}  // namespace
