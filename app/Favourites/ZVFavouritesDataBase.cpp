#include "app/Favourites/ZVFavouritesDataBase.h"

#include <cstdio>
#include <set>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"

namespace {

constexpr const char* kCommonTable = "FAVOURITE";
constexpr const char* kSelectAll = "SELECT * FROM %@ ORDER BY CREATETIME DESC;";
constexpr const char* kSelectPending = "SELECT * FROM %@ WHERE FLAG != ? ORDER BY CREATETIME DESC;";
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO %@ (DATAID, CAPTION, DATA, CLOUDID , RID, VERSION, CREATETIME, "
    "TYPE, FLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* kReplace =
    "REPLACE INTO %@ (DATAID, CAPTION, DATA, CLOUDID , RID, VERSION, CREATETIME, TYPE, FLAG) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* kDeleteByDataId = "DELETE FROM %@ WHERE DATAID = ?;";

void report(const std::string& message) {
    ns::Log::error(message);
}

std::string orUnknown(const std::string& text) {
    return text.empty() ? "unkown" : text;
}

// A table name as an SQL identifier, whatever the account id holds.
std::string quoted(const std::string& table) {
    std::string out = "\"";
    for (char c : table) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string withTable(const std::string& sql, const std::string& table) {
    std::string out = sql;
    const auto at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, quoted(table));
    return out;
}

// Empty texts are stored as NULL, as a missing property is.
sqlite::Value textValue(const std::string& text) {
    if (text.empty()) return std::monostate{};
    return text;
}

// An empty data id is no key: SQLite lets a TEXT primary key hold any number of NULLs, and
// no row without an id could be replaced or deleted by it.
void giveId(ZVFavourite& f) {
    if (f.dataId.empty()) f.dataId = QMGenerateUUID();
}

std::vector<sqlite::Value> rowValues(const ZVFavourite& f) {
    if (f.dataId.empty()) {
        ZVFavourite keyed = f;
        giveId(keyed);
        return rowValues(keyed);
    }
    sqlite::Value data = std::monostate{};
    if (!f.data.empty()) data = sqlite::Bytes(f.data.begin(), f.data.end());
    sqlite::Value cloudId = std::monostate{};
    if (f.cloudId) cloudId = *f.cloudId;
    return {textValue(f.dataId),     textValue(f.caption), std::move(data),
            std::move(cloudId),      textValue(f.rId),     textValue(f.version),
            textValue(f.createTime), int64_t(f.type),      int64_t(f.flag)};
}

std::shared_ptr<ZVFavourite> rowOf(const sqlite::ResultSet& rows) {
    auto f = std::make_shared<ZVFavourite>();
    f->dataId = rows.text(0);
    f->caption = rows.text(1);
    const auto data = rows.blob(2);
    f->data.assign(data.begin(), data.end());
    if (!rows.isNull(3)) f->cloudId = rows.text(3);
    f->rId = rows.text(4);
    f->version = rows.text(5);
    f->createTime = rows.text(6);
    f->type = int32_t(rows.int64(7));
    f->flag = int32_t(rows.int64(8));
    // Home and company are told apart by their payload: a row read back answers as the
    // record that was stored.
    if (f->type == ZVFavourite::kHomeOrCompany) f->placeType = favourite::placeType(*f);
    return f;
}

}  // namespace

// Base store.

ZVBaseDataBase::~ZVBaseDataBase() = default;

ZVBaseDataBase::Readable ZVBaseDataBase::openReadable(const std::string& path) {
    _database = std::make_unique<sqlite::Database>(path);
    const bool opened = _database->open();
    if (opened) {
        auto check = _database->executeQuery("PRAGMA quick_check;");
        if (check.next() && check.text(0) == "ok") return Readable::kYes;
    }
    return _database->lastErrorIsBusy() ? Readable::kBusy : Readable::kDamaged;
}

namespace {
// "NAME.corrupt", else the first free "NAME.corrupt.N": a file set aside is kept for good,
// however often the store has to start anew.
std::string freeAsideName(const std::string& path) {
    std::string aside = path + ".corrupt";
    for (int n = 1; ns::files::exists(aside); ++n) aside = path + ".corrupt." + std::to_string(n);
    return aside;
}
}  // namespace

bool ZVBaseDataBase::initWithDBFilePath(const std::string& path) {
    Readable readable = openReadable(path);
    for (int attempt = 1; readable == Readable::kBusy && attempt < kBusyOpenAttempts; ++attempt) {
        ns::Log::warning("Favourites database " + path + " is busy; trying again");
        readable = openReadable(path);
    }
    if (readable == Readable::kBusy) {
        // Still locked by someone else: the file is opened as it is, and its statements wait
        // for the lock as every statement does.
        ns::Log::warning("Favourites database " + path + " is still busy; opened unchecked");
        if (!usable()) {
            report("Failed to open database");
            _database.reset();
            return false;
        }
    } else if (readable == Readable::kDamaged) {
        const std::string aside = freeAsideName(path);
        report("Favourites database " + path + " is unreadable (" +
               orUnknown(_database->lastErrorMessage()) + "); set aside as " + aside);
        _database->close();
        std::rename(path.c_str(), aside.c_str());
        if (openReadable(path) != Readable::kYes) {
            report("Failed to open database");
            _database.reset();
            return false;
        }
    }
    for (const auto& sql : getCreateDBTablesSQL()) createTable(sql);
    repairTables();
    return true;
}

bool ZVBaseDataBase::createTable(const std::string& sql) {
    if (!usable()) return false;
    if (!sql.empty() && _database->executeUpdate(sql)) return true;
    report("Error creating table:" + orUnknown(_database->lastErrorMessage()));
    return false;
}

bool ZVBaseDataBase::beginTransaction() {
    if (usable() && _database->begin()) return true;
    report("Error BEGIN TRANSACTION:" + (usable() ? _database->lastErrorMessage() : ""));
    return false;
}

bool ZVBaseDataBase::cancelTransaction() {
    if (usable() && _database->rollback()) return true;
    report("Error ROLLBACK TRANSACTION:" + (usable() ? _database->lastErrorMessage() : ""));
    return false;
}

bool ZVBaseDataBase::endTransaction() {
    if (usable() && _database->commit()) return true;
    report("Error COMMIT TRANSACTION:" + (usable() ? _database->lastErrorMessage() : ""));
    return false;
}

// Favourites store.

std::string ZVFavouritesDataBase::quotedTableName(const std::string& table) {
    return quoted(table);
}

std::string ZVFavouritesDataBase::commonFavouriteTableName() {
    return kCommonTable;
}

std::string ZVFavouritesDataBase::currentAccountFavouriteTableName() {
    std::string id = ZVAccountCenter::sharedInstance().account()->ID;
    for (char drop : {'@', '.'}) std::erase(id, drop);
    return kCommonTable + id;
}

std::string ZVFavouritesDataBase::currentOperateTableName() {
    return ZVAccountCenter::sharedInstance().isLogin() ? currentAccountFavouriteTableName()
                                                       : commonFavouriteTableName();
}

std::string ZVFavouritesDataBase::getCreateDBTableSQL(const std::string& table) {
    return withTable(
        "CREATE TABLE IF NOT EXISTS %@ (DATAID TEXT PRIMARY KEY, CAPTION TEXT, DATA BLOB, "
        "CLOUDID TEXT, RID TEXT, VERSION TEXT, CREATETIME TEXT, TYPE INTEGER, FLAG INTEGER);",
        table);
}

std::vector<std::string> ZVFavouritesDataBase::getCreateDBTablesSQL() {
    std::vector<std::string> list{getCreateDBTableSQL(commonFavouriteTableName())};
    if (ZVAccountCenter::sharedInstance().isLogin())
        list.push_back(getCreateDBTableSQL(currentAccountFavouriteTableName()));
    return list;
}

bool ZVFavouritesDataBase::insertFavourite(const ZVFavourite& f, const std::string& table) {
    return usable() && _database->executeUpdate(withTable(kInsert, table), rowValues(f));
}

bool ZVFavouritesDataBase::updateFavourite(const ZVFavourite& f, const std::string& table) {
    return usable() && _database->executeUpdate(withTable(kReplace, table), rowValues(f));
}

int ZVFavouritesDataBase::writeOne(const ZVFavourite& f, Writer write) {
    if (!usable()) return -1;
    std::lock_guard lock(_database->mutex());
    if (!beginTransaction()) return -1;
    if ((this->*write)(f, currentOperateTableName())) return endTransaction() ? 0 : -1;
    report("Error inserting table: ");
    cancelTransaction();
    return -1;
}

int ZVFavouritesDataBase::insert(ZVFavourite& f) {
    giveId(f);
    return writeOne(f, &ZVFavouritesDataBase::insertFavourite);
}

int ZVFavouritesDataBase::update(ZVFavourite& f) {
    giveId(f);
    return writeOne(f, &ZVFavouritesDataBase::updateFavourite);
}

int ZVFavouritesDataBase::insertAll(const Favourites& list) {
    if (!usable()) return -1;
    std::lock_guard lock(_database->mutex());
    const std::string table = currentOperateTableName();
    if (!beginTransaction()) return -1;
    for (const auto& f : list) {
        if (f) giveId(*f);
        if (f && insertFavourite(*f, table)) continue;
        report("Error inserting table: ");
        cancelTransaction();
        return -1;
    }
    return endTransaction() ? 0 : -1;
}

int ZVFavouritesDataBase::replace(const ZVFavourite& f, const std::string& replacedDataId) {
    if (!usable()) return -1;
    std::lock_guard lock(_database->mutex());
    const std::string table = currentOperateTableName();
    if (!beginTransaction()) return -1;
    bool ok = insertFavourite(f, table);
    if (ok && !replacedDataId.empty() && replacedDataId != f.dataId)
        ok = _database->executeUpdate(withTable(kDeleteByDataId, table), {replacedDataId});
    if (ok) return endTransaction() ? 0 : -1;
    report("Error inserting table: ");
    cancelTransaction();
    return -1;
}

int ZVFavouritesDataBase::deleteRow(const ZVFavourite& f, const std::string& table) {
    if (!usable()) return 1;
    std::lock_guard lock(_database->mutex());
    if (!beginTransaction()) return 1;
    if (_database->executeUpdate(withTable(kDeleteByDataId, table), {f.dataId}))
        return endTransaction() ? 0 : 1;
    report("Error deleting row:" + _database->lastErrorMessage());
    cancelTransaction();
    return 1;
}

int ZVFavouritesDataBase::excecuteSQL(const std::string& sql,
                                      const std::vector<sqlite::Value>& args) {
    if (!usable()) return 1;
    std::lock_guard lock(_database->mutex());
    if (!beginTransaction()) return 1;
    if (_database->executeUpdate(withTable(sql, currentOperateTableName()), args))
        return endTransaction() ? 0 : 1;
    report("Error deleting row:" + _database->lastErrorMessage());
    cancelTransaction();
    return 1;
}

ZVFavouritesDataBase::Favourites ZVFavouritesDataBase::query(
    const std::string& table, const std::string& sql, const std::vector<sqlite::Value>& args) {
    Favourites list;
    if (!usable()) return list;
    std::lock_guard lock(_database->mutex());
    auto rows = _database->executeQuery(withTable(sql, table), args);
    while (rows.next()) list.push_back(rowOf(rows));
    return list;
}

ZVFavouritesDataBase::Favourites ZVFavouritesDataBase::favouritesWithType(int type) {
    return query(currentOperateTableName(),
                 "SELECT * FROM %@ WHERE TYPE = ? ORDER BY CREATETIME DESC;", {int64_t(type)});
}

ZVFavouritesDataBase::Favourites ZVFavouritesDataBase::favouritesWithQuerySQL(
    const std::string& sql, const std::vector<sqlite::Value>& args) {
    return query(currentOperateTableName(), sql, args);
}

void ZVFavouritesDataBase::accountLogin() {
    if (!usable()) return;
    const std::string account = currentAccountFavouriteTableName();
    if (account == commonFavouriteTableName()) return;
    createTable(getCreateDBTableSQL(account));
    const auto common = query(commonFavouriteTableName(), kSelectAll, {});
    std::lock_guard lock(_database->mutex());
    for (const auto& f : common)
        if (!insertFavourite(*f, account)) report("Error inserting table: ");
}

void ZVFavouritesDataBase::accountLogout() {
    if (!usable()) return;
    // The logged-out rows were taken over by the account at its log-in; what the account
    // changed and has not uploaded yet becomes the logged-out user's, so that nothing saved is
    // lost, and comes back to the account at its next log-in. Its synchronised rows stay.
    const std::string account = currentAccountFavouriteTableName();
    const std::string common = commonFavouriteTableName();
    // One table for both: emptying it would take the account's own rows with it.
    if (account == common) return;
    const auto pending = query(account, kSelectPending, {int64_t(ZVFavourite::kSynchronised)});
    const auto commonRows = query(common, kSelectAll, {});
    std::lock_guard lock(_database->mutex());
    for (const auto& f : commonRows) deleteRow(*f, common);
    for (const auto& f : pending) {
        if (!insertFavourite(*f, common)) {
            report("Error inserting table: ");
            continue;
        }
        deleteRow(*f, account);
    }
}

void ZVFavouritesDataBase::repairTables() {
    if (!usable()) return;
    std::vector<std::string> tables;
    {
        auto names = _database->executeQuery(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, ?) = ?;",
            {int64_t(std::string(kCommonTable).size()), std::string(kCommonTable)});
        while (names.next()) tables.push_back(names.text(0));
    }
    for (const auto& table : tables)
        if (!repairTable(table)) report("Error repairing table " + table);
}

bool ZVFavouritesDataBase::repairTable(const std::string& table) {
    std::lock_guard lock(_database->mutex());
    // Everything but the id, as read: rows alike in all of it are copies of one favourite.
    using Content = std::vector<sqlite::Value>;
    std::vector<std::pair<int64_t, Content>> keyless;
    {
        auto rows = _database->executeQuery(
            withTable("SELECT rowid, CAPTION, DATA, CLOUDID, RID, VERSION, CREATETIME, TYPE, "
                      "FLAG FROM %@ WHERE DATAID IS NULL OR DATAID = '' ORDER BY rowid;",
                      table));
        while (rows.next()) {
            Content content;
            for (int column = 1; column <= 8; ++column) {
                if (rows.isNull(column))
                    content.emplace_back(std::monostate{});
                else if (column == 2)
                    content.emplace_back(rows.blob(column));
                else if (column >= 7)
                    content.emplace_back(rows.int64(column));
                else
                    content.emplace_back(rows.text(column));
            }
            keyless.emplace_back(rows.int64(0), std::move(content));
        }
    }
    if (keyless.empty()) return true;
    if (!beginTransaction()) return false;
    std::set<Content> seen;
    size_t merged = 0;
    for (const auto& [rowid, content] : keyless) {
        const bool copy = !seen.insert(content).second;
        merged += copy;
        const bool ok = copy ? _database->executeUpdate(
                                   withTable("DELETE FROM %@ WHERE rowid = ?;", table), {rowid})
                             : _database->executeUpdate(
                                   withTable("UPDATE %@ SET DATAID = ? WHERE rowid = ?;", table),
                                   {QMGenerateUUID(), rowid});
        if (!ok) {
            cancelTransaction();
            return false;
        }
    }
    if (!endTransaction()) return false;
    ns::Log::warning("Favourites table " + table + ": " + std::to_string(keyless.size()) +
                     " rows without an id given one, " + std::to_string(merged) + " copies merged");
    return true;
}
