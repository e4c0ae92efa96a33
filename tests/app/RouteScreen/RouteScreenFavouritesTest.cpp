// The route screen's favourites and sharing: the pins of the picking modes and their drags, the
// confirmation of a home, a marked point named before it is saved, a route saved on the route
// server, and what the route share presenter is given.
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Kit/ZVKitHelpers.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "app/Share/ZVRouteShare.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Json.h"
#include "platform/phone/Composers.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"
#include "tests/fixtures/FullDisk.h"

using route_screen_test::kFrom;
using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;
constexpr double kX0 = route_screen_test::x0, kY0 = route_screen_test::y0;
namespace compose = platform::compose;

namespace {

class RouteScreenFavourites : public RouteScreenTest {
  protected:
    // A picking screen over `count` places a few hundred metres apart, answering the map as
    // the shell makes it do.
    void openPicking(int mode, int count) {
        std::vector<ZVRouteViewController::Place> places;
        for (int i = 0; i < count; ++i) {
            auto p = std::static_pointer_cast<QueryRecommendDetail>(
                place({kX0 + 2000 + 300 * i, kY0 + 2000 + 200 * i}, "地" + std::to_string(i)));
            if (i != 1) p->address = "路" + std::to_string(i);
            places.push_back(p);
        }
        auto environment = ZVRouteScreenEnvironment::current();
        environment.setProcessMapViewDelegate = [this](const auto& d) { map->setDelegate(d); };
        ZVRouteScreenEnvironment::install(environment);
        ASSERT_TRUE(open({{"map.type", mode}, {"pois", places}}));
    }
    std::shared_ptr<QMSetMyPlaceAnnotationView> viewOf(
        const std::shared_ptr<QMSetMyPlaceAnnotation>& pin) {
        return std::dynamic_pointer_cast<QMSetMyPlaceAnnotationView>(map->viewForAnnotation(pin));
    }
    void drag(const std::shared_ptr<QMSetMyPlaceAnnotation>& pin, NVMMapPoint to) {
        auto v = viewOf(pin);
        ASSERT_TRUE(v);
        screen->placePinDragStateChanged(*v, 1, 0);
        pin->setMapPoint(to);
        screen->placePinDragStateChanged(*v, 4, 2);
        screen->placePinDragStateChanged(*v, 0, 4);
    }
};

// Callouts carry the share icon on the route screen, whatever the screen before set, except
// for a picking pin's callout, which confirms its place.
TEST_F(RouteScreenFavourites, OnlyThePickingModesTakeTheShareIconOffCallouts) {
    NVMAnnotationViewExtentions::setShareable(true);
    openPicking(ZVRouteViewController::kModePickHome, 1);
    EXPECT_FALSE(NVMAnnotationViewExtentions::isShareable());
    NVMAnnotationViewExtentions::setShareable(true);
    screen->viewWillAppear(false);
    EXPECT_FALSE(NVMAnnotationViewExtentions::isShareable());

    NVMAnnotationViewExtentions::setShareable(false);
    ASSERT_TRUE(open());
    EXPECT_TRUE(NVMAnnotationViewExtentions::isShareable());
    NVMAnnotationViewExtentions::setShareable(false);
}

TEST_F(RouteScreenFavourites, PickingPinsAreNumberedFiveAtMostAndCarryTheirPlaces) {
    openPicking(ZVRouteViewController::kModePickFavourite, 7);
    const auto& pins = screen->addFavoritePois();
    ASSERT_EQ(pins.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pins[i]->image, gfx::Image::named(ZVRouteViewController::numberedPin(i + 1)));
        EXPECT_EQ(pins[i]->title().value_or(""), "点击确认收藏");
        EXPECT_EQ(pins[i]->index, i);
        const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&pins[i]->data);
        ASSERT_TRUE(f && *f);
        EXPECT_EQ((*f)->dataId, "uid-地" + std::to_string(i));
        EXPECT_TRUE(viewOf(pins[i])) << "the screen makes the pins' views";
    }
    // A place without an address shows its name.
    EXPECT_EQ(pins[1]->subtitle().value_or(""), "地1");
    EXPECT_EQ(pins[2]->subtitle().value_or(""), "路2");
    EXPECT_EQ(map->calloutShownAnnotation(), pins.front());
}

TEST_F(RouteScreenFavourites, DraggingAPinTwiceLeavesOneFadedCopyAndRenamesThePlace) {
    openPicking(ZVRouteViewController::kModePickHome, 1);
    const auto pin = screen->addFavoritePois().front();
    const NVMMapPoint start = *pin->mapPoint();
    const auto* home = std::any_cast<std::shared_ptr<ZVFavourite>>(&pin->data);
    ASSERT_TRUE(home && *home);
    EXPECT_NE((*home)->dataId, "uid-地0") << "a home always gets an id of its own";

    // The first drag leaves a faded copy at the start; once the drag has ended the copy can
    // be dragged itself, and the pin dragged before goes.
    const NVMMapPoint moved{kX0 + 2600, kY0 + 2600}, second{kX0 + 3100, kY0 + 2900};
    drag(pin, moved);
    const auto firstCopy = screen->doppelgangerAnnotation();
    ASSERT_TRUE(firstCopy);
    EXPECT_EQ(firstCopy->mapPoint()->x, start.x);
    EXPECT_DOUBLE_EQ(viewOf(firstCopy)->imageAlpha(), 1.0);  // restored once the drag ended
    EXPECT_TRUE(viewOf(firstCopy)->draggable);
    drag(firstCopy, second);
    const auto copy = screen->doppelgangerAnnotation();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, firstCopy);
    EXPECT_EQ(screen->dragAnnotation(), firstCopy);
    EXPECT_EQ(copy->mapPoint()->x, start.x);
    EXPECT_EQ(copy->mapPoint()->y, start.y);
    int pins = 0;
    for (const auto& a : map->annotations()) {
        if (!std::dynamic_pointer_cast<QMSetMyPlaceAnnotation>(a)) continue;
        ++pins;
        EXPECT_NE(a, pin) << "the pin dragged before is gone";
    }
    EXPECT_EQ(pins, 2) << "the dragged pin and one copy";
    EXPECT_EQ(screen->addFavoritePois().size(), 1u);
    const auto dragged = firstCopy;
    EXPECT_EQ(map->calloutShownAnnotation(), dragged);
    // The dropped pin names its new place and moves the home there.
    ASSERT_TRUE(waitFor(
        [&] { return viewOf(dragged)->caption() != QMSetMyPlaceAnnotationView::kMarkedCaption; }));
    const auto at = favourite::coordinate(**home);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x(), second.x);
    EXPECT_EQ(at->y(), second.y);

    // Confirming stores the home there and leaves for the first screen with its usage event.
    screen->confirmPlacePin(*viewOf(dragged));
    auto stored = ZVFavouritesManager::sharedInstance().homeFavourite();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->caption, "我的家");
    EXPECT_EQ(favourite::coordinate(*stored)->x(), second.x);
    EXPECT_EQ(toastText(), "家的位置添加成功");
    EXPECT_TRUE(logged(18));
    EXPECT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 1u);
    EXPECT_TRUE(screen->addFavoritePois().empty());
}

// A star pressed while the store can keep nothing (a full disk; SQLite says "disk I/O error")
// stays white and tells the person the place was not saved; with room again the same press
// saves it. The destination's star saves at once, a marked point's once it is named.
TEST_F(RouteScreenFavourites, AStarTheStoreCannotKeepSaysThePlaceWasNotSaved) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree()) << toastText();
    struct Press {
        const char* name;
        std::function<std::shared_ptr<QMAnnotationView>()> callout;
        std::function<void(QMAnnotationView&, ZVCollectView&)> press;
    };
    const Press presses[] = {
        {"the destination's star",
         [&]() -> std::shared_ptr<QMAnnotationView> {
             auto dest = screen->destPointView();
             if (dest) map->selectAnnotationView(dest);
             return dest;
         },
         [](QMAnnotationView& pin, ZVCollectView& star) {
             pin.send(pin.annotationCalloutLeftAccessoryTappedSelector, star);
         }},
        {"a marked point's star, named",
         [&]() -> std::shared_ptr<QMAnnotationView> {
             screen->mapViewDidDetectTapWithType(*map, 8, {kX0 + 2000, kY0 + 2000});
             return screen->longPressCallout();
         },
         [&](QMAnnotationView& pin, ZVCollectView& star) {
             screen->annotationViewLeftAccessoryControllTapped(pin, star);
             ASSERT_TRUE(screen->renameView());
             screen->renameView()->textField().setText("老地方");
             screen->renameView()->ok();
         }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        auto pin = p.callout();
        ASSERT_TRUE(pin);
        pump(1);
        auto star = std::dynamic_pointer_cast<ZVCollectView>(pin->leftCalloutAccessoryView());
        ASSERT_TRUE(star);
        ASSERT_FALSE(star->isSelected());
        ZVToastView::hideToast();
        {
            fixtures::FullDisk full;
            p.press(*pin, *star);
        }
        pump(1);
        EXPECT_EQ(toastText(), "收藏失败");
        EXPECT_FALSE(star->isSelected());
        EXPECT_FALSE(star->isFavored());
        EXPECT_TRUE(ZVFavouritesManager::sharedInstance().addressFavourites().empty());

        p.press(*pin, *star);
        pump(1);
        EXPECT_EQ(toastText(), "收藏成功");
        EXPECT_EQ(ZVFavouritesManager::sharedInstance().addressFavourites().size(), 1u);
        ZVFavouritesManager::sharedInstance().reset();
        map->dismissCallout();
        pump(1);
    }
}

TEST_F(RouteScreenFavourites, AMarkedPointIsNamedBeforeItsStarTurnsYellow) {
    ASSERT_TRUE(open());
    screen->mapViewDidDetectTapWithType(*map, 8, {kX0 + 2000, kY0 + 2000});
    auto pin = screen->longPressCallout();
    ASSERT_TRUE(pin);
    pump(1);
    auto star = std::dynamic_pointer_cast<ZVCollectView>(pin->leftCalloutAccessoryView());
    ASSERT_TRUE(star);
    screen->annotationViewLeftAccessoryControllTapped(*pin, *star);
    auto rename = screen->renameView();
    ASSERT_TRUE(rename) << "the star asks for a name first";
    EXPECT_TRUE(rename->window());
    EXPECT_TRUE(ZVFavouritesManager::sharedInstance().addressFavourites().empty());

    // A name the store refuses leaves the star as it was.
    auto refused = std::make_shared<ZVFavourite>(*rename->favourite());
    refused->caption.clear();
    screen->completeRenameFavourite(refused);
    pump(1);
    EXPECT_FALSE(star->isSelected());
    EXPECT_NE(toastText(), "收藏成功");

    screen->annotationViewLeftAccessoryControllTapped(*pin, *star);
    ASSERT_TRUE(screen->renameView());
    screen->renameView()->textField().setText("老地方");
    screen->renameView()->ok();
    pump(1);
    EXPECT_TRUE(star->isSelected());
    EXPECT_EQ(toastText(), "收藏成功");
    const auto saved = ZVFavouritesManager::sharedInstance().addressFavourites();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front()->caption, "老地方");
}

TEST_F(RouteScreenFavourites, ARouteSavedOnTheServerIsStoredWithOrWithoutItsId) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    for (const int answer : {1, 0}) {
        ZVFavouritesManager::sharedInstance().reset();
        auto environment = ZVRouteScreenEnvironment::current();
        std::string asked;
        environment.saveFavoriteRoute = [&](const ZVRouteScreenEnvironment::Engine& engine,
                                            const std::string& routeId) {
            asked = engine == screen->navEngine() ? routeId : "another engine";
            return answer;
        };
        ZVRouteScreenEnvironment::install(environment);
        const std::string id = screen->routeInfo()->routeId;
        auto f = ZVFavouriteOf(screen->routeInfo(), "路线", "req");
        ASSERT_TRUE(f);
        screen->completeSaveFavourite(f);
        ASSERT_TRUE(dispatch::test::waitIdle(30));
        EXPECT_EQ(asked, id);
        const auto rows = ZVFavouritesManager::sharedInstance().synchronizeFavourites();
        ASSERT_EQ(rows.size(), 1u) << answer;
        auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(
            favourite::origin(*favourite::unarchive(favourite::archive(*rows.front()))));
        ASSERT_TRUE(navi && navi->driveNaviInfo) << answer;
        EXPECT_EQ(navi->driveNaviInfo->isSavedInServer, answer == 1);
        EXPECT_EQ(navi->driveNaviInfo->routeId, answer == 1 ? id : "");
        // The screen's own route is left as it was.
        EXPECT_EQ(screen->routeInfo()->routeId, id);
    }
}

TEST_F(RouteScreenFavourites, ShareButtonOpensTheRouteSharePanelWithItsShortLink) {
    api.script("/service/navtinyurlcreate/json", {200, R"({"tinyurl":"r1"})"});
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    screen->updateDestName("湖东公园北门停车场");
    screen->shareButtonClicked();
    const auto panel = screen->shareViewController().shareRouteView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), screen->view().get());
    const auto& r = *screen->routeInfo();
    ASSERT_FALSE(r.start.empty());
    ASSERT_LT(r.start.size(), 7u * 3) << "a short start name stays whole";
    EXPECT_EQ(panel->title, "诺维路况导航分享：" + r.start + "到湖东公园北...");
    char km[16];
    std::snprintf(km, sizeof km, "%.1f", r.distance / 1000.0);
    const std::string time = ZVDriveNavigationInfoTool::costTimeFromDriveNavigationInfo(r);
    const std::string toll = r.charge >= 1 ? "收费" + std::to_string(int(r.charge)) + "元，" : "";
    const std::string before =
        r.start + "到湖东公园北...，" + km + "公里，预计" + time + "到达，" + toll;
    EXPECT_EQ(panel->content, before + "__URL__。[诺维路况导航]");
    EXPECT_EQ(panel->url, screen->shareURL());
    EXPECT_EQ(panel->fromUrl, screen->fromUrl());
    EXPECT_EQ(panel->jsonResponse, r.jsonResponse.toStyledString());

    // The link is fetched on the first use and takes the placeholder's place.
    panel->onSMSSharedButtonTouched();
    ASSERT_TRUE(waitFor([] { return compose::test::visibleMessageComposer() != nullptr; }));
    EXPECT_EQ(compose::test::visibleMessageComposer()->body(),
              before + api.base() + "/t/r1。[诺维路况导航]");
    compose::test::finishMessage(compose::Result::kCancelled);

    // A tap on the map takes the panel down and brings the route summary back.
    screen->mapViewDidDetectTapWithType(*map, 1, {kX0 + 3000, kY0 + 3000});
    pump(1);
    EXPECT_FALSE(screen->routeShareShown());
    EXPECT_TRUE(screen->driveInfoViewController().isShown());
}

// A route that came without the service's reply (a reroute, a saved route) still shares a
// reply: the one written from the route itself, never an empty document.
TEST_F(RouteScreenFavourites, ARouteWithoutItsReplySharesTheReplyWrittenFromIt) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    auto route = screen->routeInfo();
    route->jsonResponse = DriveNavigationReply();
    ASSERT_TRUE(route->jsonResponse.isNull());
    screen->shareButtonClicked();
    const auto panel = screen->shareViewController().shareRouteView();
    ASSERT_TRUE(panel);
    const auto parsed = ns::json::parse(panel->jsonResponse);
    ASSERT_TRUE(parsed);
    const Json::Value& posted = *parsed;
    EXPECT_EQ(posted["status"].asString(), "ok");
    EXPECT_EQ(posted["response"]["mapservice"].asString(), "nav5.Navigation");
    EXPECT_EQ(posted["response"]["Routes"]["Route"]["id"].asInt(), route->route->index);
}

TEST_F(RouteScreenFavourites, ACalloutBodySharesItsPlaceOnceUntilATapTakesThePanelDown) {
    api.script("/service/tinyurl/json", {200, R"(_({"tinyurl":"abc"}))"});
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    const auto dest = screen->destPointView();
    ASSERT_TRUE(dest);
    ASSERT_TRUE(screen->driveInfoViewController().isShown());
    screen->didSelectAnnotationCallout(*dest);
    pump(1);
    const auto panel = screen->sharedView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), screen->view().get());
    EXPECT_FALSE(screen->driveInfoViewController().isShown()) << "the details panel made room";
    EXPECT_FALSE(map->dismissCalloutAfterTap);
    EXPECT_EQ(panel->longURL(), api.base() + "/#uids=uid-湖东");
    screen->didSelectAnnotationCallout(*dest);
    pump(1);
    EXPECT_EQ(screen->sharedView(), panel) << "the same place keeps its panel";

    // While the short link is fetched the loading box is up.
    panel->onSMSSharedButtonTouched();
    EXPECT_TRUE(screen->loadingShown());
    ASSERT_TRUE(waitFor([] { return compose::test::visibleMessageComposer() != nullptr; }));
    EXPECT_FALSE(screen->loadingShown());
    const std::string body = compose::test::visibleMessageComposer()->body();
    EXPECT_EQ(body.rfind("湖东，", 0), 0u) << body;
    EXPECT_NE(body.find(api.base() + "/u/abc。[诺维路况导航]"), std::string::npos) << body;
    compose::test::finishMessage(compose::Result::kCancelled);

    screen->mapViewDidDetectTapWithType(*map, 1, {kX0 + 3000, kY0 + 3000});
    pump(1);
    EXPECT_FALSE(screen->sharedView());
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(map->dismissCalloutAfterTap);
    EXPECT_TRUE(screen->driveInfoViewController().isShown());

    // Candidates that come while a panel is up take its place.
    screen->didSelectAnnotationCallout(*dest);
    pump(1);
    ASSERT_TRUE(screen->sharedView());
    screen->ShowRouteFromCurrentPostoDest(
        {place(kTo, "湖东"), place({kX0 + 4000, kY0 + 5200}, "湖北")}, "湖", {"湖"});
    pump(1);
    EXPECT_FALSE(screen->sharedView());
    EXPECT_TRUE(map->dismissCalloutAfterTap);
    ASSERT_TRUE(screen->poiMoveView());
    EXPECT_EQ(screen->poiMoveView()->superview(), screen->view().get());
}

TEST_F(RouteScreenFavourites, ASavedRouteIsShownAloneWithItsEngineAndAFailureIsSaid) {
    ASSERT_TRUE(open());
    auto caught = std::make_shared<route_screen_test::CaughtRoute>();
    auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(caught);
    searcher->searchRouteFromOrigin(kFrom, kTo, 10);
    ASSERT_TRUE(settle([&] { return caught->route != nullptr; }));

    screen->failedNavFav(7);
    EXPECT_EQ(screen->routeError(), 7);
    EXPECT_EQ(toastText(), "加载路况失败");
    screen->completeWithFavTraffic(caught->traffic, caught->route, true, caught->route->routeId,
                                   *searcher);
    pump(0.5);
    EXPECT_EQ(screen->routeError(), 0);
    EXPECT_EQ(screen->routesArray().size(), 1u);
    ASSERT_EQ(screen->routesSummaryArray().size(), 1u);
    EXPECT_EQ(screen->routesSummaryArray()[0]->distance,
              static_cast<unsigned long>(caught->route->distance));
    EXPECT_EQ(screen->navEngine(), searcher->naviEngine());
    ASSERT_TRUE(screen->driveRouteOverlayView());
    EXPECT_EQ(screen->driveRouteOverlayView()->routeIds().size(), 1u);
    EXPECT_EQ(screen->driveInfoViewController().routeSummaryArray().size(), 1u);
    EXPECT_FALSE(screen->loadingShown());
}

}  // namespace
