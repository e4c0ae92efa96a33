#include "platform/ui/Application.h"

#include <malloc.h>

#include <algorithm>

#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Notice.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

std::vector<std::string> defaultSchemes() {
    return {"http", "https", "tel", "sms", "mailto", "itms-apps", "itms-services"};
}

std::vector<std::string>& openable() {
    static std::vector<std::string> schemes = defaultSchemes();
    return schemes;
}

std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// What the phone's own applications answer, as the notice names them; none for a scheme an
// installed application of this desktop's fakes takes (WeChat, say).
const char* otherApplicationOf(const std::string& scheme) {
    if (scheme == "itms-apps" || scheme == "itms-services") return "已转到应用商店";
    if (scheme == "http" || scheme == "https") return "已在浏览器中打开";
    if (scheme == "tel") return "已转到电话";
    if (scheme == "sms") return "已转到信息";
    if (scheme == "mailto") return "已转到邮件";
    return nullptr;
}

void post(const char* name) {
    ns::NotificationCenter::defaultCenter().post(name, &Application::shared());
}

// A running map draws each tile into a buffer of its own and frees the tiles it drops, while the
// screens build and drop their pictures: megabytes freed and asked for again every second.
// Handed back to the system at each free, that memory came back page by page, each page a fault
// (a busy map spent a fifth of its CPU on them). The allocator keeps some memory at the top of
// its heaps instead: a few megabytes more at the peak.
void keepFreedMemoryForReuse() {
    static const bool once = [] {
        mallopt(M_TOP_PAD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return true;
    }();
    (void)once;
}

}  // namespace

Json::Value LocalNotification::toJson() const {
    Json::Value v;
    v["alertBody"] = alertBody;
    v["alertAction"] = alertAction;
    v["fireDate"] = fireDate;
    v["timeZone"] = timeZone;
    v["userInfo"] = userInfo;
    v["badgeNumber"] = badgeNumber;
    return v;
}

Application& Application::shared() {
    static Application* app = [] {
        auto* a = new Application();
        platform::test::Sandbox::registerReset("ui.application", [a] { a->reset(); });
        return a;
    }();
    return *app;
}

void Application::reset() {
    for (auto& [id, entry] : scheduled_) ns::RunLoop::main().cancel(entry.second);
    *this = Application();
    openable() = defaultSchemes();
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const Json::Value& options) {
    keepFreedMemoryForReuse();
    delegate_ = std::move(delegate);
    launched_ = true;
    state_ = ApplicationState::kInactive;
    if (delegate_) delegate_->didFinishLaunching(*this, options);
    post(ns::notify::kDidFinishLaunching);
    becomeActive();
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate, const Json::Value& options) {
    launch(std::move(delegate), options);
    ns::RunLoop::main().run();
    return 0;
}

void Application::terminate() {
    if (delegate_) delegate_->willTerminate(*this);
    post(ns::notify::kWillTerminate);
    ns::RunLoop::main().stop();
}

Window* Application::keyWindow() const {
    return Window::keyWindow();
}

void Application::resignActive() {
    if (state_ != ApplicationState::kActive) return;
    state_ = ApplicationState::kInactive;
    if (delegate_) delegate_->willResignActive(*this);
    post(ns::notify::kWillResignActive);
}

void Application::enterBackground() {
    resignActive();
    if (state_ == ApplicationState::kBackground) return;
    state_ = ApplicationState::kBackground;
    if (delegate_) delegate_->didEnterBackground(*this);
    post(ns::notify::kDidEnterBackground);
}

void Application::enterForeground() {
    if (state_ != ApplicationState::kBackground) return;
    state_ = ApplicationState::kInactive;
    if (delegate_) delegate_->willEnterForeground(*this);
    post(ns::notify::kWillEnterForeground);
}

void Application::becomeActive() {
    enterForeground();
    if (state_ == ApplicationState::kActive) return;
    state_ = ApplicationState::kActive;
    if (delegate_) delegate_->didBecomeActive(*this);
    post(ns::notify::kDidBecomeActive);
}

void Application::receiveMemoryWarning() {
    platform::Record::add("app.memoryWarning", Json::objectValue);
    if (delegate_) delegate_->didReceiveMemoryWarning(*this);
    post(ns::notify::kMemoryWarning);
}

bool Application::openIncoming(const std::string& url, const std::string& source) {
    Json::Value d;
    d["url"] = url;
    d["source"] = source;
    platform::Record::add("app.incomingURL", d);
    return delegate_ && delegate_->openURL(*this, url, source);
}

bool Application::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    const auto& list = openable();
    return !scheme.empty() && std::find(list.begin(), list.end(), scheme) != list.end();
}

bool Application::openURL(const std::string& url) {
    const bool opened = canOpenURL(url);
    Json::Value d;
    d["url"] = url;
    d["opened"] = opened;
    platform::Record::add("app.openURL", d);
    // The phone would leave for another application here; the window says where it went.
    if (opened)
        if (const char* where = otherApplicationOf(schemeOf(url))) showNotice(where);
    return opened;
}

void Application::setBadgeNumber(int badge) {
    badge_ = badge;
    Json::Value d;
    d["badge"] = badge;
    platform::Record::add("app.badge", d);
}

void Application::scheduleLocalNotification(const LocalNotification& n) {
    const uint64_t id = nextNote_++;
    Json::Value d = n.toJson();
    d["id"] = Json::UInt64(id);
    platform::Record::add("app.localNotification.scheduled", d);
    const double delay = n.fireDate > 0 ? n.fireDate - ns::Clock::now() : 0;
    const uint64_t timer = ns::RunLoop::main().schedule(
        delay, [this, id] { fire(id); }, this, "localNotification");
    scheduled_[id] = {n, timer};
}

void Application::fire(uint64_t id) {
    auto it = scheduled_.find(id);
    if (it == scheduled_.end()) return;
    const LocalNotification n = it->second.first;
    scheduled_.erase(it);
    // Active, the application hears of it itself; otherwise the system shows it.
    if (state_ == ApplicationState::kActive) {
        if (delegate_) delegate_->didReceiveLocalNotification(*this, n);
    } else {
        platform::Record::add("app.localNotification.shown", n.toJson());
    }
}

void Application::presentLocalNotificationNow(const LocalNotification& n) {
    LocalNotification now = n;
    now.fireDate = 0;
    platform::Record::add("app.localNotification.presented", now.toJson());
    if (state_ != ApplicationState::kActive)
        platform::Record::add("app.localNotification.shown", now.toJson());
}

void Application::cancelAllLocalNotifications() {
    for (auto& [id, entry] : scheduled_) ns::RunLoop::main().cancel(entry.second);
    scheduled_.clear();
    platform::Record::add("app.localNotification.cancelAll", Json::objectValue);
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const {
    std::vector<LocalNotification> list;
    for (const auto& [id, entry] : scheduled_) list.push_back(entry.first);
    return list;
}

void Application::registerForRemoteNotifications(unsigned types) {
    Json::Value d;
    d["types"] = types;
    platform::Record::add("app.registerRemoteNotifications", d);
}

void Application::deliverLocalNotification(const LocalNotification& n) {
    if (delegate_) delegate_->didReceiveLocalNotification(*this, n);
}

void Application::deliverRemoteNotification(const Json::Value& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::deliverRemoteToken(const std::string& token) {
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, token);
}

void Application::setIdleTimerDisabled(bool disabled) {
    idleTimerDisabled_ = disabled;
    Json::Value d;
    d["disabled"] = disabled;
    platform::Record::add("app.idleTimer", d);
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    activityIndicator_ = visible;
    Json::Value d;
    d["visible"] = visible;
    platform::Record::add("app.activityIndicator", d);
}

void Application::setStatusBarOrientation(int orientation) {
    orientation_ = orientation;
    Json::Value d;
    d["orientation"] = orientation;
    platform::Record::add("app.statusBarOrientation", d);
}

uint64_t Application::beginBackgroundTask(std::function<void()> expiry) {
    const uint64_t id = nextTask_++;
    tasks_[id] = std::move(expiry);
    return id;
}

void Application::endBackgroundTask(uint64_t id) {
    tasks_.erase(id);
}

namespace test {

void enterBackground() {
    Application::shared().enterBackground();
}
void becomeActive() {
    Application::shared().becomeActive();
}
bool openIncoming(const std::string& url, const std::string& source) {
    return Application::shared().openIncoming(url, source);
}
void memoryWarning() {
    Application::shared().receiveMemoryWarning();
}
void deliverLocalNotification(const LocalNotification& n) {
    Application::shared().deliverLocalNotification(n);
}
void deliverRemoteNotification(const Json::Value& payload, const std::string& token) {
    if (!token.empty()) Application::shared().deliverRemoteToken(token);
    Application::shared().deliverRemoteNotification(payload);
}
void setOpenableSchemes(std::vector<std::string> schemes) {
    openable() = std::move(schemes);
}

}  // namespace test

}  // namespace ui
