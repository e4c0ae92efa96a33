#include <random>
#include <thread>

#include "app/Favourites/Map/ZVFavoritePinIndex.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Route/ZVCalloutAnnotationView.h"
#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Button.h"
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

// A store of many places, read as at a launch: pins only where the map looks, sharing their
// pictures, following the map as it moves, and opening their callouts as one pin alone does.
TEST_F(FavouriteMap, ManyPlacesHavePinsOnlyWhereTheMapLooksAndFollowIt) {
    // A grid of 2,000 places eight times as wide and high as what the map shows, about its
    // centre: a sixteenth of them lies in the visible rectangle and the pins' margin about it.
    const NVMMapRect visible = map->visiableMapRect();
    const NVMMapPoint centre = {visible.origin.x + visible.size.width / 2,
                                visible.origin.y + visible.size.height / 2};
    constexpr int kColumns = 50, kRows = 40;
    const double dx = 8 * visible.size.width / kColumns, dy = 8 * visible.size.height / kRows;
    auto at = [&](int c, int r) {
        return Coord{centre.x + (c - kColumns / 2 + 0.5) * dx,
                     centre.y + (r - kRows / 2 + 0.5) * dy};
    };
    ZVFavouritesManager::Favourites list;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            ZVFavouritePoi p;
            p.dataId = "grid-" + std::to_string(c) + "-" + std::to_string(r);
            p.caption = p.dataId;
            p.longitude = at(c, r).x();
            p.latitude = at(c, r).y();
            list.push_back(p.favourite());
        }
    }
    ASSERT_EQ(manager().addFavourites(list), kColumns * kRows);
    // A new launch reads the store.
    pins().reset();
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    EXPECT_EQ(pins().favouriteCount(), size_t(kColumns * kRows));

    const size_t shown = pins().favoritePois().size();
    EXPECT_GT(shown, 0u);
    EXPECT_LE(shown, size_t(kColumns * kRows) / 8) << "pins only where the map looks";
    EXPECT_EQ(
        map->annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{}).size(),
        shown);
    const double aheadX = visible.size.width * ZVFavoriteMap::kAheadShare + dx;
    const double aheadY = visible.size.height * ZVFavoriteMap::kAheadShare + dy;
    for (const auto& pin : pins().favoritePois()) {
        const NVMMapPoint p = *pin->mapPoint();
        EXPECT_GT(p.x, visible.origin.x - aheadX);
        EXPECT_LT(p.x, visible.origin.x + visible.size.width + aheadX);
        EXPECT_GT(p.y, visible.origin.y - aheadY);
        EXPECT_LT(p.y, visible.origin.y + visible.size.height + aheadY);
    }
    // One picture of each kind for all the pins. The first pin is held: the map drops it once it
    // moves away, and its pictures are compared with the open callout's at the end.
    const std::shared_ptr<ZVAnnotationView> firstPin = pins().favoritePois().front();
    const auto& first = *firstPin;
    auto star = [](const ZVAnnotationView& pin) {
        auto s = std::dynamic_pointer_cast<ZVCollectView>(pin.leftCalloutAccessoryView());
        return s ? s->frontImage() : nullptr;
    };
    auto navigate = [](const ZVAnnotationView& pin) {
        auto b = std::dynamic_pointer_cast<ui::Button>(pin.rightCalloutAccessoryView());
        return b ? b->image(ui::control::kNormal) : nullptr;
    };
    ASSERT_TRUE(first.image());
    ASSERT_TRUE(navigate(first));
    for (const auto& pin : pins().favoritePois()) {
        EXPECT_EQ(pin->image(), first.image());
        EXPECT_EQ(pin->topImage(), first.topImage());
        EXPECT_EQ(star(*pin), star(first));
        EXPECT_EQ(navigate(*pin), navigate(first));
    }

    auto pinned = [](const std::string& id) {
        const auto ids = pinnedIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const std::string middle =
        "grid-" + std::to_string(kColumns / 2) + "-" + std::to_string(kRows / 2);
    const std::string corner = "grid-2-2";
    EXPECT_TRUE(pinned(middle));
    EXPECT_FALSE(pinned(corner));
    // The map goes to the grid's corner: its pins come, those of the middle go.
    map->setCenterCoordinate(at(2, 2).mapPoint());
    pump(0.1);
    EXPECT_TRUE(pinned(corner));
    EXPECT_FALSE(pinned(middle));
    EXPECT_LE(pins().favoritePois().size(), size_t(kColumns * kRows) / 8);

    // A tap the engine reports on a pin opens its callout, in the favourite's style.
    std::shared_ptr<ZVAnnotationView> pin;
    for (const auto& p : pins().favoritePois())
        if (pinned(corner) && std::any_cast<ZVFavourite>(p->data).dataId == corner) pin = p;
    ASSERT_TRUE(pin);
    // A pin whose callout never opened has not made its buttons.
    for (const auto& p : pins().favoritePois())
        EXPECT_TRUE(p->hasPendingCalloutAccessories())
            << std::any_cast<ZVFavourite>(p->data).dataId;
    map->overPoint({pin}, {pin->mapPoint()->x, pin->mapPoint()->y});
    pump(0.5);
    ASSERT_EQ(map->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(pin.get()));
    EXPECT_EQ(pin->title(), std::optional<std::string>(corner));
    // The open callout shows the yellow star and the navigate button.
    auto callout = map->annotationContainerView()->displayedAnnotationViewForAnnotation(pin.get());
    ASSERT_TRUE(callout);
    auto shownStar = std::dynamic_pointer_cast<ZVCollectView>(callout->leftCalloutAccessoryView());
    ASSERT_TRUE(shownStar);
    EXPECT_TRUE(shownStar->isFavored());
    EXPECT_EQ(shownStar, pin->leftCalloutAccessoryView());
    auto shownNavigate =
        std::dynamic_pointer_cast<ui::Button>(callout->rightCalloutAccessoryView());
    ASSERT_TRUE(shownNavigate);
    EXPECT_EQ(shownNavigate->image(ui::control::kNormal), navigate(first));
    // The open callout's pin stays while the map moves away from it.
    map->setCenterCoordinate(centre);
    pump(0.1);
    EXPECT_TRUE(pinned(corner));
    EXPECT_TRUE(pinned(middle));
}

// Where places stand closer together than a pin is wide, their pins would cover one another:
// past a few hundred in view, only the newest of each crowd gets one.
TEST_F(FavouriteMap, ACrowdOfPlacesShowsItsNewestPins) {
    const NVMMapRect visible = map->visiableMapRect();
    const NVMMapPoint centre = {visible.origin.x + visible.size.width / 2,
                                visible.origin.y + visible.size.height / 2};
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < 3000; ++i) {
        ZVFavouritePoi p;
        p.dataId = "crowd-" + std::to_string(i);
        p.caption = p.dataId;
        // Within a tenth of the view about its centre.
        p.longitude = centre.x + (i % 60 - 30) * visible.size.width / 600;
        p.latitude = centre.y + (i / 60 - 25) * visible.size.height / 500;
        auto f = p.favourite();
        f->createTime = std::to_string(1000000 + i);
        list.push_back(f);
    }
    ASSERT_EQ(manager().addFavourites(list, false), 3000);
    pins().reset();
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    const size_t shown = pins().favoritePois().size();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, 300u);
    // The newest place is never hidden by an older one.
    EXPECT_TRUE(pins().favoritePois().end() !=
                std::find_if(pins().favoritePois().begin(), pins().favoritePois().end(),
                             [](const auto& pin) {
                                 return std::any_cast<ZVFavourite>(pin->data).dataId ==
                                        "crowd-2999";
                             }));
}

// The positions a launch reads for the pins are the records' own: a place edited elsewhere has
// its pin where it was moved to at the next launch, and a home keeps its own pin.
TEST_F(FavouriteMap, ALaunchPinsEachPlaceWhereItsRecordSaysItIs) {
    auto moved = place("书店", kA);
    setMyPlace(0, "家", kTo);
    pins().reset();
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    auto pinAt = [](const std::string& id) -> std::optional<NVMMapPoint> {
        for (const auto& pin : pins().favoritePois())
            if (std::any_cast<ZVFavourite>(pin->data).dataId == id) return pin->mapPoint();
        return std::nullopt;
    };
    ASSERT_TRUE(pinAt(moved->dataId));
    EXPECT_EQ(pinAt(moved->dataId)->x, kA.mapPoint().x);
    ASSERT_TRUE(pinAt("home-家"));
    EXPECT_EQ(pinAt("home-家")->x, kTo.mapPoint().x);

    const Coord kB{kFrom.x() - 200, kFrom.y() + 100};
    favourite::setCoordinate(*moved, &kB);
    moved->data = ns::KeyedArchiver::archivedData(*favourite::origin(*moved));
    ASSERT_TRUE(manager().updateFavourite(*moved));
    pins().reset();
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    ASSERT_TRUE(pinAt(moved->dataId));
    EXPECT_EQ(pinAt(moved->dataId)->x, kB.mapPoint().x);
    EXPECT_EQ(pinAt(moved->dataId)->y, kB.mapPoint().y);
    ASSERT_TRUE(pinAt("home-家"));
    EXPECT_EQ(pins().favouriteCount(), 2u);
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
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    EXPECT_FALSE(pinnedIds().empty());
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(pinnedIds()), sorted(expected(manager().addressFavourites())));
    ZVAccountCenter::sharedInstance().logout();
    ns::NotificationCenter::defaultCenter().post(kNotifyLogout);
    ASSERT_TRUE(settle([] { return !pins().loading(); }));
    pump(0.1);
    EXPECT_EQ(sorted(pinnedIds()), sorted(expected(manager().synchronizeFavourites())));
}

// After the person's saves and removals stop for a while, the store's notes are brought up to
// date in the background: the next run opens the file without its whole check and takes the
// pins' positions from the note, the last save among them. A save within the wait puts it off.
TEST_F(FavouriteMap, TheRunAfterASaveNeitherChecksTheFileWholeNorReadsEveryRecord) {
    place("书店", kA);
    pump(2);
    auto last = place("茶馆", Coord{kA.x() + 50, kA.y()});
    ASSERT_TRUE(dispatch::test::waitIdle());
    const int checks = ZVBaseDataBase::wholeChecksForTesting();
    pump(2);
    ASSERT_TRUE(dispatch::test::waitIdle());
    EXPECT_EQ(ZVBaseDataBase::wholeChecksForTesting(), checks) << "put off by the last save";
    pump(2);
    ASSERT_TRUE(dispatch::test::waitIdle());

    const int checked = ZVBaseDataBase::wholeChecksForTesting();
    const int read = ZVFavouritesDataBase::wholePinReadsForTesting();
    restart();
    EXPECT_EQ(ZVBaseDataBase::wholeChecksForTesting(), checked);
    EXPECT_EQ(ZVFavouritesDataBase::wholePinReadsForTesting(), read);
    EXPECT_TRUE(ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*last));
}

// A set read at launch is built at once; it must answer every question as the same set put
// one spot at a time does, and take puts and removals afterwards alike: scattered places,
// crowds within one map unit (a square that splits no further) and a row of places on the
// lines between squares.
TEST(FavoritePinIndex, BuiltAtOnceAnswersAsBuiltOneSpotAtATime) {
    std::mt19937 random(84);
    std::uniform_real_distribution<double> across(0, 60000);
    std::vector<ZVFavoritePinIndex::Spot> spots;
    const auto add = [&spots](double x, double y) {
        const size_t n = spots.size();
        // Orders not in the order given, as a list read newest first is not.
        spots.push_back({"p" + std::to_string(n), x, y, uint64_t((n * 7919) % 100003 + 1)});
    };
    for (int i = 0; i < 4000; ++i) add(2.2e8 + across(random), 1.0e8 + across(random));
    for (int i = 0; i < 40; ++i) add(2.2e8 + 30000.25, 1.0e8 + 30000.5);
    for (int i = 0; i < 40; ++i) add(2.2e8 + 1024.0 * (i % 4), 1.0e8 + 30000 + i * 0.1);
    ZVFavoritePinIndex oneByOne, atOnce;
    for (const auto& s : spots) oneByOne.put(s);
    atOnce.assign(spots);
    const auto ids = [](const std::vector<const ZVFavoritePinIndex::Spot*>& shown) {
        std::vector<std::string> out;
        for (const auto* s : shown) out.push_back(s->dataId);
        return out;
    };
    const auto same = [&](const char* when) {
        ASSERT_EQ(atOnce.size(), oneByOne.size()) << when;
        EXPECT_EQ(atOnce.newestOrder(), oneByOne.newestOrder()) << when;
        const ZVFavoritePinIndex::Rect rects[] = {
            {2.2e8, 1.0e8, 2.2e8 + 60000, 1.0e8 + 60000},
            {2.2e8 + 29000, 1.0e8 + 29000, 2.2e8 + 31000, 1.0e8 + 31000},
            {2.2e8 - 10, 1.0e8 + 29990, 2.2e8 + 4000, 1.0e8 + 30010},
            {0, 0, 1, 1}};
        for (const auto& rect : rects)
            for (const double cell : {0.0, 0.5, 40.0, 900.0, 30000.0}) {
                EXPECT_EQ(ids(atOnce.shown(rect, cell)), ids(oneByOne.shown(rect, cell)))
                    << when << ": cell " << cell << " from " << rect.x0 << ", " << rect.y0;
                EXPECT_EQ(ids(atOnce.shown(rect, cell, 50)), ids(oneByOne.shown(rect, cell, 50)))
                    << when << ": cell " << cell << " at most 50";
            }
    };
    same("built");
    for (int i = 0; i < 4080; i += 3) {
        EXPECT_TRUE(atOnce.remove("p" + std::to_string(i)));
        EXPECT_TRUE(oneByOne.remove("p" + std::to_string(i)));
    }
    for (int i = 1; i < 4080; i += 5) {
        ZVFavoritePinIndex::Spot moved{"p" + std::to_string(i), 2.2e8 + across(random),
                                       1.0e8 + across(random), 200000 + uint64_t(i)};
        atOnce.put(moved);
        oneByOne.put(moved);
    }
    same("after removals and moves");
    // Every id is found where it was last put, and a removed one nowhere.
    for (int i = 0; i < 4080; ++i) {
        const std::string id = "p" + std::to_string(i);
        const auto* found = atOnce.find(id);
        const bool kept = i % 3 != 0 || i % 5 == 1;
        ASSERT_EQ(found != nullptr, kept) << id;
        if (!found) continue;
        EXPECT_EQ(found->dataId, id);
        if (i % 5 == 1) {
            EXPECT_EQ(found->order, 200000 + uint64_t(i)) << id;
        }
    }
}

}  // namespace
}  // namespace favourites_test
