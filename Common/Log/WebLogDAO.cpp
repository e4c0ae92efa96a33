#include "Common/Log/WebLogDAO.h"

#include <sys/stat.h>

#include <cctype>
#include <set>

#include "Common/Log/WebLoggerConfig.h"
#include "Common/Util/QMDataExtensions.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"

namespace {

constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

sqlite::Value blobOf(const LogItem& item, bool scramble) {
    if (!item.hasData) return std::monostate{};
    const std::string bytes = scramble ? ::encodeData(item.data) : item.data;
    return sqlite::Bytes(bytes.begin(), bytes.end());
}

std::string textOf(const sqlite::Bytes& b) {
    return std::string(b.begin(), b.end());
}

template <typename T>
T& makeStore() {
    static T* store = [] {
        T* s = new T;  // lives as long as the process
        platform::test::Sandbox::registerReset(s->dbFilePath(), [s] { s->close(); });
        return s;
    }();
    return *store;
}

}  // namespace

void setAsideDamagedStore(const std::string& path, const std::string& what,
                          const std::string& why) {
    const auto aside = ns::files::setAside(path);
    for (const char* journal : {"-wal", "-shm", "-journal"}) ns::files::removeAll(path + journal);
    if (aside)
        ns::Log::error(what + " (" + path + ") " + why + "; set aside as " + *aside +
                       " and started anew");
    else
        ns::Log::error(what + " (" + path + ") " + why + " and cannot be set aside");
}

bool setAsideUnlessFile(const std::string& path, const std::string& what) {
    auto isOther = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    };
    // A journal that is no file makes every statement fail while the store itself is sound:
    // only the journal goes aside.
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        const std::string j = path + journal;
        if (!isOther(j)) continue;
        const auto aside = ns::files::setAside(j);
        ns::Log::error(what + " journal " + j + " is not a file; " +
                       (aside ? "set aside as " + *aside : std::string("cannot be set aside")));
    }
    if (!isOther(path)) return true;
    setAsideDamagedStore(path, what, "is not a file");
    return false;
}

bool bringTableUp(sqlite::Database& db, const std::string& table,
                  const std::vector<LogStoreColumn>& columns) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::set<std::string> present, wanted;
    for (const auto& c : columns) wanted.insert(lower(c.name));
    auto rs = db.executeQuery("PRAGMA table_info(" + table + ")");
    bool refusesRows = false;
    while (rs.next()) {
        const std::string name = lower(rs.text("name"));
        present.insert(name);
        // A column of another build that must be filled, which this build never does.
        if (!wanted.count(name) && rs.int64("notnull") != 0 && rs.isNull("dflt_value") &&
            rs.int64("pk") == 0)
            refusesRows = true;
    }
    rs.close();
    if (present.empty() || refusesRows) return false;
    for (const auto& c : columns) {
        if (present.count(lower(c.name))) continue;
        if (!c.added ||
            !db.executeUpdate("ALTER TABLE " + table + " ADD COLUMN " + std::string(c.added)))
            return false;
        ns::Log::info("store " + db.path() + ": column " + c.name + " added to table " + table);
    }
    return true;
}

struct CachedWebLogDAO : WebLogDAO {
    CachedWebLogDAO()
        : WebLogDAO("zVxmt_y.db", kWLWebLogCountChangedNotification, kWLUserInfoLogCountKey) {}
};

WebLogDAO& WebLogDAO::sharedInstance() {
    return makeStore<CachedWebLogDAO>();
}

InstantWebLogDAO& InstantWebLogDAO::sharedInstance() {
    return makeStore<InstantWebLogDAO>();
}

InstantWebLogDAO::InstantWebLogDAO()
    : WebLogDAO("xv__AIz.db", kWLInstantWebLogCountChangedNotification,
                kWLUserInfoInstantLogCountKey) {}

WebLogDAO::WebLogDAO(std::string fileName, std::string notification, std::string countKey)
    : fileName_(std::move(fileName)),
      notification_(std::move(notification)),
      countKey_(std::move(countKey)) {}

WebLogDAO::~WebLogDAO() = default;

std::string WebLogDAO::dbFilePath() const {
    return ns::paths::documents() + "/" + fileName_;
}

int64_t WebLogDAO::maxCacheSize() const {
    return WebLoggerConfig::sharedInstance().localCacheSize();
}

bool WebLogDAO::encrytionOn() const {
    return WebLoggerConfig::sharedInstance().localEncryOn();
}

std::string WebLogDAO::encodeData(const std::string& data) {
    return ::encodeData(data);
}

std::string WebLogDAO::decodeData(const std::string& data) {
    return ::decodeData(data);
}

sqlite::Database* WebLogDAO::database() {
    std::lock_guard lock(mutex_);
    return usable();
}

void WebLogDAO::close() {
    std::lock_guard lock(mutex_);
    db_.reset();
    dropped_ = 0;
    full_ = false;
    failing_ = false;
}

sqlite::Database* WebLogDAO::usable() {
    const std::string path = dbFilePath();
    if (db_ && db_->path() != path) db_.reset();  // a new sandbox
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!db_) {
            setAsideUnlessFile(path, "usage log store " + fileName_);
            db_ = std::make_unique<sqlite::Database>(path);
            shaped_ = false;
        }
        if (!db_->isOpen() && !db_->open()) {
            if (!failing_)
                ns::Log::error("usage log store " + path +
                               " cannot be opened: " + db_->lastErrorMessage());
            failing_ = true;
            db_.reset();
            return nullptr;
        }
        if (db_->tableExists("logger_item")) {
            if (shaped_) return db_.get();
            // Another build's table: its columns are read by name, and one it lacks is added.
            if (bringTableUp(*db_, "logger_item",
                             {{"log_type", "log_type INTEGER"}, {"data", nullptr}})) {
                shaped_ = true;
                return db_.get();
            }
            // A lock, no room, no permission or too many open files: the file is left as it
            // is and tried again with the next record.
            if (db_->lastErrorIsPassing()) {
                if (!failing_ && !db_->lastErrorIsBusy())
                    ns::Log::error("usage log store " + path +
                                   " cannot be used now: " + db_->lastErrorMessage());
                failing_ = !db_->lastErrorIsBusy();
                return nullptr;
            }
            db_.reset();
            setAsideDamagedStore(path, "usage log store " + fileName_,
                                 "has a table of another shape");
            continue;
        }
        // One record a row from every screen: a write-ahead log without a sync per row keeps
        // that cheap, and a crash still leaves the store whole.
        db_->executeQuery("PRAGMA journal_mode=WAL").next();
        db_->executeUpdate("PRAGMA synchronous=NORMAL");
        db_->executeUpdate("CREATE TABLE logger_item(log_type INTEGER,data BLOB NOT NULL)");
        if (db_->tableExists("logger_item")) {
            shaped_ = true;
            return db_.get();
        }
        const int code = db_->lastErrorCode() & 0xFF;
        if (code != kSqliteNotADatabase && code != kSqliteCorrupt) {
            if (!failing_ && !db_->lastErrorIsBusy())
                ns::Log::error("usage log store " + path +
                               " cannot be used: " + db_->lastErrorMessage());
            failing_ = !db_->lastErrorIsBusy();
            return nullptr;
        }
        // A damaged file would refuse every record for good: keep it for inspection and
        // start an empty store beside it.
        db_.reset();
        setAsideDamagedStore(path, "usage log store " + fileName_);
    }
    return nullptr;
}

void WebLogDAO::postLogCountChangedNotification() {
    const int64_t count = rowCount();
    if (count < 0) return;
    dispatch::mainQueue().async([name = notification_, key = countKey_, count] {
        ns::Dictionary info(Json::objectValue);
        info[key] = Json::Int64(count);
        ns::NotificationCenter::defaultCenter().post(name, nullptr, info);
    });
}

void WebLogDAO::noteWriteFailure() {
    if ((db_ ? db_->lastErrorCode() & 0xFF : 0) != kSqliteFull) {
        if (!failing_ && db_)
            ns::Log::error("usage log store " + db_->path() +
                           " could not keep a record: " + db_->lastErrorMessage());
        failing_ = true;
        return;
    }
    if (!full_)
        ns::Log::error("usage log store " + fileName_ +
                       " has no room on disk; records are not kept until space returns");
    full_ = true;
}

int64_t WebLogDAO::insert(const LogItem& item) {
    sqlite::Database* db = usable();
    if (!db) return -1;
    if (!db->executeUpdate("INSERT INTO logger_item(log_type, data) values(?, ?)",
                           {int64_t{item.logType}, blobOf(item, encrytionOn())})) {
        noteWriteFailure();
        return -1;
    }
    if (full_) ns::Log::info("usage log store " + fileName_ + " stores again");
    full_ = false;
    failing_ = false;
    return db->lastInsertRowId();
}

int64_t WebLogDAO::addLogItem(const LogItem& item) {
    std::lock_guard lock(mutex_);
    if (rowCount() >= maxCacheSize()) {
        // Unsent records are never thrown away for newer ones: a server that lowers the cap
        // would otherwise delete what the store already holds.
        ++dropped_;
        // Said at the first loss and then every thousand, so a full store does not flood the log.
        if (dropped_ == 1 || dropped_ % 1000 == 0)
            ns::Log::warning("usage log store " + fileName_ + " full: dropped " +
                             std::to_string(dropped_) + " new records so far");
        return -1;
    }
    const int64_t id = insert(item);
    if (id >= 0) postLogCountChangedNotification();
    return id;
}

void WebLogDAO::deleteLogItemsByRange(RowRange range) {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return;
    const int64_t first = range.location;
    const int64_t last = first + int64_t{range.length} - 1;
    if (db->executeUpdate("DELETE FROM logger_item WHERE rowid between ? and ?", {first, last}))
        postLogCountChangedNotification();
}

std::vector<std::string> WebLogDAO::getLogItemsDataByRange(RowRange range) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    sqlite::Database* db = usable();
    if (!db) return out;
    const int64_t first = range.location;
    const int64_t last = first + int64_t{range.length} - 1;
    auto rs =
        db->executeQuery("SELECT data FROM logger_item WHERE rowid BETWEEN ? AND ?", {first, last});
    const bool scrambled = encrytionOn();
    while (rs.next()) {
        const std::string data = textOf(rs.blob("data"));
        out.push_back(scrambled ? decodeData(data) : data);
    }
    return out;
}

std::vector<std::string> WebLogDAO::getFirstNItemsDataByCount(int32_t count) {
    std::lock_guard lock(mutex_);
    const int64_t first = firstRowID();
    if (first < 0 || count <= 0) return {};
    return getLogItemsDataByRange({static_cast<uint32_t>(first), static_cast<uint32_t>(count)});
}

WebLogDAO::Batch WebLogDAO::firstBatch(int32_t count) {
    std::lock_guard lock(mutex_);
    Batch batch;
    sqlite::Database* db = usable();
    if (!db || count <= 0) return batch;
    auto rs = db->executeQuery("SELECT rowid, data FROM logger_item ORDER BY rowid LIMIT ?",
                               {int64_t{count}});
    const bool scrambled = encrytionOn();
    int64_t first = -1, last = -1;
    while (rs.next()) {
        const int64_t id = rs.int64(0);
        if (first < 0) first = id;
        last = id;
        const std::string data = textOf(rs.blob("data"));
        batch.datas.push_back(scrambled ? decodeData(data) : data);
    }
    if (first >= 0)
        batch.range = {static_cast<uint32_t>(first), static_cast<uint32_t>(last - first + 1)};
    return batch;
}

int64_t WebLogDAO::firstRowID() {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return -1;
    auto rs = db->executeQuery("SELECT rowid FROM logger_item order by rowid limit 0,1");
    return rs.next() ? rs.int64("rowid") : -1;
}

int64_t WebLogDAO::lastRowID() {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return -1;
    auto rs = db->executeQuery("SELECT rowid FROM logger_item order by rowid desc limit 0,1");
    return rs.next() ? rs.int64("rowid") : -1;
}

int64_t WebLogDAO::rowCount() {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return -1;
    auto rs = db->executeQuery("SELECT count(rowid) FROM logger_item");
    return rs.next() ? rs.int64(0) : 0;
}

void WebLogDAO::updateLogItem(const LogItem& item) {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return;
    db->executeUpdate("UPDATE logger_item SET log_type=?, data=? WHERE rowid=?",
                      {int64_t{item.logType}, blobOf(item, encrytionOn()), item.logID});
}

void WebLogDAO::deleteLogItem(const LogItem& item) {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = usable();
    if (!db) return;
    if (db->executeUpdate("DELETE FROM logger_item WHERE rowid=?", {item.logID}))
        postLogCountChangedNotification();
}

int64_t WebLogDAO::droppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

bool WebLogDAO::storageFull() const {
    std::lock_guard lock(mutex_);
    return full_;
}
