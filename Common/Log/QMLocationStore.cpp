#include "Common/Log/QMLocationStore.h"

#include <sys/stat.h>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Log/WebLogDAO.h"
#include "Common/Util/QMDataExtensions.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Telephony.h"
#include "platform/sqlite/DatabaseQueue.h"

namespace {

constexpr const char* kStoreName = "lsm";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS l ( ID INTEGER PRIMARY KEY AUTOINCREMENT, TS INTEGER NOT NULL, "
    "DATA BLOB NOT NULL, TYPE INTEGER NOT NULL)";
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

const std::string& fixed(std::optional<std::string>& slot,
                         const std::function<std::string()>& make) {
    if (!slot) slot = make();
    return *slot;
}

Json::Value fixesOf(const std::vector<QMLocationInfo>& fixes) {
    Json::Value out(Json::arrayValue);
    for (const auto& f : fixes) out.append(f.dictionaryForLocationLogger());
    return out;
}

}  // namespace

const std::string& QMLocationLog::mcc() {
    return fixed(mcc_, [] {
        const auto carrier = platform::telephony::subscriberCarrier();
        return carrier ? carrier->mobileCountryCode : std::string();
    });
}

const std::string& QMLocationLog::mnc() {
    return fixed(mnc_, [] {
        const auto carrier = platform::telephony::subscriberCarrier();
        return carrier ? carrier->mobileNetworkCode : std::string();
    });
}

const std::string& QMLocationLog::deviceID() {
    return fixed(deviceID_, [] { return UIDeviceExtension::keychainUDID(); });
}

const std::string& QMLocationLog::platform() {
    return fixed(platform_, [] { return UIDeviceExtension::platform(); });
}

Json::Value QMLocationLog::dictionaryLog() {
    Json::Value v(Json::objectValue);
    v["mcc"] = mcc();
    v["mnc"] = mnc();
    v["from"] = from_;
    v["deviceid"] = deviceID();
    v["platform"] = platform();
    v["kmtype"] = kmType_;
    v["tmtype"] = tmType_;
    v["wifi"] = wifiEnabled_;
    v["km"]["t"] = Json::Int64(startLocatingTimeStamp_);
    v["km"]["kmLocation"] = fixesOf(kmArray_);
    v["tm"]["t"] = Json::Int64(accurancyTenMetersTimeStamp_);
    v["tm"]["tmLocation"] = fixesOf(tmArray_);
    return v;
}

std::string QMLocationLog::jsonString() {
    return ns::json::compact(dictionaryLog());
}

QMLocationStoreManager& QMLocationStoreManager::sharedInstance() {
    static auto* store = [] {
        auto* s = new QMLocationStoreManager;  // lives as long as the process
        platform::test::Sandbox::registerReset("location store", [s] { s->close(); });
        return s;
    }();
    return *store;
}

QMLocationStoreManager::QMLocationStoreManager()
    : queue_(std::make_shared<dispatch::SerialQueue>("NVM.QMLocationStoreManager.serialQueue")) {}

std::string QMLocationStoreManager::dbFilePath() const {
    return ns::paths::documents() + "/" + kStoreName;
}

sqlite::DatabaseQueue* QMLocationStoreManager::usable() {
    const std::string path = dbFilePath();
    if (db_ && db_->path() != path) db_.reset();  // a new sandbox
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The store holds where the phone has been: the owner's alone, made so before SQLite
        // creates it (its journal takes the file's mode), and so again for a store made open.
        if (!db_) {
            setAsideUnlessFile(path, "location store");
            if (!ns::files::exists(path)) ns::files::writeAtomically(path, "", 0600);
            db_ = std::make_unique<sqlite::DatabaseQueue>(path);
            shaped_ = false;
        }
        if (!db_->isOpen()) {
            if (!failing_) ns::Log::error("location store " + path + " cannot be opened");
            failing_ = true;
            db_.reset();
            return nullptr;
        }
        failing_ = false;
        ::chmod(path.c_str(), 0600);
        if (shaped_) return db_.get();
        int code = 0;
        bool shaped = false, passing = false;
        std::string reason;
        db_->inDatabase([&](sqlite::Database& db) {
            if (!db.executeUpdate(kCreateTable)) {
                code = db.lastErrorCode() & 0xFF;
                return;
            }
            // Another build's table: read by name, and a kind it lacks is the only kind written.
            shaped = bringTableUp(db, "l",
                                  {{"ID", nullptr},
                                   {"TS", nullptr},
                                   {"DATA", nullptr},
                                   {"TYPE", "TYPE INTEGER NOT NULL DEFAULT 1"}});
            // A lock, no room, no permission or too many open files say nothing of the table.
            passing = !shaped && db.lastErrorIsPassing();
            if (passing && !db.lastErrorIsBusy()) reason = db.lastErrorMessage();
        });
        if (shaped) {
            shaped_ = true;
            return db_.get();
        }
        if (passing) {
            if (!reason.empty()) {
                ns::Log::error("location store " + path + " cannot be used now (" + reason +
                               "); left as it is");
                failing_ = true;
            }
            return nullptr;
        }
        if (code != 0 && code != kSqliteNotADatabase && code != kSqliteCorrupt) return nullptr;
        // A damaged file would refuse every collection for good: keep it for inspection and
        // start an empty store beside it.
        db_.reset();
        setAsideDamagedStore(path, "location store",
                             code == 0 ? "has a table of another shape" : "is damaged");
    }
    return nullptr;
}

bool QMLocationStoreManager::inTransaction(
    const std::function<bool(sqlite::Database&)>& statement) {
    sqlite::DatabaseQueue* db = usable();
    if (!db) return false;
    return db->inTransaction(
        [&](sqlite::Database& d, bool& rollback) { rollback = !statement(d); });
}

void QMLocationStoreManager::createTableIfNotExist() {
    queue_->sync([this] { usable(); });
}

void QMLocationStoreManager::saveToDisk(const QMLocationLog& log) {
    auto copy = std::make_shared<QMLocationLog>(log);
    queue_->async([this, copy] {
        const std::string bytes = encodeData(copy->jsonString());
        int code = 0;
        std::string reason;
        const bool stored = inTransaction([&](sqlite::Database& db) {
            const bool ok =
                db.executeUpdate("INSERT INTO l(TS, DATA, TYPE) VALUES (?, ?, ?)",
                                 {copy->startLocatingTimeStamp(),
                                  sqlite::Bytes(bytes.begin(), bytes.end()), int64_t{1}});
            if (!ok) {
                code = db.lastErrorCode() & 0xFF;
                reason = db.lastErrorMessage();
            }
            return ok;
        });
        if (stored) {
            if (full_.exchange(false)) ns::Log::info("location store stores again");
            return;
        }
        const std::string path = dbFilePath();
        if (code == kSqliteFull) {
            if (!full_.exchange(true))
                ns::Log::error("location store " + path +
                               " has no room on disk; collections are not kept until space "
                               "returns");
            return;
        }
        ns::Log::error("location store " + path + " could not keep a collection" +
                       (reason.empty() ? std::string() : ": " + reason));
    });
}

QMLocationStoreManager::Rows QMLocationStoreManager::readLogsWithNumber(int n) {
    Rows rows;
    if (n <= 0) return rows;
    queue_->sync([&] {
        inTransaction([&](sqlite::Database& db) {
            auto rs = db.executeQuery(
                "SELECT ID, DATA FROM l WHERE TYPE=1 ORDER BY TS ASC, ID ASC limit ?",
                {int64_t{n}});
            while (rs.next()) {
                rows.ids.push_back(rs.int64(0));
                const auto blob = rs.blob(1);
                const std::string text = decodeData(std::string(blob.begin(), blob.end()));
                if (logcodec::isValidUtf8(text))
                    rows.texts.push_back(text);
                else
                    ns::Log::warning("location store row " + std::to_string(rows.ids.back()) +
                                     " is not text; left out of its batch");
            }
            return true;
        });
    });
    return rows;
}

void QMLocationStoreManager::removeLogsWithNumber(int n) {
    queue_->sync([&] {
        inTransaction([&](sqlite::Database& db) {
            return db.executeUpdate(
                "DELETE FROM L WHERE ID IN (SELECT ID FROM L WHERE TYPE=1 ORDER BY TS ASC, ID ASC "
                "LIMIT ?)",
                {int64_t{n}});
        });
    });
}

void QMLocationStoreManager::removeLogsWithIDs(const std::vector<int64_t>& ids) {
    queue_->sync([&] {
        inTransaction([&](sqlite::Database& db) {
            for (int64_t id : ids)
                if (!db.executeUpdate("DELETE FROM l WHERE ID=?", {id})) return false;
            return true;
        });
    });
}

void QMLocationStoreManager::removeLogsBeforeDate(int64_t seconds) {
    queue_->sync([&] {
        inTransaction([&](sqlite::Database& db) {
            return db.executeUpdate("DELETE FROM l WHERE TS<?", {seconds});
        });
    });
}

void QMLocationStoreManager::removeLogsAfterDate(int64_t seconds) {
    queue_->sync([&] {
        inTransaction([&](sqlite::Database& db) {
            return db.executeUpdate("DELETE FROM l WHERE TS>?", {seconds});
        });
    });
}

int64_t QMLocationStoreManager::rowCount() {
    int64_t count = -1;
    queue_->sync([&] {
        if (sqlite::DatabaseQueue* db = usable())
            db->inDatabase([&](sqlite::Database& d) {
                auto rs = d.executeQuery("SELECT count(ID) FROM l");
                if (rs.next()) count = rs.int64(0);
            });
    });
    return count;
}

void QMLocationStoreManager::inDatabase(const std::function<void(sqlite::Database&)>& fn) {
    queue_->sync([&] {
        if (sqlite::DatabaseQueue* db = usable()) db->inDatabase(fn);
    });
}

void QMLocationStoreManager::close() {
    queue_->sync([this] {
        db_.reset();
        full_ = false;
    });
}
