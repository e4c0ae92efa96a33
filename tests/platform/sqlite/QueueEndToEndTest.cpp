// One database queue used from main and from a global queue at the same time.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/dispatch/Queue.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/DatabaseQueue.h"

namespace {

TEST(PlatformEndToEnd, DatabaseQueueServesMainAndAGlobalQueueAtOnce) {
    platform::test::Sandbox sandbox;
    sqlite::DatabaseQueue queue(sandbox.root() + "/favourites.sqlite3");
    ASSERT_TRUE(queue.isOpen());
    queue.inDatabase([](sqlite::Database& db) {
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE fav (side TEXT, n INTEGER, name TEXT)"));
    });

    // 500 rows from each side, 50 per transaction, the two sides interleaving freely.
    auto insert = [&queue](const std::string& side) {
        for (int batch = 0; batch < 10; ++batch) {
            const bool committed = queue.inTransaction([&](sqlite::Database& db, bool&) {
                for (int i = 0; i < 50; ++i) {
                    const int64_t n = batch * 50 + i;
                    EXPECT_TRUE(db.executeUpdate("INSERT INTO fav VALUES (?, ?, ?)",
                                                 {side, n, "地点 " + std::to_string(n)}));
                }
            });
            EXPECT_TRUE(committed);
        }
    };
    std::atomic<bool> backgroundDone{false};
    dispatch::globalQueue().async([&] {
        insert("global");
        backgroundDone = true;
        dispatch::mainQueue().async([] {});  // wakes main to look again
    });
    insert("main");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return backgroundDone.load(); }, 60));

    // A transaction asked to roll back leaves nothing behind.
    EXPECT_FALSE(queue.inTransaction([](sqlite::Database& db, bool& rollback) {
        db.executeUpdate("INSERT INTO fav VALUES ('main', 9999, 'gone')");
        rollback = true;
    }));

    queue.inDatabase([](sqlite::Database& db) {
        for (const char* side : {"main", "global"}) {
            auto rs = db.executeQuery("SELECT n, name FROM fav WHERE side = ? ORDER BY n",
                                      {std::string(side)});
            int64_t expected = 0;
            while (rs.next()) {
                EXPECT_EQ(rs.int64("n"), expected);
                EXPECT_EQ(rs.text("name"), "地点 " + std::to_string(expected));
                ++expected;
            }
            EXPECT_EQ(expected, 500) << side;
        }
        auto gone = db.executeQuery("SELECT count(*) FROM fav WHERE n = 9999");
        ASSERT_TRUE(gone.next());
        EXPECT_EQ(gone.int64(0), 0);
    });
}

}  // namespace
