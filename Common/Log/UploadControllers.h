#pragma once

// When stored usage rows go out: UploaderController sends batches of the cached store by the
// thresholds of WebLoggerConfig; InstantUploaderController sends instant rows one by one as
// soon as any network is present and retries 300 s after a failure. Each runs only on the
// serial queue of its proxy, which the web logger, the system events and the uploader's
// reports all go through.
//
// Decision of the cached controller with n rows (defaults in brackets):
//   n < minReactSize (500)             -> nothing
//   n < alertSize (2000)               -> Wi-Fi: normalPostCount (100); else nothing
//   n >= alertSize, Wi-Fi              -> maxPostCount (500)
//   n >= localCacheSize (4000), mobile -> minPostCount (50)
//   otherwise                          -> nothing

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Common/Log/SystemEventProvider.h"
#include "Common/Log/WebLogUploader.h"

namespace dispatch {
class Queue;
class SerialQueue;
}  // namespace dispatch

class BaseUploaderController : public SystemEventListener, public LogUploaderDelegate {
  public:
    void setupNetworkStatus();
    void onNetworkChangedToWWan() override { networkStatus_ = 1; }
    void onNetworkChangedToWifi() override { networkStatus_ = 2; }
    void onNetworkDisconnected() override { networkStatus_ = 0; }
    void onApplicationDidEnterBackground() override { working_ = false; }
    void onApplicationWillEnterForeground() override;
    void onApplicationDidFinishLaunching() override;
    virtual void updateNextTaskWithLogCount(int32_t) {}
    virtual void uploadLogWithParams(const Json::Value&) {}

    uint32_t networkStatus() const { return networkStatus_; }
    void setNetworkStatus(uint32_t s) { networkStatus_ = s; }
    bool working() const { return working_; }
    void setWorking(bool w) { working_ = w; }

  protected:
    std::atomic<uint32_t> networkStatus_{0};
    std::atomic<bool> working_{false};
};

// Shared by the two controllers: the uploader, the reports' route and the running batch.
class StoreUploadController : public BaseUploaderController {
  public:
    void setProxyUploadDelegate(std::weak_ptr<LogUploaderDelegate> d) { proxy_ = std::move(d); }
    bool isUploading() const { return isUploading_; }
    void setIsUploading(bool v) { isUploading_ = v; }
    int32_t nextTaskType() const { return nextTaskType_; }
    void setNextTaskType(int32_t t) { nextTaskType_ = t; }
    LogUploader& uploader() { return *uploader_; }
    // The queue the controller runs on (its proxy's); delayed work is put there.
    void setQueue(dispatch::Queue* q) { queue_ = q; }
    // Back to a just-made controller (a fresh process in tests).
    virtual void resetState();

  protected:
    StoreUploadController(WebLogDAO& store, std::unique_ptr<LogUploader> uploader);
    void storeRecord(const Json::Value& record);
    void send(const WebLogDAO::Batch& batch, int64_t remain,
              std::weak_ptr<LogUploaderDelegate> self);
    int32_t storeCount();

    WebLogDAO& store_;
    std::unique_ptr<LogUploader> uploader_;
    std::weak_ptr<LogUploaderDelegate> proxy_;
    std::atomic<bool> isUploading_{false};
    std::atomic<int32_t> nextTaskType_{0};
    std::atomic<dispatch::Queue*> queue_{nullptr};
};

class UploaderController : public StoreUploadController,
                           public std::enable_shared_from_this<UploaderController> {
  public:
    static const std::shared_ptr<UploaderController>& sharedInstance();
    static const std::shared_ptr<UploaderController>& sharedController() {
        return sharedInstance();
    }

    void uploadLogWithParams(const Json::Value& record) override;
    void updateNextTaskWithLogCount(int32_t n) override;
    void startNextTask();
    void didUploadLogsWithRowRange(RowRange range) override;
    void didFailUploadLogsWithRowRange(RowRange range) override;
    void onLogCountChangedTo(int64_t) override;
    void onNetworkChangedToWWan() override;
    void onNetworkChangedToWifi() override;
    void onNetworkDisconnected() override;
    void onApplicationWillEnterForeground() override;
    void onApplicationDidFinishLaunching() override;

    UploaderController();

  private:
    void decideIfWorking();
};

class InstantUploaderController : public StoreUploadController,
                                  public std::enable_shared_from_this<InstantUploaderController> {
  public:
    static const std::shared_ptr<InstantUploaderController>& sharedInstance();
    static const std::shared_ptr<InstantUploaderController>& sharedController() {
        return sharedInstance();
    }

    void uploadLogWithParams(const Json::Value& record) override;
    void updateNextTaskWithLogCount(int32_t n) override;
    void startNextTask();
    void didUploadLogsWithRowRange(RowRange range) override;
    void didFailUploadLogsWithRowRange(RowRange range) override;
    void onNetworkChangedToWWan() override;
    void onNetworkChangedToWifi() override;
    void onNetworkDisconnected() override;
    void onApplicationDidEnterBackground() override;
    void onApplicationWillEnterForeground() override;
    void onApplicationDidFinishLaunching() override;

    // One retry at a time: a failure while a retry waits schedules no other.
    void scheduleRetryTask();
    void doRetry();
    void clearNextTask() { nextTaskType_ = 0; }
    double retryAfterInterval() const { return retryAfterInterval_; }
    void setRetryAfterInterval(double s) { retryAfterInterval_ = s; }
    bool retryScheduled() const { return retryScheduled_; }
    void resetState() override;

    InstantUploaderController();

  private:
    std::atomic<double> retryAfterInterval_{300.0};
    std::atomic<bool> retryScheduled_{false};
    std::atomic<uint64_t> generation_{0};
};

// Forwards every message to its controller on a serial queue of its own, labelled
// "WebLogger." and the controller's class and address.
class UploadControllerProxy : public BaseUploaderController,
                              public std::enable_shared_from_this<UploadControllerProxy> {
  public:
    UploadControllerProxy();
    ~UploadControllerProxy() override;
    void setUploadController(std::shared_ptr<BaseUploaderController> controller,
                             const std::string& className);
    std::shared_ptr<BaseUploaderController> uploadController() const;
    // The queue, or null while no controller is set.
    dispatch::SerialQueue* queue() const;

    void uploadLogWithParams(const Json::Value& record) override;
    void onLogCountChangedTo(int64_t count) override;
    void onInstantLogCountChangedTo(int64_t count) override;
    void onNetworkChangedToWWan() override;
    void onNetworkChangedToWifi() override;
    void onNetworkDisconnected() override;
    void onApplicationDidEnterBackground() override;
    void onApplicationWillEnterForeground() override;
    void onApplicationDidFinishLaunching() override;
    void didUploadLogsWithRowRange(RowRange range) override;
    void didFailUploadLogsWithRowRange(RowRange range) override;

  private:
    template <typename Fn>
    void forward(Fn fn);

    mutable std::mutex mutex_;
    std::shared_ptr<BaseUploaderController> controller_;
    std::shared_ptr<dispatch::SerialQueue> queue_;
};

class UploadControllerProxyFactory {
  public:
    static UploadControllerProxyFactory& sharedInstance();
    std::shared_ptr<UploadControllerProxy> uploadControllerProxyForCachedLogs();
    std::shared_ptr<UploadControllerProxy> uploadControllerProxyForInstantLogs();

  private:
    UploadControllerProxyFactory() = default;
    void reset();
    std::mutex mutex_;
    std::shared_ptr<UploadControllerProxy> cached_, instant_;
};
