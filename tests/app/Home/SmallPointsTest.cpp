// The small-point layer against the loopback tile service: what is asked, what is delivered
// tile by tile, and how batches end; the brand searches built on the same replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>

#include "app/Home/QMSmallPointLoader.h"
#include "app/Home/ZVSmallPoiSearch.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakes/FakeTileService.h"

namespace {

constexpr double kTileSize = 1000;

std::shared_ptr<QMTileMetaData> tileAt(int column, int level = 16) {
    NVMMapRect r{{column * kTileSize, 0}, {kTileSize, kTileSize}};
    return std::make_shared<QMTileMetaData>(r, int16_t(level), QMTileLayerIdForLevel(level));
}

// One "fs" item: a place at map x inside its tile; `rectA` 0 with the others 0 drops it.
Json::Value place(const std::string& id, const std::string& title, double x, float rectA = 1) {
    Json::Value p;
    p["rect"].append(rectA);
    p["rect"].append(1);
    p["rect"].append(0);
    p["rect"].append(0);
    p["x"] = x;
    p["y"] = 500.25;
    p["cpid"] = "";
    p["id"] = id;
    p["param"].append(title);
    return p;
}

std::string reply(const std::vector<Json::Value>& places) {
    Json::Value root;
    root["fs"] = Json::arrayValue;
    for (const auto& p : places) root["fs"].append(p);
    return "_(" + root.toStyledString() + ")";
}

struct Recorder : QMSmallPointLoaderDelegate {
    int parsed = 0, ends = 0;
    std::vector<std::optional<ns::Error>> failures;
    std::map<std::string, std::vector<std::string>> delivered;  // tile path -> titles
    std::vector<std::string> removedTiles;
    bool accept = true;

    void smallPointLoaderDidLoadSmallPoint(QMSmallPointLoader&, const SmallPointPtr&,
                                           const QMTileMetaData&) override {
        ++parsed;
    }
    void smallPointLoaderDidRemoveSmallPoints(QMSmallPointLoader&,
                                              const std::optional<SmallPointList>&,
                                              const QMTileMetaData& t) override {
        removedTiles.push_back(t.path());
    }
    bool smallPointLoaderShouldAddSmallPointsForTile(QMSmallPointLoader&,
                                                     const QMTileMetaData&) override {
        return accept;
    }
    void smallPointLoaderDidFailedLoad(QMSmallPointLoader&,
                                       const std::optional<ns::Error>& e) override {
        failures.push_back(e);
    }
    void smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader&, const SmallPointList& points,
                                            const QMTileMetaData& t) override {
        auto& titles = delivered[t.path()];
        for (const auto& p : points) titles.push_back(p->pointTitle);
    }
    // Markers 10 map units wide, laid out by map x: points 8 apart overlap.
    ns::Rect pointsize(QMSmallPointLoader&, const SmallPoint& p) override {
        return {p.coordinate->x(), 0, 10, 10};
    }
    void smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader&) override { ++ends; }
    int outcomes() const { return ends + int(failures.size()); }
};

class SmallPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tiles_.start());
        setSmallPointServiceHost(tiles_.base());
        loader_.setDelegate(recorder_);
    }
    void TearDown() override { setSmallPointServiceHost("http://smallpoint.zuvo.cn"); }
    void answer(std::map<std::string, std::string> byTile) {
        tiles_.setSmallPoints([byTile](const std::string&, const std::string& path) {
            auto it = byTile.find(path);
            return it == byTile.end() ? std::string() : it->second;
        });
    }
    bool settle(int outcomes) {
        return ns::RunLoop::main().runUntil([&] { return recorder_->outcomes() >= outcomes; }, 20);
    }

    platform::test::Sandbox sandbox_;
    tools::FakeTileService tiles_{".", [](const std::string&) { return std::string(); }};
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    QMSmallPointLoader loader_;
    std::shared_ptr<QMTileMetaData> a_ = tileAt(0), b_ = tileAt(1);
};

TEST_F(SmallPoints, OtherBrandsAreAskedAsAllStationsAndFilteredByTitle) {
    answer({{a_->path(), reply({place("1", "中石油东站", 100), place("2", "壳牌西站", 300),
                                place("3", "", 500), place("4", "丢弃", 700, 0)})},
            {b_->path(), reply({place("5", "中国石化南站", 1100), place("6", "中石化北站", 1300),
                                place("7", "加油站(中石化)", 1500)})}});
    loader_.loadSmallPointsForTiles({a_, b_}, kPetrolOtherKeyword);
    ASSERT_TRUE(settle(1));

    const auto seen = tiles_.smallPointRequests();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen) EXPECT_EQ(r.document, R"({"kw":"加油站","cb":"_"})");
    EXPECT_EQ(recorder_->parsed, 6);  // the item whose rect sums to 0 is never made
    std::vector<std::string> titles;
    for (const auto& [tile, list] : recorder_->delivered)
        titles.insert(titles.end(), list.begin(), list.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"中国石化南站", "壳牌西站"}));
    EXPECT_EQ(recorder_->ends, 1);
    EXPECT_TRUE(recorder_->failures.empty());
}

TEST_F(SmallPoints, BatchOverAnsweredTilesEndsOnceWithoutAskingAgain) {
    answer({{a_->path(), reply({place("1", "停车场", 100)})}, {b_->path(), reply({})}});
    loader_.loadSmallPointsForTiles({a_, b_}, "停车场");
    ASSERT_TRUE(settle(1));
    loader_.loadSmallPointsForTiles({a_, b_}, "停车场");
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(tiles_.smallPointRequests().size(), 2u);
    EXPECT_EQ(recorder_->ends, 2);
    EXPECT_TRUE(recorder_->failures.empty());

    // Moving so that a tile leaves the view removes its points and only asks for the new one.
    auto c = tileAt(2);
    loader_.loadSmallPointsForTiles({a_, c}, "停车场");
    EXPECT_EQ(recorder_->removedTiles, std::vector<std::string>{b_->path()});
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(tiles_.smallPointRequests().size(), 3u);
    EXPECT_EQ(recorder_->ends, 3);  // tile a's point still shows, so the batch did not fail
}

TEST_F(SmallPoints, ThinningKeepsRoomLeftByHiddenMarkersAndSavedPlacesReplaceTheirPoints) {
    // 0 hides 8, 8 would hide 16, but 8 is hidden itself, so 16 stays.
    answer({{a_->path(), reply({place("p0", "A", 0), place("p8", "B", 8), place("p16", "C", 16),
                                place("s1", "D", 40)})}});
    auto inside = std::make_shared<SmallPoint>();
    inside->dataId = "s1";
    inside->pointTitle = "saved";
    inside->coordinate = Coord::coordWithX(600, 600);
    auto outside = std::make_shared<SmallPoint>();
    outside->dataId = "far";
    outside->pointTitle = "far";
    outside->coordinate = Coord::coordWithX(5000, 600);
    loader_.setSavedPois({inside, outside});
    loader_.loadSmallPointsForTiles({a_}, "停车场");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(recorder_->delivered[a_->path()], (std::vector<std::string>{"A", "C", "saved"}));
}

TEST_F(SmallPoints, FailuresAndRefusedTilesEndTheBatchAsDocumented) {
    answer({});  // every tile 404
    loader_.loadSmallPointsForTiles({a_, b_}, "厕所");
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(recorder_->failures.size(), 1u);
    EXPECT_FALSE(recorder_->failures[0].has_value());  // failed by status alone
    EXPECT_EQ(loader_.requestCount(), 2u);             // kept, not asked again

    recorder_->failures.clear();
    loader_.removeAllSmallPoints();
    recorder_->accept = false;
    answer({{a_->path(), reply({place("1", "公厕", 100)})}});
    loader_.loadSmallPointsForTiles({a_}, "厕所");
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(recorder_->failures.size(), 1u);
    EXPECT_EQ(recorder_->failures[0]->domain, kSmallPointErrorDomain);
    EXPECT_EQ(recorder_->failures[0]->code, kSmallPointNothingFound);
    EXPECT_EQ(loader_.requestCount(), 0u);  // a refused tile is asked again next time
}

TEST(SmallPointModel, ParsesRepliesAndNamesItsPlace) {
    auto deep = tileAt(3, 17);
    const auto points = parseSmallPointReply(
        reply({place("9", "站", 3000.123456789), place("x", "丢", 1, 0)}), deep, true);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->style, 1);
    EXPECT_EQ(points[0]->coordinate->x(), double(3000.123456789f));
    EXPECT_EQ(points[0]->name, "站");
    EXPECT_TRUE(parseSmallPointReply("not json", deep, true).empty());
    std::vector<Json::Value> crowd;
    for (int i = 0; i < 3000; ++i) crowd.push_back(place(std::to_string(i), "点", i));
    EXPECT_EQ(parseSmallPointReply(reply(crowd), deep, true).size(), kMaxSmallPointsPerTile)
        << "a crowded tile is cut before thinning";
    EXPECT_TRUE(parseSmallPointReply(R"({"fs":3})", deep, true).empty());

    SmallPoint p = *points[0];
    EXPECT_EQ(p.fullDataId(), "9");
    p.cpid = "2";
    EXPECT_EQ(p.fullDataId(), "2_9");
    EXPECT_FALSE(p == *points[0]);
    auto back = ns::KeyedUnarchiver::unarchive<SmallPoint>(ns::KeyedArchiver::archivedData(p));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == p);
    EXPECT_EQ(back->tileMetaData->path(), deep->path());
    EXPECT_EQ(back->hash(), p.hash());

    const std::string store = QMSmallPointLoader::tileURL(*deep, "DOC", true);
    EXPECT_NE(store.find("/MapstoreServer/qengine?level=17&bounds=3000.000000,0.000000,"
                         "4000.000000,1000.000000&appjson=DOC&output=json"),
              std::string::npos);
}

struct SearchRecorder : ZVSmallPoiSearchDelegate {
    std::vector<SmallPointsByTile> results;
    std::vector<std::optional<ns::Error>> errors;
    void ZVSmallPoiSearchSmallPoints(ZVSmallPoiSearch&, const SmallPointsByTile& r) override {
        results.push_back(r);
    }
    void ZVSmallPoiSearchError(ZVSmallPoiSearch&, const std::optional<ns::Error>& e) override {
        errors.push_back(e);
    }
};

TEST_F(SmallPoints, BrandSearchSortsByBrandToleratesLateFailuresAndReplacesEarlierQueries) {
    // Tile b fails only once tile a's answer is in, so the failure comes after an answer.
    auto bMayFail = std::make_shared<std::promise<void>>();
    std::shared_future<void> gate = bMayFail->get_future().share();
    const std::string aPath = a_->path(), bPath = b_->path();
    const std::string aBody = reply(
        {place("1", "中石油东站", 100), place("2", "中石化西站", 300), place("3", "壳牌", 500)});
    tiles_.setSmallPoints([=](const std::string&, const std::string& path) {
        if (path == bPath) gate.wait_for(std::chrono::seconds(20));
        return path == aPath ? aBody : std::string();
    });
    auto rec = std::make_shared<SearchRecorder>();
    ZVSmallPoiSearch search;
    search.setDelegate(rec);
    search.queryWithTiles({tileAt(5), tileAt(6)}, "停车场");  // replaced before any answer
    search.queryWithTiles({a_, b_}, kSinopecKeyword);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return search.runningRequests() == 1; }, 20));
    bMayFail->set_value();
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return rec->results.size() + rec->errors.size() >= 1; }, 20));
    ns::RunLoop::main().runFor(0);
    ASSERT_EQ(rec->results.size(), 1u);
    EXPECT_TRUE(rec->errors.empty());
    const auto& byTile = rec->results[0];
    ASSERT_EQ(byTile.size(), 1u);
    ASSERT_EQ(byTile.at(*a_).size(), 1u);
    EXPECT_EQ(byTile.at(*a_)[0]->pointTitle, "中石化西站");
    EXPECT_TRUE(byTile.at(*a_)[0]->name.empty());
    for (const auto& r : tiles_.smallPointRequests()) {
        if (r.tilePath == a_->path()) {
            EXPECT_EQ(r.document, R"({"kw":"加油站","cb":"_"})");
        }
    }

    // A failure before any tile answered is the search's error.
    answer({});
    search.queryWithTiles({a_}, "厕所");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !rec->errors.empty(); }, 20));
    EXPECT_EQ(rec->results.size(), 1u);
}

struct GasRecorder : ZVOtherGasSearchDelegate {
    std::shared_ptr<PoiQueryResult> result;
    void ZVOtherGasSearchWithResult(ZVOtherGasSearch&, std::shared_ptr<PoiQueryResult> r) override {
        result = r;
    }
    void ZVOtherGasSearchWithError(ZVOtherGasSearch&, const ns::Error&) override {}
};

TEST(OtherGasSearch, KeepsTheFirstTenStationsOfOtherBrandsInPageOrder) {
    auto page = std::make_shared<PoiQueryResult>();
    for (int i = 0; i < 100; ++i) {
        auto f = std::make_shared<PoiFeature>();
        // Every sixth is another brand (17 of them); the rest name a national brand somewhere.
        f->caption = i % 6 == 0 ? "中国石油化工" + std::to_string(i)
                                : (i % 2 ? "站中石化" : "中石油站") + std::to_string(i);
        page->features.push_back(f);
    }
    page->features.push_back(std::make_shared<PoiFeature>());  // no caption: dropped
    auto search = std::make_shared<ZVOtherGasSearch>();
    auto rec = std::make_shared<GasRecorder>();
    search->setDelegate(rec);
    search->poiSearchWithResult(*search->poiSearch(), page);
    ASSERT_TRUE(rec->result);
    ASSERT_EQ(rec->result->features.size(), 10u);
    EXPECT_EQ(rec->result->features.front()->caption, "中国石油化工0");
    EXPECT_EQ(rec->result->features.back()->caption, "中国石油化工54");
}

}  // namespace
