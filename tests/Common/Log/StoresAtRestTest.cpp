// The logs' files as a crash, a full disk or another build leaves them: cut, random bytes, a
// folder or a FIFO in a file's place, a table of another shape. Each is set aside under a name
// that says so (never overwritten) and logging goes on, or its columns are read by name and
// brought up; what holds no track is never sent; every such file is named in the log.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "Common/Log/LogCodec.h"
#include "Common/Log/QMLocationStore.h"
#include "Common/Log/QMLogFiles.h"
#include "Common/Util/QMDataExtensions.h"
#include "LogFixture.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/fixtures/FullDisk.h"

namespace logtest {
namespace {

std::string randomBytes(size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

// Gives a reader that waits on a FIFO the end of its input, so that a build that opens one
// blocking fails the test instead of hanging it.
void releaseFifo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

// A table made the way another build made it, with rows {"i":1}.. in its "data" column when it
// has one.
void makeTable(const std::string& path, const std::string& create, int rows) {
    sqlite::Database db(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate(create));
    for (int k = 1; k <= rows; ++k) {
        const std::string bytes = WebLogDAO::encodeData("{\"i\":" + std::to_string(k) + "}");
        ASSERT_TRUE(db.executeUpdate("INSERT INTO logger_item(data) VALUES (?)",
                                     {sqlite::Bytes(bytes.begin(), bytes.end())}));
    }
}

struct StoreCase {
    const char* name;
    std::function<void(const std::string& path)> prepare;
    int kept;          // rows of before that the store still holds
    bool setAside;     // what stood there is kept as "<path>.corrupt"
    const char* said;  // what the log says (with the file's path)
};

// Three moving fixes a second apart, as a drive records them.
void addThreeFixes(QMNavigationLogger& logger) {
    for (int k = 0; k < 3; ++k) {
        QMLocationInfo info;
        info.gpsX = 100 + k;
        info.speed = 5;
        info.timeStamp = 1370000000 + k;
        logger.addLog(QMStoringLog(info));
    }
}

class StoresAtRest : public LogFixture {};

TEST_F(StoresAtRest, UsageStoreInAnyStateAtLaunchStoresTheNextRecord) {
    const StoreCase cases[] = {
        {"folder",
         [](const std::string& p) {
             ns::files::makeDirectories(p);
             ns::files::writeAtomically(p + "/inside", "kept");
         },
         0, true, "is not a file"},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0, true,
         "is not a file"},
        {"random bytes",
         [](const std::string& p) { ns::files::writeAtomically(p, randomBytes(9000)); }, 0, true,
         "is damaged"},
        {"folder as its write-ahead log",
         [](const std::string& p) {
             LogFixture::fillStore(WebLogDAO::sharedInstance(), 3);
             WebLogDAO::sharedInstance().close();
             ns::files::makeDirectories(p + "-wal");
         },
         3, false, "-wal is not a file"},
        {"cut",
         [](const std::string& p) {
             auto& store = WebLogDAO::sharedInstance();
             LogFixture::fillStore(store, 3000);
             store.close();  // the write-ahead log goes into the file
             const auto bytes = ns::files::readAll(p);
             ASSERT_TRUE(bytes && bytes->size() > 16384);
             ns::files::writeAtomically(p, bytes->substr(0, bytes->size() / 2));
         },
         0, true, "is damaged"},
        {"without log_type",
         [](const std::string& p) {
             makeTable(p, "CREATE TABLE logger_item(data BLOB NOT NULL)", 3);
         },
         3, false, "column log_type added"},
        {"other column order",
         [](const std::string& p) {
             makeTable(
                 p, "CREATE TABLE logger_item(note TEXT, data BLOB NOT NULL, log_type INTEGER)", 3);
         },
         3, false, nullptr},
        {"without data",
         [](const std::string& p) {
             sqlite::Database db(p);
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(db.executeUpdate("CREATE TABLE logger_item(log_type INTEGER, body BLOB)"));
             ASSERT_TRUE(db.executeUpdate("INSERT INTO logger_item VALUES (0, x'01')"));
         },
         0, true, "has a table of another shape"},
        {"with a column it must fill",
         [](const std::string& p) {
             makeTable(p,
                       "CREATE TABLE logger_item(log_type INTEGER, data BLOB NOT NULL, "
                       "owner TEXT NOT NULL)",
                       0);
         },
         0, true, "has a table of another shape"},
    };
    launch();
    auto& store = WebLogDAO::sharedInstance();
    const std::string path = store.dbFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.close();  // the next launch
        for (const char* end : {"", ".corrupt", "-wal", "-shm", "-journal"})
            ns::files::removeAll(path + end);
        c.prepare(path);
        store.close();
        ns::test::LogCapture log;
        WebLogger::ZuvoLogger().sendLogWithEvent(1601);
        settle();
        releaseFifo(path);
        EXPECT_EQ(store.rowCount(), c.kept + 1);
        const auto batch = store.firstBatch(c.kept + 1);
        EXPECT_EQ(batch.datas.size(), size_t(c.kept + 1));
        if (batch.datas.size() == size_t(c.kept + 1)) {
            for (int k = 0; k < c.kept; ++k)
                EXPECT_EQ((*dataJSONObject(batch.datas[k]))["i"].asInt(), k + 1);
            EXPECT_EQ((*dataJSONObject(batch.datas.back()))["e"].asString(), "1601");
        }
        EXPECT_EQ(ns::files::exists(path + ".corrupt"), c.setAside);
        if (c.said) {
            EXPECT_TRUE(log.contains(c.said));
            EXPECT_TRUE(log.contains(path));
        }
    }
    // The folder that stood in the store's place is kept whole.
    store.close();
    ns::files::removeAll(path);
    ns::files::removeAll(path + ".corrupt");
    ns::files::makeDirectories(path);
    ns::files::writeAtomically(path + "/inside", "kept");
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(ns::files::readAll(path + ".corrupt/inside"), "kept");
}

// A record the disk has no room for is refused: the rows stored before stay, the log names the
// file, and once room returns the next record is stored.
TEST_F(StoresAtRest, ARecordOnAFullDiskLeavesTheStoredRowsAndNamesTheFile) {
    auto& usage = WebLogDAO::sharedInstance();
    auto& locations = QMLocationStoreManager::sharedInstance();
    const auto collection = [] {
        QMLocationLog log;
        log.setStartLocatingTimeStamp(1370000100);
        return log;
    }();
    struct Store {
        const char* name;
        std::string path;
        std::function<void()> save;
        std::function<int64_t()> rows;
    };
    const Store stores[] = {
        {"usage", usage.dbFilePath(), [&] { usage.addLogItem({.data = "{\"e\":\"1601\"}"}); },
         [&] { return usage.rowCount(); }},
        {"location", locations.dbFilePath(),
         [&] {
             locations.saveToDisk(collection);
             locations.rowCount();  // the save is done on the store's queue by then
         },
         [&] { return locations.rowCount(); }},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        store.save();
        store.save();
        ASSERT_EQ(store.rows(), 2);
        ns::test::LogCapture log;
        {
            fixtures::FullDisk full;
            store.save();
        }
        EXPECT_EQ(store.rows(), 2);
        EXPECT_TRUE(log.contains(store.path)) << ::testing::PrintToString(log.lines());
        store.save();
        EXPECT_EQ(store.rows(), 3);
    }
}

// The instant store takes the same care: a folder in its place is set aside, beside what an
// earlier launch set aside, and the record sent.
TEST_F(StoresAtRest, InstantStoreInAFoldersPlaceStillSendsTheRecord) {
    launch();
    auto& store = InstantWebLogDAO::sharedInstance();
    const std::string path = store.dbFilePath();
    store.close();
    ns::files::removeAll(path);
    ns::files::makeDirectories(path);
    ns::files::writeAtomically(path + ".corrupt", "set aside before");
    ns::test::LogCapture log;
    WebLogger::ZuvoLogger().sendInstantLogWithParams(Json::Value(Json::objectValue));
    ASSERT_TRUE(waitFor([&] { return usagePosts() == 1 && store.rowCount() == 0; }));
    EXPECT_TRUE(ns::files::isDirectory(path + ".corrupt.1"));
    EXPECT_EQ(ns::files::readAll(path + ".corrupt"), "set aside before");
    EXPECT_TRUE(log.contains(path + ") is not a file; set aside as " + path + ".corrupt.1"));
}

TEST_F(StoresAtRest, LocationStoreInAnyStateKeepsTheNextCollection) {
    auto& store = QMLocationStoreManager::sharedInstance();
    const std::string path = store.dbFilePath();
    auto withTable = [](const std::string& create) {
        return [create](const std::string& p) {
            sqlite::Database db(p);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(db.executeUpdate(create));
            for (int k = 1; k <= 2; ++k) {
                const std::string bytes = encodeData("{\"k\":" + std::to_string(k) + "}");
                ASSERT_TRUE(db.executeUpdate(
                    "INSERT INTO l(TS, DATA) VALUES (?, ?)",
                    {int64_t{1370000000 + k}, sqlite::Bytes(bytes.begin(), bytes.end())}));
            }
        };
    };
    const StoreCase cases[] = {
        {"folder", [](const std::string& p) { ns::files::makeDirectories(p); }, 0, true,
         "is not a file"},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0, true,
         "is not a file"},
        {"random bytes",
         [](const std::string& p) { ns::files::writeAtomically(p, randomBytes(9000)); }, 0, true,
         "is damaged"},
        {"folder as its journal",
         [withTable](const std::string& p) {
             withTable(
                 "CREATE TABLE l (ID INTEGER PRIMARY KEY AUTOINCREMENT, TS INTEGER NOT NULL, "
                 "DATA BLOB NOT NULL, TYPE INTEGER NOT NULL DEFAULT 1)")(p);
             ns::files::makeDirectories(p + "-journal");
         },
         2, false, "-journal is not a file"},
        {"without TYPE",
         withTable("CREATE TABLE l (ID INTEGER PRIMARY KEY AUTOINCREMENT, TS INTEGER NOT NULL, "
                   "DATA BLOB NOT NULL)"),
         2, false, "column TYPE added"},
        {"other column order",
         withTable("CREATE TABLE l (DATA BLOB NOT NULL, TYPE INTEGER NOT NULL DEFAULT 1, "
                   "TS INTEGER NOT NULL, ID INTEGER PRIMARY KEY AUTOINCREMENT)"),
         2, false, nullptr},
        {"without TS",
         [](const std::string& p) {
             sqlite::Database db(p);
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(db.executeUpdate(
                 "CREATE TABLE l (ID INTEGER PRIMARY KEY, DATA BLOB NOT NULL, TYPE INTEGER)"));
         },
         0, true, "has a table of another shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.close();
        for (const char* end : {"", ".corrupt", "-wal", "-shm", "-journal"})
            ns::files::removeAll(path + end);
        c.prepare(path);
        ns::test::LogCapture log;
        QMLocationLog collection;
        collection.setStartLocatingTimeStamp(1370000100);
        store.saveToDisk(collection);
        const auto rows = store.readLogsWithNumber(10);
        releaseFifo(path);
        EXPECT_EQ(rows.count(), size_t(c.kept + 1));
        if (rows.texts.size() == size_t(c.kept + 1)) {
            for (int k = 0; k < c.kept; ++k)
                EXPECT_EQ(rows.texts[k], "{\"k\":" + std::to_string(k + 1) + "}");
            EXPECT_EQ((*ns::json::parse(rows.texts.back()))["km"]["t"].asInt64(), 1370000100);
        }
        EXPECT_EQ(ns::files::exists(path + ".corrupt"), c.setAside);
        if (c.said) {
            EXPECT_TRUE(log.contains(c.said));
            EXPECT_TRUE(log.contains(path));
        }
    }
}

// What a crash or another hand left among the tracks: a FIFO, a folder and a file larger than
// any track under track names are set aside unsent, a track cut mid-record goes without the cut
// record, one with lines of noise goes with its good lines, and each is named in the log.
TEST_F(StoresAtRest, TrackFolderEntriesThatAreNoTrackAreSetAsideAndTheOthersSent) {
    const std::string folder = QMNavigationLogger::DirectoryPath();
    ns::files::makeDirectories(folder);
    const std::string fifo = folder + "/1370000000", dir = folder + "/1370000001",
                      noisy = folder + "/1370000002", cut = folder + "/1370000003";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ns::files::makeDirectories(dir);
    ns::files::writeAtomically(dir + "/inside", "kept");
    ns::files::writeAtomically(noisy, logcodec::ringShiftLeftToEncrypt("1,1,1") + "\n" + "////\n" +
                                          logcodec::ringShiftLeftToEncrypt("2,2,2") + "\n");
    const std::string whole = logcodec::ringShiftLeftToEncrypt("3,3,3,3,3,3");
    ns::files::writeAtomically(cut, whole + "\n" + whole.substr(0, whole.size() / 2));
    // Larger than any drive records: no track, and not read into memory.
    const std::string huge = folder + "/1370000004";
    ns::files::writeAtomically(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), QMFileManager::kMostTrackFileBytes + 1), 0);
    ns::test::LogCapture log;
    auto logger = QMNavigationLogger::sharedInstance();
    logger->upload();
    const bool sent = waitFor([&] { return logger->delivered() == 2 && !logger->uploading(); });
    releaseFifo(fifo);
    ASSERT_TRUE(sent) << logger->delivered();
    logger->waitForUploadQueue();
    settle();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), 2u);
    EXPECT_EQ(uploads.tracks[0]["data"].size(), 2u);
    EXPECT_EQ(uploads.tracks[0]["data"][1].asString(), "2,2,2");
    ASSERT_EQ(uploads.tracks[1]["data"].size(), 1u);
    EXPECT_EQ(uploads.tracks[1]["data"][0].asString(), "3,3,3,3,3,3");
    EXPECT_TRUE(logger->DirectoryContents().empty());
    EXPECT_EQ(ns::files::readAll(dir + ".unreadable/inside"), "kept");
    EXPECT_TRUE(ns::files::exists(fifo + ".unreadable"));
    EXPECT_TRUE(log.contains(fifo + " is not a file"));
    EXPECT_TRUE(log.contains(dir + " is not a file"));
    EXPECT_TRUE(log.contains(noisy + ": 1 records do not decode"));
    EXPECT_TRUE(log.contains(cut + " ends in a cut record"));
    EXPECT_TRUE(log.contains(huge + " is larger than any drive's track"));
    EXPECT_EQ(ns::files::size(huge + ".unreadable"), QMFileManager::kMostTrackFileBytes + 1);
}

// A file where the track folder belongs is set aside and the drive recorded and sent.
TEST_F(StoresAtRest, AFileInTheTrackFoldersPlaceStopsNoRecording) {
    const std::string folder = QMNavigationLogger::DirectoryPath();
    ns::files::writeAtomically(folder, "not a folder");
    ns::test::LogCapture log;
    auto logger = QMNavigationLogger::sharedInstance();
    logger->start();
    addThreeFixes(*logger);
    logger->stop();
    logger->upload();
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 1 && !logger->uploading(); }));
    logger->waitForUploadQueue();
    settle();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), 1u);
    EXPECT_EQ(uploads.tracks[0]["data"].size(), 3u);
    EXPECT_EQ(ns::files::readAll(folder + ".unreadable"), "not a folder");
    EXPECT_TRUE(log.contains(folder + " is not a folder"));
}

// A FIFO or a folder where the drive's track is being written holds up neither the recording nor
// its end: the records that cannot be written are said to be, naming the file, which is left
// as it is.
TEST_F(StoresAtRest, ATrackFileThatIsNoFileHoldsUpNoRecording) {
    auto logger = QMNavigationLogger::sharedInstance();
    ASSERT_TRUE(ns::files::makeDirectories(QMNavigationLogger::DirectoryPath()));
    for (const std::string kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        logger->start();
        const std::string path = logger->currFilePath().value();
        if (kind == "fifo")
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_TRUE(ns::files::makeDirectories(path));
        ns::test::LogCapture log;
        {
            fixtures::FifoRelease release(path, true);
            addThreeFixes(*logger);
            logger->stop();
            EXPECT_FALSE(release.fired());
        }
        EXPECT_TRUE(log.contains("track file " + path + " could not be written"))
            << ::testing::PrintToString(log.lines());
        // Where it stands, or where a sending has set it aside.
        logger->waitForUploadQueue();
        const std::string at = ns::files::exists(path) ? path : path + ".unreadable";
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), kind == "fifo");
        EXPECT_EQ(S_ISDIR(st.st_mode), kind == "folder");
        ASSERT_TRUE(ns::files::removeAll(path) && ns::files::removeAll(path + ".unreadable"));
    }
}

}  // namespace
}  // namespace logtest
