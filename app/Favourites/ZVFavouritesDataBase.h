#pragma once

// The favourites file: one table for the logged-out user and one per account that ever logged
// in, every table with the same nine columns. Every value reaches SQLite as a bound parameter
// and every table name as a quoted identifier, so no caption, id or account can change what a
// statement means.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "app/Favourites/ZVFavouriteSpot.h"
#include "platform/sqlite/Database.h"

// An SQLite file whose tables a subclass describes.
class ZVBaseDataBase {
  public:
    virtual ~ZVBaseDataBase();

    // Opens (or creates) the file, runs every creation statement, brings the tables of another
    // build up to the store's shape (`bringUpTables`) and then runs `repairTables`. A file that
    // is not a readable database, or whose tables cannot be brought up, is set aside beside
    // itself (never over one set aside before) and a new one is started. A file another process
    // keeps locked is busy, not damaged: the check is tried again, each time waiting out the
    // busy time-out, and then the file is used as it is. No room, no permission or too many open
    // files are no damage either: a file that cannot be written now is read as it is, one that
    // cannot be opened is left for the next launch (false); either is said once in the log.
    // The whole check is made once for each state of the file: a note beside it ("NAME-checked")
    // keeps what the file was, as the system keeps it, when it last checked whole, and a file
    // still as it was opens without it; a statement that finds damage takes the note away.
    static constexpr int kBusyOpenAttempts = 3;
    bool initWithDBFilePath(const std::string& path);

    virtual std::vector<std::string> getCreateDBTablesSQL() { return {}; }
    virtual std::string getCreateDBTableSQL(const std::string& /*table*/) { return {}; }

    bool beginTransaction();
    bool cancelTransaction();
    bool endTransaction();

    sqlite::Database* database() const { return _database.get(); }
    // Tests: how many times a file was checked whole as it opened, in this process.
    static int wholeChecksForTesting();

  protected:
    // kPassing: the file failed for a passing condition (no room, no permission, too many open
    // files, an I/O error), which says nothing of what it holds.
    enum class Readable { kYes, kBusy, kDamaged, kPassing };

    // Gives the tables another build left the columns this one reads and writes, keeping every
    // row; run once the creation statements ran. kDamaged (logged with the reason) when a table
    // cannot be brought up, and then the file is set aside; kBusy when another process held it;
    // kPassing when it could not be written for a passing condition.
    virtual Readable bringUpTables() { return Readable::kYes; }
    // Mends what an older build left in the tables; run once the tables have the store's shape.
    virtual void repairTables() {}
    bool usable() const { return _database && _database->isOpen(); }
    // What the last failed statement says of the file.
    Readable failure() const;
    bool createTable(const std::string& sql);
    // The engine's text of the last failure, "unknown" when it gave none.
    std::string lastError() const;
    // " (PATH)": a failed write names the file it left as it was.
    std::string inFile() const;

    std::unique_ptr<sqlite::Database> _database;

  private:
    Readable openReadable(const std::string& path);
    Readable prepareTables();
    // Moves the file aside and opens a new one in its place; false when even that fails.
    bool startAnew(const std::string& path, const std::string& why);
};

class ZVFavouritesDataBase : public ZVBaseDataBase {
  public:
    using Favourites = std::vector<std::shared_ptr<ZVFavourite>>;

    std::vector<std::string> getCreateDBTablesSQL() override;
    std::string getCreateDBTableSQL(const std::string& table) override;

    // A favourite is one row, keyed by its data id: a record without one is given its own (and
    // learns it where the record is the caller's), so that it never shares the empty key.

    // Without lock or transaction: callers hold both. True when the row was written.
    bool insertFavourite(const ZVFavourite& f, const std::string& table);
    bool updateFavourite(const ZVFavourite& f, const std::string& table);

    // 0 on success, -1 on failure; into the operating table, each in its own transaction.
    int insert(ZVFavourite& f);
    int update(ZVFavourite& f);
    // Many rows in one transaction: all are written or none. 0 on success, -1 on failure.
    int insertAll(const Favourites& list);
    // Writes `f` and then deletes the row `replacedDataId` (unless it is the same row), in
    // one transaction, so a failure keeps the old row. 0 on success, -1 on failure.
    int replace(const ZVFavourite& f, const std::string& replacedDataId);
    // 0 on success, 1 on failure; by data id.
    int deleteRow(const ZVFavourite& f, const std::string& table);
    int deleteRow(const ZVFavourite& f) { return deleteRow(f, currentOperateTableName()); }
    // Runs a statement that returns no rows, "%@" standing for the quoted operating table.
    // 0 on success, 1 on failure.
    int excecuteSQL(const std::string& sql, const std::vector<sqlite::Value>& args = {});

    Favourites favouritesWithType(int type);
    // "%@" stands for the quoted operating table; an unprepared statement gives no rows.
    Favourites favouritesWithQuerySQL(const std::string& sql,
                                      const std::vector<sqlite::Value>& args = {});

    // A saved place, marked point, home or company with where it lies, for the map's pins.
    struct Placed {
        std::string dataId;
        int type = 0;
        double x = 0, y = 0;
        // Home and company: the whole row, which their pins show.
        std::shared_ptr<ZVFavourite> record;
    };
    // Those of the operating table that have a position, newest first (of one creation time, the
    // larger data id first): the rows not deleted and no route, or, with `pendingOnly`, the rows
    // not synchronised. Each position is read straight from its payload's archive, at a
    // fraction of the cost of decoding the record; a payload of another form is decoded. Read a
    // piece at a time, the file free for others between pieces; for work off the main thread.
    // A whole read is noted beside the file ("NAME-pins") for the file as it is, and the next
    // read of a file still so takes the positions from the note.
    std::vector<Placed> placedFavourites(bool pendingOnly);
    // The same read as the map's index of pins takes it, with nothing copied on the way: the
    // places and marked points in that order, each spot's order counting down from the number
    // of all the places read (the newest the largest), and home and company whole, newest first.
    struct Pins {
        std::vector<ZVFavouriteSpot> spots;
        std::vector<std::shared_ptr<ZVFavourite>> myPlaces;
    };
    Pins placedPins(bool pendingOnly);
    // Brings the notes beside the file up to date with it, for work off the main thread: the
    // whole check made on a connection of its own, and the positions of the rows
    // `placedFavourites(pendingOnly)` reads. A file that does not check whole is left for the
    // next opening to set aside.
    void bringNotesUpToDate(bool pendingOnly);
    // Tests: how many times the positions were read from every record, in this process.
    static int wholePinReadsForTesting();
    // Tests: how many times the pins' table was counted, in this process.
    static int tableCountsForTesting();
    // Tests: runs inside every piece `placedFavourites` reads, with the piece's connection held.
    static void setPlacedPieceHookForTesting(std::function<void()> hook);

    // A table name as an SQL identifier, whatever the account id holds.
    static std::string quotedTableName(const std::string& table);
    static std::string commonFavouriteTableName();
    static std::string currentAccountFavouriteTableName();
    static std::string currentOperateTableName();

    // Creates the account's table and copies the logged-out rows into it. An account whose id
    // names no table of its own (empty, or only at signs and full stops) works on the
    // logged-out table itself: nothing is copied or moved at its log-in or log-out.
    void accountLogin();
    // Empties the logged-out table and moves the account's pending rows into it; its
    // synchronised rows stay in its own table for its next log-in.
    void accountLogout();

  protected:
    // Another build's table, older (fewer columns) or later (more columns, another order), is
    // brought up: missing columns are added holding what a new row holds (a favourite of its
    // own id, created now, added and not yet uploaded), and an id that is no key becomes one. A
    // view in a table's place, or a table the store's own writes fail on (a column it leaves
    // empty that may not be, a text id in a number key), cannot be.
    Readable bringUpTables() override;
    // Rows without a data id, as a store that once wrote empty ids as NULL and copied a table
    // into itself at a log-in may hold: copies of one favourite become one row, and every row
    // left gets an id of its own.
    void repairTables() override;

  private:
    // What both reads above give: every place newest first, each spot's order holding its
    // type for now, and the rows of home and company by where they stand in the list.
    struct PinsRead {
        std::vector<ZVFavouriteSpot> spots;
        std::vector<std::pair<size_t, std::shared_ptr<ZVFavourite>>> records;
    };
    PinsRead readPins(bool pendingOnly);
    using Writer = bool (ZVFavouritesDataBase::*)(const ZVFavourite&, const std::string&);
    int writeOne(const ZVFavourite& f, Writer write);
    Favourites query(const std::string& table, const std::string& sql,
                     const std::vector<sqlite::Value>& args);
    bool repairTable(const std::string& table);
    void indexTypes(const std::string& table);
    // Inside the caller's transaction; false with `why` when the table cannot be brought up.
    bool bringUpTable(const std::string& table, std::string& why);
    bool dataIdIsKey(const std::string& table);
    // kStore: the table has every column of the store, of its type, the id its only key, and
    // nothing (a trigger, a required column of another build, a constraint) that could refuse or
    // change the store's rows; read from the schema, without a write.
    enum class Shape { kStore, kOther, kUnread };
    Shape shapeOf(const std::string& table);
    // A row written as a new favourite and then replaced as an uploaded one, taken back again:
    // the store's own writes on this table, tried.
    bool writesAsTheStore(const std::string& table, std::string& why);

  public:
    // The favourites screen's two lists: the places (without home and company) and the lines,
    // each newest first, as the manager's lists of the same rows.
    enum class ScreenList { kPlaces, kLines };
    // The data ids of a list of `table` in the list's order, at most `limit` of them (0: all),
    // without reading the records. Rows of one creation time come in an order of their own, the
    // same for every limit, so a first piece read alone is the start of the whole list.
    std::vector<std::string> screenListIds(const std::string& table, ScreenList list,
                                           size_t limit = 0);
    // Gives `table` the index the lists above are read in order from, without the table's rows
    // being sorted or its payloads read; the file stays what every build reads. Left as it is
    // when the file cannot be written now: the lists read the same, only slower.
    bool ensureScreenListIndex(const std::string& table);
};
