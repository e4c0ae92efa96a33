// The favourites file: tables per account, what a log-in and a log-out do to them, home and
// company, hostile values, a damaged file, and observers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"
#include "tests/app/Favourites/OtherBuildFiles.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/PassingConditions.h"

namespace {

struct Row {
    std::string dataId;
    int64_t flag;
};

class FavouritesDatabase : public ::testing::Test {
  protected:
    std::string path() const { return ns::paths::documents() + "/favourites.sqlite3"; }
    std::unique_ptr<ZVFavouritesManager> open() {
        ns::paths::ensureSandbox();
        return std::make_unique<ZVFavouritesManager>(path());
    }

    static void login(const std::string& id) {
        ZVAccountCenter::sharedInstance().login({.ID = id, .name = "n", .token = "t-" + id});
    }
    static void logout() {
        ZVAccountCenter::sharedInstance().logout();
        ns::NotificationCenter::defaultCenter().post(kNotifyLogout);
    }

    static std::shared_ptr<ZVFavourite> place(const std::string& id, double x, double y,
                                              const std::string& caption = "故宫") {
        ZVFavouritePoi poi;
        poi.dataId = id;
        poi.caption = caption;
        poi.address = "景山前街4号";
        poi.longitude = x;
        poi.latitude = y;
        return poi.favourite();
    }

    static ZVFavouriteMyPlacePtr myPlace(const std::string& id, double x) {
        auto p = std::make_shared<ZVFavouriteMyPlace>();
        p->setDataId(id);
        p->setAddress("地址" + id);
        p->setLongitude(x);
        p->setLatitude(2);
        return p;
    }

    // The rows of one table, read straight from the file.
    std::vector<Row> rows(const std::string& table) const {
        sqlite::Database db(path());
        EXPECT_TRUE(db.open());
        std::vector<Row> out;
        auto set = db.executeQuery("SELECT DATAID, FLAG FROM \"" + table + "\" ORDER BY DATAID;");
        while (set.next()) out.push_back({set.text(0), set.int64(1)});
        return out;
    }

    // Every row of the logged-out table as text, read straight from the file.
    static std::vector<std::string> everyRow(const std::string& file) {
        sqlite::Database db(file);
        EXPECT_TRUE(db.open());
        std::vector<std::string> out;
        auto set = db.executeQuery(
            "SELECT DATAID, CAPTION, FLAG, CREATETIME FROM FAVOURITE ORDER BY DATAID;");
        while (set.next())
            out.push_back(set.text(0) + "|" + set.text(1) + "|" + set.text(2) + "|" + set.text(3));
        return out;
    }

    platform::test::Sandbox sandbox_;
};

std::vector<std::string> ids(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.dataId);
    return out;
}

using Ids = std::vector<std::string>;

TEST_F(FavouritesDatabase, AnAccountTakesOverTheLoggedOutRowsAndKeepsThemAcrossARestart) {
    auto manager = open();
    auto poi = place("p1", 10, 20);
    ASSERT_TRUE(manager->addFavourite(*poi));
    manager->setHome(myPlace("h1", 5));

    login("a.b@c");
    EXPECT_EQ(ids(rows("FAVOURITEabc")), (Ids{"h1", "p1"}));
    EXPECT_EQ(ZVFavouritesDataBase::currentOperateTableName(), "FAVOURITEabc");
    EXPECT_EQ(ids(rows("FAVOURITE")), (Ids{"h1", "p1"})) << "the logged-out table is left";

    // Uploaded, then removed: kept as deleted until the deletion is uploaded.
    auto uploaded = manager->favouriteWithDataId("p1");
    uploaded->cloudId = "c1";
    ASSERT_TRUE(manager->addFavourite(*uploaded, false));
    ASSERT_TRUE(manager->cancelFavourite(*uploaded));
    EXPECT_EQ(manager->favouriteWithDataId("p1")->flag, ZVFavourite::kDeleted);
    EXPECT_FALSE(manager->isFavourite(*poi));
    EXPECT_EQ(manager->deleteFavourites().size(), 1u);
    // A place saved and uploaded stays with the account.
    auto kept = place("p2", 30, 40, "天坛");
    kept->cloudId = "c2";
    kept->flag = ZVFavourite::kSynchronised;
    ASSERT_TRUE(manager->addFavourite(*kept, false));

    // What the account had not uploaded becomes the logged-out user's; the home taken over at
    // the login goes with the kept addresses.
    logout();
    EXPECT_EQ(ids(rows("FAVOURITEabc")), (Ids{"p2"}));
    const auto common = rows("FAVOURITE");
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(common[0].dataId, "p1");
    EXPECT_EQ(common[0].flag, ZVFavourite::kDeleted);
    EXPECT_FALSE(manager->isHomeSet());

    manager.reset();
    manager = open();
    EXPECT_EQ(manager->favourites().size(), 1u);
    login("a.b@c");
    EXPECT_EQ(manager->favourites().size(), 2u);
    EXPECT_EQ(manager->favouriteWithDataId("p1")->cloudId, std::optional<std::string>("c1"));
    EXPECT_EQ(manager->favouriteWithDataId("p1")->flag, ZVFavourite::kDeleted);
    manager->resetFavourites();
    EXPECT_EQ(ids(rows("FAVOURITEabc")), (Ids{"p2"}));
    EXPECT_EQ(rows("FAVOURITEabc")[0].flag, ZVFavourite::kSynchronised);
}

TEST_F(FavouritesDatabase, PendingRowsGoToTheLoggedOutUserAtLogout) {
    auto manager = open();
    login("first@x.y");
    auto mine = place("a-only", 1, 1);
    ASSERT_TRUE(manager->addFavourite(*mine));
    logout();
    EXPECT_TRUE(manager->isFavouriteWithDataId("a-only")) << "the person keeps what they saved";
    EXPECT_TRUE(rows("FAVOURITEfirstxy").empty());

    // Logging out again with nothing pending empties the logged-out table.
    login("first@x.y");
    EXPECT_TRUE(manager->isFavouriteWithDataId("a-only"));
    logout();
    EXPECT_EQ(ids(rows("FAVOURITE")), (Ids{"a-only"}));
    auto synced = manager->favouriteWithDataId("a-only");
    ASSERT_TRUE(synced);
    login("first@x.y");
    synced->cloudId = "c9";
    synced->flag = ZVFavourite::kSynchronised;
    ASSERT_TRUE(manager->addFavourite(*synced, false));
    logout();
    EXPECT_TRUE(rows("FAVOURITE").empty());
    EXPECT_EQ(ids(rows("FAVOURITEfirstxy")), (Ids{"a-only"}));
}

TEST_F(FavouritesDatabase, HomeReplacesHomeAndAFailedReplacementKeepsTheOldOne) {
    auto manager = open();
    manager->setHome(myPlace("h1", 5));
    manager->setCompany(myPlace("w1", 6));
    auto first = manager->homeFavourite();
    first->cloudId = "cloud-home";
    first->rId = "r9";
    ASSERT_TRUE(manager->addFavourite(*first, false));

    manager->setHome(myPlace("h2", 7));
    const auto homes = manager->database().favouritesWithType(ZVFavourite::kHomeOrCompany);
    ASSERT_EQ(homes.size(), 2u);
    auto home = manager->homeFavourite();
    EXPECT_EQ(home->dataId, "h2");
    EXPECT_EQ(home->caption, "我的家");
    EXPECT_EQ(home->cloudId, std::optional<std::string>("cloud-home"));
    EXPECT_EQ(home->rId, "r9");
    EXPECT_EQ(manager->companyFavourite()->dataId, "w1");

    // The new row cannot be written: the old home must survive.
    {
        sqlite::Database db(path());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate(
            "CREATE TRIGGER refuse BEFORE INSERT ON FAVOURITE WHEN NEW.DATAID = 'h3' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    ns::test::LogCapture log;
    manager->setHome(myPlace("h3", 8));
    EXPECT_EQ(manager->homeFavourite()->dataId, "h2");

    manager->setHome(nullptr);
    EXPECT_EQ(manager->homeFavourite(), nullptr);
    EXPECT_FALSE(manager->isHomeSet());
    EXPECT_TRUE(manager->isCompanySet());
}

TEST_F(FavouritesDatabase, SavingHomeOrCompanyRaisesTheCommonAddressPrompt) {
    struct Case {
        const char* what;
        std::function<void(ZVFavouritesManager&)> save;
        bool raised;
    };
    const Case cases[] = {
        {"home", [&](ZVFavouritesManager& m) { m.setHome(myPlace("h1", 5)); }, true},
        {"company", [&](ZVFavouritesManager& m) { m.setCompany(myPlace("w1", 6)); }, true},
        {"no home", [](ZVFavouritesManager& m) { m.setHome(nullptr); }, false},
        {"a place", [&](ZVFavouritesManager& m) { m.addFavourite(*place("p1", 1, 2)); }, false},
    };
    auto manager = open();
    for (const auto& c : cases) {
        bool prompt = false;
        int sets = 0;
        ZVFavouritesManagerEnvironment env;
        env.needCommonAddressDeletePrompt = [&] { return prompt; };
        env.setNeedCommonAddressDeletePrompt = [&](bool on) {
            prompt = on;
            ++sets;
        };
        ZVFavouritesManagerEnvironment::install(std::move(env));
        c.save(*manager);
        EXPECT_EQ(prompt, c.raised) << c.what;
        // Raised once: a flag already up is left alone.
        c.save(*manager);
        EXPECT_EQ(sets, c.raised ? 1 : 0) << c.what;
    }
    ZVFavouritesManagerEnvironment::install({});
}

TEST_F(FavouritesDatabase, LookUpsSkipHomesAndDeletedRowsAndEmptyDataRoundTrips) {
    auto manager = open();
    EXPECT_TRUE(manager->favourites().empty());
    EXPECT_EQ(manager->favouriteWithDataId("none"), nullptr);
    auto poi = place("p1", 10, 20);
    ASSERT_TRUE(manager->addFavourite(*poi));
    manager->setHome(myPlace("h1", 30));

    auto sameSpot = place("other-id", 10, 20);
    EXPECT_TRUE(manager->isFavourite(*sameSpot));
    auto atHome = place("x", 30, 2);
    EXPECT_FALSE(manager->isFavourite(*atHome));
    EXPECT_FALSE(manager->isFavourite(*manager->homeFavourite()));
    Coord at(10, 20);
    EXPECT_EQ(manager->favouriteWithCoordinate(&at)->dataId, "p1");

    ZVFavourite bare;
    bare.dataId = "bare";
    EXPECT_FALSE(manager->addFavourite(bare)) << "no caption";
    bare.caption = "无数据";
    ASSERT_TRUE(manager->addFavourite(bare));
    auto back = manager->favouriteWithDataId("bare");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->data.empty());
    EXPECT_EQ(back->cloudId, std::nullopt);
    EXPECT_EQ(favourite::origin(*back), nullptr);
    EXPECT_EQ(favourite::coordinate(*back), nullptr);
    EXPECT_FALSE(favourite::isHome(*back));

    ASSERT_TRUE(manager->cancelFavourite(*poi));
    EXPECT_FALSE(manager->isFavourite(*sameSpot));
    EXPECT_EQ(manager->favouriteWithDataId("p1"), nullptr) << "never uploaded: gone at once";
}

TEST_F(FavouritesDatabase, HostileTextIsStoredAndReadBackVerbatim) {
    auto manager = open();
    const std::string texts[] = {
        "O'Brien's \"place\"",  "x'); DROP TABLE FAVOURITE; --",   "🚗 加油站 ☕",
        std::string(2000, 'k'), std::string("bad \xff\xfe utf-8"),
    };
    int n = 0;
    for (const auto& text : texts) {
        auto f = place(text, n, n, text);
        f->cloudId = text;
        ASSERT_TRUE(manager->addFavourite(*f)) << n;
        auto back = manager->favouriteWithDataId(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(back->caption, text);
        EXPECT_EQ(back->cloudId, std::optional<std::string>(text));
        EXPECT_TRUE(manager->deleteFavouriteWithCloudId(text));
        EXPECT_EQ(manager->favouriteWithDataId(text), nullptr);
        ++n;
    }
    EXPECT_TRUE(manager->favourites().empty());

    // An account id that is no plain identifier still names its own table.
    login("we'ird\"id@x.y");
    auto f = place("q", 1, 1);
    ASSERT_TRUE(manager->addFavourite(*f));
    EXPECT_EQ(ids(rows("FAVOURITEwe'ird\"\"idxy")), (Ids{"q"}));
    logout();
}

TEST_F(FavouritesDatabase, ADamagedFileIsSetAsideAndANewOneStarted) {
    ns::paths::ensureSandbox();
    {
        std::ofstream junk(path(), std::ios::binary);
        junk << std::string(4096, '\x5a');
    }
    ns::test::LogCapture log;
    auto manager = open();
    EXPECT_TRUE(log.contains("set aside"));
    EXPECT_TRUE(ns::files::exists(path() + ".corrupt"));
    auto f = place("p", 1, 1);
    EXPECT_TRUE(manager->addFavourite(*f));
    EXPECT_EQ(manager->favourites().size(), 1u);
}

// A file cut short (a full disk, a copy that stopped) and a folder where the file should be are
// set aside as a damaged file is.
TEST_F(FavouritesDatabase, ACutFileOrAFolderInItsPlaceIsSetAside) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "cut");
        {
            auto manager = open();
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(manager->addFavourite(
                    *place("p" + std::to_string(i), i, i, std::string(200, 'x'))));
        }
        ns::files::removeAll(path() + ".corrupt");
        if (folder) {
            ns::files::removeAll(path());
            std::filesystem::create_directory(path());
        } else {
            std::filesystem::resize_file(path(), std::filesystem::file_size(path()) / 2);
        }
        ns::test::LogCapture log;
        auto manager = open();
        EXPECT_TRUE(log.contains("set aside"));
        EXPECT_TRUE(ns::files::exists(path() + ".corrupt"));
        EXPECT_TRUE(manager->addFavourite(*place("new", 1, 1)));
        EXPECT_EQ(manager->favourites().size(), 1u);
        manager.reset();
        ns::files::removeAll(path());
    }
}

// The whole check reads every page of the file at each opening: it is made once for each state
// of the file. A file still as it was when it checked whole opens without it; one changed since
// is checked again, and damaged content is set aside whatever the note beside it says; damage a
// read meets while the store runs takes the note away, so that the next opening checks.
TEST_F(FavouritesDatabase, TheWholeCheckIsMadeOnceForEachStateOfTheFile) {
    const auto checksAtOpening = [this] {
        const int before = ZVBaseDataBase::wholeChecksForTesting();
        auto manager = open();
        return ZVBaseDataBase::wholeChecksForTesting() - before;
    };
    const auto fill = [this] {
        auto manager = open();
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(manager->addFavourite(
                *place("p" + std::to_string(i), i, i, std::string(200, 'x'))));
    };
    // A page in the middle of the file overwritten, as a disk's fault or another program
    // leaves it.
    const auto damage = [this] {
        std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(std::filesystem::file_size(path()) / 2 / 4096 * 4096));
        file << std::string(4096, '\x5a');
    };
    const std::string note = path() + "-checked";
    fill();
    EXPECT_EQ(checksAtOpening(), 1) << "written since its check";
    EXPECT_TRUE(ns::files::exists(note));
    EXPECT_EQ(checksAtOpening(), 0);
    EXPECT_EQ(checksAtOpening(), 0);

    damage();
    {
        ns::test::LogCapture log;
        EXPECT_EQ(checksAtOpening(), 2) << "the damaged file, then the new one";
        EXPECT_TRUE(log.contains("set aside"));
        EXPECT_TRUE(ns::files::exists(path() + ".corrupt"));
    }

    ns::files::removeAll(path());
    fill();
    EXPECT_EQ(checksAtOpening(), 1);
    {
        auto manager = open();
        ASSERT_TRUE(ns::files::exists(note));
        damage();
        ns::test::LogCapture log;
        manager->database().placedFavourites(false);
        EXPECT_FALSE(ns::files::exists(note)) << "damage met while running";
    }

    // The same met by a statement of the store's own connection takes both notes away.
    ns::files::removeAll(path());
    fill();
    EXPECT_EQ(checksAtOpening(), 1);
    {
        auto manager = open();
        manager->database().placedFavourites(false);
        const std::string pins = path() + "-pins";
        ASSERT_TRUE(ns::files::exists(note));
        ASSERT_TRUE(ns::files::exists(pins));
        damage();
        ns::test::LogCapture log;
        manager->database().favouritesWithQuerySQL("SELECT * FROM %@;");
        EXPECT_FALSE(ns::files::exists(note)) << "damage met by the store's own statement";
        EXPECT_FALSE(ns::files::exists(pins)) << "damage met by the store's own statement";
    }
}

// A file another build left: its rows are read by name and the table brought up to the
// store's shape, each old row holding what a new one holds; the store writes as before, and the
// next opening finds nothing more to do. What cannot be brought up is set aside whole, for
// that build, and a new file started.
TEST_F(FavouritesDatabase, AFileOfAnotherBuildIsBroughtUpOrSetAside) {
    using favourites_files::OtherBuild;
    struct Case {
        const char* name;
        OtherBuild build;
        bool setAside;
        std::vector<std::string> listed;  // caption/type/flag of the old rows
    };
    const Case cases[] = {
        {"earlier", OtherBuild::kEarlier, false, {"东湖/0/1"}},
        {"earlier without a key",
         OtherBuild::kEarlierWithoutKey,
         false,
         {"东湖/0/1", "东湖2/0/1", "东湖3/0/1"}},
        {"later", OtherBuild::kLater, false, {"东湖/0/0"}},
        {"a view", OtherBuild::kEarlierView, true, {}},
        {"a number key", OtherBuild::kNumberKey, true, {}},
        {"a cloud id required", OtherBuild::kCloudIdRequired, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ns::paths::ensureSandbox();
        ns::files::removeAll(path() + ".corrupt");
        favourites_files::writeOtherBuild(path(), c.build, "东湖");
        std::unique_ptr<ZVFavouritesManager> manager;
        {
            ns::test::LogCapture log;
            manager = open();
            EXPECT_EQ(log.contains("set aside"), c.setAside);
            EXPECT_EQ(ns::files::exists(path() + ".corrupt"), c.setAside);
        }
        std::vector<std::string> listed;
        for (const auto& f : manager->favourites()) {
            EXPECT_FALSE(f->dataId.empty());
            listed.push_back(f->caption + "/" + std::to_string(f->type) + "/" +
                             std::to_string(f->flag));
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed);
        if (!c.listed.empty()) {
            auto old = manager->favouriteWithDataId("old-place");
            ASSERT_TRUE(old);
            EXPECT_EQ(old->data, favourites_files::payloadOf("东湖"));
        }
        auto starred = place("new-place", 1, 1, "西湖停车场");
        ASSERT_TRUE(manager->addFavourite(*starred));
        ASSERT_TRUE(manager->addFavourite(*starred)) << "written again, it replaces itself";
        ASSERT_TRUE(manager->favouriteWithDataId("new-place"));
        EXPECT_EQ(manager->favouriteWithDataId("new-place")->caption, "西湖停车场");
        EXPECT_EQ(manager->favourites().size(), c.listed.size() + 1);

        manager.reset();
        ns::test::LogCapture again;
        manager = open();
        EXPECT_FALSE(again.contains("brought up"));
        EXPECT_FALSE(again.contains("set aside"));
        EXPECT_EQ(manager->favourites().size(), c.listed.size() + 1);
        manager.reset();
        sqlite::Database file(path());
        ASSERT_TRUE(file.open());
        if (c.build == OtherBuild::kLater) {
            // The later build's own columns and version stay for it.
            auto row =
                file.executeQuery("SELECT NOTE, COLOUR FROM FAVOURITE WHERE DATAID = 'old-place';");
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.text(0), "by the lake");
            EXPECT_EQ(row.int64(1), 3);
            auto version = file.executeQuery("PRAGMA user_version;");
            ASSERT_TRUE(version.next());
            EXPECT_EQ(version.int64(0), 99);
        }
        if (c.setAside) {
            // The file set aside is the other build's, as it was.
            sqlite::Database aside(path() + ".corrupt");
            ASSERT_TRUE(aside.open());
            auto rows = aside.executeQuery("SELECT CAPTION FROM FAVOURITE;");
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.text(0), "东湖");
        }
    }
}

// The map's pins take each place's position as the store reads it straight from the record's
// archive: for every form a payload may have, it is what decoding the record gives, and none
// where decoding gives none.
TEST_F(FavouritesDatabase, PositionsReadForThePinsAreThoseOfTheDecodedRecords) {
    auto manager = open();
    const std::string poi = R"({"$class":"ZVFavouritePoi","FavorPoi.caption":"c",)";
    auto archived = [](auto payload) { return payload.favourite()->data; };
    ZVFavouritePoi saved;
    saved.caption = "鼓楼";
    saved.address = "钟鼓楼\"广场\\,\"FavorPoi.longitude\":9";
    saved.longitude = 12946000.25;
    saved.latitude = 4838000.125;
    ZVFavouriteMarker marker;
    marker.caption = "旧址";
    marker.longitude = -3.5;
    marker.latitude = 1e-7;
    ZVFavouriteMyPlace home;
    home.setAddress("家的地址");
    home.setLongitude(7);
    home.setLatitude(8);
    home.setPlaceType(0);
    struct Case {
        const char* id;
        int type;
        int flag;
        std::string data;
    };
    const Case cases[] = {
        {"saved", ZVFavourite::kPlace, ZVFavourite::kAdded, archived(saved)},
        {"marker", ZVFavourite::kMarker, ZVFavourite::kAdded, archived(marker)},
        {"home", ZVFavourite::kHomeOrCompany, ZVFavourite::kAdded, archived(home)},
        {"whole numbers", 0, 1, poi + R"("FavorPoi.longitude":116,"FavorPoi.latitude":-40})"},
        {"spaced", 0, 1,
         " {\n \"$class\" : \"ZVFavouritePoi\" ,\t\"FavorPoi.latitude\" : 4e1 , "
         "\"FavorPoi.longitude\":1.5E2 }\r\n"},
        {"escaped name", 0, 1,
         R"({"$class":"ZVFavouritePoi","FavorPoi.longitud\u0065":7,"FavorPoi.latitude":8})"},
        {"nested later member", 0, 1,
         R"({"$class":"ZVFavouritePoi","later":{"FavorPoi.longitude":99,"x":[1,{"a":null}]},)"
         R"("FavorPoi.longitude":3,"FavorPoi.latitude":4})"},
        {"not a number", 0, 1, poi + R"("FavorPoi.longitude":NaN,"FavorPoi.latitude":2})"},
        {"beyond a double", 0, 1, poi + R"("FavorPoi.longitude":1e999,"FavorPoi.latitude":2})"},
        {"text for a number", 0, 1, poi + R"("FavorPoi.longitude":"5","FavorPoi.latitude":2})"},
        {"no latitude", 0, 1, poi + R"("FavorPoi.longitude":5})"},
        {"a member twice", 0, 1,
         poi + R"("FavorPoi.longitude":5,"FavorPoi.latitude":2,"FavorPoi.longitude":6})"},
        {"more after it", 0, 1, poi + R"("FavorPoi.longitude":5,"FavorPoi.latitude":2}x)"},
        {"cut", 0, 1, poi + R"("FavorPoi.longitude":5,"FavorPoi.latitude":2)"},
        {"another class", 0, 1, R"({"$class":"ZVFavouriteNavi","FavorPoi.longitude":5})"},
        {"no payload", 0, 1, ""},
        {"a route", ZVFavourite::kDriveRoute, 1, archived(saved)},
        {"deleted", 0, ZVFavourite::kDeleted, archived(saved)},
        {"synchronised", 0, ZVFavourite::kSynchronised, archived(saved)},
    };
    // Newest last.
    int64_t time = 1000;
    for (const Case& c : cases) {
        ZVFavourite f;
        f.dataId = c.id;
        f.caption = c.id;
        f.type = c.type;
        f.flag = c.flag;
        f.data = c.data;
        f.createTime = std::to_string(time++);
        ASSERT_TRUE(manager->database().insertFavourite(f, "FAVOURITE")) << c.id;
    }
    struct Spot {
        std::string id;
        double x, y;
        bool operator==(const Spot&) const = default;
    };
    for (const bool pendingOnly : {false, true}) {
        SCOPED_TRACE(pendingOnly ? "pending" : "listed");
        std::vector<Spot> expected;
        const auto list =
            pendingOnly ? manager->synchronizeFavourites() : manager->addressFavourites();
        for (const auto& f : list) {
            if (f->type > ZVFavourite::kHomeOrCompany) continue;
            if (const CoordPtr at = favourite::coordinate(*f))
                expected.push_back({f->dataId, at->x(), at->y()});
        }
        ASSERT_GE(expected.size(), 8u);
        // Read from the records, then from the note that read left.
        for (const int wholeReads : {1, 0}) {
            SCOPED_TRACE(wholeReads ? "from the records" : "from the note");
            const int before = ZVFavouritesDataBase::wholePinReadsForTesting();
            std::vector<Spot> read;
            for (const auto& p : manager->database().placedFavourites(pendingOnly)) {
                read.push_back({p.dataId, p.x, p.y});
                EXPECT_EQ(p.record != nullptr, p.type == ZVFavourite::kHomeOrCompany) << p.dataId;
                if (p.record) {
                    EXPECT_TRUE(favourite::isHome(*p.record));
                }
            }
            EXPECT_EQ(ZVFavouritesDataBase::wholePinReadsForTesting() - before, wholeReads);
            ASSERT_EQ(read.size(), expected.size());
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i].id, expected[i].id);
                EXPECT_EQ(read[i].x, expected[i].x) << read[i].id;
                EXPECT_EQ(read[i].y, expected[i].y) << read[i].id;
            }
        }
    }
}

// A place as the pins' read gives it, with the data id of the record it carries.
struct PinSpot {
    std::string id;
    int type;
    double x, y;
    std::string record;
    bool operator==(const PinSpot&) const = default;
};
void PrintTo(const PinSpot& s, std::ostream* os) {
    *os << s.id << " " << s.type << " " << s.x << " " << s.y << " " << s.record;
}

// The pins' positions are read from every record once for each state of the file: the next
// read of a file still as it was takes them from the note the whole read left. A change to the
// file, or a note for another table or that does not read whole (cut, even at the end of a
// line; a number out of range; a route's type; a length past its end; a folder in its place)
// sends the read back to the records, with the same answer.
TEST_F(FavouritesDatabase, ThePinsPositionsAreReadWholeOnceForEachStateOfTheFile) {
    auto manager = open();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(manager->addFavourite(*place("p\n " + std::to_string(i), 100.1 + i, 0.3 - i)));
    // The home is the newest: saved in a later millisecond than the last place (in the same
    // one the two would come by their ids).
    for (const int64_t last = ns::Clock::nowMs(); ns::Clock::nowMs() == last;)
        std::this_thread::yield();
    manager->setHome(myPlace("h1", 5));
    auto& store = manager->database();
    const std::string note = path() + "-pins";
    // The read, and whether it went through every record.
    const auto read = [&store](bool pendingOnly = false) {
        const int before = ZVFavouritesDataBase::wholePinReadsForTesting();
        std::vector<PinSpot> out;
        for (const auto& p : store.placedFavourites(pendingOnly))
            out.push_back({p.dataId, p.type, p.x, p.y, p.record ? p.record->dataId : ""});
        return std::make_pair(out, ZVFavouritesDataBase::wholePinReadsForTesting() != before);
    };
    // Counting the table reads all of it: only a note for the file as it is asks for it.
    const int counted = ZVFavouritesDataBase::tableCountsForTesting();
    const auto [whole, first] = read();
    EXPECT_TRUE(first);
    EXPECT_EQ(ZVFavouritesDataBase::tableCountsForTesting(), counted);
    ASSERT_EQ(whole.size(), 31u);
    EXPECT_EQ(whole.front().record, "h1");
    EXPECT_EQ(read(), std::make_pair(whole, false));
    EXPECT_EQ(ZVFavouritesDataBase::tableCountsForTesting(), counted + 1);
    // The map's index takes the same places, numbered newest first from the count of all, and
    // home apart.
    {
        const auto pins = store.placedPins(false);
        ASSERT_EQ(pins.myPlaces.size(), 1u);
        EXPECT_EQ(pins.myPlaces.front()->dataId, "h1");
        ASSERT_EQ(pins.spots.size(), whole.size() - 1);
        for (size_t i = 0; i < pins.spots.size(); ++i) {
            const ZVFavouriteSpot& s = pins.spots[i];
            EXPECT_EQ(PinSpot({s.dataId, 0, s.x, s.y, ""}), whole[i + 1]);
            EXPECT_EQ(s.order, whole.size() - 1 - i);
        }
    }
    EXPECT_EQ(read(true), std::make_pair(whole, true)) << "the rows not synchronised";
    EXPECT_EQ(read(true), std::make_pair(whole, false));
    EXPECT_EQ(read(), std::make_pair(whole, true)) << "one note, of the last whole read";
    EXPECT_EQ(read(), std::make_pair(whole, false));

    const std::string good = *ns::files::readAll(note);
    // After the three lines that say which file, table and rows the note is for.
    size_t firstLine = 0;
    for (int line = 0; line < 3; ++line) firstLine = good.find('\n', firstLine) + 1;
    const size_t firstX = good.find(' ', firstLine) + 1;
    const size_t lastLength = good.rfind(' ', good.rfind(':')) + 1;
    const std::pair<const char*, std::string> hostile[] = {
        {"cut", good.substr(0, good.size() / 2)},
        {"cut at a line's end", good.substr(0, good.rfind("end "))},
        {"a place left out",
         good.substr(0, firstLine) + good.substr(good.find('\n', firstLine) + 1)},
        {"a number out of range",
         good.substr(0, firstX) + "1e999" + good.substr(good.find(' ', firstX))},
        {"a route's type", good.substr(0, firstLine) + "4" + good.substr(firstLine + 1)},
        {"a length past the end",
         good.substr(0, lastLength) + "99999" + good.substr(good.find(':', lastLength))},
        {"empty", ""},
        {"another table", std::string(good).replace(good.find(":FAVOURITE"), 10, ":FAVOURITF")},
        // The note is only a cache: a place off the map, or a count of rows or places that is
        // not the table's, is not its.
        {"a place moved off the map",
         good.substr(0, firstX) + "9e15" + good.substr(good.find(' ', firstX))},
        {"another count of rows", good.substr(0, good.rfind(' ') + 1) + "32\n"},
        {"places made up past the rows",
         good.substr(0, good.rfind("end ")) + "0 1 2 4:made\n0 1 2 5:made2\nend 33 33\n"},
    };
    for (const auto& [what, bytes] : hostile) {
        SCOPED_TRACE(what);
        ASSERT_NE(bytes, good);
        ASSERT_TRUE(ns::files::writeAtomically(note, bytes));
        EXPECT_EQ(read(), std::make_pair(whole, true));
        EXPECT_EQ(*ns::files::readAll(note), good) << "noted again";
    }
    ns::files::removeAll(note);
    std::filesystem::create_directory(note);
    EXPECT_EQ(read(), std::make_pair(whole, true)) << "a folder";
    EXPECT_EQ(read(), std::make_pair(whole, true));
    ns::files::removeAll(note);

    // A read cut short (another connection holds the file past a statement's wait) is not noted.
    {
        sqlite::Database other(path());
        ASSERT_TRUE(other.open());
        sqlite::Database::setBusyTimeoutMs(50);
        ZVFavouritesDataBase::setPlacedPieceHookForTesting([&other] { other.begin(); });
        const auto [cut, wholeRead] = read();
        ZVFavouritesDataBase::setPlacedPieceHookForTesting({});
        sqlite::Database::setBusyTimeoutMs(sqlite::Database::kDefaultBusyTimeoutMs);
        other.rollback();
        EXPECT_TRUE(wholeRead);
        EXPECT_LT(cut.size(), whole.size());
    }
    EXPECT_EQ(read(), std::make_pair(whole, true)) << "the cut read was noted";

    // A change by this store or another program: read from the records again.
    ASSERT_TRUE(manager->addFavourite(*place("new", 7, 8)));
    auto [changed, wholeAgain] = read();
    EXPECT_TRUE(wholeAgain);
    ASSERT_EQ(changed.size(), 32u);
    EXPECT_EQ(changed.front().id, "new");
    {
        sqlite::Database other(path());
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(other.executeUpdate("DELETE FROM FAVOURITE WHERE DATAID = 'new';"));
    }
    EXPECT_EQ(read(), std::make_pair(whole, true));
    EXPECT_EQ(read(), std::make_pair(whole, false));
}

// Each note is written to a new file of the store's own and renamed over the note when whole:
// a note that is a second name of another file is replaced, never written through, and a link,
// a FIFO or a folder at a note's name stays as it is, the file a link names untouched.
TEST_F(FavouritesDatabase, ANoteReplacesOnlyANoteAndNeverWritesThroughWhatStandsAtItsName) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(open()->addFavourite(*place("p1", 10, 20)));
    const std::string theirs = ns::paths::documents() + "/theirs";
    enum Kind { kSecondName, kLink, kFifo, kFolder };
    for (const std::string& note : {path() + "-checked", path() + "-pins"}) {
        for (const Kind kind : {kSecondName, kLink, kFifo, kFolder}) {
            SCOPED_TRACE(note + ", kind " + std::to_string(kind));
            ns::files::removeAll(note);
            ASSERT_TRUE(ns::files::writeAtomically(theirs, "theirs"));
            const int made = kind == kSecondName ? ::link(theirs.c_str(), note.c_str())
                             : kind == kLink     ? ::symlink(theirs.c_str(), note.c_str())
                             : kind == kFifo     ? ::mkfifo(note.c_str(), 0600)
                                                 : ::mkdir(note.c_str(), 0755);
            ASSERT_EQ(made, 0);
            const fs::file_type stood = fs::symlink_status(note).type();
            {
                // Opening checks the file whole against the checked note; the pins' read is
                // whole against the pins' note. Each writes its note anew.
                auto manager = open();
                manager->database().placedFavourites(false);
            }
            EXPECT_EQ(ns::files::readAll(theirs).value_or(""), "theirs");
            if (kind == kSecondName) {
                EXPECT_FALSE(fs::equivalent(note, theirs));
                EXPECT_NE(ns::files::readAll(note).value_or("theirs"), "theirs");
            } else {
                EXPECT_EQ(fs::symlink_status(note).type(), stood);
            }
        }
    }
    for (const std::string& name : ns::files::list(ns::paths::documents()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
}

// The pins' read of a long list runs beside the launch, whose home page asks the store for home
// and company on the main thread: those answers never wait for a piece of the read.
TEST_F(FavouritesDatabase, ThePinsReadLeavesTheStoreFreeForOtherCallers) {
    auto manager = open();
    ASSERT_TRUE(manager->addFavourite(*place("p1", 1, 2)));
    manager->setHome(myPlace("home", 5));
    std::promise<void> inPiece, letGo;
    std::shared_future<void> released = letGo.get_future().share();
    bool first = true;
    ZVFavouritesDataBase::setPlacedPieceHookForTesting([&] {
        if (!std::exchange(first, false)) return;
        inPiece.set_value();
        released.wait();
    });
    std::vector<ZVFavouritesDataBase::Placed> placed;
    std::thread reader([&] { placed = manager->database().placedFavourites(false); });
    inPiece.get_future().wait();
    auto asked = std::async(std::launch::async, [&] {
        return manager->database().favouritesWithType(ZVFavourite::kHomeOrCompany).size();
    });
    // A bound for a failure only: the answer comes at once, or after the piece is let go.
    const bool answered = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    letGo.set_value();
    reader.join();
    ZVFavouritesDataBase::setPlacedPieceHookForTesting({});
    EXPECT_TRUE(answered) << "the store's own connection was held by the pins' read";
    EXPECT_EQ(asked.get(), 1u);
    EXPECT_EQ(placed.size(), 2u);
}

// A long list is read a piece at a time, the file free for others between pieces: a place saved
// again meanwhile, after the piece that held it, is pinned once, where it is now.
TEST_F(FavouritesDatabase, APlaceSavedAgainDuringThePinsReadIsPinnedOnce) {
    auto manager = open();
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < 1500; ++i) list.push_back(place("p" + std::to_string(i), 100.0 + i, 50));
    ASSERT_EQ(manager->addFavourites(list), 1500);
    auto& store = manager->database();
    int pieces = 0;
    ZVFavouritesDataBase::setPlacedPieceHookForTesting([&] {
        if (++pieces == 2) {
            EXPECT_EQ(store.insert(*place("p0", 7, 8)), 0);
        }
    });
    const auto placed = store.placedFavourites(false);
    ZVFavouritesDataBase::setPlacedPieceHookForTesting({});
    ASSERT_GE(pieces, 2);
    EXPECT_EQ(placed.size(), 1500u);
    std::vector<std::pair<double, double>> p0;
    for (const auto& p : placed)
        if (p.dataId == "p0") p0.emplace_back(p.x, p.y);
    EXPECT_EQ(p0, (std::vector<std::pair<double, double>>{{7, 8}}));
}

// The pins come newest first, by their creation times as texts, whatever their lengths: times
// that share their first sixteen bytes, one ending there and others running on, come in the
// order of the whole texts, as the lists give them.
TEST_F(FavouritesDatabase, ThePinsComeNewestFirstWhateverTheLengthsOfTheirTimes) {
    auto manager = open();
    const std::vector<std::string> times = {
        "1370044800000000",  "99999999999999999",  "13700448000000005",
        "1370044800000000a", "13700448000000009",  "1370044800000001",
        "137004480000000",   "1370044800000000ab", "999"};
    for (size_t i = 0; i < times.size(); ++i) {
        auto f = place("p" + std::to_string(i), 100.0 + double(i), 50);
        f->createTime = times[i];
        ASSERT_TRUE(manager->database().insertFavourite(*f, "FAVOURITE"));
    }
    std::vector<std::string> expected = times;
    std::sort(expected.rbegin(), expected.rend());
    std::vector<std::string> read;
    for (const auto& p : manager->database().placedFavourites(false))
        read.push_back(times[size_t(std::stoi(p.dataId.substr(1)))]);
    EXPECT_EQ(read, expected);
}

// Of one creation time (a list saved at once), the larger data id comes first, by the whole
// ids' bytes: ids that share a long start, differ only past their first eight bytes after it, or
// are the start of another.
TEST_F(FavouritesDatabase, ThePinsOfOneTimeComeByTheirWholeIds) {
    auto manager = open();
    const std::vector<std::string> ids = {
        "place-abcdefgh2", "place-abcdefgh",   "place-b",  "place-abcdefgh10",
        "place-a",         "place-abcdefgi",   "place-ab", "place-abcdefgh1",
        "place-9",         "place-abcdefgh1x", "place-",   "place-abcdefgh1\x7f"};
    for (size_t i = 0; i < ids.size(); ++i) {
        auto f = place(ids[i], 100.0 + double(i), 50);
        f->createTime = "1370044800000";
        ASSERT_TRUE(manager->database().insertFavourite(*f, "FAVOURITE"));
    }
    auto later = place("place-later", 1, 2);
    later->createTime = "1370044800001";
    ASSERT_TRUE(manager->database().insertFavourite(*later, "FAVOURITE"));
    std::vector<std::string> expected = ids;
    std::sort(expected.rbegin(), expected.rend());
    expected.insert(expected.begin(), "place-later");
    std::vector<std::string> read;
    for (const auto& p : manager->database().placedFavourites(false)) read.push_back(p.dataId);
    EXPECT_EQ(read, expected);
}

// Home and company are looked up on the main thread at every launch: by the index of types,
// not by reading every row, in the file of an earlier build as in an account's table.
TEST_F(FavouritesDatabase, HomeAndCompanyAreFoundWithoutReadingEveryRow) {
    favourites_files::writeOtherBuild(path(), favourites_files::OtherBuild::kEarlier, "东湖");
    auto manager = open();
    login("a@b.c");
    manager.reset();
    sqlite::Database file(path());
    ASSERT_TRUE(file.open());
    for (const std::string table : {"FAVOURITE", "FAVOURITEabc"}) {
        auto plan = file.executeQuery("EXPLAIN QUERY PLAN SELECT * FROM \"" + table +
                                      "\" WHERE TYPE = 2 ORDER BY CREATETIME DESC;");
        std::string detail;
        while (plan.next()) detail += plan.text("detail") + "; ";
        EXPECT_NE(detail.find("USING INDEX"), std::string::npos) << table << ": " << detail;
    }
    // The index is the file's only change: the earlier build's row reads as before.
    manager = open();
    ASSERT_TRUE(manager->favouriteWithDataId("old-place"));
}

// A statement that fails says why, in the engine's words.
TEST_F(FavouritesDatabase, AFailedWriteLogsTheEnginesReason) {
    auto manager = open();
    {
        sqlite::Database other(path());
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(other.executeUpdate(
            "CREATE TRIGGER refuse BEFORE INSERT ON FAVOURITE BEGIN SELECT RAISE(ABORT, "
            "'refused by the file'); END;"));
    }
    ns::test::LogCapture log;
    auto f = place("p", 1, 1);
    EXPECT_FALSE(manager->addFavourite(*f));
    // A synchronisation's answers written back.
    EXPECT_FALSE(manager->inTransaction([&](ZVFavouritesDataBase& db, const std::string& table) {
        return db.insertFavourite(*f, table);
    }));
    const auto lines = log.lines();
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_TRUE(log.contains("Error inserting table: refused by the file")) << all;
    EXPECT_TRUE(log.contains("Error writing table:refused by the file")) << all;
}

// Every change the disk has no room for answers NO, leaves the file's rows as they were and
// names the file in the log; the kept home stays what the user set; once room returns the
// same change is written.
TEST_F(FavouritesDatabase, AChangeOnAFullDiskFailsAndLeavesTheFileAsItWas) {
    using Change = std::function<bool(ZVFavouritesManager&)>;
    const std::pair<const char*, Change> changes[] = {
        {"add", [](ZVFavouritesManager& m) { return m.addFavourite(*place("b", 3, 3)); }},
        {"rename",
         [](ZVFavouritesManager& m) {
             auto f = m.favouriteWithDataId("a");
             f->caption = "新名";
             return m.updateFavourite(*f);
         }},
        {"cancel",
         [](ZVFavouritesManager& m) { return m.cancelFavourite(*m.favouriteWithDataId("a")); }},
        {"sync",
         [](ZVFavouritesManager& m) {
             return m.inTransaction([](ZVFavouritesDataBase& db, const std::string& table) {
                 return db.insertFavourite(*place("c", 4, 4), table);
             });
         }},
        {"home",
         [](ZVFavouritesManager& m) {
             m.setHome(myPlace("h2", 7));
             return m.homeFavourite() && m.homeFavourite()->dataId == "h2";
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        platform::test::Sandbox sandbox;
        auto manager = open();
        ASSERT_TRUE(manager->addFavourite(*place("a", 1, 1)));
        manager->setHome(myPlace("h1", 5));
        const std::string file = path();
        const auto before = everyRow(file);
        ASSERT_EQ(before.size(), 2u);
        ns::test::LogCapture log;
        bool changed;
        {
            fixtures::FullDisk full;
            changed = change(*manager);
        }
        EXPECT_FALSE(changed);
        EXPECT_EQ(everyRow(file), before);
        EXPECT_TRUE(log.contains(file)) << ::testing::PrintToString(log.lines());
        // SQLite rolled the transaction back itself: there is nothing left to roll back.
        EXPECT_FALSE(log.contains("ROLLBACK")) << ::testing::PrintToString(log.lines());
        if (std::string(name) == "home") {
            EXPECT_EQ(manager->home()->dataId(), "h2");
        }
        EXPECT_TRUE(change(*manager));
        EXPECT_NE(everyRow(file), before);
    }
}

// Another process holding the file's lock while the store opens makes the check fail as busy:
// that is no damage, the rows stay where they are and are there once the lock goes.
TEST_F(FavouritesDatabase, ABusyFileIsWaitedForAndNeverSetAside) {
    {
        auto manager = open();
        for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(manager->addFavourite(*place(id, 1, 1)));
    }
    const int busyTimeout = sqlite::Database::busyTimeoutMs();
    sqlite::Database::setBusyTimeoutMs(50);
    sqlite::Database other(path());
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.executeUpdate("BEGIN EXCLUSIVE;"));
    ns::test::LogCapture log;
    auto manager = open();
    EXPECT_TRUE(log.contains("busy"));
    EXPECT_FALSE(log.contains("set aside"));
    EXPECT_FALSE(ns::files::exists(path() + ".corrupt"));
    ASSERT_TRUE(other.executeUpdate("COMMIT;"));
    sqlite::Database::setBusyTimeoutMs(busyTimeout);
    EXPECT_EQ(manager->favourites().size(), 3u);
}

// No room, no permission and too many open files say nothing of what the file holds: it is
// neither set aside nor written at the opening. A file that opens is read as it is (its
// changes answering NO), one that does not is gone without this run; either is said once, and
// the next opening has every favourite and writes again.
TEST_F(FavouritesDatabase, APassingConditionAtTheOpeningLeavesTheFileAsItIs) {
    struct Condition {
        const char* name;
        std::function<std::shared_ptr<void>()> begin;
        size_t listed;
        const char* said;
    };
    const Condition conditions[] = {
        {"read-only",
         [&] {
             std::filesystem::permissions(path(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
             return std::make_shared<fixtures::ModesHold>();
         },
         2, "is read-only"},
        // Told by the change that found no room.
        {"a full disk", [] { return std::make_shared<fixtures::FullDisk>(); }, 2, "disk I/O error"},
        {"too many open files", [] { return std::make_shared<fixtures::FewDescriptors>(); }, 0,
         "cannot be opened now"},
    };
    for (const Condition& c : conditions) {
        SCOPED_TRACE(c.name);
        platform::test::Sandbox sandbox;
        {
            auto manager = open();
            ASSERT_TRUE(manager->addFavourite(*place("a", 1, 1)));
            ASSERT_TRUE(manager->addFavourite(*place("b", 2, 2)));
        }
        const auto before = ns::files::readAll(path());
        ASSERT_TRUE(before);
        {
            ns::test::LogCapture log;
            std::unique_ptr<ZVFavouritesManager> manager;
            {
                const auto condition = c.begin();
                manager = open();
                EXPECT_EQ(manager->favourites().size(), c.listed);
                EXPECT_FALSE(manager->addFavourite(*place("c", 3, 3)));
            }
            const auto lines = log.lines();
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.find(c.said) != std::string::npos &&
                                               line.find(path()) != std::string::npos;
                                    }),
                      1)
                << ::testing::PrintToString(lines);
            EXPECT_FALSE(log.contains("set aside")) << ::testing::PrintToString(lines);
        }
        std::filesystem::permissions(
            path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_FALSE(ns::files::exists(path() + ".corrupt"));
        EXPECT_EQ(ns::files::readAll(path()), before);
        auto manager = open();
        EXPECT_EQ(manager->favourites().size(), 2u);
        EXPECT_TRUE(manager->addFavourite(*place("c", 3, 3)));
        EXPECT_EQ(manager->favourites().size(), 3u);
    }
}

// However often the file is found damaged, every copy set aside stays.
TEST_F(FavouritesDatabase, EveryDamagedFileSetAsideIsKept) {
    ns::paths::ensureSandbox();
    for (char fill : {'\x5a', '\x6b'}) {
        {
            std::ofstream junk(path(), std::ios::binary);
            junk << std::string(4096, fill);
        }
        auto manager = open();
        EXPECT_TRUE(manager->favourites().empty());
    }
    EXPECT_EQ(ns::files::readAll(path() + ".corrupt"), std::string(4096, '\x5a'));
    EXPECT_EQ(ns::files::readAll(path() + ".corrupt.1"), std::string(4096, '\x6b'));
}

// A favourite without a data id (a route saved on another device knows its cloud id only) is
// still one row: written again it replaces itself, it can be removed, and an account whose id
// names no table of its own neither copies the logged-out table into itself at its log-in nor
// empties it at its log-out.
TEST_F(FavouritesDatabase, AFavouriteWithoutAnIdIsOneRowThroughWritesAndAnIdlessLogin) {
    auto manager = open();
    auto route = place("", 1, 1, "去湖东");
    route->cloudId = "c1";
    auto other = place("", 2, 2, "去湖西");
    ASSERT_TRUE(manager->addFavourite(*route));
    ASSERT_TRUE(manager->addFavourite(*other));
    EXPECT_FALSE(route->dataId.empty()) << "the record learns the id its row is kept under";
    EXPECT_NE(route->dataId, other->dataId);
    ASSERT_TRUE(manager->addFavourite(*route));
    ASSERT_TRUE(manager->updateFavourite(*route));
    EXPECT_EQ(rows("FAVOURITE").size(), 2u);

    ns::test::LogCapture log;
    login("");
    ASSERT_EQ(ZVFavouritesDataBase::currentOperateTableName(), "FAVOURITE");
    EXPECT_EQ(manager->favourites().size(), 2u);
    ASSERT_TRUE(manager->favouriteWithCloudId("c1"));
    EXPECT_EQ(manager->favouriteWithCloudId("c1")->caption, "去湖东");
    EXPECT_FALSE(log.contains("more than one"));
    logout();
    EXPECT_EQ(manager->favourites().size(), 2u) << "an idless log-out keeps every favourite";
    login("@.");
    logout();
    EXPECT_EQ(manager->favourites().size(), 2u);

    ASSERT_TRUE(manager->cancelFavourite(*other));
    EXPECT_EQ(ids(rows("FAVOURITE")), (Ids{route->dataId}));
}

// A file written before: rows without an id, some of them copies of one favourite made by a
// log-in that copied a table into itself or by log-ins that could not delete what they moved.
TEST_F(FavouritesDatabase, AStoreWithRowsWithoutAnIdIsRepairedAtOpenWithoutLosingAFavourite) {
    ns::paths::ensureSandbox();
    {
        sqlite::Database db(path());
        ASSERT_TRUE(db.open());
        const std::string columns =
            " (DATAID TEXT PRIMARY KEY, CAPTION TEXT, DATA BLOB, CLOUDID TEXT, RID TEXT, "
            "VERSION TEXT, CREATETIME TEXT, TYPE INTEGER, FLAG INTEGER);";
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE FAVOURITE" + columns));
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE FAVOURITEabc" + columns));
        const std::string insert = " VALUES (?, ?, ?, ?, NULL, NULL, ?, 4, ?);";
        const sqlite::Value none = std::monostate{};
        const sqlite::Bytes payload{1, 2, 3};
        struct Stored {
            const char* table;
            sqlite::Value dataId;
            const char* caption;
            sqlite::Value data;
            sqlite::Value cloudId;
            const char* createTime;
            int64_t flag;
        };
        const Stored stored[] = {
            {"FAVOURITE", none, "去湖东", payload, std::string("c1"), "300", 1},
            {"FAVOURITE", none, "去湖东", payload, std::string("c1"), "300", 1},
            {"FAVOURITE", none, "去湖东", payload, std::string("c1"), "300", 1},
            {"FAVOURITE", none, "去湖东", payload, std::string("c1"), "300", 0},
            {"FAVOURITE", none, "去湖西", payload, none, "200", 1},
            {"FAVOURITE", std::string(), "去江边", none, none, "100", 1},
            {"FAVOURITE", std::string("p1"), "故宫", payload, none, "50", 0},
            {"FAVOURITEabc", none, "去湖西", payload, none, "200", 1},
            {"FAVOURITEabc", none, "去湖西", payload, none, "200", 1},
        };
        for (const auto& r : stored)
            ASSERT_TRUE(db.executeUpdate(std::string("INSERT INTO ") + r.table + insert,
                                         {r.dataId, std::string(r.caption), r.data, r.cloudId,
                                          std::string(r.createTime), r.flag}));
    }
    ns::test::LogCapture log;
    auto manager = open();
    auto listed = manager->favourites();
    std::vector<std::string> captions;
    std::set<std::string> keys;
    for (const auto& f : listed) {
        captions.push_back(f->caption + "/" + std::to_string(f->flag));
        EXPECT_FALSE(f->dataId.empty()) << f->caption;
        keys.insert(f->dataId);
    }
    // Copies alike in every column are one favourite; a row that differs (here its state) is
    // kept, to be merged by the next synchronisation rather than guessed at here.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"去江边/1", "去湖东/0", "去湖东/1", "去湖西/1", "故宫/0"}));
    EXPECT_EQ(keys.size(), listed.size());
    EXPECT_EQ(manager->favouriteWithDataId("p1")->caption, "故宫");
    EXPECT_EQ(manager->favouriteWithCloudId("c1")->data, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(rows("FAVOURITEabc").size(), 1u);
    EXPECT_FALSE(rows("FAVOURITEabc")[0].dataId.empty());

    // The ids given stay: opening again changes nothing.
    const auto before = rows("FAVOURITE");
    manager.reset();
    manager = open();
    EXPECT_EQ(ids(rows("FAVOURITE")), ids(before));
}

struct Observer : ZVFavouritesManagerDelegate {
    void collectFavourite(const ZVFavourite& f, bool success) override {
        heard.push_back(f.dataId);
        onMain = onMain && ns::isMainThread() && success;
    }
    void cancelCollectFavourite(const ZVFavourite& f, bool) override {
        heard.push_back("-" + f.dataId);
    }
    std::vector<std::string> heard;
    bool onMain = true;
};

TEST_F(FavouritesDatabase, ObserversHearOfChangesOnTheMainThread) {
    auto manager = open();
    auto observer = std::make_shared<Observer>();
    manager->addObserver(observer);
    manager->addObserver(observer);
    std::thread worker([&] {
        auto f = place("bg", 1, 1);
        manager->addFavourite(*f);
        manager->cancelFavourite(*f);
    });
    worker.join();
    EXPECT_TRUE(observer->heard.empty());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return observer->heard.size() >= 2; }, 5));
    EXPECT_EQ(observer->heard, (std::vector<std::string>{"bg", "-bg"}));
    EXPECT_TRUE(observer->onMain);
    manager->removeObserver(observer);
    auto f = place("later", 1, 1);
    manager->addFavourite(*f);
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(observer->heard.size(), 2u);
}

}  // namespace
