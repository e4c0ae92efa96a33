#include "platform/sqlite/Database.h"

#include "platform/sqlite/ReadAhead.h"

#include <atomic>
#include <functional>

#include <sqlite3.h>

#include <utility>

namespace sqlite {
namespace detail {

static bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

struct Connection {
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    int errorCode = SQLITE_OK;
    std::string errorMessage;
    std::function<void()> onDamage;

    void setError(int code, std::string message) {
        errorCode = code;
        errorMessage = std::move(message);
        if (onDamage && isDamage(code)) onDamage();
    }
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() {
        if (stmt != nullptr) sqlite3_finalize(stmt);
    }
};

}  // namespace detail

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Busy waits are bounded so a writer on another connection cannot wedge a caller for good.
std::atomic<int> busyTimeout{Database::kDefaultBusyTimeoutMs};

int bind(sqlite3_stmt* stmt, int index, const Value& value) {
    struct Binder {
        sqlite3_stmt* stmt;
        int index;
        int operator()(std::monostate) const { return sqlite3_bind_null(stmt, index); }
        int operator()(int64_t v) const { return sqlite3_bind_int64(stmt, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(stmt, index, v); }
        int operator()(const std::string& v) const {
            return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
        int operator()(const Bytes& v) const {
            // An empty BLOB still binds as a BLOB, not as null.
            static const uint8_t kEmpty = 0;
            return sqlite3_bind_blob64(stmt, index, v.empty() ? &kEmpty : v.data(), v.size(),
                                       SQLITE_TRANSIENT);
        }
    };
    return std::visit(Binder{stmt, index}, value);
}

}  // namespace

// ---- ResultSet

ResultSet::ResultSet(std::shared_ptr<detail::Connection> connection,
                     std::unique_ptr<detail::Statement> statement)
    : connection_(std::move(connection)), statement_(std::move(statement)) {}

ResultSet::~ResultSet() {
    close();
}

void ResultSet::close() {
    if (!statement_) return;
    Lock lock(connection_->mutex);
    statement_.reset();
    onRow_ = false;
}

bool ResultSet::next() {
    if (!statement_) return false;
    Lock lock(connection_->mutex);
    const int rc = sqlite3_step(statement_->stmt);
    onRow_ = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        connection_->setError(rc, sqlite3_errmsg(sqlite3_db_handle(statement_->stmt)));
    if (!onRow_) statement_.reset();
    return onRow_;
}

int ResultSet::columnCount() const {
    if (!statement_) return 0;
    Lock lock(connection_->mutex);
    return sqlite3_column_count(statement_->stmt);
}

int ResultSet::columnIndex(std::string_view name) const {
    if (!statement_) return -1;
    Lock lock(connection_->mutex);
    const int count = sqlite3_column_count(statement_->stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(statement_->stmt, i);
        if (column != nullptr && sqlite3_stricmp(std::string(name).c_str(), column) == 0) return i;
    }
    return -1;
}

bool ResultSet::validColumn(int index) const {
    return onRow_ && statement_ && index >= 0 && index < sqlite3_column_count(statement_->stmt);
}

int64_t ResultSet::int64(int index) const {
    if (!connection_) return 0;
    Lock lock(connection_->mutex);
    return validColumn(index) ? sqlite3_column_int64(statement_->stmt, index) : 0;
}

double ResultSet::real(int index) const {
    if (!connection_) return 0;
    Lock lock(connection_->mutex);
    return validColumn(index) ? sqlite3_column_double(statement_->stmt, index) : 0;
}

std::string ResultSet::text(int index) const {
    if (!connection_) return {};
    Lock lock(connection_->mutex);
    if (!validColumn(index)) return {};
    const auto* p = sqlite3_column_text(statement_->stmt, index);
    const int n = sqlite3_column_bytes(statement_->stmt, index);
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p), size_t(n));
}

Bytes ResultSet::blob(int index) const {
    if (!connection_) return {};
    Lock lock(connection_->mutex);
    if (!validColumn(index)) return {};
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(statement_->stmt, index));
    const int n = sqlite3_column_bytes(statement_->stmt, index);
    return p == nullptr ? Bytes() : Bytes(p, p + n);
}

std::string_view ResultSet::bytes(int index) const {
    if (!connection_) return {};
    Lock lock(connection_->mutex);
    if (!validColumn(index)) return {};
    const auto* p = static_cast<const char*>(sqlite3_column_blob(statement_->stmt, index));
    const int n = sqlite3_column_bytes(statement_->stmt, index);
    return p == nullptr ? std::string_view() : std::string_view(p, size_t(n));
}

bool ResultSet::isNull(int index) const {
    if (!connection_) return true;
    Lock lock(connection_->mutex);
    return !validColumn(index) || sqlite3_column_type(statement_->stmt, index) == SQLITE_NULL;
}

int64_t ResultSet::int64(std::string_view name) const {
    return int64(columnIndex(name));
}
double ResultSet::real(std::string_view name) const {
    return real(columnIndex(name));
}
std::string ResultSet::text(std::string_view name) const {
    return text(columnIndex(name));
}
Bytes ResultSet::blob(std::string_view name) const {
    return blob(columnIndex(name));
}
bool ResultSet::isNull(std::string_view name) const {
    return isNull(columnIndex(name));
}

// ---- Database

Database::Database(std::string path)
    : path_(std::move(path)), connection_(std::make_shared<detail::Connection>()) {}

Database::~Database() {
    close();
}

std::recursive_mutex& Database::mutex() const {
    return connection_->mutex;
}

void Database::setBusyTimeoutMs(int ms) {
    busyTimeout = ms;
}

int Database::busyTimeoutMs() {
    return busyTimeout.load();
}

bool Database::open() {
    return openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::openReadOnly() {
    return openWith(SQLITE_OPEN_READONLY);
}

bool Database::openWith(int flags) {
    Lock lock(connection_->mutex);
    if (connection_->db != nullptr) return true;
    sqlite3* db = nullptr;
    // Every call into the engine for this connection, its statements' included, is made under
    // the connection's own lock: the engine's per-call locks would only be taken a second time
    // (a long read takes several per row).
    const int rc =
        sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, detail::readAheadVfs());
    if (rc != SQLITE_OK) {
        setError(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, busyTimeout.load());
    connection_->db = db;
    setError(SQLITE_OK, {});
    return true;
}

bool Database::readAhead(bool on) {
    Lock lock(connection_->mutex);
    return detail::setReadAhead(connection_->db, on);
}

bool Database::close() {
    Lock lock(connection_->mutex);
    if (connection_->db == nullptr) return true;
    // close_v2 waits for result sets still open, which finalize their statements later.
    sqlite3_close_v2(connection_->db);
    connection_->db = nullptr;
    return true;
}

bool Database::isOpen() const {
    Lock lock(connection_->mutex);
    return connection_->db != nullptr;
}

void Database::setError(int code, std::string message) {
    connection_->setError(code, std::move(message));
}

void Database::setDamageHandler(std::function<void()> handler) {
    Lock lock(connection_->mutex);
    connection_->onDamage = std::move(handler);
}

std::unique_ptr<detail::Statement> Database::prepare(std::string_view sql,
                                                     const std::vector<Value>& args) {
    sqlite3* db = connection_->db;
    if (db == nullptr) {
        setError(SQLITE_MISUSE, "database is not open");
        return nullptr;
    }
    auto statement = std::make_unique<detail::Statement>();
    int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &statement->stmt, nullptr);
    if (rc != SQLITE_OK || statement->stmt == nullptr) {
        setError(rc == SQLITE_OK ? SQLITE_MISUSE : rc,
                 rc == SQLITE_OK ? "empty statement" : sqlite3_errmsg(db));
        return nullptr;
    }
    if (int(args.size()) != sqlite3_bind_parameter_count(statement->stmt)) {
        setError(SQLITE_RANGE, "statement takes " +
                                   std::to_string(sqlite3_bind_parameter_count(statement->stmt)) +
                                   " arguments, " + std::to_string(args.size()) + " given");
        return nullptr;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        rc = bind(statement->stmt, int(i) + 1, args[i]);
        if (rc != SQLITE_OK) {
            setError(rc, sqlite3_errmsg(db));
            return nullptr;
        }
    }
    setError(SQLITE_OK, {});
    return statement;
}

bool Database::executeUpdate(std::string_view sql, const std::vector<Value>& args) {
    Lock lock(connection_->mutex);
    auto statement = prepare(sql, args);
    if (!statement) return false;
    int rc;
    while ((rc = sqlite3_step(statement->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setError(rc, sqlite3_errmsg(connection_->db));
        return false;
    }
    return true;
}

ResultSet Database::executeQuery(std::string_view sql, const std::vector<Value>& args) {
    Lock lock(connection_->mutex);
    auto statement = prepare(sql, args);
    if (!statement) return ResultSet();
    return ResultSet(connection_, std::move(statement));
}

bool Database::tableExists(std::string_view name) {
    ResultSet rs =
        executeQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)",
                     {std::string(name)});
    return rs.next();
}

int64_t Database::lastInsertRowId() const {
    Lock lock(connection_->mutex);
    return connection_->db != nullptr ? sqlite3_last_insert_rowid(connection_->db) : 0;
}

int Database::changes() const {
    Lock lock(connection_->mutex);
    return connection_->db != nullptr ? sqlite3_changes(connection_->db) : 0;
}

bool Database::begin() {
    return executeUpdate("BEGIN EXCLUSIVE TRANSACTION");
}

bool Database::commit() {
    return executeUpdate("COMMIT TRANSACTION");
}

bool Database::rollback() {
    return executeUpdate("ROLLBACK TRANSACTION");
}

bool Database::inTransaction() const {
    Lock lock(connection_->mutex);
    return connection_->db != nullptr && sqlite3_get_autocommit(connection_->db) == 0;
}

std::string Database::lastErrorMessage() const {
    Lock lock(connection_->mutex);
    return connection_->errorMessage;
}

int Database::lastErrorCode() const {
    Lock lock(connection_->mutex);
    return connection_->errorCode;
}

bool Database::lastErrorIsBusy() const {
    const int primary = lastErrorCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Database::lastErrorIsDamage() const {
    return detail::isDamage(lastErrorCode());
}

bool Database::isReadOnly() const {
    Lock lock(connection_->mutex);
    return connection_->db != nullptr && sqlite3_db_readonly(connection_->db, "main") == 1;
}

bool Database::lastErrorIsPassing() const {
    switch (lastErrorCode() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
    }
}

}  // namespace sqlite
