#include "app/CityPack/NVMCityPackService.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>

#include "app/CityPack/CPDirectDownloadOperation.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "platform/dispatch/Operation.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Thread.h"

namespace {
struct Config {
    std::mutex mutex;
    std::atomic<int> mapVersion{0};
    std::string host;
};
Config& config() {
    static auto* c = new Config;
    return *c;
}
}  // namespace

void NVMCityPackService::setMapVersion(int version) {
    config().mapVersion = version;
}
int NVMCityPackService::mapVersion() {
    return config().mapVersion;
}
void NVMCityPackService::setCityListServerHost(const std::string& host) {
    std::lock_guard lock(config().mutex);
    config().host = host;
}
std::string NVMCityPackService::cityListServerHost() {
    std::lock_guard lock(config().mutex);
    return config().host;
}

NVMCityPackService& NVMCityPackService::sharedInstance() {
    static auto* service = [] {
        ns::paths::ensureSandbox();
        ns::files::removeAll(ns::paths::library() + "/CityPackMeta");
        return new NVMCityPackService(ns::paths::documents(),
                                      ns::paths::library() + "/VectorMap/Meta",
                                      ns::paths::library() + "/VectorMap/Cities", mapVersion());
    }();
    return *service;
}

ns::Thread& NVMCityPackService::downloadThread() {
    static auto* thread = new ns::Thread("CityPackDownload");
    return *thread;
}

NVMCityPackService::NVMCityPackService(std::string baseDir, std::string metaDir,
                                       std::string citiesCache, int mapVersion)
    : baseDir_(std::move(baseDir)),
      metaDir_(std::move(metaDir)),
      citiesCacheFolder_(std::move(citiesCache)),
      mapVersion_(mapVersion) {
    setUp();
}

NVMCityPackService::~NVMCityPackService() {
    tearDown();
}

void NVMCityPackService::setUp() {
    if (!isDir(baseDir_))
        throw ns::Exception("NSInvalidArgumentException", "Given path is not a directory");
    createDirectoryIfNotExists(metaDir_);
    createDirectoryIfNotExists(citiesCacheFolder_);
    stopFetching_ = false;
    queue_ = std::make_unique<dispatch::OperationQueue>(kMaxConcurrentDownloads);
    auto& monitor = net::Reachability::internet();
    lastNetworkStatus_ = monitor.status();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(
        net::kReachabilityChangedNotification, nullptr,
        [this](const ns::Notification&) { networkReachabilityChanged(); }, this);
    monitor.startNotifier();
    undoInterruptedReplacements();
    loadLocalCityPacks();
    saver_ = std::make_unique<ns::Thread>("CityPackRecords");
    live_ = true;
    updateCitiesContent();
    downloadThread().performOnThread([this] { activateDownloading(); }, true);
    center.addObserver(
        ns::notify::kWillEnterForeground, nullptr,
        [this](const ns::Notification&) { updateCitiesContent(); }, this);
}

void NVMCityPackService::tearDown() {
    if (!live_) return;
    live_ = false;
    ns::NotificationCenter::defaultCenter().removeAll(this);
    for (const auto& h : holders()) {
        if (auto op = h->operation()) op->cancel();
        if (auto p = h->pack()) p->cancelRetry();
    }
    queue_->waitUntilAllFinished();
    stopFetching_ = true;
    {
        std::unique_lock lock(fetchMutex_);
        fetchDone_.wait(lock, [&] { return fetching_ == 0; });
    }
    // Finished operations may still post their last record write.
    saver_->performOnThread([] {}, true);
    saver_.reset();
    std::lock_guard lock(tableMutex_);
    localCityPacks_.clear();
}

void NVMCityPackService::reset() {
    tearDown();
    ns::paths::ensureSandbox();
    baseDir_ = ns::paths::documents();
    metaDir_ = ns::paths::library() + "/VectorMap/Meta";
    citiesCacheFolder_ = ns::paths::library() + "/VectorMap/Cities";
    mapVersion_ = mapVersion();
    extraParams_ = Json::Value(Json::objectValue);
    unsupported_ = refreshes_ = 0;
    setUp();
}

void NVMCityPackService::setCitiesCacheFolder(const std::string& path) {
    citiesCacheFolder_ = path;
    if (!isDir(path)) {
        ns::files::removeAll(path);
        ns::files::makeDirectories(path);
    }
}

void NVMCityPackService::setExtraParams(const Json::Value& params) {
    std::lock_guard lock(tableMutex_);
    extraParams_ = params;
}
Json::Value NVMCityPackService::extraParams() const {
    std::lock_guard lock(tableMutex_);
    return extraParams_;
}

std::map<std::string, NVMCityPackHolderPtr> NVMCityPackService::localCityPacks() const {
    std::lock_guard lock(tableMutex_);
    return localCityPacks_;
}

NVMCityPackHolderPtr NVMCityPackService::holderFor(const std::string& fullName) const {
    std::lock_guard lock(tableMutex_);
    auto it = localCityPacks_.find(fullName);
    return it == localCityPacks_.end() ? nullptr : it->second;
}

std::vector<NVMCityPackHolderPtr> NVMCityPackService::holders() const {
    std::lock_guard lock(tableMutex_);
    std::vector<NVMCityPackHolderPtr> out;
    for (const auto& [name, h] : localCityPacks_) out.push_back(h);
    return out;
}

namespace {
void sortPacks(std::vector<NVMCityPackPtr>& packs) {
    std::stable_sort(packs.begin(), packs.end(),
                     [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
}
}  // namespace

std::vector<NVMCityPackPtr> NVMCityPackService::downloadingCityPacksOrdered(bool ordered) const {
    std::vector<NVMCityPackPtr> out;
    for (const auto& h : holders()) {
        const auto s = h->pack()->status();
        if (s != kNVMCityPackStatusNone && s != kNVMCityPackStatusDownloaded)
            out.push_back(h->pack());
    }
    if (ordered) sortPacks(out);
    return out;
}

std::vector<NVMCityPackPtr> NVMCityPackService::downloadedCityPacksOrdered(bool ordered) const {
    std::vector<NVMCityPackPtr> out;
    for (const auto& h : holders())
        if (h->pack()->status() == kNVMCityPackStatusDownloaded) out.push_back(h->pack());
    if (ordered) sortPacks(out);
    return out;
}

NVMCityPackPtr NVMCityPackService::linkedPack(const std::string& fullName) const {
    if (fullName.empty()) return nullptr;
    auto h = holderFor(fullName);
    return h ? h->pack() : nullptr;
}

NVMCityPackPtr NVMCityPackService::getUpgradeCityPackFor(const NVMCityPack& pack) const {
    return linkedPack(pack.updatePackFullName());
}

NVMCityPackPtr NVMCityPackService::getOldCityPackFor(const NVMCityPack& pack) const {
    return linkedPack(pack.oldPackFullName());
}

NVMCityPackStatus NVMCityPackService::relatedPackStatue(const NVMCityPack& pack) const {
    const auto own = pack.status();
    if (own != kNVMCityPackStatusNone && own != kNVMCityPackStatusDownloaded) return own;
    for (const auto& h : holders()) {
        auto p = h->pack();
        if (p.get() != &pack && p->name() == pack.name()) return p->status();
    }
    return own;
}

int NVMCityPackService::numberOfUpgradableCityPack() const {
    int n = 0;
    for (const auto& h : holders()) n += h->pack()->isUpdateAvailable() ? 1 : 0;
    return n;
}

std::shared_ptr<CPDirectDownloadOperation> NVMCityPackService::queueOperation(
    const NVMCityPackPtr& pack) {
    auto op = std::make_shared<CPDirectDownloadOperation>(pack, *this);
    queue_->add(op);
    return op;
}

void NVMCityPackService::downloadCityPack(const NVMCityPackPtr& pack) {
    if (!pack || pack->status() == kNVMCityPackStatusDownloaded) return;
    std::shared_ptr<CPDirectDownloadOperation> previous;
    {
        std::lock_guard lock(tableMutex_);
        if (auto h = holderFor(pack->fullName())) {
            const auto s = h->pack()->status();
            if (s == kNVMCityPackStatusWaiting || s == kNVMCityPackStatusStarting ||
                s == kNVMCityPackStatusDownloading)
                return;
            previous = h->operation();
        }
    }
    // Written only when it changes: the pack's own threads read it.
    if (pack->service() != this) pack->setService(this);
    pack->cancelRetry();
    if (pack->status() == kNVMCityPackStatusNone) pack->setDownloadStartTime(ns::Clock::now());
    pack->setNetworkStatusWhenStart(uint32_t(net::Reachability::internet().status()));
    pack->setStatus(kNVMCityPackStatusWaiting);
    if (previous) previous->cancel();
    auto holder = std::make_shared<NVMCityPackHolder>(pack, nullptr);
    {
        std::lock_guard lock(tableMutex_);
        localCityPacks_[pack->fullName()] = holder;
    }
    pack->searialize();
    holder->setOperation(queueOperation(pack));
}

void NVMCityPackService::pauseDownloadCityPack(const NVMCityPack& pack, int reason) {
    auto h = holderFor(pack.fullName());
    if (!h) return;
    h->pack()->cancelRetry();
    auto op = h->operation();
    h->setOperation(nullptr);
    // Paused before the operation ends, so that its finish notice already sees the pause.
    h->pack()->didPausedForReason(reason);
    if (op) op->cancel();
}

bool NVMCityPackService::deleteCityPack(const NVMCityPack& pack) {
    return deleteCityPackKeepingPackage(pack, false);
}

bool NVMCityPackService::deleteCityPackKeepingPackage(const NVMCityPack& pack, bool keepPackage) {
    auto h = holderFor(pack.fullName());
    if (!h) return false;
    auto record = h->pack();
    record->cancelRetry();
    auto op = h->operation();
    h->setOperation(nullptr);
    if (op) op->cancel();
    // When an update shares the package file name, the file there is the new pack's now.
    auto remove = [record, keepPackage] { record->removeFiles(keepPackage); };
    if (record->status() == kNVMCityPackStatusDownloading && !saver_->isCurrent())
        saver_->performOnThread(remove, true);
    else
        remove();
    record->setStatus(kNVMCityPackStatusNone);
    record->reset();
    if (record->oldPackFullName().empty()) {
        std::lock_guard lock(tableMutex_);
        auto it = localCityPacks_.find(record->fullName());
        if (it != localCityPacks_.end() && it->second == h) localCityPacks_.erase(it);
    }
    return true;
}

void NVMCityPackService::pauseAllDownloadings() {
    std::vector<std::shared_ptr<CPDirectDownloadOperation>> ops;
    for (const auto& h : holders()) {
        if (auto op = h->operation()) ops.push_back(op);
        h->setOperation(nullptr);
    }
    for (const auto& op : ops) op->cancel();
}

void NVMCityPackService::resumeAllDownloadings() {
    std::vector<NVMCityPackHolderPtr> waiting;
    for (const auto& h : holders()) {
        if (h->operation()) continue;
        const auto s = h->pack()->status();
        if (s == kNVMCityPackStatusDownloading)
            h->setOperation(queueOperation(h->pack()));
        else if (s == kNVMCityPackStatusWaiting)
            waiting.push_back(h);
    }
    for (const auto& h : waiting) h->setOperation(queueOperation(h->pack()));
}

void NVMCityPackService::addCityPackHolder(const NVMCityPackHolderPtr& holder) {
    auto pack = holder->pack();
    if (auto old = holderFor(pack->fullName()); old && !old->pack()->isEqualToCityPack(*pack))
        deleteCityPack(*old->pack());
    std::lock_guard lock(tableMutex_);
    localCityPacks_[pack->fullName()] = holder;
}

void NVMCityPackService::registerCityPack(const NVMCityPackPtr& pack) {
    std::lock_guard lock(tableMutex_);
    auto& slot = localCityPacks_[pack->fullName()];
    if (slot && slot->pack() == pack) return;
    // A newer pack announced again keeps the operation that may be downloading it.
    auto op = slot && slot->pack()->isEqualToCityPack(*pack) ? slot->operation() : nullptr;
    slot = std::make_shared<NVMCityPackHolder>(pack, op);
}

void NVMCityPackService::activateDownloading() {
    const int s = net::Reachability::internet().status();
    std::vector<NVMCityPackHolderPtr> waiting;
    for (const auto& h : holders()) {
        auto p = h->pack();
        const auto status = p->status();
        const bool resume = status == kNVMCityPackStatusDownloading ||
                            (status == kNVMCityPackStatusPaused &&
                             p->pausedReason() == kNVMCityPackPausedWiFiLost) ||
                            (status == kNVMCityPackStatusFailed &&
                             p->failedReason() == kNVMCityPackFailedNetwork && s != 0);
        if (status == kNVMCityPackStatusWaiting)
            waiting.push_back(h);
        else if (resume)
            h->setOperation(queueOperation(p));
    }
    for (const auto& h : waiting) h->setOperation(queueOperation(h->pack()));
}

// An update moves the old package aside as "NAME.replaced" while it moves the new one in and
// imports it, and removes the old one before the new record is stored. A process that died in
// between left an old pack whose record still stands and a new file no record owns: the old
// pack goes back in place, so the city keeps the pack its record names.
void NVMCityPackService::undoInterruptedReplacements() {
    constexpr std::string_view kAside = ".replaced";
    for (const auto& entry : ns::files::list(baseDir_)) {
        if (entry.size() <= kAside.size() || !entry.ends_with(kAside)) continue;
        const std::string aside = baseDir_ + "/" + entry;
        const std::string path = aside.substr(0, aside.size() - kAside.size());
        ns::Log::warning("undoing the interrupted replacement of " + path);
        if (!ns::files::removeAll(path) || !ns::files::move(aside, path))
            ns::Log::error("failed to put " + aside + " back");
    }
}

namespace {

// A package that no longer reads serves no map and no record owns it once its record goes: it
// goes too, so that no package file is left without its record. Only a file: a folder in its
// place is not ours to empty.
void removeUnreadablePackage(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::directory) {
        ns::Log::warning("city pack " + path + " is a folder, not a package: left in place");
        return;
    }
    if (ns::files::removeAll(path))
        ns::Log::warning("city pack file " + path + " removed: it does not read");
    else
        ns::Log::error("failed to remove the unreadable city pack file " + path);
}

}  // namespace

void NVMCityPackService::loadLocalCityPacks() {
    // Package files whose record named them under another city or version.
    std::vector<std::pair<std::string, std::shared_ptr<NQEMapPackageInfo>>> misnamed;
    for (const auto& entry : ns::files::list(metaDir_)) {
        if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, "meta") != 0) continue;
        const std::string file = metaDir_ + "/" + entry;
        auto pack = NVMCityPack::desearializeFromFile(file, this);
        if (!pack) {
            ns::Log::warning("city pack record " + file + " does not read: left in place");
            continue;
        }
        bool keep = true;
        // Why a record goes, for the log; none for a record that the package renames.
        std::string dropped;
        std::string unreadable;
        if (pack->status() == kNVMCityPackStatusDownloaded) {
            auto info = std::make_shared<NQEMapPackageInfo>();
            const std::string path = pack->absolutePath();
            const bool present = !path.empty() && ns::files::exists(path);
            const bool readable = present && NQEDataManager::getMapPackageInfo(path, *info) == 0;
            if (present && !readable) {
                // A file that cannot even be opened now (no permission, too many open files, an
                // I/O error) says nothing of what it holds: it and its record stay for the next
                // start, and this run goes without the pack.
                const auto opened = ns::files::readLeading(path, 1);
                if (opened.status == ns::files::ReadStatus::kFailed) {
                    ns::Log::error("city pack " + path + " cannot be read now (" + opened.reason +
                                   "): left with its record " + file + ", not loaded this run");
                    continue;
                }
            }
            keep = readable && info->name == pack->name() && info->subversion == pack->version();
            if (keep) pack->setPackageInfo(info);
            // The package says what it is: a record that names it otherwise goes, and the file
            // is owned by a record of the package's own name and version, as the data-folder
            // scan would make, rather than left behind without one.
            if (readable && !keep) {
                ns::Log::warning("city pack " + pack->fullName() + " holds " + info->name + "-" +
                                 info->subversion + ": recorded as the package says");
                misnamed.emplace_back(path.substr(path.find_last_of('/') + 1), info);
            } else if (!present) {
                dropped = path.empty() ? "it names no package" : "its package " + path + " is gone";
            } else if (!readable) {
                dropped = "its package " + path + " does not read";
                unreadable = path;
            }
        } else if (pack->progress() >= 1) {
            keep = ns::files::exists(baseDir_ + "/" + pack->downloadingTempFileName());
            if (!keep)
                dropped = "its partial download " + pack->downloadingTempFileName() + " is gone";
        }
        if (keep && !holderFor(pack->fullName())) {
            std::lock_guard lock(tableMutex_);
            localCityPacks_[pack->fullName()] = std::make_shared<NVMCityPackHolder>(pack, nullptr);
            continue;
        }
        if (keep) dropped = "another record of " + pack->fullName() + " is kept";
        if (!dropped.empty())
            ns::Log::warning("city pack record " + file + " of " + pack->fullName() +
                             " dropped: " + dropped);
        ns::files::removeAll(file);
        if (!pack->downloadingTempFileName().empty())
            ns::files::removeAll(baseDir_ + "/" + pack->downloadingTempFileName());
        if (!unreadable.empty()) removeUnreadablePackage(unreadable);
    }
    for (const auto& [name, info] : misnamed) {
        if (adoptPackageFile(name, info) || holderFor(info->name + "-" + info->subversion))
            continue;
        // Names no record can carry: nothing could ever own the file.
        ns::Log::warning("city pack file " + name + " removed: it names no plain city or version");
        ns::files::removeAll(baseDir_ + "/" + name);
    }
}

NVMCityPackPtr NVMCityPackService::adoptPackageFile(
    const std::string& fileName, const std::shared_ptr<NQEMapPackageInfo>& info) {
    // The package names its city and version, which name the record file.
    if (!NVMCityPack::namesArePlain(info->name, info->subversion, {})) {
        ns::Log::warning("city pack refused: " + fileName + " names no plain city or version");
        return nullptr;
    }
    if (auto h = holderFor(info->name + "-" + info->subversion)) {
        h->pack()->setPackageInfo(info);
        return nullptr;
    }
    const std::string path = baseDir_ + "/" + fileName;
    auto pack = std::make_shared<NVMCityPack>(this);
    pack->setPackageInfo(info);
    pack->setFileName(fileName);
    pack->setName(info->name);
    pack->setCenter(float(info->centerX), float(info->centerY));
    pack->setLevel(info->zoom);
    pack->setCityID(info->cityId);
    pack->setVersion(info->subversion);
    pack->setSize(int32_t(ns::files::size(path).value_or(0)));
    pack->setStatus(kNVMCityPackStatusDownloaded);
    addCityPackHolder(std::make_shared<NVMCityPackHolder>(pack, nullptr));
    pack->searialize();
    disableMobileBackupForFileAtPath(path);
    return pack;
}

void NVMCityPackService::refreshCityPacksWithResult(
    const std::function<void(const std::vector<NVMCityPackPtr>&, int failed)>& result) {
    std::lock_guard monitor(scanMonitor_);
    ++refreshes_;
    ns::Log::debug("will refresh " + baseDir_);
    NQEDataManager::refreshWithDataPath(baseDir_);
    std::vector<std::string> supported, unsupported;
    NQEDataManager::getSupportedMapPackages(supported);
    NQEDataManager::getUnSupportedMapPackages(unsupported);
    std::vector<NVMCityPackPtr> added;
    for (const auto& file : supported) {
        const std::string name = file.substr(file.find_last_of('/') + 1);
        const std::string path = baseDir_ + "/" + name;
        auto info = std::make_shared<NQEMapPackageInfo>();
        if (NQEDataManager::getMapPackageInfo(path, *info) != 0) continue;
        auto pack = adoptPackageFile(name, info);
        if (!pack) continue;
        added.push_back(pack);
        ns::RunLoop::main().post([pack] {
            ns::NotificationCenter::defaultCenter().post(kNVMCityPackImportedNotification,
                                                         pack.get());
        });
    }
    unsupported_ = int(unsupported.size());
    if (result) result(added, unsupported_);
}

int NVMCityPackService::takeIntoDataStore(const std::string& path, NQEMapPackageInfo& info) {
    // Downloads left unfinished by the last run resume as the service starts, and a short one
    // ends before the map has read the data store's resources: the store cannot rescan then, but
    // its first scan, still to come, lists the package already in place. Only the file is read.
    if (!NQEDataManager::hasResources())
        ns::Log::info("the map data store has not started: " + path +
                      " joins it at its first scan");
    else if (!NQEDataManager::refreshWithDataPath(baseDir_))
        return kNotRescanned;
    return NQEDataManager::getMapPackageInfo(path, info);
}

NVMCityPackFailedReason NVMCityPackService::importFailureReason(int code) {
    // The data store's code for a file that is not there.
    constexpr int kNoFile = 1;
    return code == kNoFile ? kNVMCityPackFailedStorage : kNVMCityPackFailedDownload;
}

bool NVMCityPackService::importCityPack(const NVMCityPackPtr& pack) {
    const std::string path = pack ? pack->absolutePath() : std::string();
    const auto size = path.empty() ? std::nullopt : ns::files::size(path);
    if (!size) {
        stopImporting_ = false;
        return false;
    }
    pack->setTotal(int32_t(*size));
    pack->setProgress(0);
    auto info = std::make_shared<NQEMapPackageInfo>();
    std::optional<int> code;
    {
        std::lock_guard monitor(scanMonitor_);
        if (!stopImporting_) code = takeIntoDataStore(path, *info);
    }
    if (stopImporting_.exchange(false)) return false;
    if (!code) return false;
    if (*code != 0) {
        ns::Log::error("failed to import city pack (" + std::to_string(*code) + ")");
        pack->didFailedForReason(importFailureReason(*code));
        return false;
    }
    pack->setPackageInfo(std::move(info));
    pack->setStatus(kNVMCityPackStatusDownloaded);
    if (!holderFor(pack->fullName()))
        addCityPackHolder(std::make_shared<NVMCityPackHolder>(pack, nullptr));
    if (!pack->searialize()) {
        // Without its record the pack would not be there at the next start: no room on disk.
        ns::Log::error("failed to import city pack: its record " + pack->metaFilePath() +
                       " is not written");
        pack->didFailedForReason(kNVMCityPackFailedStorage);
        return false;
    }
    pack->setProgress(pack->total());
    return true;
}

bool NVMCityPackService::searializeCityPack(NVMCityPack& pack) {
    if (!saver_ || saver_->isCurrent()) return pack.doSearialize();
    bool written = false;
    saver_->performOnThread([&pack, &written] { written = pack.doSearialize(); }, true);
    return written;
}

bool NVMCityPackService::isDir(const std::string& path) {
    return ns::files::isDirectory(path);
}

void NVMCityPackService::createDirectoryIfNotExists(const std::string& path) {
    if (ns::files::exists(path) && !ns::files::isDirectory(path)) ns::files::removeAll(path);
    if (!ns::files::exists(path)) ns::files::makeDirectories(path);
}

bool NVMCityPackService::disableMobileBackupForFileAtPath(const std::string& path) {
    if (!ns::files::exists(path)) {
        ns::Log::warning("Error excluding from backup: No such file");
        return false;
    }
    ns::files::excludeFromBackup(path);
    return true;
}

void NVMCityPackService::networkReachabilityChanged() {
    auto& monitor = net::Reachability::internet();
    const int c = monitor.connectionRequired() ? 0 : monitor.status();
    const auto unfinished = downloadingCityPacksOrdered(true);
    if (c != 0) {
        for (const auto& p : unfinished)
            if (p->needRetry() && (p->networkStatusWhenStart() == net::kReachableViaWWAN ||
                                   (p->networkStatusWhenStart() == net::kReachableViaWiFi &&
                                    c == net::kReachableViaWiFi)))
                downloadCityPack(p);
    }
    if (lastNetworkStatus_ == net::kReachableViaWiFi && c != net::kReachableViaWiFi) {
        for (const auto& h : holders()) {
            auto p = h->pack();
            const auto s = p->status();
            if ((s == kNVMCityPackStatusDownloading || s == kNVMCityPackStatusWaiting) &&
                p->networkStatusWhenStart() == net::kReachableViaWiFi)
                pauseDownloadCityPack(*p, kNVMCityPackPausedWiFiLost);
        }
    }
    if (c == net::kReachableViaWiFi) {
        for (const auto& p : unfinished)
            if (p->status() == kNVMCityPackStatusPaused &&
                p->pausedReason() == kNVMCityPackPausedWiFiLost)
                downloadCityPack(p);
    }
    lastNetworkStatus_ = c;
}

void NVMCityPackService::waitUntilDownloadsFinished() {
    queue_->waitUntilAllFinished();
}

void NVMCityPackService::replaceListed(const std::vector<NVMCityPackPtr>& packs, bool downloaded) {
    std::lock_guard lock(tableMutex_);
    for (auto it = localCityPacks_.begin(); it != localCityPacks_.end();) {
        const auto s = it->second->pack()->status();
        const bool listed = downloaded
                                ? s == kNVMCityPackStatusDownloaded
                                : s != kNVMCityPackStatusDownloaded && s != kNVMCityPackStatusNone;
        it = listed ? localCityPacks_.erase(it) : std::next(it);
    }
    for (const auto& p : packs) {
        p->setService(this);
        p->setStatus(downloaded ? kNVMCityPackStatusDownloaded : kNVMCityPackStatusDownloading);
        localCityPacks_[p->fullName()] = std::make_shared<NVMCityPackHolder>(p, nullptr);
    }
}
