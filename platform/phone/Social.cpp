#include "platform/phone/Social.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/ns/Json.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace platform::social {
namespace {

struct State {
    std::mutex mutex;
    std::map<std::pair<Service, std::string>, std::deque<Json::Value>> scripts;
    std::map<Service, bool> loggedIn;
};

State& state() {
    static State* s = [] {
        platform::test::Sandbox::registerReset("social", [] { test::reset(); });
        return new State();
    }();
    return *s;
}

Json::Value success() {
    Json::Value ok(Json::objectValue);
    ok["error"] = 0;
    return ok;
}

}  // namespace

const char* serviceName(Service service) {
    switch (service) {
        case Service::kSinaWeibo:
            return "sinaweibo";
        case Service::kTencentWeibo:
            return "tencentweibo";
        case Service::kQQConnect:
            return "qqconnect";
        case Service::kRenren:
            return "renren";
        case Service::kWeChat:
            return "wechat";
    }
    return "unknown";
}

Sdk& Sdk::of(Service service) {
    static Sdk sdks[] = {Sdk(Service::kSinaWeibo), Sdk(Service::kTencentWeibo),
                         Sdk(Service::kQQConnect), Sdk(Service::kRenren), Sdk(Service::kWeChat)};
    return sdks[int(service)];
}

Json::Value Sdk::call(const std::string& name, Json::Value args) {
    Json::Value data(Json::objectValue);
    data["service"] = serviceName(service_);
    data["call"] = name;
    data["args"] = std::move(args);
    Record::add("social", data);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.scripts.find({service_, name});
    if (it == s.scripts.end() || it->second.empty()) return Json::Value();
    Json::Value reply = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return reply;
}

void Sdk::answer(const std::string& name, Json::Value args, Completion done) {
    Json::Value reply = call(name, std::move(args));
    if (reply.isNull()) reply = success();
    if (name == "logIn" && ns::json::integer(reply.get("error", 0), 0, 0).has_value()) {
        std::lock_guard lock(state().mutex);
        state().loggedIn[service_] = true;
    }
    if (!done) return;
    ns::RunLoop::main().post([done = std::move(done), reply] { done(reply); });
}

bool Sdk::registerApp(const std::string& appId) {
    Json::Value args(Json::objectValue);
    args["appId"] = appId;
    Json::Value reply = call("registerApp", args);
    return reply.isNull() || reply.asBool();
}

bool Sdk::isAppInstalled() {
    Json::Value reply = call("isAppInstalled", Json::Value(Json::objectValue));
    return reply.isNull() || reply.asBool();
}

bool Sdk::isApiSupported() {
    Json::Value reply = call("isApiSupported", Json::Value(Json::objectValue));
    return reply.isNull() || reply.asBool();
}

void Sdk::logIn(Completion done) {
    answer("logIn", Json::Value(Json::objectValue), std::move(done));
}

void Sdk::logOut() {
    call("logOut", Json::Value(Json::objectValue));
    std::lock_guard lock(state().mutex);
    state().loggedIn[service_] = false;
}

bool Sdk::isSessionValid() {
    Json::Value reply = call("isSessionValid", Json::Value(Json::objectValue));
    if (!reply.isNull()) return reply.asBool();
    std::lock_guard lock(state().mutex);
    return state().loggedIn[service_];
}

void Sdk::postText(const std::string& text, Completion done) {
    Json::Value args(Json::objectValue);
    args["text"] = text;
    answer("postText", args, std::move(done));
}

void Sdk::postPicture(const std::string& text, const std::string& imageFile, Completion done) {
    Json::Value args(Json::objectValue);
    args["text"] = text;
    args["image"] = imageFile;
    answer("postPicture", args, std::move(done));
}

void Sdk::topics(Completion done) {
    answer("topics", Json::Value(Json::objectValue), std::move(done));
}

void Sdk::sendRequest(const Json::Value& request, Completion done) {
    answer("sendRequest", request, std::move(done));
}

bool Sdk::handleOpenURL(const std::string& url) {
    Json::Value args(Json::objectValue);
    args["url"] = url;
    Json::Value reply = call("handleOpenURL", args);
    return reply.isNull() ? true : reply.asBool();
}

namespace test {

void script(Service service, const std::string& call, Json::Value reply) {
    std::lock_guard lock(state().mutex);
    state().scripts[{service, call}].push_back(std::move(reply));
}

void reset() {
    std::lock_guard lock(state().mutex);
    state().scripts.clear();
    state().loggedIn.clear();
}

}  // namespace test
}  // namespace platform::social
