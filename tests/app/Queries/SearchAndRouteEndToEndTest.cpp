// Place search, route records and short links end to end against the loopback fake.
#include <gtest/gtest.h>

#include "Common/Query/NetworkActivity.h"
#include "Common/Query/QMURLShortener.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/DriveQuery.h"
#include "app/Queries/PoiSearch.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/QueryReplies.h"

namespace {

using Reply = tools::FakeApi::Reply;

struct SearchDelegate : PoiSearchDelegate {
    bool takesResults = true;
    std::vector<std::shared_ptr<PoiQueryResult>> pages;
    std::vector<ns::Error> errors;
    std::vector<std::shared_ptr<PoiQueryResult>> errorPages;
    size_t count() const { return pages.size() + errors.size(); }
    bool answersResult() const override { return takesResults; }
    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> page) override {
        pages.push_back(std::move(page));
    }
    void poiSearchWithError(PoiSearch&, const ns::Error& e,
                            std::shared_ptr<PoiQueryResult> page) override {
        errors.push_back(e);
        errorPages.push_back(std::move(page));
    }
};

struct RouteDelegate : QMDriveNavigationQueryDelegate {
    std::vector<std::shared_ptr<DriveNavigationResult>> results;
    std::vector<ns::Error> errors;
    void driveNavigationQueryDidFinishWithResult(
        QMDriveNavigationQuery&, std::shared_ptr<DriveNavigationResult> r) override {
        results.push_back(std::move(r));
    }
    void driveNavigationQueryDidFinishWithError(QMDriveNavigationQuery&,
                                                const ns::Error& e) override {
        errors.push_back(e);
    }
};

struct LinkDelegate : ZVURLShortenerDelegate {
    std::vector<std::optional<std::string>> links;
    void URLShortenerDidShortenURL(ZVURLShortener&, const std::optional<std::string>& l) override {
        links.push_back(l);
    }
};

class SearchAndRouteRecordsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
    }
    bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    std::shared_ptr<PoiSearch> search(int type) {
        auto s = std::make_shared<PoiSearch>(type);
        s->delegate = delegate_;
        return s;
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi fake_;
    std::shared_ptr<SearchDelegate> delegate_ = std::make_shared<SearchDelegate>();
};

}  // namespace

TEST_F(SearchAndRouteRecordsEndToEnd, SearchAddressesForEveryType) {
    fake_.script("/engine/api/search/json", {200, tools::replies::placeSearch(1, 1, 1)});
    auto s = search(0);
    s->keyword = "中 a";
    s->startQuery();
    ASSERT_TRUE(runUntil([&] { return delegate_->count() == 1; }));
    const std::string target = fake_.seen("/engine/api/search/json").at(0).target;
    EXPECT_NE(target.find("what=keyword:%25u4e2d%2520a"), std::string::npos) << target;
    const std::string tail = "choicely=0&locationsort=0&pageinfo=1,10&submittime=0";
    EXPECT_EQ(target.substr(target.size() - tail.size()), tail);

    struct Case {
        int type;
        std::function<void(PoiSearch&)> set;
        const char* query;
    } cases[] = {
        {0, [](PoiSearch& p) { p.keyword = "k"; },
         "what=keyword:k&choicely=0&locationsort=0&pageinfo=1,10&submittime=0"},
        {0,
         [](PoiSearch& p) {
             p.keyword = "k";
             p.city = "北京";
             p.bound = std::make_shared<Bound>(1, 2, 3, 4);
             p.boundFlag = 1;
             p.level = 12;
         },
         "range=bound:1.000000,2.000000,3.000000,4.000000:1&what=keyword:k&level=12&choicely=0&"
         "locationsort=0&pageinfo=1,10&submittime=0"},
        {0,
         [](PoiSearch& p) {
             p.keyword = "k";
             p.city = "北京";
             p.level = 0;
         },
         "range=city:%25u5317%25u4eac&what=keyword:k&choicely=0&locationsort=0&pageinfo=1,10&"
         "submittime=0"},
        {1,
         [](PoiSearch& p) {
             p.keyword = "k";
             p.dataId = "A1";
             p.center = std::make_shared<Coord>(5.5, 6);
         },
         "range=center:5.500000,6.000000:2000&what=keyword:k&choicely=0&locationsort=0&"
         "pageinfo=1,10&submittime=0"},
        {1,
         [](PoiSearch& p) {
             p.keyword = "k";
             p.dataId = "A1";
             p.pageNum = 3;
             p.numPerPage = 20;
         },
         "range=id:A1:2000&what=keyword:k&choicely=0&locationsort=0&pageinfo=3,20&submittime=0"},
        {2,
         [](PoiSearch& p) {
             p.dataId = "1_A1";
             p.choicely = 1;
             p.location_sort = 2;
         },
         "what=id:1_A1&choicely=1&locationsort=2&pageinfo=1,10&submittime=0"},
    };
    const std::string base = fake_.base() + "/engine/api/search/json?";
    for (const auto& c : cases) {
        PoiSearch p(c.type);
        c.set(p);
        EXPECT_EQ(p.urlWithMoveSearch(false), base + c.query);
    }
    PoiSearch moved(2);
    moved.dataId = "x";
    EXPECT_EQ(moved.urlWithMoveSearch(true), base +
                                                 "what=id:x&choicely=0&locationsort=0&"
                                                 "pageinfo=1,10&submittime=1");
    EXPECT_THROW(PoiSearch(3).urlWithMoveSearch(false), ns::Exception);
}

TEST_F(SearchAndRouteRecordsEndToEnd, SingleObjectFeatureReplyAndClampedPage) {
    fake_.script("/engine/api/search/json",
                 {200, R"({"status":"ok","response":{"data":{"curpage":"5","pagecount":3,)"
                       R"("feature":{"type":"S","cpid":0,"dataid":"A1","caption":"甲",)"
                       R"("bounds":{"minx":100,"miny":200,"maxx":100,"maxy":200}}}}})"});
    auto s = search(0);
    s->keyword = "甲";
    s->startQuery();
    ASSERT_TRUE(runUntil([&] { return delegate_->count() == 1; }));
    ASSERT_EQ(delegate_->pages.size(), 1u);
    const auto& page = delegate_->pages[0];
    ASSERT_TRUE(page);
    ASSERT_EQ(page->features.size(), 1u);
    const auto& f = *page->features[0];
    EXPECT_EQ(*f.coordinate(), Coord(100, 200));
    EXPECT_EQ(f.fullDataId(), "1_A1");
    EXPECT_EQ(page->currentPage, 3);
    EXPECT_EQ(page->type(), 0);
    EXPECT_EQ(page->search, s) << "a page keeps its search";
    EXPECT_FALSE(s->isRunning());
}

TEST_F(SearchAndRouteRecordsEndToEnd, ErrorRepliesReachTheDelegateAsErrors) {
    fake_.scriptAll(
        "/engine/api/search/json",
        {{200, R"({"status":"error","response":{"error":{"id":104,"msg":"无结果"},)"
               R"("pointinfo":{"countincity":"9"},"data":{"curpage":1,"pagecount":1}}})"},
         {200, R"({"status":"error"})"},
         {200, "no json"},
         {503, "{}"}});
    auto s = search(0);
    s->keyword = "x";
    for (size_t i = 1; i <= 4; ++i) {
        s->startQuery();
        ASSERT_TRUE(runUntil([&] { return delegate_->count() == i; }));
    }
    ASSERT_EQ(delegate_->errors.size(), 3u);
    const ns::Error& e = delegate_->errors[0];
    EXPECT_TRUE(e.is(QMEngineErrorDomain, 104));
    EXPECT_EQ(e.userInfo[kQMEngineErrorUserInfoKeyMessage].asString(), "无结果");
    EXPECT_EQ(e.userInfo[kPoiSearchErrorUserInfoResultKey]["pointinfo"]["countincity"].asString(),
              "9");
    ASSERT_TRUE(delegate_->errorPages[0]);
    EXPECT_EQ(delegate_->errorPages[0]->pointInfo->count, 9);
    // "error" with no record: a defined error, never an empty one.
    EXPECT_TRUE(delegate_->errors[1].is(QMEngineErrorDomain, kPoiSearchUnknownEngineErrorId));
    EXPECT_EQ(delegate_->errors[1].userInfo[kPoiSearchErrorUserInfoResultKey],
              Json::Value(Json::objectValue));
    ASSERT_EQ(delegate_->pages.size(), 1u);
    EXPECT_FALSE(delegate_->pages[0]) << "a reply that is no JSON is a result without a page";
    EXPECT_TRUE(delegate_->errors[2].is("http", 503));
}

TEST_F(SearchAndRouteRecordsEndToEnd, OnlyTheLastStartIsHeardAndTheIndicatorFollows) {
    fake_.scriptAll("/engine/api/search/json",
                    {Reply{200, tools::replies::placeSearch(1, 1, 1), "application/json", true},
                     {200, tools::replies::placeSearch(3, 1, 2)}});
    auto s = search(0);
    s->keyword = "x";
    s->startQuery();
    ASSERT_TRUE(runUntil([&] { return fake_.holding() == 1; }));
    EXPECT_TRUE(NetworkActivity::visible());
    s->startMoveQuery();
    EXPECT_TRUE(s->isMoveQuery());
    ASSERT_TRUE(runUntil([&] { return delegate_->count() == 1; }));
    fake_.release();
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    ASSERT_EQ(delegate_->pages.size(), 1u);
    EXPECT_EQ(delegate_->pages[0]->features.size(), 3u);
    EXPECT_FALSE(NetworkActivity::visible());

    // A delegate that takes no results hears nothing of a 200 reply, not even its error.
    delegate_->takesResults = false;
    fake_.clearScripts();
    fake_.script("/engine/api/search/json", {200, R"({"status":"error"})"});
    s->startQuery();
    ASSERT_TRUE(runUntil([&] { return !s->isRunning(); }));
    EXPECT_EQ(delegate_->count(), 1u);

    s->startQuery();
    s->cancel();
    EXPECT_FALSE(NetworkActivity::visible());
}

TEST_F(SearchAndRouteRecordsEndToEnd, FinalRouteWithTollsArchivesUnderItsStoredKeys) {
    fake_.script("/EngineV5/Engine", {200, tools::replies::finalRoute(12)});
    auto params = std::make_shared<DriveQueryParams>();
    params->startType = "coord";
    params->startDesc = "北京站";
    params->endType = "name";
    params->endDesc = "首都机场";
    auto q = std::make_shared<QMDriveNavigationQuery>(params);
    auto d = std::make_shared<RouteDelegate>();
    q->delegate = d;
    q->executeAsynchronous();
    q.reset();  // a running query keeps itself
    ASSERT_TRUE(runUntil([&] { return d->results.size() + d->errors.size() == 1; }));
    ASSERT_EQ(d->results.size(), 1u);
    ASSERT_EQ(d->results[0]->type, 2);
    auto info = d->results[0]->navInfo;
    EXPECT_EQ(info->charge, 10);
    EXPECT_EQ(info->chargeCount, 2);
    info->jsonResponse = info->rawJSON;
    auto link = std::make_shared<DriveNavigationRouteLink>();
    link->linkID = 4711;
    info->route->routeLinks.push_back(link);
    info->route->segments.at(1)->locationInRoute = 2;

    const std::string path = ns::paths::documents() + "/route.archive";
    ASSERT_TRUE(ns::KeyedArchiver::archiveToFile(*info, path));
    const auto stored = JSONObject(ns::files::readAll(path).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isMember("jsonresponse"));
    EXPECT_TRUE((*stored)["route"].isMember("routeLink"));
    EXPECT_EQ((*stored)["route"]["segments"][1]["locationinroute"].asInt(), 2);
    const auto back = ns::KeyedUnarchiver::unarchiveFile<DriveNavigationInfo>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(ns::KeyedArchiver::value(*back), ns::KeyedArchiver::value(*info))
        << "every archived field reads back equal";
    EXPECT_EQ(back->charge, 10);
    EXPECT_EQ(back->chargeCount, 2);
    EXPECT_EQ(back->jsonResponse["Start"]["caption"].asString(), "北京站");
}

TEST_F(SearchAndRouteRecordsEndToEnd, RouteLinkShortenedThroughTheGbkForm) {
    fake_.script("/service/navtinyurlcreate/json", {200, R"({"tinyurl":"a b/中"})"});
    auto d = std::make_shared<LinkDelegate>();
    auto s = std::make_unique<ZVURLShortener>("http://m.example/route?id=1",
                                              R"({"Start":{"caption":"北京"}})");
    s->fromURL = "http://m.example/from";
    s->delegate = d;
    s->shorten();
    ASSERT_TRUE(runUntil([&] { return d->links.size() == 1; }));
    const auto seen = fake_.seen("/service/navtinyurlcreate/json");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // 北京 in GBK is B1 B1 BE A9; in UTF-8 it would be E5 8C 97 E4 BA AC.
    std::string upper = seen[0].body;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(upper.find("%B1%B1%BE%A9"), std::string::npos) << seen[0].body;
    EXPECT_EQ(upper.find("%E5%8C%97"), std::string::npos);
    EXPECT_EQ(seen[0].param("type"), "nav");
    EXPECT_EQ(seen[0].param("cb"), "JSONONLY");
    const std::string order = seen[0].body.substr(0, seen[0].body.find('&'));
    EXPECT_EQ(order.substr(0, 8), "request=");
    ASSERT_TRUE(d->links[0]);
    EXPECT_EQ(*d->links[0], fake_.base() + "/t/" + escape("a b/中"));
    EXPECT_EQ(*d->links[0], fake_.base() + "/t/a%20b%2f%u4e2d");

    EXPECT_THROW(ZVURLShortener("", "{}").shorten(), ns::Exception);
}

namespace {

struct OldRoute : NavigationQueryDelegate {
    std::vector<std::shared_ptr<DriveNavigationResult>> results;
    void navigationQueryResult(std::shared_ptr<DriveNavigationResult> r,
                               const std::shared_ptr<DriveQueryParams>&) override {
        results.push_back(std::move(r));
    }
};

struct OldFare : TaxiFeeQueryDelegate {
    bool takesFares = true;
    std::vector<std::string> got;
    bool answersTaxiFee() const override { return takesFares; }
    void taxiFee(std::shared_ptr<TaxiFee> fee) override {
        got.push_back("fee " + std::to_string(fee->details.size()));
    }
    void taxiFeeQueryFailedWithMsg(const std::string& msg) override { got.push_back(msg); }
};

}  // namespace

TEST_F(SearchAndRouteRecordsEndToEnd, OlderQueriesOwnThemselvesUntilTheirOutcome) {
    fake_.script("/EngineV5/Engine", {200, tools::replies::finalRoute(4)});
    fake_.scriptAll("/naviservice/taxi/json",
                    {{200, R"({"status":"OK","response":[{"price":"30"},{"price":"45"}]})"},
                     {200, R"({"status":"ERR","errorMsg":"城市不支持"})"}});
    auto route = std::make_shared<OldRoute>();
    DriveQuery::queryNavigation(std::make_shared<DriveQueryParams>(), route);
    auto fare = std::make_shared<OldFare>();
    DriveQuery::queryTaxiFeeAtCity("北京", 12.5, fare);
    ASSERT_TRUE(runUntil([&] { return route->results.size() == 1 && fare->got.size() == 1; }));
    EXPECT_EQ(route->results[0]->navInfo->charge, 10);
    EXPECT_EQ(fake_.seen("/naviservice/taxi/json")[0].target,
              "/naviservice/taxi/json?city=%25u5317%25u4eac&distance=12.500000");
    DriveQuery::queryTaxiFeeAtCity("北京", 1, fare);
    ASSERT_TRUE(runUntil([&] { return fare->got.size() == 2; }));
    EXPECT_EQ(fare->got, (std::vector<std::string>{"fee 2", "城市不支持"}));
    EXPECT_EQ(route.use_count(), 1) << "the finished query let its delegate go";
}

namespace {

struct DetailDelegate : PoiDetailQueryDelegate {
    bool takes = true;
    std::vector<std::optional<Json::Value>> got;
    bool answersDetail() const override { return takes; }
    void poiDetailQuery(PoiDetailQuery&, const std::optional<Json::Value>& detail,
                        const PoiFeaturePtr&) override {
        got.push_back(detail);
    }
};

}  // namespace

TEST_F(SearchAndRouteRecordsEndToEnd, PlaceDetailsReachOnlyADelegateThatTakesThem) {
    fake_.script("/service/detailinfo/json", {200, R"(_({"detail":{"phone":"110"}}))"});
    Json::Value item;
    item["dataid"] = "A1";
    auto feature = std::make_shared<PoiFeature>(item);
    auto d = std::make_shared<DetailDelegate>();
    d->takes = false;
    auto q = std::make_shared<PoiDetailQuery>(feature);
    q->detailQueryDelegate = d;
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return q->isFinished(); }));
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    EXPECT_TRUE(d->got.empty());

    d->takes = true;
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 1; }));
    ASSERT_TRUE(d->got[0]);
    EXPECT_EQ((*d->got[0])["detail"]["phone"].asString(), "110");
    EXPECT_EQ(fake_.seen("/service/detailinfo/json").at(0).target,
              "/service/detailinfo/json?id=1_A1&cb=_");
    EXPECT_TRUE(PoiDetailQuery(nullptr).url().empty());
}
