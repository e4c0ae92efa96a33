// The favourites half of the map search and favourites journey: a place starred on the map is
// kept, pinned on the shared map in the next run, listed on the favourites screen and routed to
// from there; a route starred on the route screen is named, stored and listed.

#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Kit/ZVKitHelpers.h"
#include "app/Search/ZVPoi.h"
#include "platform/gfx/Image.h"
#include "platform/sqlite/Database.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/app/Favourites/FavouritesFixture.h"
#include "tests/app/Favourites/OtherBuildFiles.h"

namespace favourites_test {
namespace {

class MapSearchFavouritesEndToEnd : public FavouritesTest {
  protected:
    // A finger on the middle of `view`, as the window sees it.
    void tapOn(const ui::View& view) {
        const ui::Rect b = view.bounds();
        const ui::Point p =
            view.convertPointTo({b.x + b.width / 2, b.y + b.height / 2}, window.get());
        const double t = ns::Clock::monotonic();
        window->touch(ui::TouchPhase::kBegan, {p}, t);
        window->touch(ui::TouchPhase::kEnded, {p}, t + 0.05);
        pump(0.1);
    }
    std::shared_ptr<ZVFavouriteRenameView> renameDialog() const {
        for (const auto& v : window->subviews())
            if (auto r = std::dynamic_pointer_cast<ZVFavouriteRenameView>(v)) return r;
        return nullptr;
    }
    struct StoredRow {
        std::string caption;
        int64_t type, flag;
        bool operator==(const StoredRow&) const = default;
    };
    // The logged-out table of the favourites file, as the next run would read it.
    static std::vector<StoredRow> storedRows() {
        std::vector<StoredRow> out;
        sqlite::Database file(ns::paths::documents() + "/favourites.sqlite3");
        EXPECT_TRUE(file.open());
        auto r = file.executeQuery("SELECT CAPTION, TYPE, FLAG FROM FAVOURITE");
        while (r.next()) out.push_back({r.text("CAPTION"), r.int64("TYPE"), r.int64("FLAG")});
        return out;
    }
};

TEST_F(MapSearchFavouritesEndToEnd, AStarredPlaceIsPinnedAfterARestartAndRoutedTo) {
    auto parking = std::make_shared<ZVPoi>();
    parking->setName("湖东停车场");
    parking->setAddress("湖东路2号");
    parking->setCoordinate(std::make_shared<Coord>(kTo.x(), kTo.y()));
    // The star of a place's callout stores the place's favourite.
    auto starred = parking->favourite();
    ASSERT_TRUE(manager().addFavourite(*starred));
    pump(0.1);
    ASSERT_TRUE(ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*starred));

    // The next run: the process forgets everything, the favourites file stays.
    restart();
    auto pin = ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*starred);
    ASSERT_TRUE(pin);
    const auto onMap =
        map->annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{});
    EXPECT_NE(std::find(onMap.begin(), onMap.end(), pin), onMap.end());
    EXPECT_EQ(pin->mapPoint()->x, kTo.x());

    ASSERT_TRUE(openFavourites());
    EXPECT_EQ(favourites->favorType(), 0);
    ASSERT_EQ(favourites->favorPois().size(), 1u);
    EXPECT_EQ(row(2)->textLabel().text(), "湖东停车场");
    row(2)->navigation();
    EXPECT_EQ(count(422), 1u);
    auto& nav = ui::Navigator::shared();
    ASSERT_TRUE(
        settle([&] { return dynamic_cast<ZVRouteViewController*>(nav.topViewController()); }));
    auto* route = dynamic_cast<ZVRouteViewController*>(nav.topViewController());
    const auto& params = route->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "湖东停车场");
    auto end = std::dynamic_pointer_cast<ZVFavouritePoi>(
        std::any_cast<std::shared_ptr<ns::Archivable>>(params.at(kNavMapRouteParamEndPoi)));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->dataId, starred->dataId);
    EXPECT_FALSE(route->routesArray().empty());
}

// A home whose favourites file another build left: a place starred now is kept, and the
// favourites screen lists it and the place saved before, each under its own name.
TEST_F(MapSearchFavouritesEndToEnd, APlaceStarredOnAnotherBuildsFileIsListedByName) {
    using favourites_files::OtherBuild;
    for (const OtherBuild build : {OtherBuild::kEarlier, OtherBuild::kLater}) {
        SCOPED_TRACE(build == OtherBuild::kEarlier ? "earlier" : "later");
        favourites.reset();
        favourites_files::writeOtherBuild(ns::paths::documents() + "/favourites.sqlite3", build,
                                          "东湖停车场");
        restart();
        auto parking = std::make_shared<ZVPoi>();
        parking->setName("湖西停车场");
        parking->setAddress("湖西路2号");
        parking->setCoordinate(std::make_shared<Coord>(kTo.x(), kTo.y()));
        auto starred = parking->favourite();
        EXPECT_TRUE(manager().addFavourite(*starred)) << "the star turns yellow";
        pump(0.1);
        EXPECT_TRUE(ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*starred));

        ASSERT_TRUE(openFavourites());
        ASSERT_EQ(favourites->favorType(), 0);
        std::vector<std::string> names;
        for (size_t n = 0; n < favourites->favorPois().size(); ++n)
            if (auto* cell = row(int(2 + n))) names.push_back(cell->textLabel().text());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"东湖停车场", "湖西停车场"}));
        favourites->navigationBack();
        pump(0.5);
    }
}

// The pins of home and company on the shared map: which is which, by place type, and whether
// each shows its own picture.
std::vector<std::pair<int, bool>> myPlacePins() {
    const auto picture = [](const char* name) {
        return UIImageCommonExtension::imageWithName(name);
    };
    const auto home = picture("marker_home.png"), company = picture("marker_company.png");
    const auto same = [](const gfx::Image* a, const gfx::Image* b) {
        if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
            return false;
        for (int y = 0; y < int(a->pixelHeight()); ++y)
            for (int x = 0; x < int(a->pixelWidth()); ++x)
                if (a->pixel(x, y) != b->pixel(x, y)) return false;
        return true;
    };
    std::vector<std::pair<int, bool>> out;
    for (const auto& pin : ZVFavoriteMap::sharedInstance().favoritePois()) {
        const auto& f = std::any_cast<const ZVFavourite&>(pin->data);
        if (f.type != ZVFavourite::kHomeOrCompany) continue;
        const auto* own = f.placeType == 0 ? home.get() : company.get();
        out.emplace_back(f.placeType, same(pin->image().get(), own));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(MapSearchFavouritesEndToEnd, HomeAndCompanyKeepTheirOwnPinsAcrossRestarts) {
    // A company alone comes back from the favourites file as the company.
    setMyPlace(1, "公司", kFrom);
    pump(0.1);
    const std::vector<std::pair<int, bool>> company{{1, true}};
    ASSERT_EQ(myPlacePins(), company);
    restart();
    EXPECT_EQ(myPlacePins(), company);

    // With the home beside it, the next run shows both, each with its own picture.
    setMyPlace(0, "家", kTo);
    pump(0.1);
    const std::vector<std::pair<int, bool>> both{{0, true}, {1, true}};
    ASSERT_EQ(myPlacePins(), both);
    restart();
    EXPECT_EQ(myPlacePins(), both);
    EXPECT_EQ(
        map->annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{}).size(),
        2u);
}

TEST_F(MapSearchFavouritesEndToEnd, ARouteStarredOnTheRouteScreenIsNamedStoredAndListed) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    auto& panel = screen->driveInfoViewController();
    ASSERT_TRUE(panel.isShown());
    // The panel pulled up to its full height and its steps scrolled to the buttons row: the
    // star and the share button.
    auto& sheet = *panel.infoTableViewController()->expandableView();
    sheet.changeToHeight(sheet.maxHeight(), false);
    auto& table = *panel.infoTableViewController()->tableView();
    table.layoutIfNeeded();
    table.setContentOffset({0, table.rectForRow({0, panel.schemeButtonsRowIndex()}).y});
    table.layoutIfNeeded();
    pump(0.5);
    ZVCollectView* star = panel.favoriteButton();
    ASSERT_TRUE(star && star->window());
    tapOn(*star);
    auto dialog = renameDialog();
    ASSERT_TRUE(dialog) << "the star opens the naming pop-up";
    EXPECT_EQ(dialog->captionLabel().text(), "路线名称");
    EXPECT_EQ(dialog->textField().text(),
              "自驾：" + screen->routeInfo()->start + "到" + screen->routeInfo()->end);
    EXPECT_TRUE(storedRows().empty()) << "nothing is stored before the name is given";
    // Every row the store removes is noted, so that a favourite that is gone for a moment while
    // its server copy is saved shows, however short the moment.
    {
        sqlite::Database file(ns::paths::documents() + "/favourites.sqlite3");
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.executeUpdate("CREATE TABLE REMOVED (CAPTION TEXT)"));
        ASSERT_TRUE(
            file.executeUpdate("CREATE TRIGGER NOTE_REMOVED AFTER DELETE ON FAVOURITE "
                               "BEGIN INSERT INTO REMOVED VALUES (old.CAPTION); END"));
    }
    dialog->textField().setText("去湖东的路");
    tapOn(dialog->okButton());
    ASSERT_TRUE(settle([&] { return !storedRows().empty(); }));
    ASSERT_TRUE(dispatch::test::waitIdle());
    pump(0.5);
    {
        sqlite::Database file(ns::paths::documents() + "/favourites.sqlite3");
        ASSERT_TRUE(file.open());
        std::vector<std::string> removed;
        for (auto r = file.executeQuery("SELECT CAPTION FROM REMOVED"); r.next();)
            removed.push_back(r.text("CAPTION"));
        EXPECT_EQ(removed, std::vector<std::string>{}) << "removed for a moment";
    }
    EXPECT_EQ(
        storedRows(),
        (std::vector<StoredRow>{{"去湖东的路", ZVFavourite::kDriveRoute, ZVFavourite::kAdded}}));
    EXPECT_TRUE(star->isSelected());

    // The favourites screen lists it among the routes.
    screen->navigationController()->popViewController(false);
    pump(0.5);
    ASSERT_TRUE(openFavourites());
    ASSERT_EQ(favourites->favorType(), 1);
    ASSERT_TRUE(row(0));
    EXPECT_EQ(row(0)->textLabel().text(), "去湖东的路");
}

}  // namespace
}  // namespace favourites_test
