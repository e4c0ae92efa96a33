#pragma once

// The numbers and switches of the usage-log pipeline: when cached records go out and in which
// batch sizes, how many rows a store keeps, how often an upload is retried, whether rows are
// scrambled, and the ids sent with every upload. Read by the stores, controllers and uploaders
// on their own queues while launch may set them on main, so every setting is atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <json/value.h>

class WebLoggerConfig {
  public:
    static WebLoggerConfig& sharedInstance();
    static WebLoggerConfig& sharedWebLoggerConfig() { return sharedInstance(); }

    int32_t minPostCount() const { return minPostCount_; }
    int32_t normalPostCount() const { return normalPostCount_; }
    int32_t maxPostCount() const { return maxPostCount_; }
    int32_t minReactSize() const { return minReactSize_; }
    int32_t alertSize() const { return alertSize_; }
    int64_t localCacheSize() const { return localCacheSize_; }
    bool localEncryOn() const { return localEncryOn_; }
    uint32_t retryCount() const { return retryCount_; }
    std::string appID() const;
    std::string protocolVersion() const;
    std::string encryKey() const;

    // The setters keep a value inside its sane range (see kLimits in the source): a zero or
    // negative count is refused and the setting keeps its value, an enormous one is cut.
    void setMinPostCount(int64_t v);
    void setNormalPostCount(int64_t v);
    void setMaxPostCount(int64_t v);
    void setMinReactSize(int64_t v);
    void setAlertSize(int64_t v);
    void setLocalCacheSize(int64_t v);
    void setRetryCount(int64_t v);
    void setLocalEncryOn(bool on) { localEncryOn_ = on; }
    void setAppID(const std::string& id);
    void setProtocolVersion(const std::string& v);
    void setEncryKey(const std::string& v);

    // Takes over "response.dataCollect.userLog" of the configurator's stored configuration.
    void setupWebLoggerConfiguration();
    // The same from a given "userLog" dictionary.
    void applyUserLogConfiguration(const Json::Value& userLog);

    // Whether the launch ran setupWebLoggerConfiguration (the shell's checks read it).
    bool isSetUp() const { return setUp_; }
    // Back to the built-in defaults.
    void reset();

  private:
    WebLoggerConfig() = default;

    std::atomic<int32_t> minPostCount_{50}, normalPostCount_{100}, maxPostCount_{500},
        minReactSize_{500}, alertSize_{2000};
    std::atomic<int64_t> localCacheSize_{4000};
    std::atomic<bool> localEncryOn_{true};
    std::atomic<uint32_t> retryCount_{5};
    std::atomic<bool> setUp_{false};
    mutable std::mutex mutex_;
    std::string appID_ = "2", protocolVersion_ = "1", encryKey_ = "QlemTuvaRopkBexy";
};

// The integer value of a configuration member: a number, or the leading digits of a text
// (0 for a text that does not start with one).
int64_t configurationInteger(const Json::Value& v);
