#include <thread>

#include "app/Favourites/ZVCollectView.h"
#include "app/Route/ZVCalloutAnnotationView.h"
#include "platform/ui/Navigator.h"
#include "tests/app/Favourites/FavouritesFixture.h"

namespace favourites_test {
namespace {

using FavouriteMap = FavouritesTest;

ZVFavoriteMap& pins() {
    return ZVFavoriteMap::sharedInstance();
}

std::vector<std::string> pinnedIds() {
    std::vector<std::string> ids;
    for (const auto& pin : pins().favoritePois())
        ids.push_back(std::any_cast<ZVFavourite>(pin->data).dataId);
    return ids;
}

const Coord kA{kFrom.x() + 300, kFrom.y() + 300};

TEST_F(FavouriteMap, PinsFollowTheSavedPlacesHomeAndWork) {
    place("书店", kA);
    setMyPlace(0, "家", kTo);
    setMyPlace(1, "公司", kFrom);
    savedRoute("上班");
    pump(0.1);
    EXPECT_EQ(pinnedIds(), (std::vector<std::string>{"poi-书店", "home-家", "work-公司"}));
    auto views = map->annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{});
    EXPECT_EQ(views.size(), 3u);

    // A new home replaces the home pin only; the same place saved again keeps one pin.
    setMyPlace(0, "新家", kA);
    place("书店", kTo);
    pump(0.1);
    EXPECT_EQ(pinnedIds(), (std::vector<std::string>{"work-公司", "home-新家", "poi-书店"}));
    for (const auto& pin : pins().favoritePois()) {
        const bool myPlace = pinned(*pin)->type == ZVFavourite::kHomeOrCompany;
        EXPECT_EQ(pin->leftCalloutAccessoryView() == nullptr, myPlace) << pinned(*pin)->dataId;
        EXPECT_EQ(pin->reuseIdentifier(), ZVFavoriteMap::kReuseIdentifier);
    }

    pins().invalidNavFavoriteViews();
    for (const auto& pin : pins().favoritePois()) EXPECT_FALSE(pin->rightCalloutAccessoryView());
    pins().validNavFavoriteViews();
    for (const auto& pin : pins().favoritePois())
        EXPECT_EQ(pin->rightCalloutAccessoryView()->bounds().height, 59);

    ZVFavourite unknown;
    unknown.dataId = "none";
    pins().removeFavorite(unknown);
    EXPECT_EQ(pins().favoritePois().size(), 3u);
    EXPECT_EQ(pins().QMAnnotaitonForFavor(*place("书店", kTo)), pins().favoritePois().back());
}

TEST_F(FavouriteMap, PinEventsReachTheScreenOfTheMomentAndNoScreenThatIsGone) {
    struct Screen : ZVFavoriteMapDelegate {
        int shown = 0;
        void didDisplayAnnotationCallout(QMAnnotationView&) override { ++shown; }
    };
    place("书店", kA);
    pump(0.1);
    auto pin = pins().favoritePois().front();
    auto first = std::make_shared<Screen>();
    auto second = std::make_shared<Screen>();
    pins().setDelegate(first);
    pin->send(pin->annotationCalloutDisplayedSelector);
    pins().setDelegate(second);
    pin->send(pin->annotationCalloutDisplayedSelector);
    EXPECT_EQ(first->shown, 1);
    EXPECT_EQ(second->shown, 1);
    second.reset();
    pin->send(pin->annotationCalloutDisplayedSelector);
    EXPECT_EQ(first->shown, 1);
}

TEST_F(FavouriteMap, ChangesFromAWorkerReachThePinsOnTheMainThreadOnly) {
    auto f = place("书店", kA);
    pump(0.1);
    ASSERT_EQ(pins().favoritePois().size(), 1u);
    std::thread worker([&] {
        manager().cancelFavourite(*f);
        auto g = *f;
        g.dataId = "poi-other";
        pins().collectFavourite(g, true);
    });
    worker.join();
    EXPECT_EQ(pinnedIds(), (std::vector<std::string>{"poi-书店"}));
    pump(0.1);
    EXPECT_EQ(pinnedIds(), (std::vector<std::string>{"poi-other"}));
}

TEST_F(FavouriteMap, RemovingTheOpenFavouriteLeavesItsCalloutUntilSavedAgain) {
    auto f = place("书店", kA);
    pump(0.1);
    auto pin = pins().QMAnnotaitonForFavor(*f);
    ASSERT_TRUE(pin);
    map->selectAnnotationView(pin);
    pump(0.5);
    ASSERT_EQ(map->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(pin.get()));

    manager().cancelFavourite(*f);
    pump(1);
    auto plain = pins().currentSelectedView();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->tag, ZVFavoriteMap::kPlainCalloutTag);
    EXPECT_TRUE(pins().favoritePois().empty());
    EXPECT_EQ(plain->mapPoint()->x, pin->mapPoint()->x);
    auto star = std::dynamic_pointer_cast<ZVCollectView>(plain->leftCalloutAccessoryView());
    ASSERT_TRUE(star);
    EXPECT_FALSE(star->isFavored());

    place("书店", kA);
    pump(1);
    EXPECT_FALSE(pins().currentSelectedView());
    ASSERT_EQ(pins().favoritePois().size(), 1u);
    EXPECT_EQ(map->calloutShownAnnotation().get(),
              static_cast<NVMAnnotation*>(pins().favoritePois().front().get()));
}

// On the map screen the favourites screen opens, a favourite taken away from its open callout
// leaves a plain callout there; once that closes nothing is open any more, so the place saved
// again gets its pin back without a callout coming up by itself, and a tap opens it.
TEST_F(FavouriteMap, TheMapScreenForgetsTheClosedCalloutOfARemovedFavourite) {
    // The map's screen of the moment hears the pins, as the shell wires it.
    auto env = ZVRouteScreenEnvironment::current();
    env.setProcessMapViewDelegate = [](const std::shared_ptr<QMMapViewDelegate>& d) {
        pins().setDelegate(std::dynamic_pointer_cast<ZVFavoriteMapDelegate>(d));
    };
    ZVRouteScreenEnvironment::install(std::move(env));
    auto f = place("书店", kA);
    pump(0.1);
    auto shower = std::dynamic_pointer_cast<ZVFavouriteMapShowing>(
        ui::Navigator::shared().open("Zuvo://search"));
    ASSERT_TRUE(shower);
    pump(0.1);
    shower->setMapSearchType(2);
    shower->showFavourite(f, true);
    pump(1);
    auto pin = pins().QMAnnotaitonForFavor(*f);
    ASSERT_TRUE(pin);
    ASSERT_EQ(map->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(pin.get()));

    // The star as the callout reports it.
    ASSERT_TRUE(pin->leftCalloutAccessoryView());
    pin->send(pin->annotationCalloutLeftAccessoryTappedSelector, *pin->leftCalloutAccessoryView());
    pump(1);
    EXPECT_FALSE(manager().isFavourite(*f));
    auto plain = pins().currentSelectedView();
    ASSERT_TRUE(plain);

    map->selectAnnotationView(plain);
    pump(0.5);
    ASSERT_EQ(map->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(plain.get()));
    map->dismissCallout();
    pump(0.5);
    EXPECT_FALSE(pins().currentSelectedView());

    place("书店", kA);
    pump(1);
    EXPECT_FALSE(map->calloutShownAnnotation()) << "nothing was open to take over";
    ASSERT_EQ(pins().favoritePois().size(), 1u);
    auto again = pins().favoritePois().front();
    map->selectAnnotationView(again);
    pump(0.5);
    EXPECT_EQ(map->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(again.get()));
}

TEST_F(FavouriteMap, AccountChangesReloadThePins) {
    // The manager's lists of the moment, less what gets no pin.
    auto expected = [](ZVFavouritesManager::Favourites list) {
        std::vector<std::string> ids;
        for (const auto& f : list)
            if (f->type <= ZVFavourite::kHomeOrCompany) ids.push_back(f->dataId);
        return ids;
    };
    place("书店", kA);
    savedRoute("上班");
    pump(0.1);
    logIn();
    place("公园", kTo);
    pump(0.1);
    EXPECT_FALSE(pinnedIds().empty());
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(pinnedIds()), sorted(expected(manager().addressFavourites())));
    ZVAccountCenter::sharedInstance().logout();
    ns::NotificationCenter::defaultCenter().post(kNotifyLogout);
    pump(0.1);
    EXPECT_EQ(sorted(pinnedIds()), sorted(expected(manager().synchronizeFavourites())));
}

}  // namespace
}  // namespace favourites_test
