#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ns {
class RunLoop;
class Thread;
}  // namespace ns

// Names of the call-state notifications, as the telephony layer calls the states.
inline constexpr const char* kCTCallStateIncoming = "CTCallStateIncoming";
inline constexpr const char* kCTCallStateDialing = "CTCallStateDialing";
inline constexpr const char* kCTCallStateConnected = "CTCallStateConnected";
inline constexpr const char* kCTCallStateDisconnected = "CTCallStateDisconnected";

class QMCallEventCenterDelegate {
  public:
    virtual ~QMCallEventCenterDelegate() = default;
    virtual void callEventCenterDidReceivedCallStateIncomingEvent() {}
    virtual void callEventCenterDidReceivedCallStateDialingEvent() {}
    virtual void callEventCenterDidReceivedCallStateConnectedEvent() {}
    virtual void callEventCenterDidReceivedCallStateDisconnectedEvent() {}
};

// Turns call-state changes into a notification named after the state (object: the centre)
// and then the matching delegate message.
class QMCallEventCenter {
  public:
    ~QMCallEventCenter();
    void prepare();
    void clean();
    void setDelegate(std::weak_ptr<QMCallEventCenterDelegate> d) { delegate_ = std::move(d); }

  private:
    std::weak_ptr<QMCallEventCenterDelegate> delegate_;
    bool prepared_ = false;
};

// Whether the application may use location services: off on the device means no; on systems
// above 4.2 only when the application is authorised.
bool locationServicesEnabledForApplication();

// Watches a path with the kernel's file events on a reader thread of its own and delivers
// on a run loop.
class FileWatch {
  public:
    FileWatch(const std::string& path, uint32_t mask, ns::RunLoop& deliverOn,
              std::function<void()> onEvent);
    ~FileWatch();
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    int stop_ = -1;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> alive_;
};

inline constexpr const char* kDocumentDirectoryContentChangeNotification =
    "kDocumentDirectoryContentChangeNotification";

// Posts kDocumentDirectoryContentChangeNotification, on the run loop of the thread that
// started it, whenever something is written into Documents.
class QMFileShareNotifier {
  public:
    bool startNotifier();

  private:
    std::unique_ptr<FileWatch> watch_;
};

// Tells its action, on the main run loop, when the watched file is deleted.
class QMFileObserver {
  public:
    QMFileObserver(std::string path, int32_t event, std::function<void(QMFileObserver&)> action);
    ~QMFileObserver();
    void startObserving();
    void stopObserving();
    const std::string& path() const { return path_; }
    int32_t event() const { return event_; }
    bool isObserving() const { return watch_ != nullptr; }

  private:
    std::string path_;
    int32_t event_;
    std::function<void(QMFileObserver&)> action_;
    std::unique_ptr<FileWatch> watch_;
};

// Runs closures one after another on a private thread with its own run loop.
class QMActionPoster {
  public:
    QMActionPoster();
    ~QMActionPoster();
    void postAction(std::function<void()> action, bool waitUntilDone = false);

  private:
    std::unique_ptr<ns::Thread> thread_;
};

// The interface byte counters: "en…" interfaces count as Wi-Fi, "pdp_ip…" as mobile.
class CMNetworkTracker {
  public:
    static CMNetworkTracker& sharedInstance();
    bool refreshUsage();
    // Three report lines, appended or replacing the file; nothing when it cannot be opened.
    void logToFile(const std::string& path, bool append, bool refresh);
    void log() {}
    uint64_t bytesSentViaWIFI = 0, bytesReceivedViaWIFI = 0;
    uint64_t bytesSentViaWWAN = 0, bytesReceivedViaWWAN = 0;
    double lastUpdateTimestamp = 0;
};
