#include "app/Favourites/ZVAccountCenter.h"

#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/UserDefaults.h"

namespace {

struct TextKey {
    const char* key;
    std::string ZVAccount::*field;
};

constexpr TextKey kTextKeys[] = {
    {"account.ID", &ZVAccount::ID},
    {"account.name", &ZVAccount::name},
    {"account.nick", &ZVAccount::nick},
    {"account.email", &ZVAccount::email},
    {"account.telephone", &ZVAccount::telephone},
    {"account.token", &ZVAccount::token},
    {"account.key", &ZVAccount::key},
    {"account.photoURL", &ZVAccount::photoURL},
    {"account.type", &ZVAccount::type},
};
constexpr const char* kSexKey = "account.sex";
constexpr const char* kTokenKey = "account.token";

}  // namespace

int ZVAccount::accountType() const {
    if (type == "mobile") return 0;
    if (type == "email") return 1;
    if (type == "thirdplatform") return 2;
    return -1;
}

ZVAccountCenter& ZVAccountCenter::sharedInstance() {
    static auto* centre = new ZVAccountCenter;
    return *centre;
}

std::optional<ZVAccount> ZVAccountCenter::account() const {
    std::lock_guard lock(mutex_);
    auto& defaults = ns::UserDefaults::standard();
    ZVAccount account;
    for (const auto& [key, field] : kTextKeys) account.*field = defaults.string(key);
    account.sex = defaults.integer(kSexKey);
    return account;
}

void ZVAccountCenter::setAccount(const ZVAccount& account) {
    std::lock_guard lock(mutex_);
    auto& defaults = ns::UserDefaults::standard();
    for (const auto& [key, field] : kTextKeys) {
        if ((account.*field).empty())
            defaults.remove(key);
        else
            defaults.setString(key, account.*field);
    }
    defaults.setInteger(kSexKey, account.sex);
    defaults.synchronize();
}

bool ZVAccountCenter::isLogin() const {
    std::lock_guard lock(mutex_);
    return !ns::UserDefaults::standard().string(kTokenKey).empty();
}

void ZVAccountCenter::logout() {
    std::lock_guard lock(mutex_);
    auto& defaults = ns::UserDefaults::standard();
    defaults.remove(kTokenKey);
    defaults.synchronize();
}

void ZVAccountCenter::login(const ZVAccount& account) {
    setAccount(account);
    ns::NotificationCenter::defaultCenter().post(kNotifyLogin);
}

void ZVAccountCenter::reset() {
    std::lock_guard lock(mutex_);
    auto& defaults = ns::UserDefaults::standard();
    for (const auto& [key, field] : kTextKeys) defaults.remove(key);
    defaults.remove(kSexKey);
    defaults.synchronize();
}
