#pragma once

// A thin handle over one SQLite connection. Every call takes the handle's recursive mutex, so
// one Database may be shared by the main thread and background queues; a ResultSet keeps the
// connection alive and takes the same mutex while it steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sqlite {

using Bytes = std::vector<uint8_t>;
// A bound or read value: null, integer, real, text (UTF-8) or BLOB.
using Value = std::variant<std::monostate, int64_t, double, std::string, Bytes>;

namespace detail {
struct Connection;
struct Statement;
}  // namespace detail

class ResultSet {
  public:
    ResultSet() = default;
    ResultSet(ResultSet&&) noexcept = default;
    ResultSet& operator=(ResultSet&&) noexcept = default;
    ~ResultSet();

    // Steps to the next row; false at the end, on an error or on a failed query.
    bool next();
    void close();

    int columnCount() const;
    // -1 when the row has no such column.
    int columnIndex(std::string_view name) const;

    int64_t int64(int index) const;
    int64_t int64(std::string_view name) const;
    double real(int index) const;
    double real(std::string_view name) const;
    std::string text(int index) const;
    std::string text(std::string_view name) const;
    Bytes blob(int index) const;
    // A value's bytes where the row holds them, without a copy: good until the next step.
    std::string_view bytes(int index) const;
    Bytes blob(std::string_view name) const;
    bool isNull(int index) const;
    bool isNull(std::string_view name) const;

  private:
    friend class Database;
    ResultSet(std::shared_ptr<detail::Connection> connection,
              std::unique_ptr<detail::Statement> statement);
    bool validColumn(int index) const;

    std::shared_ptr<detail::Connection> connection_;
    std::unique_ptr<detail::Statement> statement_;
    bool onRow_ = false;
};

class Database {
  public:
    explicit Database(std::string path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return path_; }

    // How long a statement waits for another connection's lock before it fails as busy; taken
    // by the connections opened afterwards.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    static void setBusyTimeoutMs(int ms);
    static int busyTimeoutMs();

    // Opens (and creates) the file; true when open.
    bool open();
    // Opens the file only to read it, never creating it: a second connection for a long read,
    // which leaves the first free for its other callers.
    bool openReadOnly();
    bool close();
    bool isOpen() const;
    // For a pass that reads the whole file (a check, a scan of a long table): its pages are read
    // from the file several at a time rather than one a call. Off again, a read takes what the
    // engine asks for, as a few rows looked up should. False when the connection is not open.
    bool readAhead(bool on);

    bool tableExists(std::string_view name);
    bool executeUpdate(std::string_view sql, const std::vector<Value>& args = {});
    // A failed query gives a ResultSet whose next() is false; lastErrorMessage() says why.
    ResultSet executeQuery(std::string_view sql, const std::vector<Value>& args = {});

    int64_t lastInsertRowId() const;
    int changes() const;
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    std::string lastErrorMessage() const;
    int lastErrorCode() const;
    // The last failure was another connection holding the file's lock (busy or locked), which
    // says nothing about what the file holds.
    bool lastErrorIsBusy() const;
    // The last failure was the file's content, which does not read as a database (corrupt, not
    // a database): the one failure that says the file is damaged. No room, no permission, too
    // many open files, a lock or an I/O error pass, and leave the file as good as it was.
    bool lastErrorIsDamage() const;
    // The last failure was a passing condition, which says nothing of the file: a lock, no
    // room, no permission (a read-only file or folder), too many open files, no memory, an I/O
    // error.
    bool lastErrorIsPassing() const;
    // Called, on the failing caller's thread with the handle's lock held, whenever a statement
    // finds the file's content damaged (as lastErrorIsDamage says), however the caller goes on.
    void setDamageHandler(std::function<void()> handler);
    // The connection can only read the file (as SQLite opens one without write permission).
    bool isReadOnly() const;

    // The handle's lock, for callers that need several calls to stay together.
    std::recursive_mutex& mutex() const;

  private:
    bool openWith(int flags);
    std::unique_ptr<detail::Statement> prepare(std::string_view sql,
                                               const std::vector<Value>& args);
    void setError(int code, std::string message);

    std::string path_;
    std::shared_ptr<detail::Connection> connection_;
};

}  // namespace sqlite
