#pragma once

// Fetches the server's data-collection configuration (store limits, batch sizes, retries,
// upload intervals) at most once per the interval the document names, keeps it scrambled in
// Documents/"aZeidM", and serves the parsed document once per process.

#include <json/value.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ns/Error.h"

class QMLoggerConfigurator {
  public:
    using CompleteBlock = std::function<void(const std::optional<std::string>& text,
                                             const std::optional<ns::Error>&)>;

    static QMLoggerConfigurator& sharedInstance();

    // Starts a download in the background when one is due; a valid document is saved and its
    // update interval recorded. Returns at once.
    void tryToObtainConfiguration();
    // The background download; `block` runs on the global queue, and not at all when the
    // download is skipped (not due, or no network).
    void downloadConfigurationFromServerWithcompleteBlock(CompleteBlock block);

    // The parsed configuration, read from the cache file once per process; nothing when there
    // is none (the next call looks at the file again).
    std::optional<Json::Value> getConfiguration();
    std::optional<Json::Value> readConfigurationFromDisk() { return getConfiguration(); }
    static std::optional<Json::Value> parseConfiguration(const std::string& text);
    void saveConfigurationToDisk(const std::string& text);

    static bool fileExistAtPath(const std::string& path);
    static std::string pathInDocumentWithName(const std::string& name);

    std::string remoteURL();
    void setRemoteURL(const std::string& url);
    std::string localCachePath();
    void setLocalCachePath(const std::string& path);
    static std::string currentNet();
    std::string platForm();
    static std::string sdkVersion() { return "00_00_00"; }

    // Downloads that reached the network step in this process.
    int attempts() const;
    // Forgets the parsed document and the made values (a fresh process in tests).
    void reset();

    // A reply larger than this is not a configuration and is refused unread.
    static constexpr size_t kMaxDocumentBytes = 1u << 20;

  private:
    QMLoggerConfigurator() = default;

    mutable std::mutex mutex_;          // the parsed document and the cache file
    mutable std::mutex propertyMutex_;  // the made URL, path and platform
    std::optional<Json::Value> configDict_;
    std::string remoteURL_, localCachePath_, platForm_;
    int attempts_ = 0;
};
