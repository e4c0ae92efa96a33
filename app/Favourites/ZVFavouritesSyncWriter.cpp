// Writing a synchronisation run's answers into the favourites database.
#include <iterator>
#include <set>
#include <unordered_map>

#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "platform/ns/Log.h"

namespace favourite_sync {
namespace {

// The operating table's rows, read once per write-back: a long list is looked up in memory
// rather than by one scan of the table per answered item.
class Rows {
  public:
    Rows(ZVFavouritesDataBase& db, const std::string& table) : db_(db), table_(table) {
        for (const auto& f : db_.favouritesWithQuerySQL("SELECT * FROM %@;")) {
            byDataId_[f->dataId] = f;
            if (f->cloudId) byCloudId_.emplace(*f->cloudId, f);
        }
    }

    std::shared_ptr<ZVFavourite> byDataId(const std::string& id) { return find(byDataId_, id); }
    std::shared_ptr<ZVFavourite> byCloudId(const std::string& id) { return find(byCloudId_, id); }
    bool remove(const char* column, const std::string& id) {
        auto& index = std::string(column) == "DATAID" ? byDataId_ : byCloudId_;
        if (auto f = find(index, id)) {
            byDataId_.erase(f->dataId);
            if (f->cloudId) byCloudId_.erase(*f->cloudId);
        }
        return execute(column, id);
    }
    bool store(const ZVFavourite& f) {
        if (!db_.insertFavourite(f, table_)) return false;
        auto copy = std::make_shared<ZVFavourite>(f);
        if (auto old = find(byDataId_, f.dataId); old && old->cloudId)
            byCloudId_.erase(*old->cloudId);
        byDataId_[f.dataId] = copy;
        if (f.cloudId) byCloudId_[*f.cloudId] = copy;
        return true;
    }
    bool update(const ZVFavourite& f) {
        if (!db_.updateFavourite(f, table_)) return false;
        for (auto it = byCloudId_.begin(); it != byCloudId_.end();)
            it = it->second->dataId == f.dataId ? byCloudId_.erase(it) : std::next(it);
        auto copy = std::make_shared<ZVFavourite>(f);
        byDataId_[f.dataId] = copy;
        if (f.cloudId) byCloudId_[*f.cloudId] = copy;
        return true;
    }

  private:
    using Index = std::unordered_map<std::string, std::shared_ptr<ZVFavourite>>;
    static std::shared_ptr<ZVFavourite> find(const Index& index, const std::string& id) {
        auto it = index.find(id);
        return it == index.end() ? nullptr : it->second;
    }
    bool execute(const char* column, const std::string& id) {
        return db_.database()->executeUpdate("DELETE FROM " +
                                                 ZVFavouritesDataBase::quotedTableName(table_) +
                                                 " WHERE " + column + " = ?;",
                                             {id});
    }
    ZVFavouritesDataBase& db_;
    std::string table_;
    Index byDataId_, byCloudId_;
};

bool sameContent(const ZVFavourite& a, const ZVFavourite& b) {
    return a.flag == b.flag && a.caption == b.caption && a.data == b.data;
}

}  // namespace

bool writeUpload(ZVFavouritesManager& manager, const ZVFavorSynUploadRequestModel& upload) {
    const auto answered = upload.uploadedFavors();
    return manager.inTransaction([&](ZVFavouritesDataBase& db, const std::string& table) {
        Rows rows(db, table);
        for (const auto& f : answered) {
            const auto sent = upload.sentCopy(*f);
            if (!sent) continue;
            if (f->status == 6) continue;  // not taken: still pending
            auto current = rows.byDataId(sent->dataId);
            if (f->status == 5) {
                if (current && !rows.remove("DATAID", sent->dataId)) return false;
                continue;
            }
            if (!current) continue;  // removed on the phone meanwhile; its deletion follows
            if (!sameContent(*current, *sent)) {
                // Edited while the upload was on its way: the edit stays pending, now as a
                // change of the item the server knows.
                current->cloudId = f->cloudId;
                current->version = f->version;
                current->rId = f->rId;
                if (current->flag == ZVFavourite::kAdded) current->flag = ZVFavourite::kChanged;
                if (!rows.update(*current)) return false;
                continue;
            }
            if (f->dataId != sent->dataId && !rows.remove("DATAID", sent->dataId)) return false;
            ZVFavourite stored = *f;
            stored.flag = ZVFavourite::kSynchronised;
            if (!rows.store(stored)) return false;
        }
        for (const auto& f : upload.uploadedDeletes) {
            auto current = rows.byDataId(f->dataId);
            if (current && current->flag == ZVFavourite::kDeleted &&
                !rows.remove("DATAID", f->dataId))
                return false;
        }
        return true;
    });
}

bool writeDownload(ZVFavouritesManager& manager, ZVFavorSynDownloadRequestModel& download) {
    const auto records = download.downloadedFavors();
    std::vector<std::string> removed = download.deleteFavors;
    removed.insert(removed.end(), download.removedCloudIds.begin(), download.removedCloudIds.end());
    std::set<int> clearedPlaces;
    const bool ok = manager.inTransaction([&](ZVFavouritesDataBase& db, const std::string& table) {
        Rows rows(db, table);
        for (const auto& f : records) {
            if (!f->cloudId) continue;
            auto current = rows.byCloudId(*f->cloudId);
            if (!current) current = rows.byDataId(f->dataId);
            // A row changed on the phone and not uploaded yet keeps the change; it goes up
            // next time.
            if (current && current->flag != ZVFavourite::kSynchronised) continue;
            if (current && current->dataId != f->dataId && !rows.remove("DATAID", current->dataId))
                return false;
            ZVFavourite stored = *f;
            stored.flag = ZVFavourite::kSynchronised;
            if (!rows.store(stored)) return false;
        }
        for (const auto& cloudId : removed) {
            auto current = rows.byCloudId(cloudId);
            if (!current) continue;
            if (current->flag == ZVFavourite::kAdded || current->flag == ZVFavourite::kChanged) {
                // Being edited here: the row stays and is sent again as a new item.
                current->cloudId.reset();
                current->version.clear();
                current->rId.clear();
                current->flag = ZVFavourite::kAdded;
                if (!rows.update(*current)) return false;
                continue;
            }
            if (current->type == ZVFavourite::kHomeOrCompany)
                clearedPlaces.insert(favourite::placeType(*current));
            if (!rows.remove("CLOUDID", cloudId)) return false;
        }
        return true;
    });
    if (!ok) {
        ns::Log::error("favourites: the downloaded changes could not be written");
        return false;
    }
    // The kept home and company follow their rows, which are gone already.
    if (clearedPlaces.count(1)) manager.setCompany(nullptr);
    if (clearedPlaces.count(0)) manager.setHome(nullptr);
    // Only now do the rows hold what the cursor says has been received.
    if (!download.parseCanceled() && !download.receivedFrom().empty())
        download.setFrom(download.receivedFrom());
    return true;
}

}  // namespace favourite_sync
