#pragma once

// The favourites synchronisation requests under "/usercenter/bmsync/": upload of the pending
// changes, download of the server's changes since the account's cursor, and the update check.
// Upload and download are read on a global queue; what they read is written back to the
// database only by the caller, in one transaction (ZVFavouritesSyncWriter).
#include <json/value.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVUserCenterRequest.h"

class ZVFavouritesManager;

namespace favourite_sync {

using Favourites = std::vector<std::shared_ptr<ZVFavourite>>;

// The kinds every download and check asks for.
inline constexpr const char* kKinds = "poi,rectify,marker,myplace,nav";
inline constexpr const char* kCursorSuffix = "synchronize.download.from";

// "<ID>_<suffix>", the per-account user-defaults keys.
std::string accountKey(const std::string& suffix);
// The stored download cursor of the logged-in account; empty when none.
std::string storedCursor();
// The escaped query value: tokens and codes may hold any byte.
std::string escape(const std::string& text);

// The map view a freshly made route link describes; none without a map (the shell installs it).
void setRoutePageViewProvider(std::function<ZVRoutePageView()> provider);

}  // namespace favourite_sync

class ZVFavorSynUploadRequestModel : public ZVBaseJsonRequestModel {
  public:
    using Favourites = favourite_sync::Favourites;

    ZVFavorSynUploadRequestModel();

    Favourites uploadingPois, uploadingMarkers, uploadingMyplaces, uploadingNavis, uploadingBooks,
        uploadingDeletes;
    // Filled on the parsing queue, read on the main thread after the finish message.
    Favourites uploadedPois, uploadedMarkers, uploadedMyplaces, uploadedNavis, uploadedBooks,
        uploadedDeletes;
    std::string from;
    // Rows the answers replace (old data ids) or remove (cloud ids); the write-back drops them
    // in the same transaction that stores the answered records.
    std::vector<std::string> replacedDataIds, removedCloudIds;
    // Set on the parsing queue once everything above is filled.
    std::atomic<bool> parseFinish{false};

    Favourites uploadedFavors() const;
    unsigned uploadedAddresses() const;
    unsigned uploadedLines() const;

    std::string createURL() override;
    void generatePostParameters() override;
    std::string generatePostBody() override;
    std::string contentType() const override { return "application/json; charset=utf-8"; }
    void parserJSONData() override;

    // The record as it was sent, before its answer changed it.
    std::optional<ZVFavourite> sentCopy(const ZVFavourite& f) const;

    // The item object the body carries for one record.
    static Json::Value dictionaryWithFavourite(const ZVFavourite& f);

  private:
    void parseList(const Json::Value& items, const Favourites& sent, Favourites& answered,
                   bool stopsOnCancel);
    Json::Value body_{Json::objectValue};
    std::map<const ZVFavourite*, ZVFavourite> sent_;
};

class ZVFavorSynDownloadRequestModel : public ZVBaseJsonRequestModel {
  public:
    using Favourites = favourite_sync::Favourites;

    // Rows are looked up in `manager` (the shared one unless given).
    explicit ZVFavorSynDownloadRequestModel(ZVFavouritesManager* manager = nullptr);

    Favourites poiFavors, markerFavors, myPlaceFavors, naviFavors, travelBookFavors;
    std::vector<std::string> deleteFavors;
    // Cloud ids answered "removed".
    std::vector<std::string> removedCloudIds;
    std::string lastFrom;
    bool updated = false;
    // Set on the parsing queue once everything above is filled.
    std::atomic<bool> parseFinish{false};

    Favourites downloadedFavors() const;
    std::string from() const;
    // The reply's cursor: kept here until the write-back has committed, then stored.
    const std::string& receivedFrom() const { return receivedFrom_; }
    // Stores the cursor under the account's key and writes the defaults at once.
    void setFrom(const std::string& from);

    std::string createURL() override;
    void parserJSONData() override;
    void didCancelRequest() override;

  private:
    void parseList(Json::Value&& items, int type, Favourites& out);
    ZVFavouritesManager& manager() const;
    // The local row with a cloud id; the rows are read once per reply.
    std::shared_ptr<ZVFavourite> localRow(const std::string& cloudId);
    ZVFavouritesManager* manager_;
    bool localRead_ = false;
    std::unordered_map<std::string, std::shared_ptr<ZVFavourite>> local_;
    // The cursor is set from the main thread (a cancel) and from the write-back.
    mutable std::mutex fromMutex_;
    std::string from_;
    std::string receivedFrom_;
    bool cursorStored_ = false;
};

class ZVFavorSynCheckUpdateRequestModel : public ZVBaseJsonRequestModel {
  public:
    ZVFavorSynCheckUpdateRequestModel();
    bool available = false;
    std::string createURL() override;
    void parserJSONData() override;
};

// Writing what a run read into the database: one transaction, so a failure or a crash leaves
// the rows as they were before it.
namespace favourite_sync {

// Answered uploads: the replaced and removed rows go, the answered records are stored with
// FLAG 0 unless the server did not accept them. Then the deletions that were sent. The
// records are stored only when the row still holds what was sent: an edit made meanwhile
// stays pending.
bool writeUpload(ZVFavouritesManager& manager, const ZVFavorSynUploadRequestModel& upload);
// Downloaded records and deletions; a row with local changes not yet uploaded keeps them.
// On success the download's cursor is stored.
bool writeDownload(ZVFavouritesManager& manager, ZVFavorSynDownloadRequestModel& download);

}  // namespace favourite_sync
