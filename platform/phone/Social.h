#pragma once

// The social services' SDKs (Sina Weibo, Tencent Weibo, QQ Connect, Renren, WeChat). Every call
// is recorded ("social", with the service and the call) and answered from a script that tests
// fill: a reply object whose "error" member, when not 0, makes the call fail with that code.
// Completions arrive on main on a later turn, as the SDKs answered over the network.
#include <json/value.h>

#include <functional>
#include <string>

namespace platform::social {

enum class Service { kSinaWeibo, kTencentWeibo, kQQConnect, kRenren, kWeChat };
const char* serviceName(Service service);

class Sdk {
  public:
    // The reply: {"error": code, ...}; error 0 is success.
    using Completion = std::function<void(const Json::Value& reply)>;

    static Sdk& of(Service service);

    bool registerApp(const std::string& appId);
    bool isAppInstalled();
    bool isApiSupported();
    void logIn(Completion done);
    void logOut();
    bool isSessionValid();
    void postText(const std::string& text, Completion done);
    void postPicture(const std::string& text, const std::string& imageFile, Completion done);
    void topics(Completion done);
    // A request in the SDK's own terms (a WeChat message, a Renren graph call).
    void sendRequest(const Json::Value& request, Completion done);
    // An incoming URL meant for this SDK; true when it took it.
    bool handleOpenURL(const std::string& url);

    Service service() const { return service_; }

  private:
    explicit Sdk(Service service) : service_(service) {}
    Json::Value call(const std::string& name, Json::Value args);
    void answer(const std::string& name, Json::Value args, Completion done);

    Service service_;
};

namespace test {
// The next answer to `call` ("logIn", "postText", "isAppInstalled", ...); answers queue up
// per call and the last one stays. Without a script, calls succeed with {"error": 0}, queries
// answer true and no session is valid before a log-in.
void script(Service service, const std::string& call, Json::Value reply);
void reset();
}  // namespace test

}  // namespace platform::social
