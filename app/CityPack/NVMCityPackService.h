#pragma once

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CityPack/NVMCityPack.h"
#include "app/CityPack/NVMCityPackQuery.h"

namespace dispatch {
class OperationQueue;
}
namespace ns {
class Thread;
}

// The process-wide owner of offline city packs: the table of records and their download
// operations, the catalogue cache, the data folder scan and the Wi-Fi rules. Every path it
// uses is absolute; it never changes the process's current directory.
//
// The table is read and changed by the main thread, the download thread and the
// record-saving thread, so every access goes through tableMutex_. Operations are never
// cancelled with that lock held: an operation's callbacks take the table lock under their own.
class NVMCityPackService {
  public:
    static constexpr int kMaxConcurrentDownloads = 3;
    static constexpr double kCatalogueRefreshSeconds = 86400;

    static void setMapVersion(int version);
    static int mapVersion();
    static void setCityListServerHost(const std::string& host);
    static std::string cityListServerHost();
    static NVMCityPackService& sharedInstance();

    // Throws ns::Exception when baseDir is not a directory.
    NVMCityPackService(std::string baseDir, std::string metaDir, std::string citiesCache,
                       int mapVersion);
    ~NVMCityPackService();

    const std::string& baseDir() const { return baseDir_; }
    const std::string& metaDir() const { return metaDir_; }
    const std::string& citiesCacheFolder() const { return citiesCacheFolder_; }
    void setCitiesCacheFolder(const std::string& path);
    int serviceMapVersion() const { return mapVersion_; }

    void setExtraParams(const Json::Value& params);
    Json::Value extraParams() const;

    // Lists and look-ups.
    std::map<std::string, NVMCityPackHolderPtr> localCityPacks() const;
    NVMCityPackHolderPtr holderFor(const std::string& fullName) const;
    std::vector<NVMCityPackPtr> downloadingCityPacksOrdered(bool ordered) const;
    std::vector<NVMCityPackPtr> downloadingCityPacks() const {
        return downloadingCityPacksOrdered(true);
    }
    std::vector<NVMCityPackPtr> downloadedCityPacksOrdered(bool ordered) const;
    std::vector<NVMCityPackPtr> downloadedCityPacks() const {
        return downloadedCityPacksOrdered(true);
    }
    NVMCityPackPtr getUpgradeCityPackFor(const NVMCityPack& pack) const;
    NVMCityPackPtr getOldCityPackFor(const NVMCityPack& pack) const;
    NVMCityPackStatus relatedPackStatue(const NVMCityPack& pack) const;
    int numberOfUpgradableCityPack() const;

    // Downloads.
    void downloadCityPack(const NVMCityPackPtr& pack);
    void pauseDownloadCityPack(const NVMCityPack& pack, int reason);
    bool deleteCityPack(const NVMCityPack& pack);
    void pauseAllDownloadings();
    void resumeAllDownloadings();
    void addCityPackHolder(const NVMCityPackHolderPtr& holder);
    // Puts a record in the table, keeping the operation of one already there under its name.
    void registerCityPack(const NVMCityPackPtr& pack);
    void activateDownloading();
    void refreshCityPacksWithResult(
        const std::function<void(const std::vector<NVMCityPackPtr>&, int failed)>& result);
    void refreshCityPacks() { refreshCityPacksWithResult(nullptr); }
    // Imports the pack's file into the data folder on the calling thread, telling the pack's
    // delegate how far it got; false when the file cannot be read as a package or
    // stopImporting() stopped it.
    bool importCityPack(const NVMCityPackPtr& pack);
    void stopImporting() { stopImporting_ = true; }
    int unsupportedPackages() const { return unsupported_; }
    int refreshes() const { return refreshes_; }

    // Records and files.
    bool searializeCityPack(NVMCityPack& pack);
    ns::Thread& searializeThread() { return *saver_; }
    static ns::Thread& downloadThread();
    static bool isDir(const std::string& path);
    static void createDirectoryIfNotExists(const std::string& path);
    static bool disableMobileBackupForFileAtPath(const std::string& path);
    // The code takeIntoDataStore gives when the data store could not rescan the base folder.
    static constexpr int kNotRescanned = -1;
    // The package file at `path`, in the base folder, taken by the map data store: 0 with its
    // meta record in `info`, or the data store's code for the file, or kNotRescanned.
    int takeIntoDataStore(const std::string& path, NQEMapPackageInfo& info);
    // Why importing a package file failed, from takeIntoDataStore's code. Only a file gone once
    // moved into place is the disk's; bytes the data store would not take are bad bytes from
    // the server, and a rescan refused is the data store's (it names its reason in the log):
    // neither is a full disk.
    static NVMCityPackFailedReason importFailureReason(int code);

    // The Wi-Fi rules.
    void networkReachabilityChanged();

    // Catalogue.
    void updateCitiesContent();
    void loadAndSaveLatestCityPackContent();
    // The fetch on the global queue; the service waits for it before it goes away.
    void loadAndSaveLatestCityPackContentInBackground();
    std::vector<NVMCityPackPtr> hotCities();
    std::vector<NVMProvincePackPtr> provinces();
    std::vector<NVMCityPackPtr> citiesInProvince(const std::optional<std::string>& province);
    NVMCityPackPtr cityPackWithName(const std::optional<std::string>& name);
    std::vector<NVMCityPackPtr> parseCityPacksList(const Json::Value& list);
    std::vector<NVMProvincePackPtr> parseProvincePacks(const Json::Value& list);
    NVMCityPackPtr cityPackForJSON(const Json::Value& city);
    static Json::Value JSONForCity(const Json::Value& city);
    std::string resourceWithName(const std::string& name) const;
    std::string cacheFilePathWithName(const std::string& name) const;
    static std::string bundleFilePathWithName(const std::string& name);
    bool writeData(const std::string& data, const std::string& name);

    // Waits until every download operation has finished (tests and shutdown).
    void waitUntilDownloadsFinished();
    // Shell tests and tools stand in for downloads with these: the records go into the table
    // as downloading and as downloaded.
    void setDownloading(const std::vector<NVMCityPackPtr>& packs) { replaceListed(packs, false); }
    void setDownloaded(const std::vector<NVMCityPackPtr>& packs) { replaceListed(packs, true); }
    // The shared service again from the current sandbox: table, settings and threads anew.
    void reset();

  private:
    void replaceListed(const std::vector<NVMCityPackPtr>& packs, bool downloaded);
    void setUp();
    void tearDown();
    void undoInterruptedReplacements();
    void loadLocalCityPacks();
    // Gives a package file in the data folder its record, named as the package names itself
    // (its city and subversion); the new record, or null when the table already had one or the
    // package's names are no plain file names.
    NVMCityPackPtr adoptPackageFile(const std::string& fileName,
                                    const std::shared_ptr<NQEMapPackageInfo>& info);
    std::shared_ptr<CPDirectDownloadOperation> queueOperation(const NVMCityPackPtr& pack);
    NVMCityPackPtr linkedPack(const std::string& fullName) const;
    std::vector<NVMCityPackHolderPtr> holders() const;
    bool deleteCityPackKeepingPackage(const NVMCityPack& pack, bool keepPackageFile);
    friend class CPDirectDownloadOperation;
    friend class NVMCityPack;

    std::string baseDir_, metaDir_, citiesCacheFolder_;
    int mapVersion_ = 0;
    mutable std::recursive_mutex tableMutex_;
    std::map<std::string, NVMCityPackHolderPtr> localCityPacks_;
    Json::Value extraParams_{Json::objectValue};
    std::unique_ptr<dispatch::OperationQueue> queue_;
    std::unique_ptr<ns::Thread> saver_;
    std::recursive_mutex scanMonitor_;
    std::mutex fetchMutex_;
    std::condition_variable fetchDone_;
    int fetching_ = 0;
    // Ends a catalogue fetch in flight: going away never waits for a slow catalogue server.
    std::atomic<bool> stopFetching_{false};
    int lastNetworkStatus_ = 0;
    int unsupported_ = 0;
    int refreshes_ = 0;
    bool live_ = false;
    std::atomic<bool> stopImporting_{false};
};
