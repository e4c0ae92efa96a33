#pragma once

// Records the track of every guidance run into a file of its own (Documents/pvq/<seconds>) and
// sends finished track files to the navigation-tracking collector, oldest first, one file per
// request, only over Wi-Fi. A file is deleted once the collector accepted it; a failed upload
// keeps it, set aside in "held/", where it holds up neither the tracks behind it nor the
// recording of new ones, and it is tried once more after them at the next pass: refused again,
// it is deleted, as every track is after its attempts. At most kMostHeldTracks wait there; the
// oldest gives way to a newly refused one. Recording runs on main; upload passes on a serial
// queue.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Log/QMLogFiles.h"
#include "Common/Log/SystemEventProvider.h"

namespace dispatch {
class SerialQueue;
}

class QMNavigationLogger : public SystemEventListener,
                           public std::enable_shared_from_this<QMNavigationLogger> {
  public:
    static const std::shared_ptr<QMNavigationLogger>& sharedInstance();
    // Refused tracks kept for another attempt; they do not count towards `maxFileNum`.
    static constexpr size_t kMostHeldTracks = 5;

    void setPd(const std::string& pd) { pd_ = pd; }
    const std::string& pd() const { return pd_; }
    void start();
    void addLog(const QMStoringLog& log);
    void stop();

    void onNetworkChangedToWifi() override;
    void onNetworkChangedToWWan() override { wifiAvaliable_ = false; }
    void onNetworkDisconnected() override { wifiAvaliable_ = false; }
    void onApplicationDidEnterBackground() override;
    void onApplicationWillEnterForeground() override;

    void prepareConfiguration();
    void tryToUploadLocalCache();
    void upload();
    // None when the file could not be opened now: it stays, to be sent another time.
    std::optional<std::string> logFromFile(const std::string& fileName);
    static std::string DirectoryPath();
    // Where tracks whose upload failed wait for the next pass.
    static std::string HeldDirectoryPath();
    std::vector<std::string> DirectoryContents();
    // The track files among the folder's entries: names the logger gives ("%lld").
    static bool isTrackFileName(const std::string& name);
    static int currentNetworkStatus();
    static std::string url();

    bool running() const { return running_; }
    bool moving() const { return moving_; }
    bool uploading() const { return uploading_; }
    bool wifiAvaliable() const { return wifiAvaliable_; }
    int64_t maxFileNum() const { return maxFileNum_; }
    int64_t retryCountNum() const { return retryCountNum_; }
    std::optional<std::string> currFilePath() const;
    // Files accepted by the collector since the logger was made.
    int delivered() const { return delivered_; }
    // Waits until the upload queue has run what was put on it (tests and the demo).
    void waitForUploadQueue();

    static void purgeSharedInstance();
    QMNavigationLogger();
    ~QMNavigationLogger() override;

  private:
    void saveLog(const QMStoringLog& log);
    void uploadPass();
    void continueUploading();
    void uploadDidFinished(const std::string& fileName, bool delivered);
    void sendFile(const std::string& fileName, const std::string& json);
    void holdBack(const std::string& fileName);

    int64_t maxFileNum_ = 10, retryCountNum_ = 5;
    std::string pd_ = "2";
    std::atomic<bool> running_{false};
    bool moving_ = false;
    std::atomic<bool> wifiAvaliable_{false};
    std::atomic<bool> uploading_{false};
    std::atomic<int> delivered_{0};
    mutable std::mutex fileMutex_;  // the current file name, read by the upload queue
    std::optional<std::string> currFileName_, currFilePath_;
    std::unique_ptr<QMStoreManager> storeManager_;
    std::shared_ptr<dispatch::SerialQueue> serialQuque_;
    // Tracks sent in the pass under way (by file name); queue only.
    std::set<std::string> triedThisPass_;
};
