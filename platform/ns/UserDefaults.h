#pragma once

#include <atomic>
#include <condition_variable>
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

    // Writes the settings now, after any save under way, on the calling thread.
    bool synchronize();
    // Starts writing the settings now, on a thread of its own: each save syncs the file and its
    // folder, longer than a frame. Saves asked for while a write is under way are one more
    // write of the latest values, made as soon as that one ends; none waits for the changes to
    // pause. Entering the background, terminating and the end of the process write what is
    // still to be written, so that a quit never loses the last change.
    void saveSoon();
    // Tests: how many times the file was written, in this process.
    int writesForTesting() const;
    // Tests: a write under way, as long as the lock returned is held.
    std::unique_lock<std::mutex> writeUnderWayForTesting();
    // Forgets what was loaded and registered (a restart); the file stays.
    void reset();
    static std::string filePath();

  private:
    UserDefaults();
    ~UserDefaults();
    const Json::Value& lookup(const std::string& key);                // with mutex_ held
    void loadIfNeeded();                                              // with mutex_ held
    void reportMisfit(const std::string& key, const Json::Value& v);  // with mutex_ held

    // The text of the values and the file it goes to.
    struct Snapshot {
        std::string text;
        std::shared_ptr<KeptFile> file;
    };
    // The values now; none when nothing changed. Takes mutex_.
    std::optional<Snapshot> takeSnapshot();
    // The values as the last save asked for left them, taken once. Takes mutex_.
    std::optional<Snapshot> takePending();
    // With writeMutex_ held.
    bool write(std::optional<Snapshot> snapshot);
    void saveLoop();
    // At the end of the process: the save asked for and not yet made, made now.
    void flushPending();

    std::mutex mutex_;
    std::mutex writeMutex_;  // taken before mutex_
    std::mutex saverMutex_;
    std::condition_variable saverWake_;
    bool saveWanted_ = false;
    bool saving_ = false;  // the saver thread took a save and has not finished it
    bool saverStarted_ = false;
    bool loaded_ = false;
    bool dirty_ = false;
    std::optional<Snapshot> pending_;  // with mutex_ held
    Json::Value values_{Json::objectValue};
    Json::Value registered_{Json::objectValue};
    std::set<std::string> misfitsReported_;
    std::shared_ptr<KeptFile> file_;  // made at load
    std::atomic<int> writes_{0};
};

// Identities that outlive a reinstall: $ZUVO_HOME/keychain.json, mode 0600, outside
// Documents and Library, kept as the settings are (a damaged file set aside, the last good copy
// read instead).
class Keychain {
  public:
    // An item's bytes (keychain/KeychainFile.h says how they are kept).
    static std::optional<std::string> get(const std::string& id);
    // The device id, read by the same rule as the guidance engine reads it. With `damage`, why
    // an item that is there is not an id (empty when it is one, or there is none).
    static std::optional<std::string> deviceId(std::string* damage = nullptr);
    static bool set(const std::string& id, const std::string& bytes);
    static bool remove(const std::string& id);
    static std::string filePath();
};

}  // namespace ns
