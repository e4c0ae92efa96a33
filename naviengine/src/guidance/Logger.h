#pragma once

// The engine's diagnostic logs of one guidance session: text files for raw fixes, matched
// fixes, downloads and messages, open from StartLog to StopLog. At the stop the files are read
// back, packed into the route service's log message, compressed and fingerprinted, and renamed
// with the session's start time. One logger per process: every member is static.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace norvi::map::naviengine {

class Logger {
  public:
    // Kinds of NaviLog.
    enum Kind { kDownload = 0, kRawFix = 1, kMatchedFix = 2, kText = 3, kTrackFix = 4 };

    // The packed record of the last stop: only the latest is kept.
    struct Packed {
        std::vector<uint8_t> compressed;
        std::size_t length = 0;  // of the compressed bytes
        std::string md5;         // of the uncompressed message
        std::string kind;        // "GPS"
    };

    static constexpr const char* kVersion = "0.8.4";

    // The prefix is put directly before the file names: a folder ending in "/" puts the logs
    // there; empty leaves them in the working directory.
    static void Init(const std::string& prefix, const std::string& id);
    static int StartLog();
    static int StopLog();
    // data: DownloadInfo (kind 0), Location_info_t (1, 2, 4) or a zero-terminated text (3).
    static int NaviLog(int kind, const void* data);
    // True while transfers are written to their log: what only that log reads need not be made.
    static bool DownloadsLogged();
    static void SetDeviceModel(int model);
    static void SetLoggerId(const std::string& id);
    static Packed LastPacked();

    static std::string strGPSLog, strMGPSLog, strDLDLog, strNaviLog, strGPSTrack;
    static FILE* gpsLog;
    static FILE* mgpsLog;
    static FILE* downloadLog;
    static FILE* naviLog;
    static FILE* gpsTrack;
    static bool recording;
    static std::string loggerId;
    static int devModel;
};

}  // namespace norvi::map::naviengine
