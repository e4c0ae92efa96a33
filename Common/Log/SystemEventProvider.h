#pragma once

// What happens around the log pipeline, as messages to its listeners: store row counts,
// network changes and the application's life cycle. The provider visits its listeners in the
// order they were added, on the thread that delivered the notification (main).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SystemEventListener {
  public:
    virtual ~SystemEventListener() = default;
    virtual void onLogCountChangedTo(int64_t) {}
    virtual void onInstantLogCountChangedTo(int64_t) {}
    virtual void onNetworkChangedToWWan() {}
    virtual void onNetworkChangedToWifi() {}
    virtual void onNetworkDisconnected() {}
    virtual void onApplicationDidEnterBackground() {}
    virtual void onApplicationWillEnterForeground() {}
    virtual void onApplicationDidFinishLaunching() {}
};

class SystemEventProvider {
  public:
    static SystemEventProvider& sharedInstance();
    static SystemEventProvider& sharedSystemEventProvder() { return sharedInstance(); }

    // A null listener or one already in the list is ignored.
    void addListener(const std::shared_ptr<SystemEventListener>& listener);
    void removeListener(const std::shared_ptr<SystemEventListener>& listener);
    std::vector<std::shared_ptr<SystemEventListener>> listeners() const;
    void setListeners(std::vector<std::shared_ptr<SystemEventListener>> listeners);

    // The network status as the listeners learn it: 0 when a connection must first be made.
    static int currentNetworkStatus();

    // Drops the listeners (a fresh process in tests).
    void reset();

  private:
    SystemEventProvider();
    void observe();
    template <typename Fn>
    void each(Fn fn);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SystemEventListener>> listeners_;
};
