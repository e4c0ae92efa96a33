#include "platform/sqlite/Database.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/sqlite/DatabaseQueue.h"

namespace {

namespace fs = std::filesystem;

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zuvo-sqlite-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    // What another program sees in the file, through the sqlite3 command-line shell.
    static std::string cli(const std::string& path, const std::string& sql) {
        std::string out;
        FILE* p = popen(("sqlite3 '" + path + "' \"" + sql + "\"").c_str(), "r");
        if (p == nullptr) return "popen failed";
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
        return out;
    }

    fs::path dir_;
};

TEST_F(DatabaseTest, BoundValuesOfEveryTypeReadBackByNameAndIndex) {
    const std::string path = file("values.sqlite3");
    sqlite::Database db(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n)"));
    const sqlite::Bytes blob{0x00, 0xff, 0x00, 0x41};
    ASSERT_TRUE(db.executeUpdate(
        "INSERT INTO t VALUES (?, ?, ?, ?, ?)",
        {int64_t(9007199254740993), 2.5, std::string("北京 西站"), blob, std::monostate{}}));
    EXPECT_EQ(db.lastInsertRowId(), 1);
    EXPECT_EQ(db.changes(), 1);
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t (b) VALUES (?)", {sqlite::Bytes{}}));

    sqlite::ResultSet rs = db.executeQuery("SELECT * FROM t ORDER BY rowid");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64("i"), 9007199254740993);
    EXPECT_EQ(rs.real("R"), 2.5);
    EXPECT_EQ(rs.text(2), "北京 西站");
    EXPECT_EQ(rs.blob("b"), blob);
    EXPECT_TRUE(rs.isNull("n"));
    EXPECT_FALSE(rs.isNull("i"));
    // Unknown columns read as empty instead of touching memory they do not own.
    EXPECT_EQ(rs.int64("missing"), 0);
    EXPECT_EQ(rs.text(99), "");
    EXPECT_TRUE(rs.isNull(-1));
    ASSERT_TRUE(rs.next());
    EXPECT_FALSE(rs.isNull("b")) << "an empty BLOB is not null";
    EXPECT_TRUE(rs.blob("b").empty());
    EXPECT_FALSE(rs.next());
    rs.close();
    db.close();

    EXPECT_EQ(cli(path, "SELECT i, r, s, hex(b), typeof(n) FROM t WHERE rowid = 1"),
              "9007199254740993|2.5|北京 西站|00FF0041|null\n");
}

TEST_F(DatabaseTest, FailuresAreReportedWithAMessage) {
    sqlite::Database db(file("errors.sqlite3"));
    EXPECT_FALSE(db.executeUpdate("CREATE TABLE t (a)")) << "not open yet";
    EXPECT_FALSE(db.lastErrorMessage().empty());
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (a UNIQUE)"));
    EXPECT_TRUE(db.tableExists("T"));
    EXPECT_FALSE(db.tableExists("u"));

    EXPECT_FALSE(db.executeUpdate("INSERT INTO nowhere VALUES (1)"));
    EXPECT_NE(db.lastErrorMessage().find("nowhere"), std::string::npos);
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t VALUES (?)", {}));
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t VALUES (?)", {int64_t(1), int64_t(2)}));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t VALUES (?)", {int64_t(1)}));
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t VALUES (?)", {int64_t(1)})) << "constraint";
    EXPECT_FALSE(db.executeQuery("SELEC nonsense").next());
    EXPECT_FALSE(db.executeQuery("").next());

    EXPECT_FALSE(sqlite::Database("/nonexistent-dir/x.sqlite3").open());
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBackWhole) {
    sqlite::DatabaseQueue queue(file("queue.sqlite3"));
    ASSERT_TRUE(queue.isOpen());
    queue.inDatabase([](sqlite::Database& db) { db.executeUpdate("CREATE TABLE t (a)"); });

    EXPECT_FALSE(queue.inTransaction([](sqlite::Database& db, bool& rollback) {
        db.executeUpdate("INSERT INTO t VALUES (1)");
        db.executeUpdate("INSERT INTO t VALUES (2)");
        rollback = true;
    }));
    EXPECT_THROW(queue.inTransaction([](sqlite::Database& db, bool&) {
        db.executeUpdate("INSERT INTO t VALUES (3)");
        throw std::runtime_error("caller failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(queue.inTransaction([](sqlite::Database& db, bool&) {
        db.executeUpdate("INSERT INTO t VALUES (4)");
        // A block may use the queue again on its own thread.
    }));

    int64_t count = -1, sum = -1;
    queue.inDatabase([&](sqlite::Database& db) {
        EXPECT_FALSE(db.inTransaction());
        auto rs = db.executeQuery("SELECT count(*), sum(a) FROM t");
        ASSERT_TRUE(rs.next());
        count = rs.int64(0);
        sum = rs.int64(1);
    });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sum, 4);
}

TEST_F(DatabaseTest, OneHandleServesSeveralThreadsAtOnce) {
    sqlite::Database db(file("shared.sqlite3"));
    ASSERT_TRUE(db.open());
    // Durability is not what this checks; a sync per insert would only slow it down.
    ASSERT_TRUE(db.executeUpdate("PRAGMA synchronous = OFF"));
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (worker INTEGER, n INTEGER)"));
    constexpr int kWorkers = 4, kRows = 250;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&db, w] {
            for (int n = 0; n < kRows; ++n) {
                // lastInsertRowId only means something while the handle stays ours.
                std::lock_guard lock(db.mutex());
                ASSERT_TRUE(
                    db.executeUpdate("INSERT INTO t VALUES (?, ?)", {int64_t(w), int64_t(n)}));
                auto rs = db.executeQuery("SELECT worker, n FROM t WHERE rowid = ?",
                                          {db.lastInsertRowId()});
                ASSERT_TRUE(rs.next());
                EXPECT_EQ(rs.int64(0), w);
                EXPECT_EQ(rs.int64(1), n);
            }
        });
    }
    for (auto& t : threads) t.join();
    auto rs = db.executeQuery("SELECT count(*) FROM t");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64(0), kWorkers * kRows);
}

// A connection reading ahead keeps pages it was not yet asked for; what another connection wrote
// between two of its statements is read as written, in either of the engine's journal modes (the
// log's changes copied back into the file, where the reader then finds them).
TEST_F(DatabaseTest, ReadingAheadReadsWhatAnotherConnectionWroteBetweenTwoStatements) {
    for (const std::string mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        const std::string path = file(("ahead-" + mode + ".sqlite3").c_str());
        sqlite::Database writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.executeUpdate("PRAGMA journal_mode = " + mode));
        ASSERT_TRUE(writer.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        // Some fifty pages: the few chunks a reader keeps, the last one cut short by the file's
        // end.
        constexpr int kRows = 1000;
        auto value = [](int id, int round) {
            return std::to_string(round) + ":" + std::string(150 + id % 50, char('a' + id % 26));
        };
        ASSERT_TRUE(writer.begin());
        for (int id = 0; id < kRows; ++id)
            ASSERT_TRUE(
                writer.executeUpdate("INSERT INTO t VALUES (?, ?)", {int64_t(id), value(id, 0)}));
        ASSERT_TRUE(writer.commit());

        sqlite::Database reader(path);
        ASSERT_TRUE(reader.openReadOnly());
        ASSERT_TRUE(reader.readAhead(true));
        for (int round = 0; round < 3; ++round) {
            // Every seventh row, spread over the whole file.
            if (round > 0) {
                ASSERT_TRUE(writer.executeUpdate(
                    "UPDATE t SET v = ? || substr(v, instr(v, ':')) WHERE id % 7 = 0",
                    {std::to_string(round)}));
            }
            if (mode == "WAL") {
                auto done = writer.executeQuery("PRAGMA wal_checkpoint(TRUNCATE)");
                ASSERT_TRUE(done.next());
                EXPECT_EQ(done.int64(0), 0) << "the checkpoint was held up";
            }
            auto rows = reader.executeQuery("SELECT id, v FROM t ORDER BY id");
            int read = 0, wrong = 0;
            for (; rows.next(); ++read)
                wrong += rows.text(1) != value(int(rows.int64(0)), rows.int64(0) % 7 ? 0 : round);
            EXPECT_EQ(read, kRows) << "round " << round << ": " << reader.lastErrorMessage();
            EXPECT_EQ(wrong, 0) << "round " << round;
            auto check = reader.executeQuery("PRAGMA quick_check");
            ASSERT_TRUE(check.next());
            EXPECT_EQ(check.text(0), "ok") << "round " << round;
        }
        EXPECT_TRUE(reader.readAhead(false));
    }
}

}  // namespace
