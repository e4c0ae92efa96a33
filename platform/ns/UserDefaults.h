#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/ns/Error.h"

namespace ns {

class KeptFile;

// Settings kept across runs in Library/Preferences/defaults.json. Thread-safe. Values set
// win over registered defaults; the file is rewritten whole (atomically) on synchronize()
// and when the application enters the background, the file it replaces kept beside it as the
// last good copy. A file that does not read as a JSON object in UTF-8 is set aside, never
// written over, and the last good copy is read instead (see KeptFile).
class UserDefaults {
  public:
    static UserDefaults& standard();

    void registerDefaults(const Dictionary& defaults);

    // The stored value as kept in the file, null when missing.
    Json::Value object(const std::string& key);
    std::string string(const std::string& key);
    int64_t integer(const std::string& key);
    // A count, size or time stamp that other code adds to or indexes with: the whole number
    // (or decimal text) under `key` within [lo, hi]. Anything else reads as absent, and a value
    // that is there but does not fit is logged once, naming the file and the key.
    std::optional<int64_t> integerWithin(const std::string& key, int64_t lo, int64_t hi);
    // The same for a finite number.
    std::optional<double> numberWithin(const std::string& key, double lo, double hi);
    double doubleValue(const std::string& key);
    bool boolean(const std::string& key);
    // Wall seconds since 1970.
    std::optional<double> date(const std::string& key);
    std::optional<std::string> bytes(const std::string& key);
    Json::Value array(const std::string& key);
    Dictionary dictionary(const std::string& key);

    void setObject(const std::string& key, Json::Value value);
    void setString(const std::string& key, const std::string& value);
    void setInteger(const std::string& key, int64_t value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);
    void setDate(const std::string& key, double seconds);
    void setBytes(const std::string& key, const std::string& bytes);
    void remove(const std::string& key);

    bool synchronize();
    // Forgets what was loaded and registered (a restart); the file stays.
    void reset();
    static std::string filePath();

  private:
    UserDefaults();
    ~UserDefaults();
    const Json::Value& lookup(const std::string& key);                // with mutex_ held
    void loadIfNeeded();                                              // with mutex_ held
    void reportMisfit(const std::string& key, const Json::Value& v);  // with mutex_ held

    std::mutex mutex_;
    std::mutex writeMutex_;  // taken before mutex_
    bool loaded_ = false;
    bool dirty_ = false;
    Json::Value values_{Json::objectValue};
    Json::Value registered_{Json::objectValue};
    std::set<std::string> misfitsReported_;
    std::shared_ptr<KeptFile> file_;  // made at load
};

// Identities that outlive a reinstall: $ZUVO_HOME/keychain.json, mode 0600, outside
// Documents and Library, kept as the settings are (a damaged file set aside, the last good copy
// read instead).
class Keychain {
  public:
    // An item's bytes (keychain/KeychainFile.h says how they are kept).
    static std::optional<std::string> get(const std::string& id);
    // The device id, read by the same rule as the guidance engine reads it.
    static std::optional<std::string> deviceId();
    static bool set(const std::string& id, const std::string& bytes);
    static bool remove(const std::string& id);
    static std::string filePath();
};

}  // namespace ns
