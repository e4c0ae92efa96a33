#include <cstdio>
#include <mutex>

#include "app/Favourites/ZVFavouriteCategorySelector.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouriteTableViewCell.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Search/ZVPoi.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/Favourites/FavouritesFixture.h"
#include "tools/routewriter/RouteFixtures.h"

namespace favourites_test {
namespace {

using FavouritesScreen = FavouritesTest;

std::shared_ptr<ZVPoi> historyEntry(const std::string& name, const Coord& at) {
    auto p = std::make_shared<ZVPoi>();
    p->setDataID("h-" + name);
    p->setName(name);
    p->setAddress(name + "大街");
    p->setCoordinate(std::make_shared<Coord>(at.x(), at.y()));
    return p;
}

TEST_F(FavouritesScreen, OpensOnTheSideThatHasSomethingToShow) {
    struct Case {
        const char* name;
        bool place, line, history;
        bool favouritesSide;
        int favorType;
    };
    for (const Case& c : {Case{"nothing", false, false, false, true, 0},
                          Case{"history only", false, false, true, false, 0},
                          Case{"routes only", false, true, true, true, 1},
                          Case{"places", true, true, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        manager().reset();
        ZuvoPreference::sharedInstance().clearHistoryKeyword();
        WebLogger::sharedInstance().reset();
        if (c.place) place("书店", kTo);
        if (c.line) savedRoute("上班");
        if (c.history)
            ZuvoPreference::sharedInstance().addKeywordToHistory(historyEntry("湖", kTo));
        ASSERT_TRUE(openFavourites());
        EXPECT_EQ(favourites->switchButton().isOn(), c.favouritesSide);
        EXPECT_EQ(favourites->favorType(), c.favorType);
        EXPECT_EQ(favourites->historyTableView().isHidden(), c.favouritesSide);
        EXPECT_EQ(count(403), c.favouritesSide ? 0u : 1u);
        if (!c.place && !c.line) {
            // Home and company rows are there, greyed; nothing can be edited; no build of this
            // version explains an empty list.
            ASSERT_TRUE(row(0) && row(1));
            EXPECT_EQ(row(0)->detailTextLabel()->text(), "点击添加位置");
            EXPECT_FALSE(row(0)->naviEnable());
            EXPECT_FALSE(favourites->favouriteTabBar().rightButton().isEnabled());
            EXPECT_FALSE(favourites->emptyStateShown());
        }
        favourites->navigationBack();
        pump(0.5);
    }
}

TEST_F(FavouritesScreen, EmptyListsExplainThemselvesOnlyInOneReleaseLine) {
    // The window is 21000 to 219999, both ends included.
    for (auto [version, shown] : std::vector<std::pair<uint32_t, bool>>{{530, false},
                                                                        {20999, false},
                                                                        {21000, true},
                                                                        {22000, true},
                                                                        {219999, true},
                                                                        {220000, false}}) {
        EXPECT_EQ(ZVFavouritesViewController::showsEmptyState(version), shown) << version;
    }
}

TEST_F(FavouritesScreen, DeletingAnUploadedPlaceWhileLoggedInKeepsItForTheUpload) {
    struct Case {
        bool loggedIn;
        std::optional<std::string> cloudId;
        bool keptAndBadged;
    };
    for (const Case& c : {Case{true, "c-1", true}, Case{true, std::nullopt, false},
                          Case{false, std::nullopt, false}}) {
        SCOPED_TRACE(testing::Message() << c.loggedIn << " " << c.cloudId.value_or("-"));
        manager().reset();
        WebLogger::sharedInstance().reset();
        if (c.loggedIn) logIn();
        auto f = place("书店", kTo, c.cloudId);
        ASSERT_TRUE(openFavourites());
        ASSERT_EQ(favourites->favorPois().size(), 1u);
        EXPECT_EQ(row(2)->textLabel().text(), "书店");
        EXPECT_EQ(row(2)->detailTextLabel()->text(), "书店路1号");

        // Opening with a change pending badges and prompts already: only the deletion counts.
        const size_t prompts = count(409);
        favourites->removeSyncBadge();
        favourites->commitEditingStyle(favourites->favouriteTableView(), ui::EditingStyle::kDelete,
                                       {0, 2});
        EXPECT_TRUE(favourites->favorPois().empty());
        EXPECT_EQ(count(426), 1u);
        auto deleted = manager().deleteFavourites();
        EXPECT_EQ(deleted.size(), c.keptAndBadged ? 1u : 0u);
        for (const auto& d : deleted) EXPECT_EQ(d->flag, ZVFavourite::kDeleted);
        EXPECT_EQ(favourites->syncBadge() != nullptr, c.keptAndBadged);
        EXPECT_EQ(count(409) - prompts, c.keptAndBadged ? 1u : 0u);
        favourites->navigationBack();
        pump(0.5);
        if (c.loggedIn) ZVAccountCenter::sharedInstance().logout();
    }
}

TEST_F(FavouritesScreen, HomeAndCompanyRows) {
    setMyPlace(0, "家", kTo);
    ASSERT_TRUE(openFavourites());
    EXPECT_EQ(row(0)->textLabel().text(), "我的家");
    EXPECT_EQ(row(0)->detailTextLabel()->text(), "家的地址");
    EXPECT_TRUE(row(0)->naviEnable());
    EXPECT_FALSE(row(1)->naviEnable());
    auto& table = favourites->favouriteTableView();
    EXPECT_TRUE(favourites->canEditRow(table, {0, 0}));
    EXPECT_FALSE(favourites->canEditRow(table, {0, 1}));

    // The company row sets the company, in edit mode or not.
    favourites->didSelectRow(table, {0, 1});
    EXPECT_EQ(topURL(), "Zuvo://searchInput/2/1/1");
    ui::Navigator::shared().topViewController()->navigationController()->popViewController(false);
    pump(0.5);

    favourites->commitEditingStyle(table, ui::EditingStyle::kDelete, {0, 0});
    ASSERT_TRUE(favourites->favorHome());
    EXPECT_EQ(favourites->favorHome()->dataId, "home-家");
    EXPECT_FALSE(manager().isHomeSet());
    EXPECT_EQ(row(0)->detailTextLabel()->text(), "点击添加位置");
    EXPECT_FALSE(favourites->canEditRow(table, {0, 0}));
    favourites->didSelectRow(table, {0, 0});
    EXPECT_EQ(topURL(), "Zuvo://searchInput/1/1/1");
}

TEST_F(FavouritesScreen, EditModeCategoriesAndRenaming) {
    place("书店", kTo);
    savedRoute("上班");
    ASSERT_TRUE(openFavourites());
    auto& bar = favourites->favouriteTabBar();
    bar.touchOnRightButton();
    EXPECT_TRUE(favourites->favouriteTableView().isEditing());
    EXPECT_EQ(count(423), 1u);
    pump(0.5);
    EXPECT_EQ(row(2)->naviButton().alpha(), 0);
    EXPECT_FALSE(row(2)->naviButton().isEnabled());
    bar.touchOnRightButton();
    pump(0.5);
    EXPECT_EQ(row(2)->naviButton().alpha(), 1);
    EXPECT_TRUE(row(2)->naviButton().isEnabled());

    // Choosing the category on show does nothing; the other slides in and reports.
    auto& selector = favourites->favouriteSelector();
    selector.address();
    EXPECT_EQ(count(401), 0u);
    selector.line();
    pump(0.5);
    EXPECT_EQ(favourites->favorType(), 1);
    EXPECT_EQ(count(402), 1u);
    EXPECT_FALSE(bar.middleImage());
    EXPECT_EQ(row(0)->textLabel().text(), "上班");
    EXPECT_FALSE(row(0)->naviEnable());

    // A route's new name is saved and reported as a route's.
    auto renamed = std::make_shared<ZVFavourite>(*favourites->favorLines().front());
    renamed->caption = "去公司";
    favourites->completeRenameFavourite(renamed);
    EXPECT_EQ(manager().lineFavourites().front()->caption, "去公司");
    EXPECT_EQ(count(429), 1u);

    // Deleting the last route leaves nothing to edit.
    favourites->commitEditingStyle(favourites->favouriteTableView(), ui::EditingStyle::kDelete,
                                   {0, 0});
    EXPECT_TRUE(manager().lineFavourites().empty());
    EXPECT_FALSE(bar.rightButton().isEnabled());
    EXPECT_EQ(count(431), 1u);
}

TEST_F(FavouritesScreen, ASavedRouteOpensOnTheRouteScreenAndABusPlanDoesNothing) {
    savedRoute("上班");
    ZVFavourite bus;
    bus.dataId = "bus";
    bus.caption = "公交";
    bus.type = ZVFavourite::kBusPlan;
    ASSERT_TRUE(openFavourites());
    auto& nav = ui::Navigator::shared();
    auto* before = nav.topViewController();
    favourites->showFavouriteOnMap(std::make_shared<ZVFavourite>(bus));
    EXPECT_EQ(nav.topViewController(), before);
    EXPECT_EQ(count(428), 0u);

    ASSERT_EQ(favourites->favorType(), 1);
    favourites->didSelectRow(favourites->favouriteTableView(), {0, 0});
    pump(0.5);
    EXPECT_EQ(count(428), 1u);
    auto* route = dynamic_cast<ZVRouteViewController*>(nav.topViewController());
    ASSERT_TRUE(route);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "上班");
    EXPECT_EQ(route->routesSummaryArray().size(), 1u);
}

TEST_F(FavouritesScreen, ClearingTheHistoryAsksFirst) {
    ZuvoPreference::sharedInstance().addKeywordToHistory(historyEntry("湖", kTo));
    ASSERT_TRUE(openFavourites());
    ASSERT_FALSE(favourites->switchButton().isOn());
    ASSERT_EQ(favourites->historyPois().size(), 1u);
    ZVAlertView alert("", "", {}, "取 消", std::string("清 除"));
    alert.setTag(ZVFavouritesViewController::kClearHistoryAlertTag);
    favourites->historyTabBar().touchOnRightButton();
    EXPECT_EQ(count(433), 1u);
    favourites->alertViewClickedButtonAtIndex(alert, 0);
    EXPECT_EQ(count(435), 1u);
    EXPECT_EQ(ZuvoPreference::sharedInstance().historyKeywords().size(), 1u);
    favourites->alertViewClickedButtonAtIndex(alert, 1);
    EXPECT_TRUE(ZuvoPreference::sharedInstance().historyKeywords().empty());
    EXPECT_FALSE(favourites->historyTabBar().rightButton().isEnabled());
    EXPECT_EQ(toastText(), ZVFavouritesViewController::kHistoryClearedText);
    EXPECT_EQ(count(434), 1u);
}

TEST_F(FavouritesScreen, APlaceWithACorruptPayloadIsListedAndOpensWithoutACrash) {
    ZVFavourite f;
    f.dataId = "broken";
    f.caption = "坏记录";
    f.address = "某处";
    f.type = ZVFavourite::kPlace;
    f.data = std::string("\x01\x02{not an archive", 17);
    ASSERT_TRUE(manager().addFavourite(f));
    ASSERT_TRUE(openFavourites());
    ASSERT_EQ(favourites->favorPois().size(), 1u);
    EXPECT_EQ(row(2)->textLabel().text(), "坏记录");
    row(2)->navigation();
    EXPECT_EQ(toastText(), ZVFavouritesViewController::kNoPositionText);
    EXPECT_FALSE(favourites->searcher());
    favourites->didSelectRow(favourites->favouriteTableView(), {0, 2});
    pump(0.5);
    EXPECT_TRUE(dynamic_cast<ZVSearchViewController*>(ui::Navigator::shared().topViewController()));
}

TEST_F(FavouritesScreen, ARouteNeedsAMapAFreshFixAndATarget) {
    setMyPlace(0, "家", kTo);
    struct Case {
        const char* name;
        bool mapView, canLocate;
        std::optional<double> fixAge;
        const char* toast;
    };
    for (const Case& c :
         {Case{"no map", false, true, 10.0, ZVFavouritesViewController::kNoMapText},
          Case{"not allowed", true, false, 10.0, ZVFavouritesViewController::kLocateFailedText},
          Case{"no fix", true, true, std::nullopt, ZVFavouritesViewController::kLocateFailedText},
          Case{"stale fix", true, true, 3601.0, ZVFavouritesViewController::kLocateFailedText},
          Case{"just fresh", true, true, 3600.0, ""}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openFavourites());
        ZVToastView::hideToast();
        canLocate = c.canLocate;
        fixAt = c.fixAge ? std::optional<Coord>(kFrom) : std::nullopt;
        fixTime = ns::Clock::now() - c.fixAge.value_or(0);
        auto kept = map;
        if (!c.mapView) map.reset();
        row(0)->navigation();
        map = kept;
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(favourites->searcher() != nullptr, *c.toast == '\0');
        favourites->navigationBack();
        pump(0.5);
    }
}

TEST_F(FavouritesScreen, RouteToHomeHandsTheHomeToTheRouteScreen) {
    setMyPlace(0, "家", kTo);
    ASSERT_TRUE(openFavourites());
    row(0)->navigation();
    EXPECT_EQ(count(420), 1u);
    const auto& history = ZuvoPreference::sharedInstance().historyKeywords();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front()->name(), manager().home()->caption());
    EXPECT_TRUE(history.front()->dataID().ends_with("home"));
    ASSERT_TRUE(settle([&] {
        return dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController());
    }));
    auto* route = dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController());
    const auto& params = route->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "我的家");
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamStartName)), "站前路");
    auto end = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(
        std::any_cast<std::shared_ptr<ns::Archivable>>(params.at(kNavMapRouteParamEndPoi)));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->caption(), manager().home()->caption());
    EXPECT_EQ(end->address(), "家的地址");
    for (const auto& v : favourites->view()->subviews())
        EXPECT_FALSE(dynamic_cast<ZVActivityLoadingView*>(v.get()));
}

TEST_F(FavouritesScreen, ARouteThatCannotBePlannedSaysWhyInTheScreensOwnWords) {
    setMyPlace(0, "家", kTo);
    const std::pair<int, const char*> cases[] = {
        {303, "sorry，起终点之间没有找到可通行的路线。"},
        {323, "sorry, 该路线无法匹配到实际道路，无法进行导航"},
        {200, "sorry，服务器连接失败，请稍后重试"},
        {555, "网络不给力哦"},  // a code the screen's list does not name
    };
    ASSERT_TRUE(openFavourites());
    for (const auto& [code, text] : cases) {
        com::norvi::proto::PathResult reply;
        reply.set_status(code);
        city->service.setReply("route/", routefixtures::Bytes(reply));
        ZVToastView::hideToast();
        row(0)->navigation();
        ASSERT_TRUE(settle([&] { return !toastText().empty(); })) << code;
        EXPECT_EQ(toastText(), text) << code;
        EXPECT_FALSE(
            dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController()))
            << code;
    }
}

TEST_F(FavouritesScreen, AFavouriteRouteAfterAHistoryRouteEndsAtTheFavourite) {
    place("书店", kTo);
    ZuvoPreference::sharedInstance().addKeywordToHistory(historyEntry("湖", kTo));
    ASSERT_TRUE(openFavourites());
    auto& nav = ui::Navigator::shared();
    auto routeOnTop = [&] { return dynamic_cast<ZVRouteViewController*>(nav.topViewController()); };
    favourites->switchButton().setOffAnimate(false);
    favourites->didSelectRow(favourites->historyTableView(), {0, 0});
    EXPECT_EQ(count(432), 1u);
    ASSERT_TRUE(settle([&] { return routeOnTop() != nullptr; }));
    auto end = [&] {
        return std::any_cast<std::shared_ptr<ns::Archivable>>(
            routeOnTop()->routeParams().at(kNavMapRouteParamEndPoi));
    };
    EXPECT_EQ(std::dynamic_pointer_cast<ZVPoi>(end())->name(), "湖");
    routeOnTop()->navigationController()->popViewController(false);
    pump(0.5);

    favourites->switchButton().setOnAnimate(false);
    row(2)->navigation();
    EXPECT_EQ(count(422), 1u);
    ASSERT_TRUE(settle([&] { return routeOnTop() != nullptr; }));
    EXPECT_EQ(std::dynamic_pointer_cast<ZVFavouritePoi>(end())->caption, "书店");
    EXPECT_EQ(std::any_cast<std::string>(routeOnTop()->routeParams().at(kNavMapRouteParamEndName)),
              "书店");
}

TEST_F(FavouritesScreen, RowsAndSelectorKeepTheirLooks) {
    ZVFavouriteTableViewCell cell(ui::TableViewCell::Style::kDefault, "x");
    ASSERT_TRUE(cell.detailTextLabel());
    cell.setNaviEnable(true);
    EXPECT_TRUE(cell.naviButton().image(ui::control::kNormal));
    cell.prepareForReuse();
    EXPECT_FALSE(cell.naviButton().image(ui::control::kNormal));
    cell.setNaviEnable(true);
    EXPECT_TRUE(cell.naviButton().image(ui::control::kNormal));

    ns::NotificationCenter::defaultCenter().post(kNotificationMoveRight);
    EXPECT_TRUE(cell.editing());
    EXPECT_FALSE(cell.naviButton().isEnabled());
    ns::NotificationCenter::defaultCenter().post(kNotificationMoveLeft);
    pump(0.5);
    EXPECT_EQ(cell.naviButton().alpha(), 1);
    EXPECT_TRUE(cell.naviButton().isEnabled());

    struct Listener : ZVFavouriteCategorySelectorDelegate {
        int lines = 0;
        void favouriteCategorySelectorLineButtonTouched(ZVFavouriteCategorySelector&,
                                                        ui::Button&) override {
            ++lines;
        }
    };
    auto listener = std::make_shared<Listener>();
    auto selector = std::make_shared<ZVFavouriteCategorySelector>(ui::Rect{0, -44, 320, 85});
    selector->setDelegate(listener);
    selector->layoutIfNeeded();
    auto* right = dynamic_cast<ui::Control*>(
        selector->viewWithTag(ZVFavouriteCategorySelector::kRightControlTag));
    ASSERT_TRUE(right);
    right->sendActions(ui::control::kTouchUpInside);
    pump(0.5);
    EXPECT_EQ(listener->lines, 1);
    EXPECT_EQ(selector->vernier().frame().x, ZVFavouriteCategorySelector::kLineVernierX);
    const int layouts = selector->layouts();
    selector->setSelect(1);
    selector->layoutIfNeeded();
    EXPECT_EQ(selector->layouts(), layouts);
}

// The list's rows are not clipped to it: scrolled up, they pass under the 地点/线路 selector,
// which shows the screen's white between its titles, not the home row's name.
TEST_F(FavouritesScreen, RowsScrolledUpPassUnderTheSelector) {
    openFavourites();
    ASSERT_TRUE(favourites);
    auto& table = favourites->favouriteTableView();
    ASSERT_TRUE(row(0));
    ASSERT_EQ(row(0)->textLabel().text(), "我的家");
    table.setContentOffset({0, 40});
    pump(0.1);
    table.layoutIfNeeded();
    auto picture = favourites->view()->snapshot(1);
    ASSERT_TRUE(picture);
    // The selector's band from the 地点 title to the 线路 title; the home row's name stands
    // there once the list is scrolled 40 points up.
    int dark = 0;
    for (int y = 2; y < int(ZVFavouritesViewController::kSelectorHeight) - 6; ++y)
        for (int x = 70; x < 240; ++x)
            if ((picture->pixel(x, y) & 0xFF) < 0xC0) ++dark;
    EXPECT_EQ(dark, 0) << "a row shows through the selector";
}

// A long list is read as it is shown: the screen opens on its first rows, and a scroll to the
// end shows the oldest place last, a scroll back the newest first again.
TEST_F(FavouritesScreen, ALongListShowsTheRightRowsAtTheTopAndTheBottom) {
    constexpr int kPlaces = 1500;
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < kPlaces; ++i) {
        ZVFavouritePoi p;
        p.dataId = "p-" + std::to_string(i);
        p.caption = "地点" + std::to_string(i);
        p.address = "路" + std::to_string(i) + "号";
        p.longitude = kTo.x();
        p.latitude = kTo.y();
        auto f = p.favourite();
        f->createTime = std::to_string(1000000 + i);
        list.push_back(f);
    }
    ASSERT_EQ(manager().addFavourites(list, false), kPlaces);
    openFavourites();
    ASSERT_TRUE(favourites);
    const auto& rows = favourites->favorPois();
    ASSERT_TRUE(settle([&] { return rows.complete(); }));
    EXPECT_EQ(rows.size(), size_t(kPlaces));
    EXPECT_LE(rows.pagesRead(), 2u) << "the screen opened on the rows it shows";
    auto& table = favourites->favouriteTableView();
    ASSERT_TRUE(row(2));
    EXPECT_EQ(row(2)->textLabel().text(), "地点1499");
    EXPECT_EQ(row(2)->detailTextLabel()->text(), "路1499号");

    table.setContentOffset({0, table.contentSize().height - table.bounds().height});
    pump(0.1);
    table.layoutIfNeeded();
    const auto shown = table.indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().row, kPlaces + 1);
    ASSERT_TRUE(row(kPlaces + 1));
    EXPECT_EQ(row(kPlaces + 1)->textLabel().text(), "地点0");
    EXPECT_LE(rows.pagesRead(), 4u) << "only the pages on show were read";

    table.setContentOffset({0, 0});
    pump(0.1);
    ASSERT_TRUE(row(2));
    EXPECT_EQ(row(2)->textLabel().text(), "地点1499");
    EXPECT_EQ(row(0)->textLabel().text(), "我的家");
}

// A long list opens on its first rows while the rest of its ids is read on another thread
// (held back here by holding the store), in the order of the whole list; what was read before
// the store changed is read again rather than shown.
TEST_F(FavouritesScreen, ALongListOpensOnItsFirstRowsAndTheRestArrivesAsTheStoreIsNow) {
    constexpr int kPlaces = 300;
    constexpr int kFirst = int(ZVFavouriteRows::kFirstRows);
    auto placeAt = [](const std::string& id, const std::string& caption, int64_t time) {
        ZVFavouritePoi p;
        p.dataId = id;
        p.caption = caption;
        p.longitude = kTo.x();
        p.latitude = kTo.y();
        auto f = p.favourite();
        f->createTime = std::to_string(time);
        return f;
    };
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < kPlaces; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "p-%04d", i);
        // Three in one millisecond, as a synchronisation writes them: the newest id first.
        list.push_back(placeAt(id, "地点" + std::to_string(i), 1000000 + i / 3));
    }
    ASSERT_EQ(manager().addFavourites(list, false), kPlaces);
    setMyPlace(0, "家", kTo);
    auto title = [&](int n) {
        auto* cell = row(n);
        return cell ? cell->textLabel().text() : std::string("(none)");
    };
    auto scrollToEnd = [&](ui::TableView& table) {
        table.setContentOffset({0, table.contentSize().height - table.bounds().height});
        pump(0.1);
    };
    {
        std::unique_lock holdStore(manager().database().database()->mutex());
        ASSERT_TRUE(openFavourites());
        EXPECT_FALSE(favourites->favorPois().complete());
        EXPECT_EQ(favourites->favorPois().size(), size_t(kFirst));
        auto& table = favourites->favouriteTableView();
        EXPECT_EQ(table.numberOfRows(0), kFirst + 2);
        EXPECT_EQ(title(0), "我的家");
        EXPECT_EQ(row(0)->detailTextLabel()->text(), "家的地址");
        EXPECT_EQ(title(2), "地点299");
        EXPECT_EQ(title(3), "地点298");
        EXPECT_TRUE(favourites->favouriteTabBar().rightButton().isEnabled());
        scrollToEnd(table);
        EXPECT_EQ(title(kFirst + 1), "地点" + std::to_string(kPlaces - kFirst));
    }
    // The rest has been read; before it is shown a place goes and a newer one comes.
    ASSERT_TRUE(dispatch::test::waitIdle(30));
    ASSERT_TRUE(manager().deleteFavouriteWithDataId(std::string("p-0100")));
    auto newest = placeAt("p-new", "新地点", 2000000);
    ASSERT_TRUE(manager().addFavourite(*newest, false));
    const auto& rows = favourites->favorPois();
    ASSERT_TRUE(settle([&] { return rows.complete(); }));

    std::vector<std::string> expected = {"新地点"};
    for (int i = kPlaces - 1; i >= 0; --i)
        if (i != 100) expected.push_back("地点" + std::to_string(i));
    std::vector<std::string> listed;
    for (size_t i = 0; i < rows.size(); ++i)
        listed.push_back(rows[i] ? rows[i]->caption : std::string("(gone)"));
    EXPECT_EQ(listed, expected);
    auto& table = favourites->favouriteTableView();
    EXPECT_EQ(table.numberOfRows(0), kPlaces + 2);
    scrollToEnd(table);
    EXPECT_EQ(title(kPlaces + 1), "地点0");
    table.setContentOffset({0, 0});
    pump(0.1);
    EXPECT_EQ(title(2), "新地点");
    EXPECT_EQ(title(0), "我的家");
}

}  // namespace
}  // namespace favourites_test
