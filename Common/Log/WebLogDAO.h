#pragma once

// The two SQLite stores where usage records wait for upload: the cached store
// ("zVxmt_y.db", capped by the configuration) and the instant store ("xv__AIz.db", 500 rows).
// One table of opaque rows each, scrambled with the 3-bit rotation while the configuration
// says so; every change of the row count is announced on main. Called from the upload
// controllers' queues; every operation holds the store's own recursive lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sqlite {
class Database;
}

// A batch of store rows: the first row id and the number of ids it spans.
struct RowRange {
    uint32_t location = 0;
    uint32_t length = 0;
    bool operator==(const RowRange&) const = default;
};

struct LogItem {
    std::string data;  // unscrambled payload
    bool hasData = true;
    int32_t logType = 0;
    int64_t logID = 0;
};

inline constexpr const char* kWLWebLogCountChangedNotification = "WebLogCountChanged";
inline constexpr const char* kWLUserInfoLogCountKey = "LogCountKey";
inline constexpr const char* kWLInstantWebLogCountChangedNotification = "InstantWebLogCountChanged";
inline constexpr const char* kWLUserInfoInstantLogCountKey = "InstantLogCountKey";

// Moves a damaged store file aside as "<path>.corrupt" (or the first free ".corrupt.N"), for
// inspection, drops its journals so that a new store starts empty in its place, and says so
// naming `what` and `why`.
void setAsideDamagedStore(const std::string& path, const std::string& what,
                          const std::string& why = "is damaged");

// Sets aside what stands at a store's path, or at one of its journals' paths, when it is no
// regular file (a folder, a FIFO): SQLite cannot open it and would refuse every row for good.
// True when the store's path is free or a file.
bool setAsideUnlessFile(const std::string& path, const std::string& what);

// A column a store's table must have, and the definition that adds it to a table another build
// made without it (null when it cannot be added).
struct LogStoreColumn {
    const char* name;
    const char* added;
};

// Brings a table another build made up to the columns this one reads and writes, by name: a
// missing column that can be added is added. False when the table cannot take this build's
// rows: a column is missing that cannot be added, or one this build never fills refuses a row
// without it.
bool bringTableUp(sqlite::Database& db, const std::string& table,
                  const std::vector<LogStoreColumn>& columns);

class WebLogDAO {
  public:
    static WebLogDAO& sharedInstance();
    virtual ~WebLogDAO();

    // The new row's id, or -1 when nothing was stored (at the cap, or the database failed).
    // At the cap the stored rows stay, however low the cap was set, and the new record is
    // the one given up (counted in droppedCount and logged).
    int64_t addLogItem(const LogItem& item);
    void deleteLogItemsByRange(RowRange range);
    std::vector<std::string> getFirstNItemsDataByCount(int32_t count);
    std::vector<std::string> getLogItemsDataByRange(RowRange range);

    // The oldest `count` rows and the range that covers exactly them: with gaps in the row
    // ids a range of (first, count) would reach past them, and deleting it would take rows
    // that were never sent.
    struct Batch {
        std::vector<std::string> datas;
        RowRange range;
    };
    Batch firstBatch(int32_t count);

    int64_t firstRowID();
    int64_t lastRowID();
    int64_t rowCount();
    void updateLogItem(const LogItem& item);
    void deleteLogItem(const LogItem& item);
    virtual int64_t maxCacheSize() const;
    bool encrytionOn() const;
    static std::string encodeData(const std::string& data);
    static std::string decodeData(const std::string& data);

    std::string dbFilePath() const;
    // Records refused at the cap since launch.
    int64_t droppedCount() const;
    // Whether the last write failed for want of disk space (storing stops until one succeeds).
    bool storageFull() const;
    // Closes the connection (the next call opens it again); for a fresh process in tests.
    void close();
    // The open connection, for tools and tests that need to reach under the store.
    sqlite::Database* database();

  protected:
    WebLogDAO(std::string fileName, std::string notification, std::string countKey);

  private:
    // The connection with its table, or null; a file that is not a database is set aside.
    sqlite::Database* usable();
    void postLogCountChangedNotification();
    void noteWriteFailure();
    int64_t insert(const LogItem& item);

    std::string fileName_, notification_, countKey_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<sqlite::Database> db_;
    bool shaped_ = false;   // the open file's table was checked against the columns written
    bool failing_ = false;  // a write failed for another reason than a full disk, and was said
    int64_t dropped_ = 0;
    bool full_ = false;
};

class InstantWebLogDAO : public WebLogDAO {
  public:
    static InstantWebLogDAO& sharedInstance();
    int64_t maxCacheSize() const override { return 500; }
    InstantWebLogDAO();  // only sharedInstance makes one
};
