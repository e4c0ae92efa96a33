#include "app/Favourites/ZVAccountCenter.h"

#include "platform/ns/Notification.h"

ZVAccountCenter& ZVAccountCenter::sharedInstance() {
    static auto* centre = new ZVAccountCenter;
    return *centre;
}

void ZVAccountCenter::login(Account account) {
    account_ = std::move(account);
    ns::NotificationCenter::defaultCenter().post(kNotifyLogin);
}

void ZVAccountCenter::logout() {
    if (account_) account_->token.clear();
    ns::NotificationCenter::defaultCenter().post(kNotifyLogout);
}
