#pragma once

#include <memory>
#include <optional>
#include <string>

inline constexpr const char* kNotifyLogin = "notify.login";
inline constexpr const char* kNotifyLogout = "notify.logout";

// The logged-in account. Log-in screens and the user centre come with the account subsystem;
// until then an account is set by whoever logs in (tests, tools) and the notifications are
// posted as the real centre posts them.
class ZVAccountCenter {
  public:
    struct Account {
        std::string ID;
        std::string name;
        std::string token;
    };

    static ZVAccountCenter& sharedInstance();

    // A token is stored.
    bool isLogin() const { return account_.has_value() && !account_->token.empty(); }
    const std::optional<Account>& account() const { return account_; }
    // Stores the account and posts "notify.login".
    void login(Account account);
    // Clears the token locally and posts "notify.logout".
    void logout();
    void reset() { account_.reset(); }

  private:
    std::optional<Account> account_;
};
