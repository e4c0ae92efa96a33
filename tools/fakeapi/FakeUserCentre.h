#pragma once

// A user centre with real state on a FakeApi: accounts (passwords kept as their MD5), tokens,
// registrations waiting for their SMS code, and each account's favourites with cloud ids,
// versions and change times, behind the account operations under "/usercenter/secure/" and
// the synchronisation under "/usercenter/bmsync/". Every token, code and body is checked.
// Faults: FakeApi::script on a path takes precedence (any status or body), and cutNext()
// cuts the next worked-out reply of a path after a number of bytes.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fakeapi/FakeApi.h"

namespace ns::files {
class HeldFile;
}

namespace tools {

class FakeUserCentre {
  public:
    // Reply codes beyond the documented ones.
    static constexpr int kRetBadSignature = 2;
    static constexpr int kRetBadRequest = 3;
    static constexpr int kRetTokenExpired = 401;
    static constexpr int kRetNotStored = 503;

    static constexpr const char* kSecure = "/usercenter/secure/";
    static constexpr const char* kSync = "/usercenter/bmsync/";

    // Answers on `api` the paths that are not scripted there; the paths that are not the user
    // centre's go to `otherwise` (another fake on the same host) when given.
    explicit FakeUserCentre(FakeApi& api, FakeApi::Answerer otherwise = {});
    ~FakeUserCentre();

    // A registered account; its signing key and user id are made up from the name.
    void addAccount(const std::string& name, const std::string& password);
    // The stored MD5 of an account's password; empty for no such account.
    std::string passwordDigest(const std::string& name) const;
    // The code the next registration SMS carries, and whether codes have expired.
    void setVerifyCode(const std::string& code);
    void setCodesExpired(bool expired);
    // Where the centre's text messages go: the registration code leaves as an SMS to the number
    // being registered while the reply is on its way. Called on the service's thread.
    using MessageSender = std::function<void(const std::string& mobile, const std::string& text)>;
    void setMessageSender(MessageSender send);
    // The registration SMS that carries `code`.
    static std::string codeMessage(const std::string& code);
    // Ends every token of the account, as a session timing out.
    void expireTokens(const std::string& name);

    // The server's time in milliseconds, stamped on every change.
    void setNow(int64_t ms);
    // Puts an item straight into an account's favourites (as if another device uploaded it).
    // `kind` is "pois", "markers", "myPlaces", "navs" or "travelBooks"; returns its cloud id.
    std::string seedFavourite(const std::string& name, const std::string& kind,
                              const std::string& caption, Json::Value data);
    // The live items of an account: kind, caption, cloud id, version.
    struct Item {
        std::string kind, cloudId, name;
        int64_t version = 0;
        int64_t changed = 0;
        bool deleted = false;
        std::string localKey;  // what a retried add is recognised by
        std::string routeId;
        Json::Value data;
    };
    std::vector<Item> favourites(const std::string& name) const;

    // Cuts the next reply worked out for `path` after `bytes` bytes; the state changes anyway,
    // as on a server whose answer is lost on the way.
    void cutNext(const std::string& path, int64_t bytes);
    // The body of the last reply worked out for `path`.
    std::string lastReply(const std::string& path) const;
    // Tokens the fake has seen rejected (bad code or signature).
    int rejected() const;

    // The accounts, their tokens and favourites and the server's time as a JSON file, so that
    // the phones of two runs meet the same server. `load` replaces what is held; false (and
    // nothing changed) when the file is missing or unreadable, with `error` saying why unless it
    // is missing. `readsAsState` tells whether bytes would load, before anything is started.
    // The file is the user's alone (mode 0600): it holds password digests and tokens.
    // Keeps the state in `file` (which outlives the centre) as a server keeps its data: every
    // change is written there before it is answered, so a reply the phone acts on (a favourite
    // marked synchronised) is never lost however the process ends. A change that cannot be
    // written is undone and answered as a failed request ("ret" kRetNotStored), not as a lost
    // connection: the phone was reached, and says the request failed. `file` holds what is
    // loaded, or nothing yet.
    void keepIn(const ns::files::HeldFile& file);
    // Writes the state to the file kept in; false when it cannot.
    bool save() const;
    bool load(const std::string& path, std::string* error = nullptr);
    bool loadText(std::string_view text);
    static bool readsAsState(std::string_view text);
    // A few accounts with some hundreds of favourites each are some hundred kilobytes.
    static constexpr uint64_t kStateFileLimitBytes = 16u << 20;

  private:
    struct Account;
    struct State;
    static std::optional<State> parseState(std::string_view text);
    // The state as the file holds it; the mutex held.
    std::string stateText() const;
    // Writes a change answer() made to the kept file; false, the change undone, when it could
    // not be written. The mutex held.
    bool commit();

    struct Account {
        std::string userId, name, passwordMd5, key, type = "mobile";
        std::vector<std::string> tokens;
        std::vector<Item> items;
        int64_t nextId = 1;
    };
    struct State {
        std::vector<Account> accounts;
        std::optional<int64_t> now;
        int64_t tokenSerial = 0;
    };
    std::optional<FakeApi::Reply> answer(const FakeApi::Seen& seen);
    Json::Value login(const FakeApi::Seen& s);
    Json::Value register_(const FakeApi::Seen& s);
    Json::Value confirm(const FakeApi::Seen& s);
    Json::Value logout(const FakeApi::Seen& s);
    Json::Value upload(const FakeApi::Seen& s);
    Json::Value download(const FakeApi::Seen& s);
    Json::Value checkUpdate(const FakeApi::Seen& s);
    Json::Value routeMatch(const FakeApi::Seen& s);
    Account* byToken(const std::string& token);
    Account* byName(const std::string& name);
    Json::Value accountReply(Account& a);
    Json::Value itemReply(const Item& item, const char* status) const;
    std::string newToken(Account& a);

    FakeApi& api_;
    FakeApi::Answerer otherwise_;
    mutable std::mutex mutex_;
    std::vector<Account> accounts_;
    std::map<std::string, std::string> pendingRegistrations_;  // mobile to password MD5
    std::string verifyCode_ = "246810";
    bool codesExpired_ = false;
    MessageSender sendMessage_;
    int64_t now_ = 1700000000000;
    int64_t tokenSerial_ = 0;
    std::map<std::string, int64_t> cuts_;
    std::map<std::string, std::string> lastReplies_;
    int rejected_ = 0;
    const ns::files::HeldFile* kept_ = nullptr;
    std::string keptText_;  // what the kept file holds (or, before a first change, would)
};

}  // namespace tools
