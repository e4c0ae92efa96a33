#pragma once

#include <json/value.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"

// The usage logger's interface as the application calls it. Storing, scrambling and uploading
// the logs come with the logging subsystem; until then every log is kept in memory in the order
// sent (so the application and its tests can see what was asked) and written to the debug log.
// Main thread only.
class WebLogger {
  public:
    // One log as it was handed over: its fields (texts), and how it was to be sent.
    struct Entry {
        enum Kind { kLog, kLaunch, kRegisterPush };
        Json::Value fields{Json::objectValue};
        bool instant = false;
        Kind kind = kLog;
    };

    static WebLogger& sharedInstance();
    // The application's shared usage logger (the same object).
    static WebLogger& ZuvoLogger() { return sharedInstance(); }

    // Values and keys alternating: {"1618", "event", "2", "pageNumber"}.
    void sendLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys);
    void sendInstantLogWithParams(const Json::Value& params);
    void sendLogWithParams(const Json::Value& params, bool isInstant);
    void addParam(const std::string& value, const std::string& key);
    // The pending fields as one log; nothing when none are pending.
    void sendLog();
    // The general fields plus the given ones, uploaded at once.
    void sendLaunchLogWithExtParams(const Json::Value& params);
    void sendRegisterPushLogWithExtParams(const Json::Value& params);

    void setUserid(const std::optional<std::string>& v) { userid_ = v; }
    void setAccount(const std::optional<std::string>& v) { account_ = v; }
    void setBsns(const std::optional<std::string>& v) { bsns_ = v; }
    void setProduct(const std::string& v) { product_ = v; }
    void setVersion(const std::string& v) { version_ = v; }
    void setLaunchTimes(int64_t v) { launchTimes_ = v; }
    void setUvid(const std::string& v) { uvid_ = v; }
    void setCoordinate(const Coord& c) { coordinate_ = c; }
    const std::optional<std::string>& userid() const { return userid_; }
    const std::optional<std::string>& account() const { return account_; }
    const std::optional<std::string>& bsns() const { return bsns_; }
    const std::string& product() const { return product_; }
    const std::string& version() const { return version_; }
    int64_t launchTimes() const { return launchTimes_; }
    const std::string& uvid() const { return uvid_; }
    const std::optional<Coord>& coordinate() const { return coordinate_; }

    // The application's own helpers: one log of integer fields, sent at once.
    void sendEvenLogWithParam(int event);
    void sendLogWithEvent(int event) { sendEvenLogWithParam(event); }
    void sendMapLogWithEvent(int event, int action);
    void sendMapLogWithEvent(int event, int action, int by);
    void sendSearchLogWithEvent(int event, int action, int from);
    void sendSearchLogWithEvent(int event, int action, int from, int by);
    void sendSearchLogWithEvent(int event, int action, int from, int by, int state);

    // What was sent, oldest first.
    const std::vector<Entry>& sent() const { return sent_; }
    // The "event" field of every log sent that has one, as integers, in order.
    std::vector<int> events() const;
    // The logs whose "event" field is the code.
    std::vector<Entry> logsWithEvent(int event) const;
    // Forgets what was sent and every field set (a fresh process in tests).
    void reset();

  private:
    void record(Entry entry);
    Json::Value generalFields() const;

    std::vector<Entry> sent_;
    Json::Value pending_{Json::objectValue};
    std::optional<std::string> userid_, account_, bsns_;
    std::string product_, version_, uvid_;
    int64_t launchTimes_ = 0;
    std::optional<Coord> coordinate_;
};

// The logger's configuration: set up once at launch.
class WebLoggerConfig {
  public:
    static WebLoggerConfig& sharedInstance();
    void setupWebLoggerConfiguration() { setUp_ = true; }
    void setLocalEncryOn(bool on) { localEncry_ = on; }
    void setAppID(const std::string& id) { appID_ = id; }
    bool isSetUp() const { return setUp_; }
    bool localEncryOn() const { return localEncry_; }
    const std::string& appID() const { return appID_; }
    void reset() { *this = WebLoggerConfig{}; }

  private:
    bool setUp_ = false;
    bool localEncry_ = false;
    std::string appID_;
};

// Fetches the collection configuration when due; here it only counts the asks.
class QMLoggerConfigurator {
  public:
    static QMLoggerConfigurator& sharedInstance();
    void tryToObtainConfiguration() { ++attempts_; }
    int attempts() const { return attempts_; }
    void reset() { attempts_ = 0; }

  private:
    int attempts_ = 0;
};

// Something that hears of the application's system events (background, foreground, ...).
class SystemEventListener {
  public:
    virtual ~SystemEventListener() = default;
    virtual const char* listenerName() const = 0;
};

class SystemEventProvider {
  public:
    static SystemEventProvider& sharedSystemEventProvder();
    // Adds a listener once: a second add of the same one is ignored.
    void addListener(const std::shared_ptr<SystemEventListener>& listener);
    const std::vector<std::shared_ptr<SystemEventListener>>& listeners() const {
        return listeners_;
    }
    void reset() { listeners_.clear(); }

  private:
    std::vector<std::shared_ptr<SystemEventListener>> listeners_;
};

class UploadControllerProxyFactory {
  public:
    static UploadControllerProxyFactory& sharedInstance();
    std::shared_ptr<SystemEventListener> uploadControllerProxyForCachedLogs();
    std::shared_ptr<SystemEventListener> uploadControllerProxyForInstantLogs();

  private:
    std::shared_ptr<SystemEventListener> cached_, instant_;
};

class QMTrafficLogger : public SystemEventListener {
  public:
    static const std::shared_ptr<QMTrafficLogger>& sharedInstance();
    void setPdCode(const std::string& code) { pdCode_ = code; }
    const std::string& pdCode() const { return pdCode_; }
    const char* listenerName() const override { return "QMTrafficLogger"; }

  private:
    std::string pdCode_;
};

class QMNavigationLogger : public SystemEventListener {
  public:
    static const std::shared_ptr<QMNavigationLogger>& sharedInstance();
    void setPd(const std::string& pd) { pd_ = pd; }
    const std::string& pd() const { return pd_; }
    const char* listenerName() const override { return "QMNavigationLogger"; }

  private:
    std::string pd_;
};
