// The favourites screen's reads: the ids of its lists in order, and the index they are read
// from. A home of fifty thousand places lists its first rows at once and all its ids in a few
// milliseconds, where sorting the table's rows took a second.
#include <mutex>

#include "app/Favourites/ZVFavouritesDataBase.h"
#include "platform/ns/Log.h"

namespace {

// The same rows as the manager's address list without home and company, and its lines list.
const char* screenListWhere(ZVFavouritesDataBase::ScreenList list) {
    return list == ZVFavouritesDataBase::ScreenList::kLines
               ? "(TYPE = ? OR TYPE = ? OR TYPE = ?) AND FLAG != ?"
               : "TYPE != ? AND TYPE != ? AND TYPE != ? AND FLAG != ?";
}

std::vector<sqlite::Value> screenListArguments(ZVFavouritesDataBase::ScreenList list) {
    if (list == ZVFavouritesDataBase::ScreenList::kLines)
        return {int64_t(ZVFavourite::kBusPlan), int64_t(ZVFavourite::kDriveRoute),
                int64_t(ZVFavourite::kTravelBook), int64_t(ZVFavourite::kDeleted)};
    return {int64_t(ZVFavourite::kHomeOrCompany), int64_t(ZVFavourite::kDriveRoute),
            int64_t(ZVFavourite::kTravelBook), int64_t(ZVFavourite::kDeleted)};
}

// An at sign never reaches a table's name (it is taken out of the account id), so no table
// can share the index's name.
std::string screenListIndexName(const std::string& table) {
    return table + "@order";
}

}  // namespace

std::vector<std::string> ZVFavouritesDataBase::screenListIds(const std::string& table,
                                                             ScreenList list, size_t limit) {
    std::vector<std::string> ids;
    if (!usable()) return ids;
    auto args = screenListArguments(list);
    // The data id orders rows of one creation time (a synchronisation writes many in one
    // millisecond), so that a list read in pieces is one order.
    std::string sql = "SELECT DATAID FROM " + quotedTableName(table) + " WHERE " +
                      screenListWhere(list) + " ORDER BY CREATETIME DESC, DATAID DESC";
    if (limit > 0) {
        sql += " LIMIT ?";
        args.emplace_back(int64_t(limit));
    }
    std::lock_guard lock(_database->mutex());
    auto rows = _database->executeQuery(sql + ";", args);
    while (rows.next()) ids.push_back(rows.text(0));
    if (_database->lastErrorCode() != 0)
        ns::Log::error("Error querying table " + table + ":" + lastError());
    return ids;
}

bool ZVFavouritesDataBase::ensureScreenListIndex(const std::string& table) {
    if (!usable()) return false;
    const std::string name = screenListIndexName(table);
    std::lock_guard lock(_database->mutex());
    {
        auto found = _database->executeQuery(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?;", {name});
        if (found.next()) return true;
    }
    if (_database->isReadOnly()) return false;
    // Every column the lists filter and sort on, so that a list is read from the index alone.
    if (_database->executeUpdate("CREATE INDEX IF NOT EXISTS " + quotedTableName(name) + " ON " +
                                 quotedTableName(table) + " (CREATETIME, DATAID, TYPE, FLAG);"))
        return true;
    ns::Log::warning("The favourites of " + table +
                     " are listed without their index: " + lastError() + inFile());
    return false;
}
