#include "app/Kit/ZVMessageCenter.h"

#include "platform/ns/Notification.h"

void ZVMessageCenter::postMessageWithType(int32_t type, std::any userInfo) {
    ZVMessage message;
    message.setType(type);
    if (userInfo.has_value()) message.setUserInfo(std::move(userInfo));
    ns::NotificationCenter::defaultCenter().post(kZVMessageNotification, &message);
}
