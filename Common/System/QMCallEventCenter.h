#pragma once

#include <memory>

// Telephony call states as delegate messages and notifications. The guidance screen makes
// one when guidance starts. Every event is posted as a notification named by the call state
// ("CTCallStateIncoming" ...) with the centre as object, then told to the delegate.
class QMCallEventCenterDelegate {
  public:
    virtual ~QMCallEventCenterDelegate() = default;
    virtual void callEventCenterDidReceivedCallStateIncomingEvent() {}
    virtual void callEventCenterDidReceivedCallStateDialingEvent() {}
    virtual void callEventCenterDidReceivedCallStateConnectedEvent() {}
    virtual void callEventCenterDidReceivedCallStateDisconnectedEvent() {}
};

inline constexpr const char* CTCallStateDialing = "CTCallStateDialing";
inline constexpr const char* CTCallStateIncoming = "CTCallStateIncoming";
inline constexpr const char* CTCallStateConnected = "CTCallStateConnected";
inline constexpr const char* CTCallStateDisconnected = "CTCallStateDisconnected";

class QMCallEventCenter {
  public:
    QMCallEventCenter() = default;
    ~QMCallEventCenter();
    QMCallEventCenter(const QMCallEventCenter&) = delete;
    QMCallEventCenter& operator=(const QMCallEventCenter&) = delete;

    // Starts listening; a second prepare replaces the first.
    void prepare();
    // Stops listening. Also done when the centre goes away, so a forgotten clean never
    // leaves the telephony handler calling into a freed centre.
    void clean();
    bool isPrepared() const { return prepared_; }

    void setDelegate(std::weak_ptr<QMCallEventCenterDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<QMCallEventCenterDelegate> delegate() const { return delegate_.lock(); }

  private:
    std::weak_ptr<QMCallEventCenterDelegate> delegate_;
    // Shared with the installed handler, which checks it before touching the centre.
    std::shared_ptr<QMCallEventCenter*> alive_;
    bool prepared_ = false;
};
