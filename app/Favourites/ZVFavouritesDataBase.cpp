#include "app/Favourites/ZVFavouritesDataBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "geo/Projection.h"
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
    return text.empty() ? "unknown" : text;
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
    const std::string name = quoted(table);
    for (auto at = out.find("%@"); at != std::string::npos; at = out.find("%@", at + name.size()))
        out.replace(at, 2, name);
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

// By column name: another build may order the columns otherwise or add its own.
std::shared_ptr<ZVFavourite> rowOf(const sqlite::ResultSet& rows) {
    auto f = std::make_shared<ZVFavourite>();
    f->dataId = rows.text("DATAID");
    f->caption = rows.text("CAPTION");
    const auto data = rows.blob("DATA");
    f->data.assign(data.begin(), data.end());
    if (!rows.isNull("CLOUDID")) f->cloudId = rows.text("CLOUDID");
    f->rId = rows.text("RID");
    f->version = rows.text("VERSION");
    f->createTime = rows.text("CREATETIME");
    f->type = int32_t(rows.int64("TYPE"));
    f->flag = int32_t(rows.int64("FLAG"));
    // Home and company are told apart by their payload: a row read back answers as the
    // record that was stored.
    if (f->type == ZVFavourite::kHomeOrCompany) f->placeType = favourite::placeType(*f);
    return f;
}

}  // namespace

// Base store.

ZVBaseDataBase::~ZVBaseDataBase() = default;

namespace {

std::atomic<int> wholeChecks{0};

// Beside the file: what the file was, as the system keeps it, when it last checked whole.
std::string checkedNotePath(const std::string& path) {
    return path + "-checked";
}

// Beside the file: the pins' positions as the last whole read found them, for one state of the
// file, one table and one choice of rows.
std::string pinsNotePath(const std::string& path) {
    return path + "-pins";
}

// Damage met by any statement: neither note is believed again, and the next opening checks the
// file whole.
std::function<void()> forgetNotesOnDamage(const std::string& path) {
    return [path] {
        ns::files::removeAll(checkedNotePath(path));
        ns::files::removeAll(pinsNotePath(path));
    };
}

// The file as the system keeps it, and the change counter SQLite keeps in its header: a write
// to it, another file put in its place or a copy changes it; the change time cannot be set back
// by hand. None for a file in write-ahead mode, whose changes stay beside it for a while.
std::optional<std::string> fileIdentity(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::array<unsigned char, 100> header{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::pread(fd, header.data(), header.size(), 0) : -1;
    ::close(fd);
    if (!regular || got < 0) return {};
    uint32_t counter = 0;
    if (got == ssize_t(header.size())) {
        if (header[18] == 2 || header[19] == 2) return {};
        counter = uint32_t(header[24]) << 24 | uint32_t(header[25]) << 16 |
                  uint32_t(header[26]) << 8 | header[27];
    }
    return "checked whole 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + " " + std::to_string(counter) + "\n";
}

// Not flushed: a note cut short or lost (no room, a power cut) only costs the next launch the
// work it saves, so neither the two flushes of a settings file's atomic save nor the folder it
// makes when missing (a store gone with its home) are wanted. Written to a new file of this
// process's beside it (never one found there), a buffer at a time, and renamed over the note
// when whole: a long note is never held whole in memory. One that could not be written whole
// is taken away, and so is the note it would have replaced.
class NoteWriter {
  public:
    explicit NoteWriter(std::string note) : note_(std::move(note)) {
        fd_ = ns::files::openNewTemporary(note_, 0644, &temp_);
        if (fd_ < 0) return;
        whole_ = true;
        buffer_.reserve(kBufferBytes + kBufferBytes / 4);
    }
    NoteWriter(const NoteWriter&) = delete;
    NoteWriter& operator=(const NoteWriter&) = delete;
    ~NoteWriter() {
        if (fd_ < 0) return;
        flush();
        ::close(fd_);
        // Only a note, or nothing, is replaced: a link, FIFO or folder at its name stays as it is.
        struct stat st {};
        const bool replaceable = ::lstat(note_.c_str(), &st) != 0 || S_ISREG(st.st_mode);
        if (whole_ && replaceable && ::rename(temp_.c_str(), note_.c_str()) == 0) return;
        ::unlink(temp_.c_str());
        if (replaceable) ::unlink(note_.c_str());
    }

    void append(std::string_view bytes) {
        if (!whole_) return;
        buffer_.append(bytes);
        if (buffer_.size() >= kBufferBytes) flush();
    }

  private:
    static constexpr size_t kBufferBytes = 64 * 1024;
    void flush() {
        std::string_view bytes = buffer_;
        while (whole_ && !bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            whole_ = n > 0;
            if (whole_) bytes.remove_prefix(size_t(n));
        }
        buffer_.clear();
    }

    std::string note_, temp_;
    std::string buffer_;
    int fd_ = -1;
    bool whole_ = false;
};

void writeNote(const std::string& note, std::string_view bytes) {
    NoteWriter(note).append(bytes);
}

// A read of every page, each once (the whole check, the pins' positions), goes through a cache
// of a few pages: the engine's own would fill two megabytes that nothing reads again, and a
// launch pays for each page of memory it touches first. The pages come from the file several at
// a time: one system call a page is most of what such a read costs the system.
void readOnceThroughASmallCache(sqlite::Database& database) {
    database.executeUpdate("PRAGMA cache_size = -256;");
    database.readAhead(true);
}

bool checkedAsItIs(const std::string& path, const std::optional<std::string>& identity) {
    if (!identity) return false;
    const auto note = ns::files::read(checkedNotePath(path), 256);
    return note && note.bytes == *identity;
}

}  // namespace

int ZVBaseDataBase::wholeChecksForTesting() {
    return wholeChecks.load();
}

ZVBaseDataBase::Readable ZVBaseDataBase::openReadable(const std::string& path) {
    _database = std::make_unique<sqlite::Database>(path);
    // Only what the file holds is damage: a folder in its place, or content that does not read
    // as a database. No room, no permission, too many open files or an I/O error leave it as
    // good as it was, for the next launch.
    if (ns::files::isDirectory(path)) return Readable::kDamaged;
    const bool opened = _database->open();
    if (opened) {
        // The whole check reads every page, and a long list makes it longer than a frame: a
        // file that is as it was when it last checked whole is not checked again. Damage a
        // statement meets later takes the note away, so the next launch checks the file.
        const std::string note = checkedNotePath(path);
        _database->setDamageHandler(forgetNotesOnDamage(path));
        const auto identity = fileIdentity(path);
        if (checkedAsItIs(path, identity)) return Readable::kYes;
        ++wholeChecks;
        std::optional<int64_t> cache;
        if (auto size = _database->executeQuery("PRAGMA cache_size;"); size.next())
            cache = size.int64(0);
        if (cache) readOnceThroughASmallCache(*_database);
        auto check = _database->executeQuery("PRAGMA quick_check;");
        const bool answered = check.next();
        const bool whole = answered && check.text(0) == "ok";
        check.close();
        // The store's later reads are of a few rows each, and its writes go through the file.
        _database->readAhead(false);
        if (answered) {
            if (cache)
                _database->executeUpdate("PRAGMA cache_size = " + std::to_string(*cache) + ";");
            if (!whole) return Readable::kDamaged;
            if (identity) writeNote(note, *identity);
            return Readable::kYes;
        }
    }
    if (_database->lastErrorIsBusy()) return Readable::kBusy;
    return _database->lastErrorIsDamage() ? Readable::kDamaged : Readable::kPassing;
}

bool ZVBaseDataBase::startAnew(const std::string& path, const std::string& why) {
    _database->close();
    // Kept for good under the first free name, however often the store has to start anew.
    const auto aside = ns::files::setAside(path);
    if (!aside) {
        // Left where it is, and never opened to be written over.
        report("Favourites database " + path + " " + why + " and cannot be set aside");
        _database.reset();
        return false;
    }
    report("Favourites database " + path + " " + why + "; set aside as " + *aside);
    if (openReadable(path) == Readable::kYes) return true;
    report("Failed to open database " + path + ": " + lastError());
    _database.reset();
    return false;
}

ZVBaseDataBase::Readable ZVBaseDataBase::prepareTables() {
    // Made only where missing: a file whose tables are all there is not written to.
    for (const auto& sql : getCreateDBTablesSQL())
        if (!createTable(sql)) return failure();
    return bringUpTables();
}

ZVBaseDataBase::Readable ZVBaseDataBase::failure() const {
    // A statement of the store failing on a file that reads is a table of another shape; one
    // that fails for want of room, permission or a lock says nothing of the file.
    if (!usable() || _database->lastErrorIsBusy()) return Readable::kBusy;
    return _database->lastErrorIsPassing() ? Readable::kPassing : Readable::kDamaged;
}

bool ZVBaseDataBase::initWithDBFilePath(const std::string& path) {
    Readable readable = openReadable(path);
    for (int attempt = 1; readable == Readable::kBusy && attempt < kBusyOpenAttempts; ++attempt) {
        ns::Log::warning("Favourites database " + path + " is busy; trying again");
        readable = openReadable(path);
    }
    if (readable == Readable::kPassing) {
        // Nothing is known to be wrong with the file: it stays as it is and is used again at the
        // next launch; this one goes without it.
        report("Favourites database " + path + " cannot be opened now (" + lastError() +
               "); left as it is, and this run goes without favourites");
        _database.reset();
        return false;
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
        if (!startAnew(path, "is unreadable (" + lastError() + ")")) return false;
    }
    // A file of another build that cannot be brought up goes the way of a damaged one: kept
    // aside for that build, while this one starts a file it can write. One opened unchecked
    // may only have failed for another process's lock, and is used as it is; so is one that
    // cannot be written now (no room, no permission): it is read as it is.
    const Readable prepared = prepareTables();
    if (prepared == Readable::kPassing) {
        report("Favourites database " + path + " cannot be written now (" + lastError() +
               "); read as it is this run");
        return true;
    }
    if (prepared == Readable::kDamaged && readable != Readable::kBusy) {
        if (!startAnew(path, "holds tables of another shape")) return false;
        prepareTables();
    }
    if (_database->isReadOnly()) {
        // A file without write permission: read as it is, and every change answers NO.
        report("Favourites database " + path + " is read-only; read as it is this run");
        return true;
    }
    repairTables();
    return true;
}

std::string ZVBaseDataBase::inFile() const {
    return _database ? " (" + _database->path() + ")" : std::string();
}

std::string ZVBaseDataBase::lastError() const {
    return orUnknown(usable() ? _database->lastErrorMessage() : std::string());
}

bool ZVBaseDataBase::createTable(const std::string& sql) {
    if (!usable()) return false;
    if (!sql.empty() && _database->executeUpdate(sql)) return true;
    report("Error creating table:" + lastError());
    return false;
}

bool ZVBaseDataBase::beginTransaction() {
    if (usable() && _database->begin()) return true;
    report("Error BEGIN TRANSACTION:" + (usable() ? _database->lastErrorMessage() : "") + inFile());
    return false;
}

bool ZVBaseDataBase::cancelTransaction() {
    // A full disk or an I/O error has SQLite roll the transaction back by itself.
    if (usable() && !_database->inTransaction()) return true;
    if (usable() && _database->rollback()) return true;
    report("Error ROLLBACK TRANSACTION:" + (usable() ? _database->lastErrorMessage() : "") +
           inFile());
    return false;
}

bool ZVBaseDataBase::endTransaction() {
    if (usable() && _database->commit()) return true;
    report("Error COMMIT TRANSACTION:" + (usable() ? _database->lastErrorMessage() : "") +
           inFile());
    return false;
}

// Favourites store.

std::string ZVFavouritesDataBase::quotedTableName(const std::string& table) {
    return quoted(table);
}

std::string ZVFavouritesDataBase::commonFavouriteTableName() {
    return kCommonTable;
}

namespace {

std::string accountTableName(std::string id) {
    for (char drop : {'@', '.'}) std::erase(id, drop);
    return kCommonTable + id;
}

}  // namespace

std::string ZVFavouritesDataBase::currentAccountFavouriteTableName() {
    return accountTableName(ZVAccountCenter::sharedInstance().account()->ID);
}

std::string ZVFavouritesDataBase::currentOperateTableName() {
    // One read of the account: whether it is logged in and its ID belong to the same account,
    // however the main thread changes it meanwhile.
    const auto account = ZVAccountCenter::sharedInstance().account();
    return account->token.empty() ? commonFavouriteTableName() : accountTableName(account->ID);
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
    report("Error inserting table: " + lastError() + inFile());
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
        report("Error inserting table: " + lastError() + inFile());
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
    report("Error inserting table: " + lastError() + inFile());
    cancelTransaction();
    return -1;
}

int ZVFavouritesDataBase::deleteRow(const ZVFavourite& f, const std::string& table) {
    if (!usable()) return 1;
    std::lock_guard lock(_database->mutex());
    if (!beginTransaction()) return 1;
    if (_database->executeUpdate(withTable(kDeleteByDataId, table), {f.dataId}))
        return endTransaction() ? 0 : 1;
    report("Error deleting row:" + _database->lastErrorMessage() + inFile());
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
    report("Error deleting row:" + _database->lastErrorMessage() + inFile());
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
    // The list stays what could be read; the failure is told, whether in preparing or stepping.
    if (_database->lastErrorCode() != 0)
        report("Error querying table " + table + ":" + lastError());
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

namespace {

// A piece of the rows after a row, in the order they lie in the table: each page of the file
// is read once, where the order of the ids' key visits the table's pages at random, each many
// times over. %R names the row's own number.
constexpr const char* kPlacedPiece =
    "SELECT %R, DATAID, TYPE, CREATETIME, DATA FROM %@ WHERE %W AND typeof(DATAID) = 'text' AND "
    "%R > ? ORDER BY %R LIMIT ?;";
// The whole row of a piece's, where its record is read.
constexpr const char* kPlacedRow = "SELECT * FROM %@ WHERE %R = ?;";
// A table without row numbers to reach (each of their names a column of its own, or none kept)
// is read in the order of its ids' key, a piece after a data id.
constexpr const char* kPlacedPieceById =
    "SELECT * FROM %@ WHERE %W AND typeof(DATAID) = 'text' AND DATAID %C ? ORDER BY DATAID "
    "LIMIT ?;";
constexpr int64_t kPlacedPieceRows = 1000;
// At most the room made ahead for the places read (a million: 70 MB), however high the rows'
// numbers run.
constexpr int64_t kReservedPlaces = 1 << 20;
// The rows of those pieces that can be pins, all told.
constexpr const char* kPlacedCount =
    "SELECT COUNT(*) FROM %@ WHERE %W AND TYPE IN (0, 1, 2) AND typeof(DATAID) = 'text';";

std::function<void()>& placedPieceHook() {
    static std::function<void()> hook;
    return hook;
}

std::string replaced(std::string text, const std::string& mark, const std::string& with) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// A JSON number as RFC 8259 writes it, of a double's range and not too small for one.
std::optional<double> strictNumber(std::string_view text) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (!digits())
        return {};
    if (i < text.size() && text[i] == '.' && (++i, !digits())) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return {};
    }
    if (i != text.size()) return {};
    double d = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return {};
    return d;
}

// Where a place's, marked point's or home's payload lies, read straight from its archive's
// text without decoding it. Only an archive of the archiver's own form is read so: one object,
// every name without escapes and given once, its class and position members plain; anything
// else (another class, a member missing or of another kind, text the archive's reader would
// refuse) answers none, and the caller decodes the record whole, as every other reader does.
class PositionSkim {
  public:
    explicit PositionSkim(std::string_view text) : text_(text) {}

    std::optional<std::pair<double, double>> read() {
        std::string_view className;
        // The numbers given for the position names of each class below (longitude, latitude).
        std::array<std::optional<double>, 6> values;
        // The names met so far, to refuse one given twice: an archive's handful inline, a
        // longer one's also on the heap. The archiver writes its names in order, and a name
        // after every one before it cannot be one of them: they are searched only once a name
        // breaks the order.
        std::array<std::string_view, 16> few;
        size_t met = 0;
        std::vector<std::string_view> more;
        std::string_view last;
        bool ascending = true;
        space();
        if (!take('{')) return {};
        space();
        if (take('}')) return {};
        for (;;) {
            std::string_view name;
            if (!plainString(name)) return {};
            ascending = ascending && (met == 0 || name > last);
            if (!ascending) {
                const auto firstFew = few.begin() + std::min(met, few.size());
                if (std::find(few.begin(), firstFew, name) != firstFew ||
                    std::find(more.begin(), more.end(), name) != more.end())
                    return {};
            }
            last = name;
            if (met < few.size())
                few[met] = name;
            else
                more.push_back(name);
            ++met;
            space();
            if (!take(':')) return {};
            space();
            const auto position = std::find(kPositionNames.begin(), kPositionNames.end(), name);
            if (name == "$class") {
                if (!plainString(className)) return {};
            } else if (position != kPositionNames.end()) {
                // Read once, as it is checked.
                if (!positionValue(values[size_t(position - kPositionNames.begin())])) return {};
            } else if (!skipValue(0)) {
                return {};
            }
            space();
            if (take(',')) {
                space();
                continue;
            }
            if (take('}')) break;
            return {};
        }
        space();
        if (at_ != text_.size()) return {};
        for (size_t c = 0; c < kClasses.size(); ++c) {
            if (className != kClasses[c]) continue;
            const auto& x = values[2 * c];
            const auto& y = values[2 * c + 1];
            if (x && y) return std::make_pair(*x, *y);
            return {};
        }
        return {};
    }

  private:
    static constexpr std::array<std::string_view, 3> kClasses = {
        "ZVFavouritePoi", "ZVFavouriteMarker", "ZVFavouriteMyPlace"};
    static constexpr std::array<std::string_view, 6> kPositionNames = {
        "FavorPoi.longitude",   "FavorPoi.latitude",      "FavorMarker.longitude",
        "FavorMarker.latitude", "FavorMyPlace.longitude", "FavorMyPlace.latitude"};
    // As deep as the archive's reader goes into nested objects.
    static constexpr int kDepth = 64;

    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // A string; `escapes` false when it may hold none.
    bool string(std::string_view& raw, bool escapes) {
        if (!take('"')) return false;
        const size_t from = at_;
        // Most strings hold no escape and no control character: the next quote is found with
        // the library's search, and the bytes before it are checked without a branch each.
        if (const size_t quote = text_.find('"', at_); quote != std::string_view::npos) {
            bool plain = true;
            for (size_t i = at_; i < quote; ++i) {
                const auto c = static_cast<unsigned char>(text_[i]);
                plain &= c >= 0x20 && c != '\\';
            }
            if (plain) {
                raw = text_.substr(from, quote - from);
                at_ = quote + 1;
                return true;
            }
        }
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                raw = text_.substr(from, at_ - from);
                ++at_;
                return true;
            }
            if (c < 0x20 || (c == '\\' && !escapes)) return false;
            at_ += c == '\\' ? 2 : 1;
        }
        return false;
    }
    bool plainString(std::string_view& raw) { return string(raw, false); }
    bool skipValue(int depth) {
        if (at_ >= text_.size() || depth > kDepth) return false;
        const char c = text_[at_];
        std::string_view ignored;
        if (c == '"') return string(ignored, true);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            space();
            if (take(close)) return true;
            for (;;) {
                if (c == '{') {
                    if (!string(ignored, true)) return false;
                    space();
                    if (!take(':')) return false;
                    space();
                }
                if (!skipValue(depth + 1)) return false;
                space();
                if (take(close)) return true;
                if (!take(',')) return false;
                space();
            }
        }
        const std::string_view w = word();
        return w == "true" || w == "false" || w == "null" || strictNumber(w);
    }
    // A value where a position may be: its number when it is one; none for any other value.
    bool positionValue(std::optional<double>& number) {
        if (at_ >= text_.size() || text_[at_] == '"' || text_[at_] == '{' || text_[at_] == '[')
            return skipValue(0);
        const std::string_view w = word();
        number = strictNumber(w);
        return number || w == "true" || w == "false" || w == "null";
    }
    // The bare word (a number, true, false or null) that starts here.
    std::string_view word() {
        const size_t from = at_;
        while (at_ < text_.size() &&
               std::string_view(",}] \t\n\r").find(text_[at_]) == std::string_view::npos)
            ++at_;
        return text_.substr(from, at_ - from);
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

namespace {

std::atomic<int> wholePinReads{0};
std::atomic<int> tableCounts{0};

// A text's first sixteen bytes as two numbers, zeros after a shorter text: of two texts whose
// heads differ, the larger head is the later text in the order of their bytes. A creation time
// (thirteen digits) is all in its head.
constexpr size_t kHeadBytes = 16;
std::array<uint64_t, 2> headOf(std::string_view text) {
    std::array<uint64_t, 2> head{};
    for (size_t i = 0; i < kHeadBytes; ++i)
        head[i / 8] =
            head[i / 8] << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return head;
}

std::string pinsKey(const std::string& identity, const std::string& table, bool pendingOnly) {
    return "pins 1\n" + identity + (pendingOnly ? "1 " : "0 ") + std::to_string(table.size()) +
           ":" + table + "\n";
}

bool isPinType(uint64_t type) {
    return type == uint64_t(ZVFavourite::kPlace) || type == uint64_t(ZVFavourite::kMarker) ||
           type == uint64_t(ZVFavourite::kHomeOrCompany);
}

// Whether a position (map units, as the records keep them) lies within the map's bounds: one
// past them is no place's.
bool onTheMap(double x, double y) {
    double longitude = 0, latitude = 0;
    geo::project(x, y, geo::kMapToLonLat, longitude, latitude);
    return std::abs(longitude) <= 180 && std::abs(latitude) <= 90;
}

// One line a place: "TYPE X Y N:ID", the positions as the shortest text that reads back the
// same number; then "end COUNT ROWS", ROWS the rows read (a row whose position does not read has
// no place). Each spot's order holds its type.
void writePinsNote(const std::string& path, const std::string& key,
                   const std::vector<ZVFavouriteSpot>& list, int64_t rows) {
    NoteWriter out(pinsNotePath(path));
    out.append(key);
    // Room for a type, two numbers of a double's shortest text and an id's length.
    char line[128];
    for (const auto& p : list) {
        char* at = line;
        char* const end = line + sizeof line;
        at = std::to_chars(at, end, p.order).ptr;
        *at++ = ' ';
        at = std::to_chars(at, end, p.x).ptr;
        *at++ = ' ';
        at = std::to_chars(at, end, p.y).ptr;
        *at++ = ' ';
        at = std::to_chars(at, end, p.dataId.size()).ptr;
        *at++ = ':';
        out.append(std::string_view(line, size_t(at - line)));
        out.append(p.dataId);
        out.append("\n");
    }
    // A note cut short at the end of a line still says it is not whole.
    out.append("end " + std::to_string(list.size()) + " " + std::to_string(rows) + "\n");
}

// Whether the note beside `path` is for `key`: read no further than that.
bool notedFor(const std::string& path, const std::string& key) {
    const auto leading = ns::files::readLeading(pinsNotePath(path), key.size());
    return leading && leading.bytes == key;
}

// The note's places when it is the note for `key`, reads whole, was read from as many rows as
// the table's `rows` and names no more places than that, each on the map; none otherwise, and
// the positions are then read from the records.
std::optional<std::vector<ZVFavouriteSpot>> readPinsNote(const std::string& path,
                                                         const std::string& key, int64_t rows) {
    const auto note = ns::files::read(pinsNotePath(path), ns::files::kDefaultReadLimitBytes);
    if (!note || note.bytes.compare(0, key.size(), key) != 0) return {};
    std::string_view rest = std::string_view(note.bytes).substr(key.size());
    // Each spot's order holds its type.
    std::vector<ZVFavouriteSpot> list;
    // Room for the count the end gives, checked as the places are read, within what the note
    // could hold.
    if (const size_t end = rest.rfind("end "); end != std::string_view::npos) {
        size_t count = 0;
        std::from_chars(rest.data() + end + 4, rest.data() + rest.size(), count);
        list.reserve(std::min({count, rest.size() / 8, size_t(rows)}));
    }
    const auto number = [&rest](auto& value, char after) {
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc() || end == rest.data() + rest.size() || *end != after) return false;
        rest.remove_prefix(size_t(end - rest.data()) + 1);
        return true;
    };
    for (;;) {
        // A place's line starts with its type's digits.
        if (!rest.empty() && rest.front() == 'e') {
            if (rest == "end " + std::to_string(list.size()) + " " + std::to_string(rows) + "\n")
                break;
            return {};
        }
        ZVFavouriteSpot p;
        size_t length = 0;
        if (!number(p.order, ' ') || !number(p.x, ' ') || !number(p.y, ' ') ||
            !number(length, ':') || length >= rest.size() || rest[length] != '\n')
            return {};
        // The note is only a cache: more places than rows, or one off the map, is not the
        // table's.
        if (!isPinType(p.order) || !onTheMap(p.x, p.y) || list.size() >= size_t(rows)) return {};
        p.dataId.assign(rest.data(), length);
        rest.remove_prefix(length + 1);
        list.push_back(std::move(p));
    }
    return list;
}

// The rows a read of the pins reads: the places, marked points, home and company not deleted,
// or with `pendingOnly` every row not synchronised.
std::string pinsWhere(bool pendingOnly) {
    if (pendingOnly) return "FLAG != " + std::to_string(ZVFavourite::kSynchronised);
    return "TYPE != " + std::to_string(ZVFavourite::kDriveRoute) +
           " AND TYPE != " + std::to_string(ZVFavourite::kTravelBook) +
           " AND FLAG != " + std::to_string(ZVFavourite::kDeleted);
}

// Every place newest first, each spot's order holding its type, and the rows of home and
// company by where they stand in the list.
struct PinList {
    std::vector<ZVFavouriteSpot> spots;
    std::vector<std::pair<size_t, std::shared_ptr<ZVFavourite>>> records;
};

// The table's own count of the rows that can be pins (a read of the whole table); none when
// it could not be counted.
std::optional<int64_t> countPinRows(sqlite::Database& from, const std::string& table,
                                    const std::string& where) {
    ++tableCounts;
    std::lock_guard lock(from.mutex());
    auto counted = from.executeQuery(withTable(replaced(kPlacedCount, "%W", where), table), {});
    if (counted.next() && from.lastErrorCode() == 0) return counted.int64(0);
    return {};
}

// The note's places when it stands for the table's `rows`, with the rows of home and company,
// which their pins show whole; none when the note is not believed or one of those rows is gone.
std::optional<PinList> fromNote(sqlite::Database& from, const std::string& path,
                                const std::string& key, const std::string& table, int64_t rows) {
    auto noted = readPinsNote(path, key, rows);
    if (!noted) return {};
    PinList list;
    for (size_t i = 0; i < noted->size(); ++i) {
        const ZVFavouriteSpot& p = (*noted)[i];
        if (p.order != uint64_t(ZVFavourite::kHomeOrCompany)) continue;
        std::lock_guard lock(from.mutex());
        auto row =
            from.executeQuery(withTable("SELECT * FROM %@ WHERE DATAID = ?;", table), {p.dataId});
        if (!row.next()) return {};
        list.records.emplace_back(i, rowOf(row));
    }
    list.spots = std::move(*noted);
    return list;
}

// The name of the rows' own numbers that no column of `table` takes; empty when every one is a
// column's, or the columns do not read.
std::string rowNumberName(sqlite::Database& from, const std::string& table) {
    std::lock_guard lock(from.mutex());
    std::set<std::string> columns;
    auto info = from.executeQuery("SELECT lower(name) FROM pragma_table_info(?);", {table});
    while (info.next()) columns.insert(info.text(0));
    if (from.lastErrorCode() != 0) return {};
    for (const char* name : {"_rowid_", "rowid", "oid"})
        if (!columns.count(name)) return name;
    return {};
}

// The read of every record's position: the rows a piece at a time in the order they lie in the
// file (by their row numbers, each page once; a table whose row numbers no name reaches by its
// ids), then put in the list's order where they were read, with no second list.
class RecordScan {
  public:
    RecordScan(sqlite::Database& from, std::string table, std::string where)
        : from_(from),
          table_(std::move(table)),
          where_(std::move(where)),
          rowNumber_(rowNumberName(from, table_)) {
        reserveForRows();
    }

    // False when a piece failed: the read ends there, and is not noted.
    bool readAll() {
        for (bool first = true;;) {
            const int64_t read = readPiece(first);
            if (read < 0) continue;  // read again by the ids
            first = false;
            if (read < kPlacedPieceRows) return !failed_;
        }
    }

    // The rows that can be pins, read; a row whose position does not read is among them.
    int64_t pinRows() const { return pinRows_; }

    // Newest first; of one creation time, the larger data id first, as the favourites screen
    // lists them. `mayRepeat`: the file changed during the read (or its changes cannot be
    // seen), so a row another program replaced between two pieces may have come twice.
    PinList inOrder(bool mayRepeat) {
        if (mayRepeat && !rowNumber_.empty()) keepLatestReads();
        keyIds();
        sortNewestFirst();
        PinList list;
        list.records = recordsInOrder();
        list.spots = spotsInOrder();
        return list;
    }

  private:
    // A row's creation time beside where it stands in `found_`, to be put in order: its first
    // bytes, which mostly decide, and its length; and the first bytes of its data id after
    // those every id shares, which decide between rows of one time (a list saved at once)
    // without reaching into `found_`.
    struct Created {
        std::array<uint64_t, 2> head{};
        uint64_t id = 0;
        uint32_t size = 0;
        uint32_t at = 0;
    };
    // Where a piece's columns stand.
    struct Columns {
        int id = -1, type = -1, created = -1, data = -1;
    };

    // Room for as many places as the last row's number (as many as the rows mostly are) at
    // once, without the list moving as it grows: what is not filled costs nothing.
    void reserveForRows() {
        if (rowNumber_.empty()) return;
        std::lock_guard lock(from_.mutex());
        auto last =
            from_.executeQuery(withTable("SELECT max(" + rowNumber_ + ") FROM %@;", table_));
        if (last.next() && from_.lastErrorCode() == 0)
            found_.reserve(size_t(std::clamp<int64_t>(last.int64(0), 0, kReservedPlaces)));
        created_.reserve(found_.capacity());
    }

    // The rows of one piece, after the last row read; -1 when the table's row numbers cannot
    // be reached, and it is to be read by its ids instead.
    int64_t readPiece(bool first) {
        // The table last: an account's id may hold anything.
        const std::string sql =
            rowNumber_.empty()
                ? withTable(
                      replaced(replaced(kPlacedPieceById, "%W", where_), "%C", first ? ">=" : ">"),
                      table_)
                : withTable(replaced(replaced(kPlacedPiece, "%W", where_), "%R", rowNumber_),
                            table_);
        std::lock_guard lock(from_.mutex());
        auto piece = rowNumber_.empty() ? from_.executeQuery(sql, {after_, kPlacedPieceRows})
                                        : from_.executeQuery(sql, {afterRow_, kPlacedPieceRows});
        if (placedPieceHook()) placedPieceHook()();
        int64_t count = 0;
        Columns columns;
        while (piece.next()) {
            if (count++ == 0)
                columns = {piece.columnIndex("DATAID"), piece.columnIndex("TYPE"),
                           piece.columnIndex("CREATETIME"), piece.columnIndex("DATA")};
            takeRow(piece, columns);
        }
        if (from_.lastErrorCode() == 0) return count;
        // A table of another build whose row numbers cannot be reached is read by its ids.
        if (first && count == 0 && !rowNumber_.empty()) {
            rowNumber_.clear();
            return -1;
        }
        failed_ = true;
        report("Error querying table " + table_ + ":" + orUnknown(from_.lastErrorMessage()));
        return count;
    }

    // One row of a piece: kept with its position and creation time where it can be a pin.
    void takeRow(const sqlite::ResultSet& piece, const Columns& c) {
        ZVFavouriteSpot row;
        row.dataId = piece.text(c.id);
        if (rowNumber_.empty())
            after_ = row.dataId;
        else
            afterRow_ = piece.int64(0);
        const int32_t type = int32_t(piece.int64(c.type));
        if (type < 0 || !isPinType(uint64_t(type))) return;
        row.order = uint64_t(type);
        ++pinRows_;
        std::shared_ptr<ZVFavourite> record;
        const auto at = positionOf(piece, c, type, record);
        if (!at) return;
        if (type == ZVFavourite::kHomeOrCompany)
            records_.emplace_back(found_.size(), std::move(record));
        row.x = at->first;
        row.y = at->second;
        noteCreated(piece.bytes(c.created));
        found_.push_back(std::move(row));
    }

    // A row's position, skimmed from its payload's text; a payload of another form, and home
    // and company (few, and their pins show the whole row, handed back in `record`), from the
    // record decoded whole. None for a row without one.
    std::optional<std::pair<double, double>> positionOf(const sqlite::ResultSet& piece,
                                                        const Columns& c, int32_t type,
                                                        std::shared_ptr<ZVFavourite>& record) {
        if (type != ZVFavourite::kHomeOrCompany)
            if (auto at = PositionSkim(piece.bytes(c.data)).read()) return at;
        if (rowNumber_.empty()) {
            record = rowOf(piece);
        } else {
            auto whole = from_.executeQuery(
                withTable(replaced(kPlacedRow, "%R", rowNumber_), table_), {afterRow_});
            if (!whole.next()) return {};
            record = rowOf(whole);
        }
        const CoordPtr coordinate = favourite::coordinate(*record);
        if (!coordinate) return {};
        return std::make_pair(coordinate->x(), coordinate->y());
    }

    // The creation time of the row about to be kept: a time within its head (a creation time's
    // thirteen digits) is put in order by its head and length alone, and not kept again.
    void noteCreated(std::string_view time) {
        created_.push_back({headOf(time), 0, uint32_t(time.size()), uint32_t(found_.size())});
        if (time.size() > kHeadBytes) {
            longTimes_.emplace_back(uint32_t(found_.size()), uint32_t(times_.size()));
            times_.append(time);
        }
    }

    // A row read twice: the later read, of the row as it is now, holds.
    void keepLatestReads() {
        std::unordered_map<std::string_view, uint32_t> latest;
        for (uint32_t i = 0; i < found_.size(); ++i) latest[found_[i].dataId] = i;
        if (latest.size() == found_.size()) return;
        std::erase_if(created_,
                      [&](const Created& c) { return latest[found_[c.at].dataId] != c.at; });
    }

    // The ids' common start: two ids compare as what follows it.
    void keyIds() {
        size_t shared = found_.empty() ? 0 : found_.front().dataId.size();
        for (const auto& f : found_) {
            const std::string_view id = f.dataId, first = found_.front().dataId;
            size_t i = 0;
            while (i < shared && i < id.size() && id[i] == first[i]) ++i;
            shared = i;
        }
        for (Created& c : created_)
            c.id = headOf(std::string_view(found_[c.at].dataId).substr(shared))[0];
    }

    std::string_view longTime(const Created& c) const {
        const auto it = std::lower_bound(
            longTimes_.begin(), longTimes_.end(), c.at,
            [](const std::pair<uint32_t, uint32_t>& t, uint32_t at) { return t.first < at; });
        return std::string_view(times_).substr(it->second, c.size);
    }

    void sortNewestFirst() {
        std::sort(created_.begin(), created_.end(), [&](const Created& a, const Created& b) {
            // Word by word: the arrays' own comparison calls the library's memcmp each time.
            if (a.head[0] != b.head[0]) return a.head[0] > b.head[0];
            if (a.head[1] != b.head[1]) return a.head[1] > b.head[1];
            // Of one head, two texts within it differ only in zeros after the shorter, and one
            // within it is the start of a longer one.
            const bool aShort = a.size <= kHeadBytes, bShort = b.size <= kHeadBytes;
            const int c = aShort && bShort ? (a.size > b.size) - (a.size < b.size)
                          : aShort         ? -1
                          : bShort         ? 1
                                           : longTime(a).compare(longTime(b));
            if (c != 0) return c > 0;
            if (a.id != b.id) return a.id > b.id;
            return found_[a.at].dataId > found_[b.at].dataId;
        });
    }

    // Where the rows of home and company stand in the order: they are few, each found by where
    // it was read (in the order they were read).
    std::vector<std::pair<size_t, std::shared_ptr<ZVFavourite>>> recordsInOrder() {
        std::vector<std::pair<size_t, std::shared_ptr<ZVFavourite>>> placed;
        if (records_.empty()) return placed;
        for (size_t k = 0; k < created_.size(); ++k) {
            const auto it =
                std::lower_bound(records_.begin(), records_.end(), size_t(created_[k].at),
                                 [](const auto& record, size_t at) { return record.first < at; });
            if (it != records_.end() && it->first == created_[k].at)
                placed.emplace_back(k, std::move(it->second));
        }
        return placed;
    }

    // The rows in the sorted order: each moved where it belongs in the list it was read into,
    // cycle by cycle; where rows read twice were left out, into a list of their own.
    std::vector<ZVFavouriteSpot> spotsInOrder() {
        if (created_.size() != found_.size()) {
            std::vector<ZVFavouriteSpot> placed;
            placed.reserve(created_.size());
            for (const Created& c : created_) placed.push_back(std::move(found_[c.at]));
            return placed;
        }
        std::vector<bool> moved(found_.size());
        for (size_t i = 0; i < found_.size(); ++i) {
            if (moved[i]) continue;
            ZVFavouriteSpot first = std::move(found_[i]);
            size_t to = i;
            for (size_t from = created_[to].at; from != i; from = created_[to].at) {
                found_[to] = std::move(found_[from]);
                moved[to] = true;
                to = from;
            }
            found_[to] = std::move(first);
            moved[to] = true;
        }
        return std::move(found_);
    }

    sqlite::Database& from_;
    const std::string table_, where_;
    // The name of the rows' own numbers; empty: the table is read by its ids.
    std::string rowNumber_;
    // The last row read, by its id or its number.
    std::string after_;
    int64_t afterRow_ = 0;
    // The places in the order read, each spot's order holding its type.
    std::vector<ZVFavouriteSpot> found_;
    // Home and company's rows, by where they were read in `found_`.
    std::vector<std::pair<size_t, std::shared_ptr<ZVFavourite>>> records_;
    std::vector<Created> created_;
    // The creation times longer than their heads, one after another, each where `longTimes_`
    // says for its row (by where it stands in `found_`).
    std::string times_;
    std::vector<std::pair<uint32_t, uint32_t>> longTimes_;
    int64_t pinRows_ = 0;
    bool failed_ = false;
};

}  // namespace

int ZVFavouritesDataBase::wholePinReadsForTesting() {
    return wholePinReads.load();
}

int ZVFavouritesDataBase::tableCountsForTesting() {
    return tableCounts.load();
}

void ZVFavouritesDataBase::setPlacedPieceHookForTesting(std::function<void()> hook) {
    placedPieceHook() = std::move(hook);
}

std::vector<ZVFavouritesDataBase::Placed> ZVFavouritesDataBase::placedFavourites(bool pendingOnly) {
    PinsRead read = readPins(pendingOnly);
    std::vector<Placed> placed;
    placed.reserve(read.spots.size());
    auto record = read.records.begin();
    for (size_t i = 0; i < read.spots.size(); ++i) {
        ZVFavouriteSpot& s = read.spots[i];
        Placed& p = placed.emplace_back();
        p.dataId = std::move(s.dataId);
        p.type = int(s.order);
        p.x = s.x;
        p.y = s.y;
        if (record != read.records.end() && record->first == i) p.record = (record++)->second;
    }
    return placed;
}

ZVFavouritesDataBase::Pins ZVFavouritesDataBase::placedPins(bool pendingOnly) {
    PinsRead read = readPins(pendingOnly);
    Pins pins;
    for (auto& [at, record] : read.records) pins.myPlaces.push_back(std::move(record));
    // Home and company go from the list where they stand, the others closing up behind them.
    const size_t count = read.spots.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        ZVFavouriteSpot& s = read.spots[i];
        if (s.order == uint64_t(ZVFavourite::kHomeOrCompany)) continue;
        s.order = count - i;
        if (kept != i) read.spots[kept] = std::move(s);
        ++kept;
    }
    read.spots.resize(kept);
    pins.spots = std::move(read.spots);
    return pins;
}

ZVFavouritesDataBase::PinsRead ZVFavouritesDataBase::readPins(bool pendingOnly) {
    if (!usable()) return {};
    const std::string where = pinsWhere(pendingOnly);
    std::string table;
    {
        // As the synchronisation's writes do: the table of the moment, under the file's lock.
        std::lock_guard lock(_database->mutex());
        table = currentOperateTableName();
    }
    // The pieces come through a connection of their own: the main thread's calls on the
    // store's connection (the home page asks for home and company as it opens) would otherwise
    // wait for a piece each. The file's own locks keep a piece whole against a writer, which
    // waits out at most one piece. Where no second connection opens (no descriptor left), the
    // store's own is used, as the synchronisation's writes do, under its lock.
    const std::string path = _database->path();
    sqlite::Database reader(path);
    reader.setDamageHandler(forgetNotesOnDamage(path));
    sqlite::Database& from = reader.openReadOnly() ? reader : *_database;
    if (&from == &reader) readOnceThroughASmallCache(reader);
    // A file as it was when its positions were last read whole gives them from the note beside
    // it. The table's own count of the rows a note stands for is asked for only then: counting
    // reads the whole table, and a note for another state of the file (after any change) is
    // not believed anyway.
    const auto identity = fileIdentity(path);
    const std::string key = identity ? pinsKey(*identity, table, pendingOnly) : std::string();
    std::optional<int64_t> rows;
    if (identity && notedFor(path, key)) rows = countPinRows(from, table, where);
    if (rows)
        if (auto noted = fromNote(from, path, key, table, *rows))
            return {std::move(noted->spots), std::move(noted->records)};
    ++wholePinReads;
    RecordScan scan(from, table, where);
    const bool whole = scan.readAll();
    // Whether the file stayed as it was through the read.
    const bool unchanged = identity && fileIdentity(path) == identity;
    PinList placed = scan.inOrder(!unchanged);
    // Only a read that went through a file that stayed as it was is noted, with the rows it
    // read as the table's count: the file was the same throughout.
    if (unchanged && (!rows || scan.pinRows() == *rows) && whole)
        writePinsNote(path, key, placed.spots, scan.pinRows());
    return {std::move(placed.spots), std::move(placed.records)};
}

void ZVFavouritesDataBase::bringNotesUpToDate(bool pendingOnly) {
    if (!usable()) return;
    const std::string path = _database->path();
    const auto identity = fileIdentity(path);
    if (identity && !checkedAsItIs(path, identity)) {
        sqlite::Database checker(path);
        if (checker.openReadOnly()) {
            ++wholeChecks;
            readOnceThroughASmallCache(checker);
            auto check = checker.executeQuery("PRAGMA quick_check;");
            if (check.next() && check.text(0) == "ok") writeNote(checkedNotePath(path), *identity);
        }
    }
    placedFavourites(pendingOnly);
}

void ZVFavouritesDataBase::accountLogin() {
    if (!usable()) return;
    const std::string account = currentAccountFavouriteTableName();
    if (account == commonFavouriteTableName()) return;
    createTable(getCreateDBTableSQL(account));
    indexTypes(account);
    const auto common = query(commonFavouriteTableName(), kSelectAll, {});
    std::lock_guard lock(_database->mutex());
    for (const auto& f : common)
        if (!insertFavourite(*f, account))
            report("Error inserting table: " + lastError() + inFile());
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
            report("Error inserting table: " + lastError() + inFile());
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
    // Each failure is told where it happens, with the engine's reason.
    for (const auto& table : tables) {
        repairTable(table);
        indexTypes(table);
    }
}

void ZVFavouritesDataBase::indexTypes(const std::string& table) {
    // Home and company are looked up by their type on the main thread: without the index each
    // look-up reads every row. It is the file's only index beyond the id's key, made once; a file
    // that cannot take it now is read without it.
    std::lock_guard lock(_database->mutex());
    if (!_database->executeUpdate("CREATE INDEX IF NOT EXISTS " + quoted(table + ".TYPE") + " ON " +
                                  quoted(table) + " (TYPE);"))
        ns::Log::warning("Favourites table " + table +
                         " is read without its index of types: " + lastError());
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
        if (_database->lastErrorCode() != 0) {
            report("Error repairing table " + table + ":" + lastError());
            return false;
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
            // The engine's reason, before the rollback makes it forget it.
            report("Error repairing table " + table + ":" + lastError());
            cancelTransaction();
            return false;
        }
    }
    if (!endTransaction()) return false;
    ns::Log::warning("Favourites table " + table + ": " + std::to_string(keyless.size()) +
                     " rows without an id given one, " + std::to_string(merged) + " copies merged");
    return true;
}

// Bringing another build's tables up.

namespace {

// The store's columns as its creation statement declares them, and what a row written before a
// column existed is given: what a new favourite holds (the data id is given per row).
struct StoreColumn {
    const char* name;
    const char* type;
    enum Fill { kNull, kNewId, kNow, kPlace, kAdded } fill;
};
constexpr StoreColumn kStoreColumns[] = {
    {"DATAID", "TEXT", StoreColumn::kNewId},   {"CAPTION", "TEXT", StoreColumn::kNull},
    {"DATA", "BLOB", StoreColumn::kNull},      {"CLOUDID", "TEXT", StoreColumn::kNull},
    {"RID", "TEXT", StoreColumn::kNull},       {"VERSION", "TEXT", StoreColumn::kNull},
    {"CREATETIME", "TEXT", StoreColumn::kNow}, {"TYPE", "INTEGER", StoreColumn::kPlace},
    {"FLAG", "INTEGER", StoreColumn::kAdded},
};

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

}  // namespace

ZVBaseDataBase::Readable ZVFavouritesDataBase::bringUpTables() {
    if (!usable()) return Readable::kYes;
    std::lock_guard lock(_database->mutex());
    const auto failed = [&] { return failure(); };
    // Whatever stands where a table of the store is or will be (an account's table is made at
    // its log-in), as SQLite compares names: without regard to case.
    std::vector<std::string> tables;
    {
        auto objects = _database->executeQuery(
            "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND "
            "upper(substr(name, 1, ?)) = ?;",
            {int64_t(std::string(kCommonTable).size()), std::string(kCommonTable)});
        while (objects.next()) {
            if (objects.text(0) == "table") {
                tables.push_back(objects.text(1));
                continue;
            }
            report("Favourites table " + objects.text(1) + " is a " + objects.text(0));
            return Readable::kDamaged;
        }
        if (_database->lastErrorCode() != 0) {
            report("Error reading the favourites tables:" + lastError());
            return failed();
        }
    }
    // The operating table must be a table: an index or a trigger of its name keeps it from
    // being made at all.
    for (const auto& table : {commonFavouriteTableName(), currentOperateTableName()}) {
        if (_database->tableExists(table)) continue;
        report("Favourites table " + table + " cannot be made:" + lastError());
        return failed();
    }
    // Read by the schema alone: a file whose tables all have the store's shape is not written to
    // at the launch, so one that cannot be written now (no room, no permission) reads as it is.
    std::vector<std::string> strange;
    for (const auto& table : tables) {
        const Shape shape = shapeOf(table);
        if (shape == Shape::kUnread) return failed();
        if (shape == Shape::kOther) strange.push_back(table);
    }
    if (strange.empty()) return Readable::kYes;
    if (!beginTransaction()) return failed();
    for (const auto& table : strange) {
        std::string why;
        if (bringUpTable(table, why)) continue;
        report("Favourites table " + table + " cannot be brought up: " + why);
        const Readable answer = failed();
        cancelTransaction();
        return answer;
    }
    return endTransaction() ? Readable::kYes : failed();
}

bool ZVFavouritesDataBase::bringUpTable(const std::string& table, std::string& why) {
    std::set<std::string> present;
    {
        auto columns = _database->executeQuery("PRAGMA table_xinfo(" + quoted(table) + ");");
        while (columns.next()) present.insert(upper(columns.text("name")));
        if (_database->lastErrorCode() != 0 || present.empty()) {
            why = lastError();
            return false;
        }
    }
    std::vector<std::string> added;
    const std::string now = std::to_string(ns::Clock::nowMs());
    for (const auto& column : kStoreColumns) {
        if (present.count(column.name) != 0) continue;
        const std::string name = column.name;
        // A column added by ALTER TABLE can be no key: the data id's key is made below.
        bool ok = _database->executeUpdate(
            withTable("ALTER TABLE %@ ADD COLUMN " + name + " " + column.type + ";", table));
        const std::string fill = withTable("UPDATE %@ SET " + name + " = ?;", table);
        switch (column.fill) {
            case StoreColumn::kNull:
            case StoreColumn::kNewId:
                break;
            case StoreColumn::kNow:
                ok = ok && _database->executeUpdate(fill, {now});
                break;
            case StoreColumn::kPlace:
                ok = ok && _database->executeUpdate(fill, {int64_t(ZVFavourite::kPlace)});
                break;
            case StoreColumn::kAdded:
                ok = ok && _database->executeUpdate(fill, {int64_t(ZVFavourite::kAdded)});
                break;
        }
        if (!ok) {
            why = lastError();
            return false;
        }
        added.push_back(name);
    }
    if (!dataIdIsKey(table)) {
        // Every row is kept, each under an id of its own: a row without one, or with the id of
        // a row before it, is given a new one.
        std::vector<int64_t> keyless;
        {
            auto rows = _database->executeQuery(
                withTable("SELECT rowid FROM %@ WHERE DATAID IS NULL OR DATAID = '' OR rowid NOT "
                          "IN (SELECT min(rowid) FROM %@ GROUP BY DATAID) ORDER BY rowid;",
                          table));
            while (rows.next()) keyless.push_back(rows.int64(0));
            if (_database->lastErrorCode() != 0) {
                why = lastError();
                return false;
            }
        }
        for (const int64_t rowid : keyless) {
            if (_database->executeUpdate(
                    withTable("UPDATE %@ SET DATAID = ? WHERE rowid = ?;", table),
                    {QMGenerateUUID(), rowid}))
                continue;
            why = lastError();
            return false;
        }
        // Named after the table with a full stop, which no table name of the store holds.
        if (!_database->executeUpdate("CREATE UNIQUE INDEX IF NOT EXISTS " +
                                      quoted(table + ".DATAID") + " ON " + quoted(table) +
                                      " (DATAID);")) {
            why = lastError();
            return false;
        }
        added.push_back("the key of DATAID");
    }
    if (!writesAsTheStore(table, why)) return false;
    if (!added.empty()) {
        std::string list;
        for (const auto& name : added) list += (list.empty() ? "" : ", ") + name;
        ns::Log::warning("Favourites table " + table + " of another build brought up: " + list);
    }
    return true;
}

ZVFavouritesDataBase::Shape ZVFavouritesDataBase::shapeOf(const std::string& table) {
    struct Column {
        std::string type;
        bool required;  // NOT NULL without a default
        bool key;
        bool hidden;
    };
    std::map<std::string, Column> columns;
    {
        auto rows = _database->executeQuery("PRAGMA table_xinfo(" + quoted(table) + ");");
        while (rows.next())
            columns[upper(rows.text("name"))] = {
                upper(rows.text("type")), rows.int64("notnull") != 0 && rows.isNull("dflt_value"),
                rows.int64("pk") != 0, rows.int64("hidden") != 0};
        if (_database->lastErrorCode() != 0) return Shape::kUnread;
    }
    if (columns.empty()) return Shape::kOther;
    for (const auto& store : kStoreColumns) {
        const auto at = columns.find(store.name);
        if (at == columns.end() || at->second.type != store.type || at->second.hidden)
            return Shape::kOther;
        // Every column but the id may be left empty by the store's writes.
        const bool id = std::string_view(store.name) == "DATAID";
        if (!id && (at->second.required || at->second.key)) return Shape::kOther;
    }
    for (const auto& [name, column] : columns) {
        // Named again for the lambda: clang before 16 refuses to capture a structured binding.
        const std::string& columnName = name;
        const bool ours = std::any_of(std::begin(kStoreColumns), std::end(kStoreColumns),
                                      [&](const StoreColumn& c) { return columnName == c.name; });
        // A later build's column the store's rows leave empty.
        if (!ours && (column.required || column.key || column.hidden)) return Shape::kOther;
    }
    // Every unique index is the id's alone: writing one favourite never replaces another.
    bool keyed = columns["DATAID"].key;
    {
        std::vector<std::string> unique;
        auto indexes = _database->executeQuery("PRAGMA index_list(" + quoted(table) + ");");
        while (indexes.next())
            if (indexes.int64("unique") != 0) {
                if (indexes.int64("partial") != 0) return Shape::kOther;
                unique.push_back(indexes.text("name"));
            }
        if (_database->lastErrorCode() != 0) return Shape::kUnread;
        for (const auto& index : unique) {
            std::vector<std::string> on;
            auto info = _database->executeQuery("PRAGMA index_info(" + quoted(index) + ");");
            while (info.next()) on.push_back(upper(info.text("name")));
            if (on != std::vector<std::string>{"DATAID"}) return Shape::kOther;
            keyed = true;
        }
    }
    if (!keyed) return Shape::kOther;
    // Triggers and table constraints can refuse or change a row: the store's writes are tried on
    // such a table, as on any other it does not know.
    auto schema = _database->executeQuery(
        "SELECT type, upper(sql) FROM sqlite_master WHERE (type = 'trigger' AND lower(tbl_name) "
        "= lower(?1)) OR (type = 'table' AND name = ?1);",
        {table});
    bool read = false;
    while (schema.next()) {
        if (schema.text(0) == "trigger") return Shape::kOther;
        const std::string sql = schema.text(1);
        for (const char* word : {"CHECK", "WITHOUT", "STRICT", "COLLATE", "REFERENCES"})
            if (sql.find(word) != std::string::npos) return Shape::kOther;
        read = true;
    }
    if (_database->lastErrorCode() != 0) return Shape::kUnread;
    return read ? Shape::kStore : Shape::kOther;
}

bool ZVFavouritesDataBase::dataIdIsKey(const std::string& table) {
    std::vector<std::string> unique;
    {
        auto indexes = _database->executeQuery("PRAGMA index_list(" + quoted(table) + ");");
        while (indexes.next())
            if (indexes.int64("unique") != 0 && indexes.int64("partial") == 0)
                unique.push_back(indexes.text("name"));
    }
    for (const auto& index : unique) {
        std::vector<std::string> columns;
        auto info = _database->executeQuery("PRAGMA index_info(" + quoted(index) + ");");
        while (info.next()) columns.push_back(upper(info.text("name")));
        if (columns == std::vector<std::string>{"DATAID"}) return true;
    }
    return false;
}

bool ZVFavouritesDataBase::writesAsTheStore(const std::string& table, std::string& why) {
    if (!_database->executeUpdate("SAVEPOINT bringUp;")) {
        why = lastError();
        return false;
    }
    ZVFavourite probe;
    probe.dataId = QMGenerateUUID();
    probe.caption = "probe";
    probe.data = "payload";
    probe.createTime = std::to_string(ns::Clock::nowMs());
    probe.type = ZVFavourite::kMarker;
    probe.flag = ZVFavourite::kAdded;
    ZVFavourite uploaded = probe;
    uploaded.cloudId = "cloud";
    uploaded.rId = "record";
    uploaded.version = "1";
    uploaded.flag = ZVFavourite::kSynchronised;
    bool ok = insertFavourite(probe, table) && updateFavourite(uploaded, table);
    if (ok) {
        const auto rows =
            query(table, "SELECT * FROM %@ WHERE DATAID = ?;", {std::string(probe.dataId)});
        ok = rows.size() == 1 && rows[0]->caption == uploaded.caption &&
             rows[0]->data == uploaded.data && rows[0]->cloudId == uploaded.cloudId &&
             rows[0]->type == uploaded.type && rows[0]->flag == uploaded.flag;
        why = ok ? "" : "a row written is not read back as it was written";
    } else {
        why = lastError();
    }
    _database->executeUpdate("ROLLBACK TO bringUp;");
    _database->executeUpdate("RELEASE bringUp;");
    return ok;
}
