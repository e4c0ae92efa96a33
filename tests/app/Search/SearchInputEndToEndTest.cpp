// The search input screen end to end: typed text to suggestions (only the latest answer
// shown), the return key to the name search, the route search and the route screen, and the
// answers that end as the result list or as toasts.
#include <json/json.h>

#include <cmath>

#include "Common/Util/QMStringExtensions.h"

#include "tests/app/Search/SearchInputFixture.h"

namespace searchtest {
namespace {

tools::FakeApi::Reply tipsReply(const std::string& stem, int count) {
    Json::Value v;
    v["code"] = 0;
    Json::Value& results = v["response"]["results"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        results.append("x," + stem + std::to_string(i) + ",d" + std::to_string(i) + ",滨江市,东区");
    Json::StreamWriterBuilder w;
    return {200, Json::writeString(w, v)};
}

std::vector<std::string> captions(const ZVTipsTabelView& list) {
    std::vector<std::string> out;
    for (const auto& tip : list.shownTips()) out.push_back(tip.caption);
    return out;
}

int searchLogs(int action, int by) {
    int n = 0;
    for (const auto& e : WebLogger::ZuvoLogger().logsWithEvent(801))
        n += e.fields["action"].asString() == std::to_string(action) &&
             e.fields.get("by", "").asString() == std::to_string(by);
    return n;
}

using SearchInputEndToEnd = SearchInputTest;

TEST_F(SearchInputEndToEnd, TypingShowsTheLatestSuggestionsAndReturnRoutesToAStreet) {
    ZuvoPreference::sharedInstance().addKeywordToHistory(place("老地方", 401000, 301000));
    auto input = openInput("Zuvo://searchInput/0/0/0");
    ASSERT_TRUE(input);
    EXPECT_EQ(input->caption(), "你要去什么地方？");
    EXPECT_EQ(input->inputField()->placeholder(), "输入目的地");
    EXPECT_TRUE(input->inputField()->isFirstResponder());
    EXPECT_TRUE(input->historyShown());
    EXPECT_EQ(input->historyTableView()->numberOfRows(0), 1);  // no current-location row

    // "人" answers 15 suggestions, of which 10 show; the answer for "人民" comes only after
    // the text is "人" again, and is dropped.
    tools::FakeApi::Reply late = tipsReply("人民", 3);
    late.hold = true;
    api_.scriptAll("/tips/tip", {tipsReply("人", 15), late});
    ui::test::type("人");
    ASSERT_TRUE(settle([&] {
        return input->tipsTableView() && input->tipsTableView()->shownTips().size() == 10;
    }));
    EXPECT_TRUE(input->tipsShown());
    EXPECT_FALSE(input->historyShown());
    const auto first = seen("/tips/tip");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].param("key"), "人");
    EXPECT_EQ(first[0].param("mod"), "3");
    EXPECT_EQ(first[0].param("page"), "1,10");
    EXPECT_EQ(first[0].param("city"), tools::CityApi::kCityName);
    EXPECT_EQ(first[0].param("poiext"), "dataid,city,county");
    EXPECT_EQ(input->tipsTableView()->numberOfRows(0), 10);
    EXPECT_EQ(ZVTipsTabelView::subtitleOfTip(input->tipsTableView()->shownTips()[0]),
              "滨江市-东区");

    ui::test::type("民");
    ASSERT_TRUE(settle([&] { return api_.holding() == 1; }));
    ui::test::pressDelete();
    EXPECT_EQ(input->inputField()->text(), "人");
    api_.release();
    ASSERT_TRUE(settle([&] { return api_.holding() == 0; }));
    drain();
    EXPECT_EQ(captions(*input->tipsTableView()).front(), "人0");
    EXPECT_EQ(input->tipsTableView()->shownTips().size(), 10u);

    // A blank input shows the history again and never searches.
    ui::test::pressDelete();
    EXPECT_TRUE(input->historyShown());
    EXPECT_FALSE(input->tipsShown());
    const size_t asked = seen("/tips/tip").size();
    ui::test::type("   ");
    ui::test::pressReturn();
    drain();
    EXPECT_TRUE(input->historyShown());
    EXPECT_EQ(seen("/tips/tip").size(), asked);
    EXPECT_TRUE(seen("/engine/api/navpoisearch/json").empty());

    // The return key on a street name: one place, routed at once from the user's position.
    ui::test::pressDelete(3);
    input->inputField()->becomeFirstResponder();
    ui::test::type("人民大道");
    ui::test::pressReturn();
    EXPECT_TRUE(input->loadingViewShown());
    ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
    const auto names = seen("/engine/api/navpoisearch/json");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(stringByReplacingVodizIvaEscape(names[0].param("endname")), "人民大道");
    EXPECT_NE(names[0].param("moblog"), "");
    EXPECT_EQ(input->actionBy(), ZVSearchInputViewController::kByReturnKey);
    ASSERT_TRUE(input->routeSearcher());
    EXPECT_EQ(input->routeSearcher()->searchType(), 2);

    auto route = routeScreen();
    EXPECT_EQ(std::any_cast<int>(route->query().at("map.type")), 1);
    ASSERT_TRUE(route->firstRoute());
    const ui::URLQuery& params = route->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamStartName)), "人民大道");
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "人民大道");
    auto start = std::any_cast<std::shared_ptr<ZVPoi>>(params.at(kNavMapRouteParamStartPoi));
    EXPECT_EQ(start->name(), "人民大道");
    EXPECT_EQ(start->dataID(), route->firstRoute()->startUID);
    auto end = std::dynamic_pointer_cast<QueryRecommendDetail>(
        std::any_cast<std::shared_ptr<ns::Archivable>>(params.at(kNavMapRouteParamEndPoi)));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->name, "人民大道");
    // The search screen is gone; the route screen sits on the first screen.
    EXPECT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 2u);
    EXPECT_FALSE(input->loadingViewShown());

    auto head = historyHead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->type(), ZVPoi::kOther);
    EXPECT_EQ(head->name(), "人民大道");
    EXPECT_EQ(searchLogs(2, 2), 3);  // the keyboard, the keyword and the search's state
    bool stated = false;
    for (const auto& e : WebLogger::ZuvoLogger().logsWithEvent(801))
        stated = stated || e.fields.get("state", "").asString() == "1";
    EXPECT_TRUE(stated);
}

TEST_F(SearchInputEndToEnd, SeveralPlacesGoToTheResultListAndNoneShowsTheNotFoundText) {
    auto input = openInput("Zuvo://searchInput/0/0/0");
    ui::test::type("公园");
    ui::test::pressReturn();
    ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
    auto route = routeScreen();
    EXPECT_GT(route->candidates().size(), 1u);
    EXPECT_EQ(route->destinationName(), "公园");
    EXPECT_FALSE(route->selectFuzzyWord());
    EXPECT_FALSE(route->query().count("map.type"));
    EXPECT_FALSE(input->routeSearcher());
    EXPECT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 2u);

    // Nothing found: the 3 s text, the screen stays.
    input = openInput("Zuvo://searchInput/0/0/0");
    ui::test::type("没有这个地方");
    ui::test::pressReturn();
    ASSERT_TRUE(settle([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "sorry，没有找到你想要的目的地，请尝试更换查询词");
    EXPECT_EQ(toastSeconds(), 3);
    EXPECT_EQ(top(), input.get());
    EXPECT_FALSE(input->loadingViewShown());
}

// A category typed as a destination is answered around the map the person looks at: the
// candidates come nearest its middle first, and the nearest station of the city leads.
TEST_F(SearchInputEndToEnd, ACategoryTypedGivesTheNearestPlacesFirst) {
    for (const NVMMapPoint at : {position_, NVMMapPoint{tools::SampleCity::kOriginX + 900,
                                                        tools::SampleCity::kOriginY + 5400}}) {
        SCOPED_TRACE(at.x);
        position_ = at;
        visible_ = std::make_shared<Bound>(at.x - 800, at.y - 1200, at.x + 800, at.y + 1200);
        auto input = openInput("Zuvo://searchInput/0/0/0");
        ui::test::type("加油站");
        ui::test::pressReturn();
        ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
        const auto asked = seen("/engine/api/navpoisearch/json");
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked.back().param("bound"), "0.000000,0.000000,0.000000,0.000000");
        const auto distance = [&](const std::shared_ptr<Poi>& p) {
            return p && p->coord ? std::hypot(p->coord->x() - at.x, p->coord->y() - at.y) : 1e12;
        };
        double nearest = 1e12;
        for (const tools::CityPlace& p : City::shared().places.all())
            if (p.kind == "fuel")
                nearest = std::min(nearest, std::hypot(p.at.first - at.x, p.at.second - at.y));
        const auto& candidates = routeScreen()->candidates();
        ASSERT_GT(candidates.size(), 1u);
        EXPECT_NEAR(distance(candidates.front()), nearest, 1);
        for (size_t i = 1; i < candidates.size(); ++i)
            EXPECT_LE(distance(candidates[i - 1]), distance(candidates[i])) << i;
        ui::Navigator::shared().rootViewController()->popToRootViewController(false);
        runFor(1);
    }
}

TEST_F(SearchInputEndToEnd, FailuresShowTheirTexts) {
    const std::pair<int, const char*> routeErrors[] = {
        {116, "sorry, 该路线无法匹配到实际道路，无法进行导航"},
        {323, "sorry, 该路线无法匹配到实际道路，无法进行导航"},
        {303, "sorry，起终点之间没有找到可通行的路线。"},
        {307, "sorry，没有找到与你输入的起点相关的信息，请尝试更换查询词。"},
        {308, "sorry，没有找到你想要的目的地，请尝试更换查询词。"},
        {1007, "网络不给力哦"},
        {5, "sorry，服务器连接失败，请稍后重试"},
    };
    auto input = openInput("Zuvo://searchInput/0/0/0");
    for (const auto& [code, text] : routeErrors) {
        SCOPED_TRACE(code);
        input->showRouteErrorToast(code);
        EXPECT_EQ(toastText(), text);
        EXPECT_EQ(toastSeconds(), 3);
    }

    // A route the service refuses: its code's text, the loading box gone.
    service_.setReply("route/", "busy", 500);
    ui::test::type("人民大道");
    ui::test::pressReturn();
    ASSERT_TRUE(settle([&] {
        return input->routeSearcher() && input->routeSearcher()->routeError() != 0 &&
               !input->loadingViewShown();
    }));
    EXPECT_EQ(toastText(),
              ZVSearchInputViewController::routeErrorText(input->routeSearcher()->routeError()));
    EXPECT_EQ(top(), input.get());
    routes_.attach(service_);

    // A fix older than an hour blocks the route with its own text.
    fixAge_ = 3601;
    ZVToastView::hideToast();
    input->searchWithPoi(place("老地方", 401000, 301000));
    EXPECT_EQ(toastText(), "无法定位你的当前位置，请稍后重试");
    EXPECT_FALSE(input->loadingViewShown());
    fixAge_ = 5;

    // A place that says nowhere is not routed.
    ZVToastView::hideToast();
    auto nowhere = place("无坐标", 0, 0);
    nowhere->setCoordinate(nullptr);
    input->searchWithPoi(nowhere);
    EXPECT_EQ(toastText(), "抱歉，发生未知错误，请稍候重试。");
    EXPECT_FALSE(input->loadingViewShown());

    // A category search with nothing in the whole city; another search failure has the
    // error's own text.
    auto search = std::make_shared<PoiSearch>(0);
    auto page = std::make_shared<PoiQueryResult>();
    page->pointInfo = std::make_shared<PoiSearchPointInfo>();
    page->pointInfo->category = true;
    input->poiSearchWithError(*search, ns::Error("x", 1), page);
    EXPECT_EQ(toastText(), "抱歉，全市均无相关结果。");
    ZVToastView::hideToast();
    page->pointInfo->count = 3;
    input->poiSearchWithError(*search, ns::Error("x", 1), page);
    EXPECT_EQ(toastText(), "");
    input->poiSearchWithError(*search, ns::Error("x", 1), nullptr);
    EXPECT_EQ(toastText(), "抱歉，发生未知错误，请稍候重试。");

    // A name search that cannot reach the service.
    api_.script("/engine/api/navpoisearch/json", {503, "busy"});
    ZVToastView::hideToast();
    input->searchWithName("人民公园");
    ASSERT_TRUE(settle([&] { return !input->loadingViewShown(); }));
    EXPECT_FALSE(toastText().empty());
}

}  // namespace
}  // namespace searchtest
