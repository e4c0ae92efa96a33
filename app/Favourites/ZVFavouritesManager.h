#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesDataBase.h"

// Told of each saved or removed favourite, always on the main thread.
class ZVFavouritesManagerDelegate {
  public:
    virtual ~ZVFavouritesManagerDelegate() = default;
    virtual bool acceptNotify() { return true; }
    virtual void collectFavourite(const ZVFavourite& /*f*/, bool /*success*/) {}
    virtual void cancelCollectFavourite(const ZVFavourite& /*f*/, bool /*success*/) {}
};

// What the manager takes from the shell: the flag that lets the home page offer, once, to
// delete common addresses, raised when a home or company is saved.
struct ZVFavouritesManagerEnvironment {
    std::function<bool()> needCommonAddressDeletePrompt;
    std::function<void(bool)> setNeedCommonAddressDeletePrompt;

    static void install(ZVFavouritesManagerEnvironment environment);
    static const ZVFavouritesManagerEnvironment& current();
};

// What a person who asked to keep a place is told when the store did not keep it (no room, an
// I/O error, a store this run could not open): the star stays as it was.
inline constexpr const char* kFavouriteNotSavedText = "收藏失败";

// The front of the favourites store: the logged-out table, or the account's table while an
// account is logged in, in "favourites.sqlite3" in Documents.
class ZVFavouritesManager {
  public:
    using Favourites = ZVFavouritesDataBase::Favourites;

    // Opened on first use in the current sandbox's Documents.
    static ZVFavouritesManager& sharedInstance();
    // For work on another thread: runs `work` with the shared manager, which stays meanwhile
    // (a test's new sandbox waits); false, without running it, when there is none open.
    static bool whileShared(const std::function<void(ZVFavouritesManager&)>& work);
    // A manager over one file (the shared one, or a test's).
    explicit ZVFavouritesManager(const std::string& path);
    ~ZVFavouritesManager();
    ZVFavouritesManager(const ZVFavouritesManager&) = delete;
    ZVFavouritesManager& operator=(const ZVFavouritesManager&) = delete;

    // Refused without a caption. With `updateStatus` the row is marked added now; without,
    // it is stored as the user centre sent it.
    bool addFavourite(ZVFavourite& f, bool updateStatus = true);
    // All in one transaction; the number stored (all or none).
    int addFavourites(Favourites& list, bool updateStatus = true);
    bool updateFavourite(ZVFavourite& f);
    // An uploaded favourite of a logged-in account is kept, marked deleted, until the deletion
    // is uploaded; any other is deleted at once.
    bool cancelFavourite(ZVFavourite& f);
    bool deleteFavouriteWithCloudId(const std::optional<std::string>& cloudId);
    bool deleteFavouriteWithDataId(const std::optional<std::string>& dataId);
    // After an upload: deleted rows go, the rest become synchronised.
    void resetFavourites();

    Favourites favourites();
    Favourites addressFavourites();
    Favourites lineFavourites();
    Favourites deleteFavourites();
    Favourites synchronizeFavourites();
    Favourites updatingPoiFavourites();
    Favourites updatingMarkerFavourites();
    Favourites updatingMyPlaceFavourites();
    Favourites updatingNaviFavourites();
    Favourites updatingBookFavourites();

    // The data ids of a list, in its order, without reading the rows themselves; and the rows
    // of some ids, in the order given (an id without a row is left out). A long list is read
    // a piece at a time so: its ids, then the rows of those on show.
    enum class List {
        kAddress,  // as addressFavourites
        kPlaces,   // the same without home and company
        kLines,    // as lineFavourites
        kPending,  // as synchronizeFavourites
    };
    std::vector<std::string> favouriteIds(List list);
    // Moves on with every change to the store: a list read at one generation is the same at it.
    uint64_t generation() const { return generation_.load(); }
    Favourites favouritesWithDataIds(const std::vector<std::string>& dataIds);

    std::shared_ptr<ZVFavourite> favouriteWithDataId(const std::string& dataId);
    std::shared_ptr<ZVFavourite> favouriteWithCloudId(const std::string& cloudId);
    std::shared_ptr<ZVFavourite> favouriteWithCoordinate(const Coord* coordinate);
    // Same data id or equal coordinate, neither deleted nor home or company.
    bool isFavourite(const ZVFavourite& f);
    bool isFavouriteWithDataId(const std::string& dataId);
    bool isFavouriteWithCoordinate(const Coord* coordinate);

    bool isHomeSet() { return home() != nullptr; }
    bool isCompanySet() { return company() != nullptr; }
    // Copies of the kept records: callers may change them freely.
    ZVFavouriteMyPlacePtr home();
    ZVFavouriteMyPlacePtr company();
    // Stores a copy as home or company, and raises the shell's common-address prompt flag;
    // none deletes it.
    void setHome(const ZVFavouriteMyPlacePtr& place);
    void setCompany(const ZVFavouriteMyPlacePtr& place);
    std::shared_ptr<ZVFavourite> homeFavourite();
    std::shared_ptr<ZVFavourite> companyFavourite();

    // Not retained; each at most once.
    void addObserver(const std::shared_ptr<ZVFavouritesManagerDelegate>& observer);
    void removeObserver(const std::shared_ptr<ZVFavouritesManagerDelegate>& observer);

    void userLogin();
    void userEnroll() { userLogin(); }
    void userLogout();

    // Empties the operating table and forgets home and company.
    void reset();

    // Runs `work` on the operating table in one transaction, committed when it answers true
    // and rolled back otherwise; the answer is whether it was committed.
    using TransactionWork = std::function<bool(ZVFavouritesDataBase&, const std::string& table)>;
    bool inTransaction(const TransactionWork& work);

    ZVFavouritesDataBase& database() { return database_; }

  private:
    enum class Event { kCollect, kCancel };
    Favourites select(const std::string& sql, const std::vector<sqlite::Value>& args);
    std::shared_ptr<ZVFavourite> single(const std::string& sql, const std::string& id,
                                        const char* duplicateMessage);
    std::shared_ptr<ZVFavourite> myPlaceFavourite(int placeType);
    ZVFavouriteMyPlacePtr keptPlace(int placeType);
    void setMyPlace(const ZVFavouriteMyPlacePtr& place, int placeType);
    void notify(Event event, const ZVFavourite& f, bool success);
    void changed() { ++generation_; }
    void refreshCoordinates();

    ZVFavouritesDataBase database_;
    std::mutex observersMutex_;
    std::vector<std::weak_ptr<ZVFavouritesManagerDelegate>> observers_;
    std::recursive_mutex monitor_;
    ZVFavouriteMyPlacePtr home_, company_;

    // Ids and positions of the listed favourites, so a look-up neither queries the file nor
    // decodes every payload; rebuilt after any change or a switch of table.
    std::mutex coordinatesMutex_;
    std::atomic<uint64_t> generation_{1};
    uint64_t coordinatesGeneration_ = 0;
    std::string coordinatesTable_;
    std::unordered_set<std::string> listedIds_;
    std::vector<std::pair<double, double>> coordinates_;
};
