#include "app/CityPack/NVMCityPack.h"

#include <cstdio>

#include "app/CityPack/NVMCityPackService.h"
#include "platform/net/Reachability.h"
#include "platform/ns/FileNames.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"

namespace {
// The five leading entries of a record file carry no key of their own; these stand for their
// positions.
constexpr const char* kUnkeyed[] = {"#0", "#1", "#2", "#3", "#4"};

// Ties: -1 for the receiver when `receiverFirstOnTie`.
int byStartTime(const NVMCityPack& a, const NVMCityPack& b) {
    if (a.downloadStartTime() < b.downloadStartTime()) return -1;
    if (a.downloadStartTime() > b.downloadStartTime()) return 1;
    return -1;
}
}  // namespace

NVMCityPack::~NVMCityPack() {
    cancelRetry();
}

std::shared_ptr<NVMCityPack> NVMCityPack::desearializeFromFile(const std::string& path,
                                                               NVMCityPackService* service) {
    static const bool registered = [] {
        ns::ArchiveClasses::add<NVMCityPack>("NVMCityPack");
        return true;
    }();
    (void)registered;
    // A record is a city's names, version, sizes and download state: a few hundred bytes.
    constexpr uint64_t kRecordFileLimitBytes = 64u << 10;
    auto pack = ns::KeyedUnarchiver::unarchiveFile<NVMCityPack>(path, kRecordFileLimitBytes);
    if (!pack) return nullptr;
    pack->service_ = service;
    // Counts no download of ours leaves behind (another build's, or a damaged file) read as
    // none: a list must not show a pack at -30% or 250%, nor a size below nothing.
    const auto misfit = [&path](const char* key, int32_t value) {
        ns::Log::warning("city pack record " + path + ": \"" + key + "\" of " +
                         std::to_string(value) + " is out of its range; read as 0");
    };
    if (pack->size_ < 0) {
        misfit("size", pack->size_);
        pack->size_ = 0;
    }
    if (pack->total_ < 0) {
        misfit("total", pack->total_);
        pack->total_ = 0;
    }
    if (const int32_t progress = pack->progress_;
        progress < 0 || (pack->total_ > 0 && progress > pack->total_)) {
        misfit("progress", progress);
        pack->progress_ = 0;
    }
    return pack;
}

void NVMCityPack::encode(ns::KeyedArchiver& c) const {
    std::string meta, temp;
    {
        std::lock_guard lock(linksMutex_);
        meta = metaFilePath_;
        temp = downloadingTempFileName_;
    }
    const std::string* unkeyed[] = {&meta, &firstLetter_, &name_, &version_, &downloadUrl_};
    for (int i = 0; i < 5; ++i) c.encodeString(kUnkeyed[i], *unkeyed[i]);
    c.encodeInt32("cityID", cityID_);
    c.encodeString("chname", chName_);
    c.encodeFloat("centerX", centerX_);
    c.encodeFloat("centerY", centerY_);
    c.encodeInt32("level", level_);
    c.encodeInt32("status", status_);
    c.encodeInt32("pausedReason", pausedReason_);
    c.encodeInt32("failedReason", failedReason_);
    c.encodeInt32("size", size_);
    c.encodeInt32("progress", progress_);
    c.encodeInt32("total", total_);
    c.encodeDouble("downloadStartTime", downloadStartTime_);
    c.encodeDouble("downloadCompelteTime", downloadCompelteTime_);
    c.encodeDouble("downloadLastUpdateTime", downloadLastUpdateTime_);
    c.encodeString("downloadingTempFileName", temp);
    c.encodeString("fileName", fileName_);
    c.encodeKept(unread_);
}

bool NVMCityPack::init(ns::KeyedUnarchiver& d) {
    firstLetter_ = d.decodeString(kUnkeyed[1]);
    name_ = d.decodeString(kUnkeyed[2]);
    version_ = d.decodeString(kUnkeyed[3]);
    downloadUrl_ = d.decodeString(kUnkeyed[4]);
    cityID_ = d.decodeInt32("cityID");
    chName_ = d.decodeString("chname");
    centerX_ = d.decodeFloat("centerX");
    centerY_ = d.decodeFloat("centerY");
    level_ = d.decodeInt32("level");
    const int status = d.decodeInt32("status");
    if (status < kNVMCityPackStatusNone || status > kNVMCityPackStatusDownloaded) return false;
    status_ = NVMCityPackStatus(status);
    pausedReason_ = d.decodeInt32("pausedReason");
    failedReason_ = d.decodeInt32("failedReason");
    size_ = d.decodeInt32("size");
    progress_ = d.decodeInt32("progress");
    total_ = d.decodeInt32("total");
    downloadStartTime_ = d.decodeDouble("downloadStartTime");
    downloadCompelteTime_ = d.decodeDouble("downloadCompelteTime");
    downloadLastUpdateTime_ = d.decodeDouble("downloadLastUpdateTime");
    downloadingTempFileName_ = d.decodeString("downloadingTempFileName");
    fileName_ = d.decodeString("fileName");
    // A later build's keys go back into the record each time it is written.
    unread_ = d.unreadMembers();
    // A record file is as hostile as the catalogue it was made from: its names become the
    // paths that deleting the pack removes.
    auto plainOrEmpty = [](const std::string& n) {
        return n.empty() || ns::files::isPlainFileName(n);
    };
    return namesArePlain(name_, version_, downloadUrl_) && plainOrEmpty(fileName_) &&
           plainOrEmpty(downloadingTempFileName_);
}

bool NVMCityPack::namesArePlain(const std::string& name, const std::string& version,
                                const std::string& url) {
    return ns::files::isPlainFileName(name) &&
           (version.empty() || ns::files::isPlainFileName(version)) &&
           (url.empty() || ns::files::isPlainFileName(lastPathComponent(url)));
}

bool NVMCityPack::searialize() {
    return service_ && service_->searializeCityPack(*this);
}

bool NVMCityPack::doSearialize() {
    if (status() == kNVMCityPackStatusNone) {
        ns::Log::info("City pack status is NONE, will not archive it.");
        return true;
    }
    return ns::KeyedArchiver::archiveToFile(*this, metaFilePath());
}

void NVMCityPack::removeFiles(bool keepPackage) {
    const std::string meta = metaFilePath();
    if (!meta.empty() && ns::files::exists(meta)) ns::files::removeAll(meta);
    if (const std::string name = downloadingTempFileName(); service_ && !name.empty()) {
        const std::string temp = service_->baseDir() + "/" + name;
        if (ns::files::exists(temp)) ns::files::removeAll(temp);
    }
    if (!keepPackage && status() == kNVMCityPackStatusDownloaded) {
        const std::string path = absolutePath();
        if (!path.empty() && ns::files::exists(path)) ns::files::removeAll(path);
    }
}

void NVMCityPack::reset() {
    cancelRetry();
    setDelegate({});
    setDownloadingTempFileName({});
    status_ = kNVMCityPackStatusNone;
    progress_ = 0;
    total_ = 0;
    downloadStartTime_ = downloadCompelteTime_ = downloadLastUpdateTime_ = -1.0;
}

void NVMCityPack::startDownload() {
    if (service_) service_->downloadCityPack(shared_from_this());
}

void NVMCityPack::startUpgrade() {
    if (!service_) return;
    if (auto newer = service_->getUpgradeCityPackFor(*this)) newer->startDownload();
}

void NVMCityPack::pauseDownloadForReason(int reason) {
    if (service_) service_->pauseDownloadCityPack(*this, reason);
}

void NVMCityPack::deleteCityPack() {
    if (service_) service_->deleteCityPack(*this);
}

bool NVMCityPack::isUpdateAvailable() const {
    return service_ && service_->getUpgradeCityPackFor(*this) != nullptr;
}

bool NVMCityPack::isUpdating() const {
    auto newer = service_ ? service_->getUpgradeCityPackFor(*this) : nullptr;
    return newer && newer->status() != kNVMCityPackStatusNone &&
           newer->status() != kNVMCityPackStatusDownloaded;
}

bool NVMCityPack::needRetry() const {
    return status() == kNVMCityPackStatusFailed && failedReason_ == kNVMCityPackFailedNetwork;
}

std::string NVMCityPack::metaFilePath() {
    std::lock_guard lock(linksMutex_);
    if (metaFilePath_.empty() && service_)
        metaFilePath_ = service_->metaDir() + "/" + fullName() + ".meta";
    return metaFilePath_;
}

std::string NVMCityPack::absolutePath() const {
    if (!service_) return {};
    if (!fileName_.empty()) return service_->baseDir() + "/" + fileName_;
    const std::string last = lastPathComponent(downloadUrl_);
    if (last.empty()) return {};
    return service_->baseDir() + "/" + last;
}

std::string NVMCityPack::lastPathComponent(const std::string& url) {
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int NVMCityPack::intVersion() const {
    // The leading digits after the first character; a version beyond an int is not one.
    if (version_.size() < 2) return 0;
    const std::string_view rest = std::string_view(version_).substr(1);
    const size_t digits = rest.find_first_not_of("0123456789", rest[0] == '-' ? 1 : 0);
    return ns::json::textIntegerOf<int>(rest.substr(0, digits)).value_or(0);
}

bool NVMCityPack::isEqualToCityPack(const NVMCityPack& other) const {
    return this == &other || (name_ == other.name_ && version_ == other.version_);
}

int NVMCityPack::compare(const NVMCityPack& other) const {
    const auto mine = status(), theirs = other.status();
    if (mine == kNVMCityPackStatusDownloaded) {
        const bool a = isUpdateAvailable(), b = other.isUpdateAvailable();
        if (a != b) return a ? -1 : 1;
        return downloadCompelteTime_ > other.downloadCompelteTime_ ? -1 : 1;
    }
    for (auto s : {kNVMCityPackStatusDownloading, kNVMCityPackStatusStarting,
                   kNVMCityPackStatusWaiting, kNVMCityPackStatusPaused}) {
        if ((mine == s) != (theirs == s)) return mine == s ? -1 : 1;
        if (mine == s) return byStartTime(*this, other);
    }
    return byStartTime(*this, other);
}

std::string NVMCityPack::description() const {
    return name_ + "-" + version_ + " " + std::to_string(progress_) + "/" + std::to_string(total_) +
           " Status: " + std::to_string(int(status()));
}

NVMCityPackStatus NVMCityPack::status() const {
    return status_;
}

// The delegate is the one there when the change happened: deleting a record clears its
// delegate right after the change to status 0, and that delegate must still hear of it.
template <class F>
void NVMCityPack::tellDelegate(F message) {
    std::weak_ptr<NVMCityPackDelegate> told;
    {
        std::lock_guard lock(delegateMutex_);
        told = delegate_;
    }
    if (told.expired()) return;
    std::weak_ptr<NVMCityPack> weak = weak_from_this();
    if (weak.expired()) return;
    ns::RunLoop::main().post([weak, told, message] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = told.lock()) message(*d, *self);
    });
}

void NVMCityPack::setStatus(NVMCityPackStatus status) {
    // Looked up before the monitor is taken: the table's lock is never taken under it.
    NVMCityPackPtr old;
    if (status == kNVMCityPackStatusDownloaded && service_)
        old = service_->getOldCityPackFor(*this);
    {
        std::lock_guard lock(statusMonitor_);
        if (status == status_) return;
        status_ = status;
    }
    if (old && old.get() != this) {
        // An update may share the package file name with the pack it replaces; by now the
        // file there is the new one.
        const bool shared = old->absolutePath() == absolutePath();
        service_->deleteCityPackKeepingPackage(*old, shared);
    }
    tellDelegate([](NVMCityPackDelegate& d, NVMCityPack& p) { d.cityPackStatusDidChange(p); });
}

void NVMCityPack::setProgress(int32_t progress) {
    if (progress_.exchange(progress) == progress) return;
    tellDelegate([](NVMCityPackDelegate& d, NVMCityPack& p) { d.cityPackProgressDidChange(p); });
}

void NVMCityPack::didPausedForReason(int reason) {
    pausedReason_ = reason;
    setStatus(kNVMCityPackStatusPaused);
    searialize();
}

void NVMCityPack::didFailedForReason(int reason) {
    failedReason_ = reason;
    setStatus(kNVMCityPackStatusFailed);
    searialize();
}

void NVMCityPack::retryDownload() {
    ns::Log::info("Will retry download in " + std::to_string(int(kRetryDelaySeconds)) +
                  " seconds.");
    std::weak_ptr<NVMCityPack> weak = weak_from_this();
    cancelRetry();
    retryTimer_ = ns::RunLoop::main().schedule(kRetryDelaySeconds, [weak] {
        if (auto self = weak.lock()) {
            self->retryTimer_ = 0;
            self->perfromRetry();
        }
    });
}

void NVMCityPack::cancelRetry() {
    if (const uint64_t id = retryTimer_.exchange(0)) ns::RunLoop::main().cancel(id);
}

bool NVMCityPack::retryPending() const {
    return retryTimer_ != 0;
}

void NVMCityPack::perfromRetry() {
    const auto s = status();
    if (s == kNVMCityPackStatusNone) {
        ns::Log::info("It seems the city pack had been removed, give up retry.");
        return;
    }
    // A pack the user paused, or one that has since finished, is not started behind their back.
    if (!needRetry()) return;
    if (net::Reachability::internet().status() != net::kNotReachable) {
        ns::Log::info("Pefrom retry, start download");
        startDownload();
    } else {
        ns::Log::info("network not reachable, go on to next retry");
        retryDownload();
    }
}

std::string NVMCityPack::downloadingTempFileName() const {
    std::lock_guard lock(linksMutex_);
    return downloadingTempFileName_;
}
void NVMCityPack::setDownloadingTempFileName(std::string v) {
    std::lock_guard lock(linksMutex_);
    downloadingTempFileName_ = std::move(v);
}
std::string NVMCityPack::updatePackFullName() const {
    std::lock_guard lock(linksMutex_);
    return updatePackFullName_;
}
void NVMCityPack::setUpdatePackFullName(std::string v) {
    std::lock_guard lock(linksMutex_);
    updatePackFullName_ = std::move(v);
}
std::string NVMCityPack::oldPackFullName() const {
    std::lock_guard lock(linksMutex_);
    return oldPackFullName_;
}
void NVMCityPack::setOldPackFullName(std::string v) {
    std::lock_guard lock(linksMutex_);
    oldPackFullName_ = std::move(v);
}
std::shared_ptr<NQEMapPackageInfo> NVMCityPack::packageInfo() const {
    std::lock_guard lock(linksMutex_);
    return packageInfo_;
}
void NVMCityPack::setPackageInfo(std::shared_ptr<NQEMapPackageInfo> info) {
    std::lock_guard lock(linksMutex_);
    packageInfo_ = std::move(info);
}

int32_t NVMProvincePack::allCitiesSize() {
    if (totalSize_ == 0)
        for (const auto& c : cities) totalSize_ += c->size();
    return totalSize_;
}
