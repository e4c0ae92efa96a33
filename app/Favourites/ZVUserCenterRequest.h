#pragma once

// The user centre's JSON requests: one model per attempt, form parameters with the device's
// common ones, one HTTP request, and the reply envelope {"ret", "msg", "response"} read on
// the main thread or on a global queue before the observers hear that the load finished.
#include <json/value.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ns/Error.h"

namespace net {
class Request;
}

class ZVBaseJsonRequestModel;

// What a model tells the screens that observe it; every message but the parse start arrives
// on the main thread.
class ZVRequestModelObserver {
  public:
    virtual ~ZVRequestModelObserver() = default;
    virtual void modelDidStartLoad(ZVBaseJsonRequestModel&) {}
    virtual void modelDidFinishLoad(ZVBaseJsonRequestModel&) {}
    virtual void modelDidFailLoadWithError(ZVBaseJsonRequestModel&, const ns::Error&) {}
    virtual void modelDidCancelLoad(ZVBaseJsonRequestModel&) {}
    // On the parsing queue, before a background parse.
    virtual void modelAsynchronizeParseStart(ZVBaseJsonRequestModel&) {}
    // On the main thread, after a background parse and before the finish message.
    virtual void modelAsynchronizeParseFinish(ZVBaseJsonRequestModel&) {}
};

// What the user centre answers for a token it no longer takes: the session has ended.
inline constexpr int kUserCenterTokenExpired = 401;

// The user centre's address: the API host, where the driving record already goes.
std::string ZVUserCenterBase();

class ZVBaseJsonRequestModel : public std::enable_shared_from_this<ZVBaseJsonRequestModel> {
  public:
    // A reply without "ret", or with one that is not a whole number, is not a success.
    static constexpr int kNoResultCode = -1;
    static constexpr double kTimeoutSeconds = 15;

    // Models are made through this, so that the address of the kind is fixed at creation.
    template <typename T, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        auto model = std::make_shared<T>(std::forward<Args>(args)...);
        model->URL_ = model->createURL();
        return model;
    }

    virtual ~ZVBaseJsonRequestModel();

    const std::string& URL() const { return URL_; }
    bool bPost() const { return bPost_; }
    void setBPost(bool post) { bPost_ = post; }
    bool parseAsynchronise() const { return parseAsynchronise_; }
    void setParseAsynchronise(bool on) { parseAsynchronise_ = on; }
    bool parseCanceled() const { return parseCanceled_; }
    void setParseCanceled(bool on) { parseCanceled_ = on; }
    bool isLoading() const { return loading_; }
    // A reply being read on the parsing queue; its finish message is still to come.
    bool isParsing() const { return parsing_; }
    const Json::Value& json() const { return json_; }
    // For a parse that takes the reply apart as it reads it (nobody else reads the reply
    // while the parse runs).
    Json::Value& mutableJson() { return json_; }
    // For tests and parsers fed without a transfer.
    void setJson(Json::Value json) { json_ = std::move(json); }

    // Not retained; each observer at most once.
    void addObserver(const std::weak_ptr<ZVRequestModelObserver>& observer);
    void removeObserver(const ZVRequestModelObserver* observer);

    // Starts the request; nothing while one is loading.
    void load();
    // A loading request is dropped with a cancel message; a reply being read is only marked,
    // and its parser stops early.
    void cancel();

    // Stores the value URL-encoded; a later value for the key replaces the earlier.
    void setParameterValue(const std::string& value, const std::string& key);
    const std::vector<std::pair<std::string, std::string>>& postParameters() const {
        return postParameters_;
    }

    int errCode() const;
    std::string errMsg() const;
    ns::Error err() const;

    // Every byte but letters, digits and "-_.~" as %XX.
    static std::string urlEncode(const std::string& text);
    // "k=v" pairs joined by "&", leaving out values that are empty or only white space.
    static std::string generatePostBody(
        const std::vector<std::pair<std::string, std::string>>& parameters);

    // Hooks of the kinds.
    virtual std::string createURL() = 0;
    // The common parameters; kinds add their own after calling this.
    virtual void generatePostParameters();
    virtual std::string generatePostBody() { return generatePostBody(postParameters_); }
    // The Content-Type that names the body actually sent.
    virtual std::string contentType() const {
        return "application/x-www-form-urlencoded; charset=utf-8";
    }
    virtual void parserJSONData() {}
    // The HTTP request was cancelled while loading.
    virtual void didCancelRequest() {}

  protected:
    ZVBaseJsonRequestModel() = default;

  private:
    template <typename F>
    void tell(F&& message);
    void onReply();
    void finishParse();

    std::string URL_;
    std::vector<std::pair<std::string, std::string>> postParameters_;
    bool bPost_ = true;
    bool parseAsynchronise_ = false;
    std::atomic<bool> parseCanceled_{false};
    bool loading_ = false;
    bool parsing_ = false;
    Json::Value json_;
    std::shared_ptr<net::Request> request_;
    std::vector<std::weak_ptr<ZVRequestModelObserver>> observers_;
};

// The null of a reply: nothing for JSON null or the text "<null>".
std::optional<Json::Value> replaceNSNull(const Json::Value& value);

// The account operations under "/usercenter/secure/".
class ZVAccountRequestModel : public ZVBaseJsonRequestModel {
  public:
    // Stores the reply's account fields that are present when "ret" is 0 and the reply holds
    // a token as text: without one nobody is logged in, and nothing is stored.
    void parserJSONData() override;
    // Whether the last parse stored an account with its token.
    bool accountStored() const { return accountStored_; }
    std::string userID() const { return field("userId"); }
    std::string userName() const { return field("name"); }
    std::string token() const { return field("token"); }
    std::string key() const { return field("key"); }
    std::string type() const { return field("accountType"); }

    std::string createURL() override;

  protected:
    explicit ZVAccountRequestModel(std::string operation) : operation_(std::move(operation)) {}

  private:
    std::string field(const char* key) const;
    std::string operation_;
    bool accountStored_ = false;
};

class ZVLoginRequestModel : public ZVAccountRequestModel {
  public:
    // `password` is the digest of what the user typed.
    ZVLoginRequestModel(std::string uid = {}, std::string password = {})
        : ZVAccountRequestModel("login"), uid(std::move(uid)), password(std::move(password)) {}
    void generatePostParameters() override;
    std::string uid, password;
};

class ZVEnrollRequestModel : public ZVAccountRequestModel {
  public:
    // `password` as typed: the user centre judges it and keeps only its digest.
    ZVEnrollRequestModel(std::string telephone = {}, std::string password = {})
        : ZVAccountRequestModel("reg_request"),
          telephone(std::move(telephone)),
          password(std::move(password)) {}
    void generatePostParameters() override;
    void parserJSONData() override {}
    std::string telephone, password;
};

class ZVEnrollConfirmRequestModel : public ZVAccountRequestModel {
  public:
    ZVEnrollConfirmRequestModel(std::string telephone = {}, std::string verifyCode = {})
        : ZVAccountRequestModel("reg_confirm"),
          telephone(std::move(telephone)),
          verifyCode(std::move(verifyCode)) {}
    void generatePostParameters() override;
    std::string telephone, verifyCode;
};

class ZVLogoutRequestModel : public ZVAccountRequestModel {
  public:
    explicit ZVLogoutRequestModel(std::string token = {})
        : ZVAccountRequestModel("logout"), token(std::move(token)) {}
    void generatePostParameters() override;
    void parserJSONData() override {}
    std::string token;
};

// The 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes: passwords and signatures.
std::string ZVUserCenterDigest(const std::string& text);
