#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapsdk/engine/NQEDataManager.h"
#include "platform/ns/KeyedArchive.h"

inline constexpr const char* kNVMCityPackListRefreshedNotification =
    "kNVMCityPackListRefreshedNotification";
inline constexpr const char* kNVMCityPackImportedNotification = "kNVMCityPackImportedNotification";
inline constexpr const char* kNVMCityPackCompleteDownloadingNotification =
    "kNVMCityPackCompleteDownloadingNotification";
inline constexpr const char* kNVMCityPackFinishDownloadingNotification =
    "kNVMCityPackFinishDownloadingNotification";

// Where a pack stands in its download life.
enum NVMCityPackStatus : int32_t {
    kNVMCityPackStatusNone = 0,         // not requested, or deleted
    kNVMCityPackStatusWaiting = 1,      // queued for download
    kNVMCityPackStatusStarting = 2,     // shown by the screens; nothing sets it
    kNVMCityPackStatusDownloading = 3,  // the operation sent its request
    kNVMCityPackStatusPaused = 4,       // see NVMCityPackPausedReason
    kNVMCityPackStatusFailed = 5,       // see NVMCityPackFailedReason
    kNVMCityPackStatusDownloaded = 6,   // imported into the map data store
};

enum NVMCityPackPausedReason : int32_t {
    kNVMCityPackPausedByUser = 1,
    kNVMCityPackPausedWiFiLost = 2,
};

enum NVMCityPackFailedReason : int32_t {
    // HTTP status outside 2xx other than 404, or bytes the data store does not take as the pack
    kNVMCityPackFailedDownload = 0,
    kNVMCityPackFailedNetwork = 1,  // retried every 180 s
    kNVMCityPackFailedStorage =
        2,  // write (a full disk too), move, or a folder that cannot be read
    kNVMCityPackFailedNotFound = 3,  // HTTP 404
};

class NVMCityPack;
class NVMCityPackService;

// Both messages arrive on the main thread, one per real change.
class NVMCityPackDelegate {
  public:
    virtual ~NVMCityPackDelegate() = default;
    virtual void cityPackStatusDidChange(NVMCityPack& /*pack*/) {}
    virtual void cityPackProgressDidChange(NVMCityPack& /*pack*/) {}
};

// One offline city pack: the catalogue's description of the city, where its download stands
// and, once installed, the package's meta record.
class NVMCityPack : public ns::Archivable, public std::enable_shared_from_this<NVMCityPack> {
  public:
    static constexpr double kRetryDelaySeconds = 180;

    NVMCityPack() = default;
    explicit NVMCityPack(NVMCityPackService* service) : service_(service) {}
    explicit NVMCityPack(std::string name) : name_(std::move(name)) {}
    ~NVMCityPack() override;

    // Reads a record file; null when it cannot be read.
    static std::shared_ptr<NVMCityPack> desearializeFromFile(const std::string& path,
                                                             NVMCityPackService* service);
    // Stores the record; false when its file could not be written (the log names it).
    bool searialize();
    bool doSearialize();
    void removeFiles(bool keepPackage = false);
    void reset();

    void startDownload();
    void startUpgrade();
    void pauseDownloadForReason(int reason);
    void deleteCityPack();

    bool isUpdateAvailable() const;
    bool isUpdating() const;
    bool needRetry() const;
    std::string fullName() const { return name_ + "-" + version_; }
    // The parts of a record that become file names (the record "NAME-VERSION.meta", the
    // package named after the URL's last component) come from servers and files: a record is
    // taken only when each is a plain name. An empty version or URL names nothing.
    static bool namesArePlain(const std::string& name, const std::string& version,
                              const std::string& url);
    // A URL's last path component, its query and fragment left out: the package's file name.
    static std::string lastPathComponent(const std::string& url);
    std::string metaFilePath();
    std::string absolutePath() const;
    int intVersion() const;
    bool isEqualToCityPack(const NVMCityPack& other) const;
    // -1 when this record comes first in the service's lists.
    int compare(const NVMCityPack& other) const;
    std::string description() const;

    NVMCityPackStatus status() const;
    void setStatus(NVMCityPackStatus status);
    int32_t progress() const { return progress_; }
    void setProgress(int32_t progress);
    void didPausedForReason(int reason);
    void didFailedForReason(int reason);
    // Schedules a new download attempt on the main run loop after 180 s.
    void retryDownload();
    void cancelRetry();
    bool retryPending() const;

    NVMCityPackService* service() const { return service_; }
    void setService(NVMCityPackService* s) { service_ = s; }
    const std::string& firstLetter() const { return firstLetter_; }
    void setFirstLetter(std::string v) { firstLetter_ = std::move(v); }
    int32_t cityID() const { return cityID_; }
    void setCityID(int32_t v) { cityID_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    const std::string& chName() const { return chName_; }
    void setChName(std::string v) { chName_ = std::move(v); }
    const std::string& version() const { return version_; }
    void setVersion(std::string v) { version_ = std::move(v); }
    int32_t size() const { return size_; }
    void setSize(int32_t v) { size_ = v; }
    int32_t total() const { return total_; }
    void setTotal(int32_t v) { total_ = v; }
    float centerX() const { return centerX_; }
    float centerY() const { return centerY_; }
    void setCenter(float x, float y) { centerX_ = x, centerY_ = y; }
    int32_t level() const { return level_; }
    void setLevel(int32_t v) { level_ = v; }
    const std::string& downloadUrl() const { return downloadUrl_; }
    void setDownloadUrl(std::string v) { downloadUrl_ = std::move(v); }
    // Set on the main thread, read by the threads that report progress.
    std::shared_ptr<NVMCityPackDelegate> delegate() const {
        std::lock_guard lock(delegateMutex_);
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<NVMCityPackDelegate> d) {
        std::lock_guard lock(delegateMutex_);
        delegate_ = std::move(d);
    }
    std::string updatePackFullName() const;
    void setUpdatePackFullName(std::string v);
    std::string oldPackFullName() const;
    void setOldPackFullName(std::string v);
    int32_t pausedReason() const { return pausedReason_; }
    int32_t failedReason() const { return failedReason_; }
    const Json::Value& emap() const { return emap_; }
    void setEmap(Json::Value v) { emap_ = std::move(v); }
    bool busQuerySupported() const { return busQuerySupported_; }
    void setBusQuerySupported(bool v) { busQuerySupported_ = v; }
    std::shared_ptr<NQEMapPackageInfo> packageInfo() const;
    void setPackageInfo(std::shared_ptr<NQEMapPackageInfo> info);
    // Named by the operation's thread while records are written on another.
    std::string downloadingTempFileName() const;
    void setDownloadingTempFileName(std::string v);
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string v) { fileName_ = std::move(v); }
    uint32_t networkStatusWhenStart() const { return networkStatusWhenStart_; }
    void setNetworkStatusWhenStart(uint32_t v) { networkStatusWhenStart_ = v; }
    double downloadStartTime() const { return downloadStartTime_; }
    void setDownloadStartTime(double v) { downloadStartTime_ = v; }
    double downloadCompelteTime() const { return downloadCompelteTime_; }
    void setDownloadCompelteTime(double v) { downloadCompelteTime_ = v; }
    double downloadLastUpdateTime() const { return downloadLastUpdateTime_; }

    std::string archiveClassName() const override { return "NVMCityPack"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    void perfromRetry();
    template <class F>
    void tellDelegate(F message);

    NVMCityPackService* service_ = nullptr;
    std::string firstLetter_;
    int32_t cityID_ = 0;
    std::string name_, chName_, version_;
    mutable std::recursive_mutex statusMonitor_;
    std::atomic<NVMCityPackStatus> status_{kNVMCityPackStatusNone};
    int32_t size_ = 0;
    std::atomic<int32_t> progress_{0}, total_{0};
    Json::Value unread_;  // set once when read from its file
    float centerX_ = 0, centerY_ = 0;
    int32_t level_ = 0;
    std::string downloadUrl_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<NVMCityPackDelegate> delegate_;
    mutable std::mutex linksMutex_;  // update links and package info cross threads
    std::string updatePackFullName_, oldPackFullName_;
    std::atomic<int32_t> pausedReason_{0}, failedReason_{0};
    Json::Value emap_;
    bool busQuerySupported_ = false;
    std::shared_ptr<NQEMapPackageInfo> packageInfo_;
    std::string downloadingTempFileName_, fileName_;
    std::atomic<uint32_t> networkStatusWhenStart_{0};
    double downloadStartTime_ = -1.0, downloadCompelteTime_ = -1.0, downloadLastUpdateTime_ = -1.0;
    std::string metaFilePath_;
    std::atomic<uint64_t> retryTimer_{0};
};

using NVMCityPackPtr = std::shared_ptr<NVMCityPack>;

class CPDirectDownloadOperation;

// A record and the download operation working on it, if any.
class NVMCityPackHolder {
  public:
    NVMCityPackHolder(NVMCityPackPtr pack, std::shared_ptr<CPDirectDownloadOperation> op)
        : pack_(std::move(pack)), operation_(std::move(op)) {}
    NVMCityPackPtr pack() const { return std::atomic_load(&pack_); }
    void setPack(NVMCityPackPtr p) { std::atomic_store(&pack_, std::move(p)); }
    std::shared_ptr<CPDirectDownloadOperation> operation() const {
        return std::atomic_load(&operation_);
    }
    void setOperation(std::shared_ptr<CPDirectDownloadOperation> op) {
        std::atomic_store(&operation_, std::move(op));
    }

  private:
    NVMCityPackPtr pack_;
    std::shared_ptr<CPDirectDownloadOperation> operation_;
};

using NVMCityPackHolderPtr = std::shared_ptr<NVMCityPackHolder>;

// A province of the catalogue; `cities` is filled by the screens.
class NVMProvincePack {
  public:
    std::string firstLetter, name;
    std::vector<NVMCityPackPtr> cities;
    double x = 0, y = 0;
    int32_t level = 0;
    int32_t allCitiesSize();

  private:
    int32_t totalSize_ = 0;
};

using NVMProvincePackPtr = std::shared_ptr<NVMProvincePack>;
