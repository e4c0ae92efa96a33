// The small-point tiles answered from the sample city, read back with the home page's own reply
// parser: the places of a kind inside a tile, nothing for an unknown kind or a tile outside the
// city, and no crash on a path that is no tile.

#include "tools/fakeapi/CitySmallPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/Home/SmallPoint.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {
namespace {

struct City {
    SampleCity city;
    CityNet net{city};
    CityPlaces places{city, net};
    CitySmallPoints points{places};
};
const City& sample() {
    static const City c;
    return c;
}

// The tile holding `p` at `level`, as the map view forms it.
std::shared_ptr<QMTileMetaData> tileAt(NetPoint p, int level) {
    const double side = std::ldexp(125.0, 18 - level);
    return std::make_shared<QMTileMetaData>(NVMMapPoint{p.first, p.second}, NVMMapSize{side, side},
                                            int16_t(level), QMTileLayerIdForLevel(level));
}

// The document the loader sends for a search word, as the service decodes it.
std::string document(const std::string& keyword) {
    return R"({"kw":")" + keyword + R"(","cb":"_"})";
}

bool inside(const NVMMapRect& r, double x, double y) {
    return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y &&
           y < r.origin.y + r.size.height;
}

TEST(CitySmallPoints, TileOverTheCentreHoldsTheKindsPlacesAsTheClientReadsThem) {
    const City& c = sample();
    static_assert(CitySmallPoints::kMaxPlacesPerTile == kMaxSmallPointsPerTile);
    const std::map<std::string, std::string> kinds = {{"停车场", "parking"},
                                                      {"加油站", "fuel"},
                                                      {"厕所", "toilet"},
                                                      {"ATM", "atm"},
                                                      {"摄像头", "camera"}};
    for (int level : {14, 16}) {
        const auto tile = tileAt(c.city.centre(), level);
        const NVMMapRect r = tile->mapRect();
        for (const auto& [keyword, kind] : kinds) {
            SCOPED_TRACE(keyword + " at level " + std::to_string(level));
            std::map<std::string, const CityPlace*> expected;
            for (const CityPlace& p : c.places.all())
                if (p.kind == kind && inside(r, p.at.first, p.at.second))
                    expected[CityPlaces::serviceId(p)] = &p;
            const SmallPointList got =
                parseSmallPointReply(c.points.answer(document(keyword), tile->path()), tile, true);
            ASSERT_EQ(got.size(), std::min(expected.size(), kMaxSmallPointsPerTile));
            for (const auto& p : got) {
                ASSERT_TRUE(expected.count(p->fullDataId())) << p->fullDataId();
                const CityPlace& place = *expected[p->fullDataId()];
                EXPECT_EQ(p->name, place.name);
                EXPECT_EQ(p->style, level > 15 ? 1 : 0);
                EXPECT_NEAR(p->coordinate->x(), place.at.first, 0.05);
                EXPECT_NEAR(p->coordinate->y(), place.at.second, 0.05);
                EXPECT_TRUE(inside(r, p->coordinate->x(), p->coordinate->y()));
            }
        }
    }
    // The city centre's 2 km tile has parking and petrol stations to show.
    const auto wide = tileAt(c.city.centre(), 14);
    for (const char* keyword : {"停车场", "加油站"})
        EXPECT_FALSE(
            parseSmallPointReply(c.points.answer(document(keyword), wide->path()), wide, true)
                .empty())
            << keyword;
}

TEST(CitySmallPoints, SmallestTileAndWholeCityTileKeepToTheirBoundsAndTheCap) {
    const City& c = sample();
    const CityPlace* park = nullptr;
    for (const CityPlace& p : c.places.all())
        if (p.kind == "parking") park = park ? park : &p;
    ASSERT_NE(park, nullptr);
    const auto smallest = tileAt(park->at, 18);
    const SmallPointList one =
        parseSmallPointReply(c.points.answer(document("停车场"), smallest->path()), smallest, true);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(std::any_of(one.begin(), one.end(),
                            [&](const SmallPointPtr& p) { return p->dataId == park->uid; }));

    const auto all = tileAt(c.city.centre(), 4);
    for (const char* kind : {"camera", "parking"}) {
        size_t inCity = 0;
        for (const CityPlace& p : c.places.all()) inCity += p.kind == kind;
        const std::string keyword = std::string(kind) == "camera" ? "电子眼" : "停车场";
        EXPECT_EQ(
            parseSmallPointReply(c.points.answer(document(keyword), all->path()), all, true).size(),
            std::min(inCity, kMaxSmallPointsPerTile))
            << kind;
    }
}

TEST(CitySmallPoints, UnknownKindsTilesOutsideTheCityAndBadPathsGetNothing) {
    const City& c = sample();
    const std::string centre = tileAt(c.city.centre(), 16)->path();
    const std::string outside =
        tileAt({SampleCity::kOriginX - 5000, SampleCity::kOriginY}, 16)->path();
    const std::string negative = tileAt({-3000, -3000}, 16)->path();
    EXPECT_NE(negative.find('M'), std::string::npos);
    const std::pair<std::string, std::string> cases[] = {
        {document("咖啡馆"), centre},
        {document(""), centre},
        {R"({"cb":"_"})", centre},
        {R"({"kw":7})", centre},
        {"not json", centre},
        {"", centre},
        {document("停车场"), outside},
        {document("停车场"), negative},
        {document("停车场"), ""},
        {document("停车场"), "712"},
        {document("停车场"), "712/4/3/806_"},
        {document("停车场"), "712/4/3/_606"},
        {document("停车场"), "712/x/3/806_606"},
        {document("停车场"), "712/4/3/806_606/1"},
        {document("停车场"), "712/4/3/806_606_1"},
        {document("停车场"), "712/4/3/M_606"},
        {document("停车场"), "712/99/99/806_606"},
        {document("停车场"), "999/4/3/806_606"},
        {document("停车场"), "700/4/3/806_606"},
        {document("停车场"), "712/0/0/99999999999999999999_1"},
        {document("停车场"), "../../etc/passwd"},
        {document("停车场"), std::string("712/4/3/806\0_606", 16)},
    };
    for (const auto& [doc, path] : cases)
        EXPECT_EQ(c.points.answer(doc, path), "") << doc << " " << path;
    // The well-formed neighbour of the bad paths above is a tile.
    EXPECT_NE(c.points.answer(document("停车场"), centre), "");
}

}  // namespace
}  // namespace tools
