#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ns/Error.h"

namespace ui {

class Application;
class Window;

// active ⇄ inactive ⇄ background: resigning active passes through inactive on the way to
// the background, and coming back passes through it on the way to active.
enum class ApplicationState { kActive, kInactive, kBackground };

// Shown by the system at its fire date; the application hears of it only when active then,
// or when the user opens it.
struct LocalNotification {
    std::string alertBody;
    std::string alertAction;
    double fireDate = 0;  // wall seconds since 1970; 0 is now
    std::string timeZone;
    Json::Value userInfo{Json::objectValue};
    int badgeNumber = 0;
    Json::Value toJson() const;
};

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const Json::Value& /*options*/) { return true; }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}
    // A URL another application opened us with; answers whether it was handled.
    virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*source*/) {
        return false;
    }
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void didReceiveRemoteNotification(Application&, const Json::Value& /*payload*/) {}
    virtual void didRegisterForRemoteNotifications(Application&, const std::string& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotifications(Application&, const ns::Error&) {}
};

// The process's application object. Main thread only. What would leave the process (opening
// URLs, notifications, the badge, device flags) is recorded in platform::Record.
class Application {
  public:
    static Application& shared();

    // Takes the delegate, launches and becomes active; then runs the main loop until
    // terminate() when run, or returns at once when launched (tests, the demo).
    int run(std::shared_ptr<ApplicationDelegate> delegate, const Json::Value& options = {});
    void launch(std::shared_ptr<ApplicationDelegate> delegate, const Json::Value& options = {});
    void terminate();
    ApplicationState state() const { return state_; }
    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    Window* keyWindow() const;

    // Recorded as "app.openURL"; true when some application takes the scheme.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;

    int badgeNumber() const { return badge_; }
    void setBadgeNumber(int badge);

    void scheduleLocalNotification(const LocalNotification& n);
    void presentLocalNotificationNow(const LocalNotification& n);
    void cancelAllLocalNotifications();
    std::vector<LocalNotification> scheduledLocalNotifications() const;

    void registerForRemoteNotifications(unsigned types);

    bool idleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled);
    bool networkActivityIndicatorVisible() const { return activityIndicator_; }
    void setNetworkActivityIndicatorVisible(bool visible);
    // 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    int statusBarOrientation() const { return orientation_; }
    void setStatusBarOrientation(int orientation);

    // Work allowed to go on in the background; it is never cut short here, so the expiry
    // handler never runs. Ids start at 1; 0 is invalid.
    uint64_t beginBackgroundTask(std::function<void()> expiry = {});
    void endBackgroundTask(uint64_t id);
    size_t backgroundTasks() const { return tasks_.size(); }

    // Forgets everything (a fresh process in tests).
    void reset();

    // Life cycle steps, as the system drives them (ui::test calls them).
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void receiveMemoryWarning();
    bool openIncoming(const std::string& url, const std::string& source);
    void deliverLocalNotification(const LocalNotification& n);
    void deliverRemoteNotification(const Json::Value& payload);
    void deliverRemoteToken(const std::string& token);

  private:
    Application() = default;
    void fire(uint64_t id);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::kInactive;
    bool launched_ = false;
    int badge_ = 0;
    bool idleTimerDisabled_ = false;
    bool activityIndicator_ = false;
    int orientation_ = 1;
    std::map<uint64_t, std::pair<LocalNotification, uint64_t>> scheduled_;  // id → (note, timer)
    uint64_t nextNote_ = 1;
    std::map<uint64_t, std::function<void()>> tasks_;
    uint64_t nextTask_ = 1;
};

namespace test {
// The life cycle and the system's deliveries, as a person or the system would cause them.
void enterBackground();
void becomeActive();
bool openIncoming(const std::string& url, const std::string& source = {});
void memoryWarning();
void deliverLocalNotification(const LocalNotification& n);
void deliverRemoteNotification(const Json::Value& payload, const std::string& token = {});
// Which URL schemes other applications take (default: http, https, tel, sms, mailto,
// itms-apps and itms-services).
void setOpenableSchemes(std::vector<std::string> schemes);
}  // namespace test

}  // namespace ui
