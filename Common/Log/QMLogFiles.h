#pragma once

// What the track loggers share: the fix record and its text forms, the upload envelope, the
// buffer that appends records to one track file, and the file service that lists, reads and
// deletes track files on a queue of its own. Track files hold one scrambled line per record.

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QMLocationInfo {
  public:
    int64_t timeStamp = 0;  // seconds since 1970
    double gpsX = 0, gpsY = 0;
    double speed = -1, direction = -1;
    double gpsSignal = -1;
    double hAccurancy = 0;

    // "%f,%f,%f,%f,%f,%lld,%f": x, y, speed, direction, signal, time, accuracy.
    std::string description() const;
    // "%f,%f,%f,%f,%lld,%f": x, y, speed, direction, time, accuracy (the traffic columns).
    std::string polyLineString() const;
    Json::Value dictionaryForLocationLogger() const;
};

class QMStoringLog {
  public:
    // Stamped with the creation time in milliseconds.
    QMStoringLog();
    explicit QMStoringLog(QMLocationInfo info);
    int64_t timeStamp() const { return timeStamp_; }
    const QMLocationInfo& locationInfo() const { return locationInfo_; }
    void setLocationInfo(const QMLocationInfo& info) { locationInfo_ = info; }
    // "%lld,%@": creation time and the fix's description.
    std::string description() const;

  private:
    int64_t timeStamp_;
    QMLocationInfo locationInfo_;
};

// The envelope of track uploads: the device and application identity, each value fixed at its
// first use, and the payload under "data".
class QMPostingLog {
  public:
    const Json::Value& postingLog();
    void setData(const Json::Value& data);
    std::string JSONString();
    std::string description() { return JSONString(); }

  private:
    std::optional<Json::Value> log_;
};

// Buffers records for one track file and appends them 100 at a time (and on sync).
class QMStoreManager {
  public:
    explicit QMStoreManager(std::string filePath);
    void addLog(const QMStoringLog& log);
    // Appends what is buffered; false when the file could not be written (the records stay).
    bool sync();
    static bool fileExistAtPath(const std::string& path);
    size_t bufferedCount() const { return storedLogs_.size(); }
    const std::string& filePath() const { return filePath_; }

    static constexpr size_t kRecordsPerWrite = 100;

  private:
    std::string filePath_;
    std::vector<QMStoringLog> storedLogs_;
};

// Every call runs on the manager's own serial queue and waits for it.
class QMFileManager {
  public:
    static QMFileManager& sharedInstance();
    void writeLogs(const std::vector<std::string>& texts, const std::string& path);
    // The decoded records in file order; lines that do not decode, and a last one cut short,
    // are left out and said. What is no regular file, or is larger than any track, is set
    // aside as "<path>.unreadable" (said, naming it) and gives nothing.
    // `unreadNow`, when given, is set when the file could not be opened (no permission, too many
    // open files): no damage, and nothing to send this time.
    std::vector<std::string> readLogsFromFile(const std::string& path, bool* unreadNow = nullptr);
    void removeFileAtPath(const std::string& path);
    // Creates the folder when missing; names sorted by the number their leading digits make.
    std::vector<std::string> directoryContentsAtPath(const std::string& path);
    static void ifNotExistCreateFileAtPath(const std::string& path);
    static void ifNotExistCreateWorkingDirectionForFilepath(const std::string& path);
    static void ifNotExistCreateDirectoryAtPath(const std::string& path);
    static std::string directoryPathOfFilepath(const std::string& path);
    static bool fileExistAtPath(const std::string& path);

    // A line the reader cuts at (a stored line must stay below it, newline included).
    static constexpr size_t kLineBufferBytes = 2048;
    // More than any drive records (days of fixes a second); a larger file is no track.
    static constexpr uint64_t kMostTrackFileBytes = 32u << 20;

  private:
    QMFileManager() = default;
    std::mutex mutex_;
};
