#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

inline constexpr const char* kNotifyLogin = "notify.login";
inline constexpr const char* kNotifyUserLogin = kNotifyLogin;
inline constexpr const char* kNotifyUserEnroll = "notify.enroll";
inline constexpr const char* kNotifyLogout = "notify.logout";
inline constexpr const char* kNotifyUserLogout = kNotifyLogout;

// The user-centre account. Only ID, name, token, key and type come from replies; the rest is
// carried so a stored account keeps them.
struct ZVAccount {
    std::string ID;
    std::string name;
    std::string nick;
    std::string photoURL;
    std::string telephone;
    std::string email;
    int64_t sex = 0;
    std::string token;
    std::string key;
    std::string type;

    // "mobile" 0, "email" 1, "thirdplatform" 2, anything else -1.
    int accountType() const;
};

// The process-wide account. The user defaults hold the truth under "account." keys, so the
// account survives restarts and every read sees what was last stored. The screens change it on
// the main thread while the favourites' queues read it: each read and each change of the record
// is whole, so no reader sees one account's token with another's ID.
class ZVAccountCenter {
  public:
    using Account = ZVAccount;

    static ZVAccountCenter& sharedInstance();

    // The stored account, refilled from the user defaults on every call; always engaged (a
    // fresh install gives an empty account).
    std::optional<ZVAccount> account() const;
    // Writes every field (an empty one removes its key) and synchronises at once.
    void setAccount(const ZVAccount& account);
    // A token is stored.
    bool isLogin() const;
    // Removes the token; the other fields stay stored. The screen that logs out posts
    // "notify.logout".
    void logout();

    // Stores the account and posts "notify.login", as the log-in screens do.
    void login(const ZVAccount& account);
    // Forgets every stored field.
    void reset();

  private:
    mutable std::mutex mutex_;
};
