#include "Common/System/QMCallEventCenter.h"

#include "platform/fakes/Telephony.h"
#include "platform/ns/Notification.h"

namespace {

using platform::telephony::CallState;

const char* notificationName(CallState state) {
    switch (state) {
        case CallState::kIncoming:
            return CTCallStateIncoming;
        case CallState::kDialing:
            return CTCallStateDialing;
        case CallState::kConnected:
            return CTCallStateConnected;
        case CallState::kDisconnected:
            return CTCallStateDisconnected;
    }
    return CTCallStateDisconnected;
}

}  // namespace

QMCallEventCenter::~QMCallEventCenter() {
    clean();
}

void QMCallEventCenter::prepare() {
    clean();
    alive_ = std::make_shared<QMCallEventCenter*>(this);
    std::weak_ptr<QMCallEventCenter*> weak = alive_;
    platform::telephony::CallCenter::sharedInstance().setCallEventHandler(
        [weak](const platform::telephony::Call& call) {
            auto alive = weak.lock();
            if (!alive) return;
            QMCallEventCenter* centre = *alive;
            ns::NotificationCenter::defaultCenter().post(notificationName(call.state), centre);
            auto delegate = centre->delegate();
            if (!delegate) return;
            switch (call.state) {
                case CallState::kIncoming:
                    delegate->callEventCenterDidReceivedCallStateIncomingEvent();
                    break;
                case CallState::kDisconnected:
                    delegate->callEventCenterDidReceivedCallStateDisconnectedEvent();
                    break;
                case CallState::kDialing:
                    delegate->callEventCenterDidReceivedCallStateDialingEvent();
                    break;
                case CallState::kConnected:
                    delegate->callEventCenterDidReceivedCallStateConnectedEvent();
                    break;
            }
        });
    prepared_ = true;
}

void QMCallEventCenter::clean() {
    if (!prepared_) return;
    platform::telephony::CallCenter::sharedInstance().setCallEventHandler({});
    alive_.reset();
    prepared_ = false;
}
