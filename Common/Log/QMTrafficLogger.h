#pragma once

// Collects the vehicle's fixes during guidance and sends them to the live-traffic collector as
// one TrafficLogInfo message of six polyline-encoded columns (x, y, speed, direction, time,
// accuracy). Fixes stay in memory; the buffer, the timer and the flags belong to main, and
// only the encoding and the start of a request run on a global queue.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Log/QMLogFiles.h"
#include "Common/Log/SystemEventProvider.h"

namespace ns {
class Timer;
}

// The wire message: field 1 the device id, field 2 (repeated) the encoded columns.
struct TrafficLogInfo {
    std::string deviceId;
    bool hasDeviceId = false;
    std::vector<std::string> logData;
    std::string data() const;
    // Nothing for bytes that are not such a message.
    static std::unique_ptr<TrafficLogInfo> parseFromData(const std::string& bytes);
    std::string unknownFields;  // kept as read and written back unchanged
};

class QMTrafficLogger : public SystemEventListener,
                        public std::enable_shared_from_this<QMTrafficLogger> {
  public:
    static const std::shared_ptr<QMTrafficLogger>& sharedInstance();

    void setPdCode(const std::string& code) { pdCode_ = code; }
    const std::string& pdCode() const { return pdCode_; }
    void start();
    void addLog(const QMStoringLog& log);
    void stop();

    void onNetworkChangedToWWan() override { createUploadTimerForWWAN(); }
    void onNetworkChangedToWifi() override { createUploadTimerForWWAN(); }
    void onApplicationWillEnterForeground() override { createUploadTimerForWWAN(); }
    void onNetworkDisconnected() override { destroyUploadTimerForWWAN(); }
    void onApplicationDidEnterBackground() override { destroyUploadTimerForWWAN(); }

    void prepareConfiguration();
    int currentNetworkStatus() const;
    void createUploadTimerForWWAN();
    void destroyUploadTimerForWWAN();
    void uploadByWWANTimer();

    // The six columns of buffered texts, and the message of them.
    static std::vector<std::string> columnsFromLocations(const std::vector<std::string>& texts);
    static std::string pbLogFromLocations(const std::vector<std::string>& texts);
    static std::string url();

    bool running() const { return running_; }
    bool uploading() const { return uploading_; }
    bool hasTimer() const { return timer_ != nullptr; }
    size_t bufferedCount() const { return storedLocations_.size(); }
    int64_t maxWWANUploadLogs() const { return maxWWANUploadLogs_; }
    int64_t uploadInterval() const { return uploadInterval_; }
    int64_t maxRetry() const { return maxRetry_; }
    int64_t maxRetryTimeout() const { return maxRetryTimeout_; }
    // Batches sent and answered 2xx since the logger was made.
    int delivered() const { return delivered_; }

    static constexpr size_t kMaxCacheNum = 1000;

    // A new logger in place of the shared one (a fresh process in tests).
    static void purgeSharedInstance();
    QMTrafficLogger();

  private:
    void uploadByWWANGeneral();
    void uploadLogInRange(size_t count);
    void uploadPbLog(std::vector<std::string> batch);
    void requestEnded(std::vector<std::string> batch, bool delivered);

    std::deque<std::string> storedLocations_;
    int64_t maxWWANUploadLogs_ = 30, uploadInterval_ = 60, maxRetry_ = 3, maxRetryTimeout_ = 300;
    std::string pdCode_ = "2";
    bool running_ = false;
    bool uploading_ = false;
    int delivered_ = 0;
    std::shared_ptr<ns::Timer> timer_;
    mutable std::mutex networkMutex_;
};
