// The search input screen's other paths: the picking mode of home, company and favourites, the
// current-location row, voice results, the way back, and text no search should trip over.
#include "app/Kit/ZVAlertView.h"
#include "app/Search/ZVSearchScreens.h"
#include "platform/ui/Window.h"
#include "tests/app/Search/SearchInputFixture.h"

namespace searchtest {
namespace {

std::shared_ptr<QueryRecommendDetail> detail(const std::string& name, double x, double y) {
    auto d = std::make_shared<QueryRecommendDetail>();
    d->name = name;
    d->dataid = "d-" + name;
    d->coord = Coord::coordWithX(x, y);
    return d;
}

std::vector<std::shared_ptr<ns::Archivable>> pois(const ZVRouteViewController& route) {
    return std::any_cast<std::vector<std::shared_ptr<ns::Archivable>>>(route.query().at("pois"));
}
std::vector<std::string> keywords(const ZVRouteViewController& route) {
    return std::any_cast<std::vector<std::string>>(route.query().at("keywords"));
}

constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

using SearchInputScreen = SearchInputTest;

TEST_F(SearchInputScreen, HomeCompanyAndFavouriteOpenThePickingMode) {
    ZuvoPreference::sharedInstance().addKeywordToHistory(place("老地方", x0 + 100, y0 + 100));
    auto input = openInput("Zuvo://searchInput/1/1/1");
    ASSERT_TRUE(input);
    EXPECT_EQ(cityQueries_, 1);
    EXPECT_EQ(input->caption(), "你的家在哪里？");
    EXPECT_EQ(input->inputField()->placeholder(), "输入家的位置");
    // "当前位置" first, then the history.
    ASSERT_EQ(input->historyTableView()->numberOfRows(0), 2);
    auto first = input->cellForRow(*input->historyTableView(), {0, 0});
    EXPECT_EQ(first->reuseIdentifier(), "locationCellIdentifier");

    // No fix, location services on: the toast, nothing opened.
    hasFix_ = false;
    input->didSelectRow(*input->historyTableView(), {0, 0});
    EXPECT_EQ(toastText(), "无法定位你的当前位置，请稍后再试");
    EXPECT_EQ(toastSeconds(), 1);
    EXPECT_FALSE(routeScreen());

    // With a fix: a copy named "当前位置" goes to the route screen; the shared record keeps its
    // own name.
    hasFix_ = true;
    input->didSelectRow(*input->historyTableView(), {0, 0});
    runFor(1);
    auto route = routeScreen();
    ASSERT_TRUE(route);
    EXPECT_EQ(std::any_cast<int>(route->query().at("map.type")), 5);
    auto here = std::dynamic_pointer_cast<ZVPoi>(pois(*route).at(0));
    ASSERT_TRUE(here);
    EXPECT_EQ(here->name(), "当前位置");
    EXPECT_EQ(here->dataID(), userPoi_->dataID());
    EXPECT_EQ(userPoi_->name(), ZVPoi::kMyPositionName);
    EXPECT_EQ(keywords(*route), std::vector<std::string>{"当前位置"});
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);

    // A history row goes straight to picking mode: no search.
    input = openInput("Zuvo://searchInput/2/1/1");
    input->didSelectRow(*input->historyTableView(), {0, 1});
    runFor(1);
    route = routeScreen();
    ASSERT_TRUE(route);
    EXPECT_EQ(std::any_cast<int>(route->query().at("map.type")), 4);
    EXPECT_EQ(keywords(*route), std::vector<std::string>{"老地方"});
    EXPECT_TRUE(seen("/engine/api/navpoisearch/json").empty());
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);

    // A favourite by name: every place found, under the searched name.
    input = openInput("Zuvo://searchInput/3/1/1");
    input->searchWithName("公园");
    ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
    route = routeScreen();
    EXPECT_EQ(std::any_cast<int>(route->query().at("map.type")), 3);
    EXPECT_GT(pois(*route).size(), 1u);
    EXPECT_EQ(keywords(*route), std::vector<std::string>{"公园"});
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);

    // A suggestion with a data id is searched by that id.
    input = openInput("Zuvo://searchInput/1/1/1");
    CMTip tip;
    tip.caption = "人民公园";
    tip.extensions[0] = City::shared().places.byName("人民公园").at(0)->uid;
    // Typed first, so that the suggestion list is there to pick from.
    ui::test::type("人民公园");
    ASSERT_TRUE(input->tipsTableView());
    input->ZVTipsTabelViewDidSelectTips(*input->tipsTableView(), tip);
    ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
    const auto ids = seen("/engine/api/search/json");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].param("what"), "id:" + tip.extensions[0]);
    auto feature = std::dynamic_pointer_cast<PoiFeature>(pois(*routeScreen()).at(0));
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->caption, "人民公园");
    EXPECT_EQ(input->queryDestName(), "人民公园");
}

// The field's clear cross empties it and leaves the keyboard on it, or gives it back when a
// touch elsewhere had put it away: the next letters typed go into it, and the history shows
// again.
TEST_F(SearchInputScreen, TheClearCrossKeepsTypingInTheField) {
    auto input = openInput("Zuvo://searchInput/0/0/0");
    ASSERT_TRUE(input);
    auto& field = *input->inputField();
    ASSERT_TRUE(field.isFirstResponder());
    ui::test::type("滨江");
    runFor(1);
    ASSERT_TRUE(ui::test::tapClear(field));
    runFor(1);
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(input->historyShown());
    EXPECT_TRUE(field.isFirstResponder());
    ui::test::type("人");
    EXPECT_EQ(field.text(), "人");

    // A touch on the band beside the voice button puts the keyboard away; the cross, always
    // shown, then clears the field and gives it the keyboard again.
    auto* window = input->view()->window();
    const ui::Point band = input->view()->convertPointTo({316, 20}, window);
    window->touch(ui::TouchPhase::kBegan, {band}, ns::Clock::monotonic());
    window->touch(ui::TouchPhase::kEnded, {band}, ns::Clock::monotonic());
    runFor(1);
    ASSERT_FALSE(field.isFirstResponder());
    ui::test::type("x");
    EXPECT_EQ(field.text(), "人");
    ASSERT_TRUE(ui::test::tapClear(field));
    runFor(1);
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.isFirstResponder());
    EXPECT_TRUE(input->historyShown());
    ui::test::type("公");
    EXPECT_EQ(field.text(), "公");
}

TEST_F(SearchInputScreen, LocationServicesOffShowTheAlertInstead) {
    locationServices_ = false;
    hasFix_ = false;
    auto input = openInput("Zuvo://searchInput/3/1/1");
    input->didSelectRow(*input->historyTableView(), {0, 0});
    runFor(1);
    EXPECT_EQ(toastText(), "");
    EXPECT_FALSE(routeScreen());
    bool alerted = false;
    for (const auto& v : window_->subviews())
        alerted = alerted || dynamic_cast<ZVAlertView*>(v.get()) != nullptr;
    EXPECT_TRUE(alerted);
}

TEST_F(SearchInputScreen, VoiceResultsAreRoutedOrHandedOverByType) {
    ZVVoiceRecognizer dialog;
    // One spoken place for a destination: routed, and kept in the history.
    auto input = openInput("Zuvo://searchInput/0/0/0");
    input->voiceRecognizer(dialog, "人民公园", {"人民公园"},
                           {detail("人民公园", x0 + 900, y0 + 900)});
    EXPECT_EQ(input->queryDestName(), "人民公园");
    ASSERT_TRUE(settle([&] { return routeScreen() != nullptr; }));
    auto route = routeScreen();
    EXPECT_EQ(route->endFuzzyWords(), std::vector<std::string>{"人民公园"});
    EXPECT_TRUE(input->endFuzzyWords().empty());
    EXPECT_EQ(historyHead()->name(), "人民公园");
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);

    // Two places: the route screen gets the list and the words; this screen goes.
    input = openInput("Zuvo://searchInput/0/0/0");
    input->voiceRecognizer(dialog, "公园", {"公园", "人民公园"},
                           {detail("甲", x0 + 10, y0 + 10), detail("乙", x0 + 20, y0 + 20)});
    runFor(1);
    route = routeScreen();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->candidates().size(), 2u);
    EXPECT_EQ(keywords(*route), (std::vector<std::string>{"公园", "人民公园"}));
    EXPECT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 2u);
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);

    // A favourite takes every place, with the spoken words.
    input = openInput("Zuvo://searchInput/3/1/1");
    input->voiceRecognizer(dialog, "公园", {"公园"},
                           {detail("甲", x0 + 10, y0 + 10), detail("乙", x0 + 20, y0 + 20)});
    runFor(1);
    route = routeScreen();
    ASSERT_TRUE(route);
    EXPECT_EQ(std::any_cast<int>(route->query().at("map.type")), 3);
    EXPECT_EQ(pois(*route).size(), 2u);

    // Choosing the voice button writes the preference when asked to; the dialog here has no
    // microphone and hands over to the keyboard at once, which writes it back.
    input = openInput("Zuvo://searchInput/0/0/0");
    input->setNeedUpdateInputPreference(true);
    input->voiceButtonTouched();
    EXPECT_EQ(preferTypeInput_, (std::vector<bool>{false, true}));
    EXPECT_EQ(input->actionBy(), ZVSearchInputViewController::kByVoice);
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(801).back().fields["action"].asString(), "4");
    EXPECT_TRUE(input->voiceRecognizerView()->moblog());
    EXPECT_EQ(input->voiceRecognizerView()->title(), "你要去什么地方？");
    input = openInput("Zuvo://searchInput/1/1/1");
    input->voiceButtonTouched();
    EXPECT_EQ(preferTypeInput_.size(), 2u);
    EXPECT_FALSE(input->voiceRecognizerView()->moblog());
    EXPECT_EQ(input->voiceRecognizerView()->title(), "你的家在哪里？");
}

TEST_F(SearchInputScreen, BackShrinksToTheHomePageOrPops) {
    auto input = openInput("Zuvo://searchInput/0/0/0");
    input->setFromMainPage(true);
    bool refreshed = false;
    input->setRootWillShow([&] { refreshed = true; });
    input->navigationBack();
    EXPECT_TRUE(refreshed);
    auto* nav = ui::Navigator::shared().rootViewController();
    EXPECT_EQ(nav->viewControllers().size(), 3u);  // the picture of the shrink on top
    runFor(ZVSearchInputViewController::kShrinkSeconds + 0.1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // Opened from elsewhere it pops; a route answer after the back is dropped.
    input = openInput("Zuvo://searchInput/0/0/0");
    input->inputField()->setText("人民大道");
    input->searchWithName("人民大道");
    ASSERT_TRUE(settle([&] { return input->routeSearcher() != nullptr; }));
    input->navigationBack();
    drain();
    EXPECT_FALSE(routeScreen());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    const auto backs = WebLogger::ZuvoLogger().logsWithEvent(801);
    ASSERT_FALSE(backs.empty());
    EXPECT_EQ(backs.back().fields["action"].asString(), "1");
}

TEST_F(SearchInputScreen, OddTextNeverCrashesAndEndsInAClearAnswer) {
    const std::string texts[] = {
        "\"人民\"公园'",
        "人民公园😀🚗",
        std::string(2000, 'a'),
        std::string("\xe4\xba") + "\xff\xfe人民",
    };
    auto* nav = ui::Navigator::shared().rootViewController();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        ZVToastView::hideToast();
        auto input = openInput("Zuvo://searchInput/0/0/0");
        // Typed (what the keyboard cannot type is dropped), then set as it is and searched.
        ui::test::type(text);
        drain();
        input->inputField()->setText(text);
        ui::test::pressReturn();
        ASSERT_TRUE(settle([&] { return !input->loadingViewShown(); }));
        // Nothing found, or the places whose names hold the readable part: a toast or the
        // result list.
        EXPECT_TRUE(!toastText().empty() ||
                    (routeScreen() && !routeScreen()->candidates().empty()));
        nav->popToRootViewController(false);
    }

    auto input = openInput("Zuvo://searchInput/0/0/0");
    // A reply of the wrong shape ends as "not found", without a crash.
    api_.script("/engine/api/navpoisearch/json",
                {200, R"({"status":"OK","result":{"endPoiList":{"items":[1,"x",{"x":"a"}]}}})"});
    input->searchWithName("人民公园");
    ZVToastView::hideToast();
    ASSERT_TRUE(settle([&] { return !input->loadingViewShown(); }));
    EXPECT_EQ(toastText(), "sorry，没有找到你想要的目的地，请尝试更换查询词");
}

// A text longer than the field ends before the clear button's circled cross, never under it.
TEST_F(SearchInputScreen, LongTextStopsBeforeTheClearButton) {
    auto input = openInput("Zuvo://searchInput/0/0/0");
    ASSERT_TRUE(input);
    ui::test::type("滨江市中心区人民公园北门停车场旁边的那家便利店");
    ZVInputSearchField& field = *input->inputField();
    ASSERT_TRUE(field.clearButtonShown());
    const ui::Rect clear = field.clearButtonRectForBounds(field.bounds());
    for (const ui::Rect& r :
         {field.textRectForBounds(field.bounds()), field.editingRectForBounds(field.bounds())}) {
        EXPECT_LE(r.maxX(), clear.x) << r.maxX();
        EXPECT_GT(r.width, 150);
    }
}

}  // namespace
}  // namespace searchtest
