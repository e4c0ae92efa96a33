// The favourites screen's lists as the store reads them: the whole list and any first piece of
// it in one order, with or without the index they are read from, and a file with that index
// still the store's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Favourites/ZVFavouritesManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"

namespace {

using ScreenList = ZVFavouritesDataBase::ScreenList;
using ListedIds = std::vector<std::string>;

class FavouritesScreenLists : public ::testing::Test {
  protected:
    std::string path() const { return ns::paths::documents() + "/favourites.sqlite3"; }
    std::unique_ptr<ZVFavouritesManager> open() {
        ns::paths::ensureSandbox();
        return std::make_unique<ZVFavouritesManager>(path());
    }
    // The logged-out table's screen-list indexes, read straight from the file (the store keeps an
    // index of types of its own beside them).
    ListedIds indexes() const {
        sqlite::Database db(path());
        EXPECT_TRUE(db.open());
        ListedIds out;
        auto set = db.executeQuery(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'FAVOURITE' AND "
            "name LIKE '%@order';");
        while (set.next()) out.push_back(set.text(0));
        return out;
    }

    platform::test::Sandbox sandbox_;
};

std::shared_ptr<ZVFavourite> listedRow(const std::string& id, int type, const std::string& time,
                                       int flag = ZVFavourite::kAdded) {
    auto f = std::make_shared<ZVFavourite>();
    f->dataId = id;
    f->caption = id;
    f->type = type;
    f->createTime = time;
    f->flag = flag;
    f->data = "payload";
    return f;
}

TEST_F(FavouritesScreenLists, AFirstPieceIsTheStartOfTheWholeListWithOrWithoutTheIndex) {
    auto manager = open();
    ZVFavouritesManager::Favourites rows;
    // Places, markers, bus plans, routes and travel books, four of a kind in one millisecond,
    // some deleted, a home, and a place and a route without a creation time (listed last).
    const int types[] = {ZVFavourite::kPlace,      ZVFavourite::kMarker,
                         ZVFavourite::kBusPlan,    ZVFavourite::kDriveRoute,
                         ZVFavourite::kTravelBook, ZVFavourite::kHomeOrCompany};
    for (int i = 0; i < 90; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "f-%02d", (i * 37) % 90);
        rows.push_back(listedRow(id, types[i % 6], std::to_string(5000 + i / 4),
                                 i % 11 == 3 ? ZVFavourite::kDeleted : ZVFavourite::kAdded));
    }
    rows.push_back(listedRow("z-undated-place", ZVFavourite::kPlace, ""));
    rows.push_back(listedRow("a-undated-route", ZVFavourite::kDriveRoute, ""));
    ASSERT_EQ(manager->addFavourites(rows, false), int(rows.size()));

    auto expected = [&](ScreenList list) {
        ZVFavouritesManager::Favourites listed;
        for (const auto& f : rows) {
            const bool route =
                f->type == ZVFavourite::kDriveRoute || f->type == ZVFavourite::kTravelBook;
            // A bus plan is in both lists.
            const bool line = route || f->type == ZVFavourite::kBusPlan;
            const bool place = !route && f->type != ZVFavourite::kHomeOrCompany;
            if (f->flag != ZVFavourite::kDeleted && (list == ScreenList::kLines ? line : place))
                listed.push_back(f);
        }
        // Newest first, the undated last, one time's rows by id, the greatest first.
        std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
            if (a->createTime != b->createTime) {
                if (a->createTime.empty() || b->createTime.empty()) return b->createTime.empty();
                return a->createTime > b->createTime;
            }
            return a->dataId > b->dataId;
        });
        ListedIds ids;
        for (const auto& f : listed) ids.push_back(f->dataId);
        return ids;
    };

    auto& store = manager->database();
    const std::string table = ZVFavouritesDataBase::commonFavouriteTableName();
    EXPECT_TRUE(indexes().empty());
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        if (indexed) {
            ASSERT_TRUE(store.ensureScreenListIndex(table));
        }
        for (const ScreenList list : {ScreenList::kPlaces, ScreenList::kLines}) {
            const ListedIds whole = expected(list);
            ASSERT_GT(whole.size(), 12u);
            EXPECT_EQ(store.screenListIds(table, list), whole);
            for (const size_t n : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(11),
                                   whole.size(), whole.size() + 1}) {
                const ListedIds first(whole.begin(), whole.begin() + std::min(n, whole.size()));
                EXPECT_EQ(store.screenListIds(table, list, n), first) << n;
            }
        }
    }
    EXPECT_EQ(indexes().size(), 1u);

    // The store opens the file as its own again: nothing set aside or brought up, every row
    // there, the index kept and not made twice.
    manager.reset();
    manager = open();
    EXPECT_EQ(manager->favourites().size(), rows.size());
    EXPECT_EQ(indexes().size(), 1u);
    EXPECT_TRUE(manager->database().ensureScreenListIndex(table));
    EXPECT_EQ(indexes().size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(ns::paths::documents())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "favourites.sqlite3" || name == "favourites.sqlite3-journal" ||
                    name == "favourites.sqlite3-wal" || name == "favourites.sqlite3-shm" ||
                    name == "favourites.sqlite3-checked")
            << name;
    }
    EXPECT_EQ(manager->database().screenListIds(table, ScreenList::kPlaces),
              expected(ScreenList::kPlaces));
}

}  // namespace
