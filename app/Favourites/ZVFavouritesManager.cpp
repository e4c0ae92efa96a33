#include "app/Favourites/ZVFavouritesManager.h"

#include <algorithm>
#include <cmath>
#include <shared_mutex>
#include <unordered_map>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"

namespace {

constexpr const char* kFileName = "favourites.sqlite3";
constexpr int64_t kDeleted = ZVFavourite::kDeleted;
constexpr double kCoordinateTolerance = 0.000000001;

std::mutex sharedMutex;
// Held shared by work on another thread that uses the shared manager, so that a new sandbox
// waits for it before the manager goes.
std::shared_mutex lifetimeMutex;
std::unique_ptr<ZVFavouritesManager>& sharedSlot() {
    static std::unique_ptr<ZVFavouritesManager> slot;
    return slot;
}

[[maybe_unused]] const bool kResetRegistered =
    (platform::test::Sandbox::registerReset("app.favourites",
                                            [] {
                                                std::unique_lock alive(lifetimeMutex);
                                                std::lock_guard lock(sharedMutex);
                                                sharedSlot().reset();
                                            }),
     true);

ZVFavouriteMyPlacePtr copyOf(const ZVFavouriteMyPlacePtr& p) {
    return p ? std::make_shared<ZVFavouriteMyPlace>(*p) : nullptr;
}

std::string updatingSql() {
    return "SELECT * FROM %@ WHERE TYPE = ? AND FLAG != ? AND FLAG != ? ORDER BY CREATETIME "
           "DESC;";
}

ZVFavouritesManagerEnvironment& environment() {
    static auto* env = new ZVFavouritesManagerEnvironment;
    return *env;
}

// Saving a home or company is what makes the home page's one prompt about deleting common
// addresses worth showing.
void raiseCommonAddressPrompt() {
    const auto& env = environment();
    if (env.needCommonAddressDeletePrompt && !env.needCommonAddressDeletePrompt() &&
        env.setNeedCommonAddressDeletePrompt)
        env.setNeedCommonAddressDeletePrompt(true);
}

}  // namespace

void ZVFavouritesManagerEnvironment::install(ZVFavouritesManagerEnvironment e) {
    environment() = std::move(e);
}

const ZVFavouritesManagerEnvironment& ZVFavouritesManagerEnvironment::current() {
    return environment();
}

bool ZVFavouritesManager::whileShared(const std::function<void(ZVFavouritesManager&)>& work) {
    std::shared_lock alive(lifetimeMutex);
    ZVFavouritesManager* manager = nullptr;
    {
        std::lock_guard lock(sharedMutex);
        manager = sharedSlot().get();
    }
    if (!manager) return false;
    work(*manager);
    return true;
}

ZVFavouritesManager& ZVFavouritesManager::sharedInstance() {
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    if (!slot) {
        ns::paths::ensureSandbox();
        slot = std::make_unique<ZVFavouritesManager>(ns::paths::documents() + "/" + kFileName);
    }
    return *slot;
}

ZVFavouritesManager::ZVFavouritesManager(const std::string& path) {
    database_.initWithDBFilePath(path);
    auto& centre = ns::NotificationCenter::defaultCenter();
    centre.addObserver(
        kNotifyUserLogin, nullptr, [this](const auto&) { userLogin(); }, this);
    centre.addObserver(
        kNotifyUserEnroll, nullptr, [this](const auto&) { userEnroll(); }, this);
    centre.addObserver(
        kNotifyUserLogout, nullptr, [this](const auto&) { userLogout(); }, this);
}

ZVFavouritesManager::~ZVFavouritesManager() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
}

// Changes.

bool ZVFavouritesManager::addFavourite(ZVFavourite& f, bool updateStatus) {
    if (f.caption.empty()) return false;
    if (updateStatus) {
        f.flag = ZVFavourite::kAdded;
        f.createTime = std::to_string(ns::Clock::nowMs());
    } else {
        f.flag = ZVFavourite::kSynchronised;
    }
    const bool ok = database_.insert(f) == 0;
    changed();
    notify(Event::kCollect, f, ok);
    return ok;
}

int ZVFavouritesManager::addFavourites(Favourites& list, bool updateStatus) {
    Favourites accepted;
    const std::string now = std::to_string(ns::Clock::nowMs());
    for (const auto& f : list) {
        if (!f || f->caption.empty()) continue;
        f->flag = updateStatus ? ZVFavourite::kAdded : ZVFavourite::kSynchronised;
        if (updateStatus) f->createTime = now;
        accepted.push_back(f);
    }
    const bool ok = database_.insertAll(accepted) == 0;
    changed();
    for (const auto& f : accepted) notify(Event::kCollect, *f, ok);
    return ok ? int(accepted.size()) : 0;
}

bool ZVFavouritesManager::updateFavourite(ZVFavourite& f) {
    f.flag = ZVFavourite::kChanged;
    const bool ok = database_.update(f) == 0;
    changed();
    return ok;
}

bool ZVFavouritesManager::cancelFavourite(ZVFavourite& f) {
    f.flag = ZVFavourite::kDeleted;
    bool ok;
    if (f.cloudId && ZVAccountCenter::sharedInstance().isLogin())
        ok = database_.excecuteSQL("UPDATE %@ SET FLAG = ?  WHERE DATAID =  ?;",
                                   {kDeleted, f.dataId}) == 0;
    else
        ok = database_.deleteRow(f) == 0;
    changed();
    notify(Event::kCancel, f, ok);
    return ok;
}

bool ZVFavouritesManager::deleteFavouriteWithCloudId(const std::optional<std::string>& cloudId) {
    if (!cloudId) return false;
    const bool ok = database_.excecuteSQL("DELETE FROM %@ WHERE CLOUDID = ?;", {*cloudId}) == 0;
    changed();
    return ok;
}

bool ZVFavouritesManager::deleteFavouriteWithDataId(const std::optional<std::string>& dataId) {
    if (!dataId) return false;
    const bool ok = database_.excecuteSQL("DELETE FROM %@ WHERE DATAID = ?;", {*dataId}) == 0;
    changed();
    return ok;
}

bool ZVFavouritesManager::inTransaction(const TransactionWork& work) {
    std::lock_guard monitor(monitor_);
    auto* db = database_.database();
    if (!db) return false;
    std::lock_guard lock(db->mutex());
    if (!database_.beginTransaction()) return false;
    const bool ok = work(database_, ZVFavouritesDataBase::currentOperateTableName()) &&
                    database_.endTransaction();
    if (!ok) {
        // The engine's reason for the statement that failed, before the rollback forgets it.
        if (db->lastErrorCode() != 0)
            ns::Log::error("Error writing table:" + db->lastErrorMessage() + " (" + db->path() +
                           ")");
        database_.cancelTransaction();
    }
    changed();
    return ok;
}

void ZVFavouritesManager::resetFavourites() {
    for (const auto& f : favourites()) {
        if (f->flag == ZVFavourite::kDeleted) {
            database_.deleteRow(*f);
        } else {
            f->flag = ZVFavourite::kSynchronised;
            database_.update(*f);
        }
    }
    changed();
}

// Lists.

ZVFavouritesManager::Favourites ZVFavouritesManager::select(
    const std::string& sql, const std::vector<sqlite::Value>& args) {
    return database_.favouritesWithQuerySQL(sql, args);
}

ZVFavouritesManager::Favourites ZVFavouritesManager::favourites() {
    return select("SELECT * FROM %@ ORDER BY CREATETIME DESC;", {});
}

ZVFavouritesManager::Favourites ZVFavouritesManager::addressFavourites() {
    return select(
        "SELECT * FROM %@ WHERE TYPE != ? AND TYPE != ? AND FLAG != ? ORDER BY CREATETIME DESC;",
        {int64_t(4), int64_t(5), kDeleted});
}

ZVFavouritesManager::Favourites ZVFavouritesManager::lineFavourites() {
    return select(
        "SELECT * FROM %@ WHERE (TYPE = ? OR TYPE = ? OR TYPE = ?) AND FLAG != ? ORDER BY "
        "CREATETIME DESC;",
        {int64_t(3), int64_t(4), int64_t(5), kDeleted});
}

ZVFavouritesManager::Favourites ZVFavouritesManager::deleteFavourites() {
    return select("SELECT * FROM %@ WHERE FLAG == ? AND CLOUDID != '' ORDER BY CREATETIME DESC;",
                  {kDeleted});
}

ZVFavouritesManager::Favourites ZVFavouritesManager::synchronizeFavourites() {
    return select("SELECT * FROM %@ WHERE FLAG != ? ORDER BY CREATETIME DESC;", {int64_t(0)});
}

ZVFavouritesManager::Favourites ZVFavouritesManager::updatingPoiFavourites() {
    return select(updatingSql(), {int64_t(0), kDeleted, int64_t(0)});
}
ZVFavouritesManager::Favourites ZVFavouritesManager::updatingMarkerFavourites() {
    return select(updatingSql(), {int64_t(1), kDeleted, int64_t(0)});
}
ZVFavouritesManager::Favourites ZVFavouritesManager::updatingMyPlaceFavourites() {
    return select(updatingSql(), {int64_t(2), kDeleted, int64_t(0)});
}
ZVFavouritesManager::Favourites ZVFavouritesManager::updatingNaviFavourites() {
    return select(updatingSql(), {int64_t(4), kDeleted, int64_t(0)});
}
ZVFavouritesManager::Favourites ZVFavouritesManager::updatingBookFavourites() {
    return select(updatingSql(), {int64_t(5), kDeleted, int64_t(0)});
}

std::vector<std::string> ZVFavouritesManager::favouriteIds(List list) {
    std::string where;
    std::vector<sqlite::Value> args;
    switch (list) {
        case List::kAddress:
            where = "TYPE != ? AND TYPE != ? AND FLAG != ?";
            args = {int64_t(4), int64_t(5), kDeleted};
            break;
        case List::kPlaces:
            where = "TYPE != ? AND TYPE != ? AND TYPE != ? AND FLAG != ?";
            args = {int64_t(2), int64_t(4), int64_t(5), kDeleted};
            break;
        case List::kLines:
            where = "(TYPE = ? OR TYPE = ? OR TYPE = ?) AND FLAG != ?";
            args = {int64_t(3), int64_t(4), int64_t(5), kDeleted};
            break;
        case List::kPending:
            where = "FLAG != ?";
            args = {int64_t(0)};
            break;
    }
    std::vector<std::string> ids;
    auto* db = database_.database();
    if (!db || !db->isOpen()) return ids;
    std::lock_guard lock(db->mutex());
    const std::string table =
        ZVFavouritesDataBase::quotedTableName(ZVFavouritesDataBase::currentOperateTableName());
    auto rows = db->executeQuery(
        "SELECT DATAID FROM " + table + " WHERE " + where + " ORDER BY CREATETIME DESC;", args);
    while (rows.next()) ids.push_back(rows.text(0));
    return ids;
}

ZVFavouritesManager::Favourites ZVFavouritesManager::favouritesWithDataIds(
    const std::vector<std::string>& dataIds) {
    // Within the engine's least limit of bound values a statement.
    constexpr size_t kPerStatement = 500;
    std::unordered_map<std::string, std::shared_ptr<ZVFavourite>> found;
    for (size_t at = 0; at < dataIds.size(); at += kPerStatement) {
        const size_t n = std::min(kPerStatement, dataIds.size() - at);
        std::string marks;
        std::vector<sqlite::Value> args;
        for (size_t i = 0; i < n; ++i) {
            marks += i ? ",?" : "?";
            args.emplace_back(dataIds[at + i]);
        }
        for (auto& f : select("SELECT * FROM %@ WHERE DATAID IN (" + marks + ");", args))
            found.emplace(f->dataId, f);
    }
    Favourites list;
    list.reserve(found.size());
    for (const auto& id : dataIds)
        if (auto it = found.find(id); it != found.end()) list.push_back(it->second);
    return list;
}

// Look-ups.

std::shared_ptr<ZVFavourite> ZVFavouritesManager::single(const std::string& sql,
                                                         const std::string& id,
                                                         const char* duplicateMessage) {
    const auto rows = select(sql, {id});
    if (rows.size() > 1) ns::Log::error(duplicateMessage);
    return rows.empty() ? nullptr : rows.front();
}

std::shared_ptr<ZVFavourite> ZVFavouritesManager::favouriteWithDataId(const std::string& dataId) {
    return single("SELECT * FROM %@ WHERE DATAID =  ?;", dataId,
                  "Favorite record with dataId in database more than one!");
}

std::shared_ptr<ZVFavourite> ZVFavouritesManager::favouriteWithCloudId(const std::string& cloudId) {
    return single("SELECT * FROM %@ WHERE CLOUDID =  ?;", cloudId,
                  "Favorite record with cloudId in database more than one!");
}

std::shared_ptr<ZVFavourite> ZVFavouritesManager::favouriteWithCoordinate(const Coord* c) {
    if (!c) return nullptr;
    for (const auto& f : addressFavourites())
        if (auto at = favourite::coordinate(*f); at && at->isEqual(c)) return f;
    return nullptr;
}

void ZVFavouritesManager::refreshCoordinates() {
    const std::string table = ZVFavouritesDataBase::currentOperateTableName();
    const uint64_t generation = generation_.load();
    if (generation == coordinatesGeneration_ && table == coordinatesTable_) return;
    listedIds_.clear();
    coordinates_.clear();
    for (const auto& f : favourites()) {
        if (f->flag == ZVFavourite::kDeleted || f->type == ZVFavourite::kHomeOrCompany) continue;
        listedIds_.insert(f->dataId);
        if (auto at = favourite::coordinate(*f)) coordinates_.emplace_back(at->x(), at->y());
    }
    coordinatesGeneration_ = generation;
    coordinatesTable_ = table;
}

bool ZVFavouritesManager::isFavourite(const ZVFavourite& f) {
    std::lock_guard lock(coordinatesMutex_);
    refreshCoordinates();
    if (!f.dataId.empty() && listedIds_.count(f.dataId)) return true;
    const auto at = favourite::coordinate(f);
    if (!at) return false;
    for (const auto& [x, y] : coordinates_)
        if (std::fabs(x - at->x()) < kCoordinateTolerance &&
            std::fabs(y - at->y()) < kCoordinateTolerance)
            return true;
    return false;
}

bool ZVFavouritesManager::isFavouriteWithDataId(const std::string& dataId) {
    return !select("SELECT * FROM %@ WHERE DATAID = ? AND FLAG != ?;", {dataId, kDeleted}).empty();
}

bool ZVFavouritesManager::isFavouriteWithCoordinate(const Coord* c) {
    return favouriteWithCoordinate(c) != nullptr;
}

// Home and company.

std::shared_ptr<ZVFavourite> ZVFavouritesManager::myPlaceFavourite(int placeType) {
    for (const auto& f : database_.favouritesWithType(ZVFavourite::kHomeOrCompany)) {
        auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(favourite::origin(*f));
        if (place && place->placeType() == placeType) {
            f->address = place->address();
            f->placeType = placeType;
            return f;
        }
    }
    return nullptr;
}

std::shared_ptr<ZVFavourite> ZVFavouritesManager::homeFavourite() {
    return myPlaceFavourite(0);
}

std::shared_ptr<ZVFavourite> ZVFavouritesManager::companyFavourite() {
    return myPlaceFavourite(1);
}

ZVFavouriteMyPlacePtr ZVFavouritesManager::keptPlace(int placeType) {
    std::lock_guard lock(monitor_);
    auto& kept = placeType == 0 ? home_ : company_;
    if (!kept) {
        if (auto f = myPlaceFavourite(placeType))
            kept = copyOf(std::dynamic_pointer_cast<ZVFavouriteMyPlace>(favourite::origin(*f)));
    }
    return copyOf(kept);
}

ZVFavouriteMyPlacePtr ZVFavouritesManager::home() {
    return keptPlace(0);
}

ZVFavouriteMyPlacePtr ZVFavouritesManager::company() {
    return keptPlace(1);
}

void ZVFavouritesManager::setMyPlace(const ZVFavouriteMyPlacePtr& place, int placeType) {
    ZVFavouriteMyPlacePtr kept = copyOf(place);
    {
        std::lock_guard lock(monitor_);
        if (kept) {
            if (kept->dataId().empty()) kept->setDataId(QMGenerateUUID());
            kept->setPlaceType(placeType);
            kept->setCaption(placeType == 0 ? "我的家" : "我的公司");
        }
        (placeType == 0 ? home_ : company_) = kept;
    }
    const auto old = myPlaceFavourite(placeType);
    if (!kept) {
        if (old) database_.deleteRow(*old);
        changed();
        return;
    }
    auto record = kept->favourite();
    if (old) {
        record->cloudId = old->cloudId;
        record->rId = old->rId;
        record->version = old->version;
    }
    // The new row goes in before the old one goes, both or neither.
    record->flag = ZVFavourite::kAdded;
    record->createTime = std::to_string(ns::Clock::nowMs());
    const bool ok = database_.replace(*record, old ? old->dataId : std::string()) == 0;
    changed();
    notify(Event::kCollect, *record, ok);
    raiseCommonAddressPrompt();
}

void ZVFavouritesManager::setHome(const ZVFavouriteMyPlacePtr& place) {
    setMyPlace(place, 0);
}

void ZVFavouritesManager::setCompany(const ZVFavouriteMyPlacePtr& place) {
    setMyPlace(place, 1);
}

// Observers.

void ZVFavouritesManager::addObserver(
    const std::shared_ptr<ZVFavouritesManagerDelegate>& observer) {
    std::lock_guard lock(observersMutex_);
    for (const auto& o : observers_)
        if (o.lock() == observer) return;
    observers_.push_back(observer);
}

void ZVFavouritesManager::removeObserver(
    const std::shared_ptr<ZVFavouritesManagerDelegate>& observer) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [&](const auto& o) { return o.lock() == observer; });
}

void ZVFavouritesManager::notify(Event event, const ZVFavourite& f, bool success) {
    std::vector<std::weak_ptr<ZVFavouritesManagerDelegate>> observers;
    {
        std::lock_guard lock(observersMutex_);
        observers = observers_;
    }
    if (observers.empty()) return;
    // Observers are screens and map layers: they hear of changes on the main thread whichever
    // queue made them.
    dispatch::mainQueue().async([observers, record = f, event, success] {
        for (const auto& weak : observers) {
            auto observer = weak.lock();
            if (!observer || !observer->acceptNotify()) continue;
            if (event == Event::kCollect)
                observer->collectFavourite(record, success);
            else
                observer->cancelCollectFavourite(record, success);
        }
    });
}

// Account events.

void ZVFavouritesManager::userLogin() {
    database_.accountLogin();
    changed();
}

void ZVFavouritesManager::userLogout() {
    database_.accountLogout();
    setHome(nullptr);
    setCompany(nullptr);
    changed();
}

void ZVFavouritesManager::reset() {
    database_.excecuteSQL("DELETE FROM %@;");
    std::lock_guard lock(monitor_);
    home_.reset();
    company_.reset();
    changed();
}
