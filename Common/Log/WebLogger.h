#pragma once

// The process-wide usage logger. Every screen reports what the user does through it: each call
// becomes one record (time, running index, page, position, account and the caller's fields)
// handed to the cached pipeline (stored, uploaded in batches) or the instant one (uploaded at
// once). Records are built on main; a call from another thread hops there with its fields.

#include <json/value.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/Log/QMLoggerConfigurator.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "Common/Log/SystemEventProvider.h"
#include "Common/Log/UploadControllers.h"
#include "Common/Log/WebLoggerConfig.h"
#include "Common/Model/Coord.h"

class WebLogger {
  public:
    // One record as it was built and handed on, and which pipeline took it.
    struct Entry {
        enum Kind { kLog, kLaunch, kRegisterPush };
        Json::Value fields{Json::objectValue};
        bool instant = false;
        Kind kind = kLog;
    };

    // The account the records name: its id and type (-1 when nobody is logged in).
    struct AccountInfo {
        std::optional<std::string> ID;
        int32_t accountType = -1;
    };
    using AccountSource = std::function<std::optional<AccountInfo>()>;

    static WebLogger& sharedInstance();
    static WebLogger& sharedLogger() { return sharedInstance(); }
    // The first call also starts following log-in, log-out and enrolment.
    static WebLogger& ZuvoLogger();

    void sendLogWithParams(const Json::Value& params, bool isInstant);
    void sendLogWithParams(const Json::Value& params) { sendLogWithParams(params, false); }
    void sendInstantLogWithParams(const Json::Value& params) { sendLogWithParams(params, true); }
    // Values and keys alternating: {"1618", "event", "2", "pageNumber"}.
    void sendLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys);
    void sendInstantLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys);
    void addParam(const std::string& value, const std::string& key);
    void addParam(const char* value, const std::string& key) { addParam(std::string(value), key); }
    void addParam(const Json::Value& value, const std::string& key);
    // The pending fields as one cached record; the pending fields are emptied.
    void sendLog();
    void sendLaunchLogWithExtParams(const Json::Value& params);
    void sendRegisterPushLogWithExtParams(const Json::Value& params);

    // The event vocabulary: integers go out as decimal text.
    void sendEvenLogWithParam(int event);
    void sendLogWithEvent(int event) { sendEvenLogWithParam(event); }
    void sendMapLogWithEvent(int event, int action);
    void sendMapLogWithEvent(int event, int action, int by);
    void sendMapLogWithEventPage(int event, int action, int page);
    void sendMapLogWithEventPage(int event, int action, int page, int by);
    void sendMapLogWithEventFor(int event, int action, int forValue);
    void sendMapLogWithEventFor(int event, int action, int forValue, int by);
    void sendFavouriteLogWithEventSource(int event, int action, int type, int source);
    void sendFavouriteLogWithEvent(int event, int action, int type, int detail);
    void sendFavouriteLogWithEvent(int event, int action, int type, int detail, int source,
                                   int page);
    void sendFavouriteLogWithEventIndex(int event, int action, int type, int detail, int index);
    void sendShareLogWithEvent(int event, int state, int channel);
    void sendShareLogWithEvent(int event, int state, int type, int by);
    void sendShareLogWithEventDetail(int event, int state, int type, int by, int detail);
    void sendShareLogWithEventLevel(int event, int state, int type, int by, int level);
    void sendShareLogWithEventDetail(int event, int state, int channel, int type, int by,
                                     int detail);
    void sendShareLogWithEventLevel(int event, int state, int channel, int type, int by, int level);
    void sendSearchLogWithEvent(int event, int action, int from);
    void sendSearchLogWithEvent(int event, int action, int from, int by);
    // A missing keyword is sent as an empty text.
    void sendSearchLogWithEvent(int event, int action, int from, int by,
                                const std::optional<std::string>& keyword);
    void sendSearchLogWithEvent(int event, int action, int from, int by, int state);
    void sendVoiceLogWithEvent(int event, int state);
    void sendVoiceLogWithEvent(int event, int state, int action);

    // Fields of every record and of the installation. The three the upload payload reads
    // (uvid, bsns, deviceID) may be read from any thread.
    void setUserid(const std::optional<std::string>& v) { userid_ = v; }
    void setAccount(const std::optional<std::string>& v) { account_ = v; }
    void setAccountType(int32_t t) { accountType_ = t; }
    void setPage(const std::optional<std::string>& v) { page_ = v; }
    void setBsns(const std::optional<std::string>& v);
    void setUvid(const std::optional<std::string>& v);
    void setDeviceID(const std::optional<std::string>& v);
    void setProduct(const std::string& v) { product_ = v; }
    void setVersion(const std::string& v) { version_ = v; }
    void setLaunchTimes(int64_t v) { launchTimes_ = static_cast<int32_t>(v); }
    void setCoordinate(const Coord& c) { coordinate_ = c; }
    const std::optional<std::string>& userid() const { return userid_; }
    const std::optional<std::string>& account() const { return account_; }
    int32_t accountType() const { return accountType_; }
    const std::optional<std::string>& page() const { return page_; }
    std::optional<std::string> bsns() const;
    std::optional<std::string> uvid() const;
    std::optional<std::string> deviceID() const;
    // The environment's product id and the bundle version: what the records carry.
    std::string product() const;
    std::string version() const;
    int64_t launchTimes() const { return launchTimes_; }
    const std::optional<Coord>& coordinate() const { return coordinate_; }
    uint32_t logIndex() const { return logIndex_; }

    // Where the account tracking reads the current account (set by the application).
    static void setAccountSource(AccountSource source);

    // The records built lately (the last kRecentRecords), oldest first: what the
    // application's own checks and the demo look at.
    const std::deque<Entry>& sent() const { return sent_; }
    // The "e" field of every recent record that has one, as integers, in order.
    std::vector<int> events() const;
    std::vector<Entry> logsWithEvent(int event) const;
    // Forgets the fields, the index and the recent records (a fresh process in tests).
    void reset();

    static constexpr size_t kRecentRecords = 2000;

  private:
    WebLogger() = default;
    void buildAndSend(const Json::Value& params, bool isInstant, Entry::Kind kind);
    Json::Value generalFields() const;
    void sendWithGeneralFields(const Json::Value& params, bool launch);
    void sendFields(std::initializer_list<std::pair<const char*, int>> fields);
    void copyAccount();
    void installAccountTracking();

    std::deque<Entry> sent_;
    Json::Value pending_{Json::objectValue};
    uint32_t logIndex_ = 0;
    std::optional<std::string> userid_, account_, page_;
    int32_t accountType_ = -1;
    std::string product_, version_;
    int32_t launchTimes_ = 0;
    std::optional<Coord> coordinate_;
    bool tracking_ = false;
    mutable std::mutex idMutex_;
    std::optional<std::string> bsns_, uvid_, deviceID_;
};
