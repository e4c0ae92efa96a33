#include "naviengine/src/guidance/Logger.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <utility>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/NaviLogHook.h"
#include "naviengine/src/PrivateFile.h"
#include "naviengine/src/StoredFile.h"
#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/pb/log.pb.h"

namespace norvi::map::naviengine {

std::string Logger::strGPSLog = "gps";
std::string Logger::strMGPSLog = "mgps";
std::string Logger::strDLDLog = "download";
std::string Logger::strNaviLog = "navi";
std::string Logger::strGPSTrack = "gpsTrack";
FILE* Logger::gpsLog = nullptr;
FILE* Logger::mgpsLog = nullptr;
FILE* Logger::downloadLog = nullptr;
FILE* Logger::naviLog = nullptr;
FILE* Logger::gpsTrack = nullptr;
bool Logger::recording = false;
std::string Logger::loggerId;
int Logger::devModel = 0;

namespace {

std::mutex& loggerMutex() {
    static std::mutex m;
    return m;
}
Logger::Packed& lastPacked() {
    static Logger::Packed p;
    return p;
}

// A fix a second for a day's drive is some 20 MB of matched lines; a session file past this is
// not one the engine wrote, and is set aside rather than read.
constexpr std::size_t kSessionLogLimitBytes = 64 << 20;

void hookWriter(int kind, const void* data) {
    Logger::NaviLog(kind, data);
}

std::string formatTime(const char* fmt, long seconds) {
    const time_t t = seconds;
    struct tm local {};
    localtime_r(&t, &local);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, fmt, &local);
    return std::string(buf, n);
}

void writeFix(FILE* f, const Location_info_t& fix) {
    std::fprintf(f, "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf\n", fix.x, fix.y,
                 fix.accuracy, fix.speed, long(fix.time), fix.bearing);
}

void writeMatched(FILE* f, const Location_info_t& fix) {
    if (fix.locStatus == 0) {
        std::fprintf(f,
                     "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf guidIndex:-1 "
                     "curLink:0,0,0,0  isYaw=%d yawDist=%d yawTime=%d isReroute=%d locStatus=%d "
                     "naviSt=%d lastSt=%d mapState=%d distToNaviPoint=%d %s\n",
                     fix.x, fix.y, fix.accuracy, fix.speed, long(fix.time), fix.bearing,
                     int(fix.isYaw), fix.yawDist, fix.yawTime, int(fix.isReroute), 0, fix.naviSt,
                     fix.lastSt, fix.mapState, fix.distToNaviPoint, fix.note.c_str());
        return;
    }
    std::fprintf(f,
                 "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf guidIndex:%d "
                 "curLink:%d,%d,%d,%d isYaw=%d yawDist=%d yawTime=%d isReroute=%d locStatus=%d "
                 "naviSt=%d lastSt=%d mapState=%d distToNavPoint=%d %s\n",
                 fix.matchedPoint.x, fix.matchedPoint.y, fix.accuracy, fix.cleanSpeed,
                 long(fix.time), fix.cleanBearing, fix.guidIndex, fix.curLink.from.x,
                 fix.curLink.from.y, fix.curLink.to.x, fix.curLink.to.y, int(fix.isYaw),
                 fix.yawDist, fix.yawTime, int(fix.isReroute), fix.locStatus, fix.naviSt,
                 fix.lastSt, fix.mapState, fix.distToNaviPoint, fix.note.c_str());
}

// Truncation toward zero into int32 without the undefined behaviour of an out-of-range cast.
int32_t toInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

struct FixLine {
    double x = 0, y = 0, accuracy = 0, speed = 0, bearing = 0;
    long time = 0;
};

bool parseFix(const char* line, FixLine& f) {
    return std::sscanf(line, "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf", &f.x,
                       &f.y, &f.accuracy, &f.speed, &f.time, &f.bearing) == 6;
}

void fillGps(com::norvi::proto::GPS* gps, const FixLine& f) {
    gps->set_x(toInt32(f.x * 10));
    gps->set_y(toInt32(f.y * 10));
    gps->set_speed(toInt32(f.speed));
    gps->set_bearing(toInt32(f.bearing));
    gps->set_accuracy(toInt32(f.accuracy));
    gps->set_time(f.time);
    gps->set_accuracy_float(float(f.accuracy));
}

void packMatched(const char* line, com::norvi::proto::Log& log) {
    FixLine f;
    int guid = 0, l[4] = {}, isYaw = 0, yawDist = 0, yawTime = 0, reroute = 0, loc = 0, mode = 0,
        last = 0;
    const int n =
        std::sscanf(line,
                    "location:%lf,%lf accuracy:%lf speed:%lf time:%ld bearing:%lf guidIndex:%d "
                    "curLink:%d,%d,%d,%d isYaw=%d yawDist=%d yawTime=%d isReroute=%d locStatus=%d "
                    "naviSt=%d lastSt=%d",
                    &f.x, &f.y, &f.accuracy, &f.speed, &f.time, &f.bearing, &guid, &l[0], &l[1],
                    &l[2], &l[3], &isYaw, &yawDist, &yawTime, &reroute, &loc, &mode, &last);
    if (n != 18) return;
    auto* gps = log.add_matched_gps();
    fillGps(gps, f);
    char link[64];
    std::snprintf(link, sizeof link, "%d,%d,%d,%d", l[0], l[1], l[2], l[3]);
    gps->set_cur_link(link);
    gps->set_guid_index(guid);
    gps->set_is_reroute(reroute == 1);
    gps->set_yaw_time(yawTime);
    gps->set_yaw_dist(yawDist);
    if (com::norvi::proto::Navi_loc_status_t_IsValid(loc)) {
        gps->set_loc_status(com::norvi::proto::Navi_loc_status_t(loc));
    }
    if (com::norvi::proto::Navi_status_t_IsValid(last)) {
        gps->set_last_status(com::norvi::proto::Navi_status_t(last));
    }
    gps->set_is_yaw(isYaw == 1);
    if (com::norvi::proto::navimode_IsValid(mode)) {
        gps->set_navi_mode(com::norvi::proto::navimode(mode));
    }
}

// The texts of a download line are found by their labels, so an empty text (such as a missing
// log id) or one with blanks cannot shift the fields after it.
void packDownload(const std::string& line, com::norvi::proto::Log& log) {
    int type = 0, code = 0;
    long size = 0, start = 0, end = 0;
    if (std::sscanf(line.c_str(), "type:%d size:%ld starttime:%ld endtime:%ld code:%d", &type,
                    &size, &start, &end, &code) != 5) {
        return;
    }
    if (type < 0 || type > 5 || code < 0 || code > 88) return;
    const std::size_t p = line.find(" params:");
    const std::size_t i = line.rfind(" logID:");
    const std::size_t m = line.rfind(" md5:");
    if (p == std::string::npos || i == std::string::npos || m == std::string::npos || p > i ||
        i > m) {
        return;
    }
    auto* d = log.add_downloads();
    d->set_type(com::norvi::proto::DldType(type));
    d->set_starttime(start);
    d->set_endtime(end);
    d->set_size(size);
    d->set_code(com::norvi::proto::NetCodeE(code));
    d->set_params(line.substr(p + 8, i - (p + 8)));
    d->set_log_id(line.substr(i + 7, m - (i + 7)));
    std::string md5 = line.substr(m + 5);
    while (!md5.empty() && (md5.back() == '\n' || md5.back() == '\r')) md5.pop_back();
    d->set_md5(md5);
}

// The next line of a log read whole, with its line end; false at the end of the text.
bool nextLine(const std::string& text, std::size_t& at, std::string& line) {
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    line.assign(text, at, end - at);
    at = end;
    return true;
}

// Present on disk, whatever stands there: a session file that is not a regular file is found
// and set aside by the packing, not written over.
bool allOnDisk() {
    for (const std::string* name :
         {&Logger::strGPSLog, &Logger::strMGPSLog, &Logger::strDLDLog, &Logger::strNaviLog}) {
        struct stat st;
        if (::lstat(name->c_str(), &st) != 0) return false;
    }
    return true;
}

void closeFile(FILE*& f) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
}

void renameAll(const std::string& suffix) {
    for (const std::string* name :
         {&Logger::strGPSLog, &Logger::strMGPSLog, &Logger::strDLDLog, &Logger::strNaviLog}) {
        std::rename(name->c_str(), (*name + suffix).c_str());
    }
}

}  // namespace

void Logger::Init(const std::string& prefix, const std::string& id) {
    std::lock_guard lock(loggerMutex());
    strGPSLog = prefix + "gps";
    strMGPSLog = prefix + "mgps";
    strDLDLog = prefix + "download";
    strNaviLog = prefix + "navi";
    strGPSTrack = prefix + "gpsTrack";
    loggerId = id;
    SetNaviLogWriter(hookWriter);
}

void Logger::SetDeviceModel(int model) {
    std::lock_guard lock(loggerMutex());
    devModel = model;
}

void Logger::SetLoggerId(const std::string& id) {
    std::lock_guard lock(loggerMutex());
    loggerId = id;
}

Logger::Packed Logger::LastPacked() {
    std::lock_guard lock(loggerMutex());
    return lastPacked();
}

int Logger::StartLog() {
    const long now = long(std::time(nullptr));
    // Files of an earlier session, also one that ended without a stop, are packed now.
    if (allOnDisk()) StopLog();
    std::lock_guard lock(loggerMutex());
    SetNaviLogWriter(hookWriter);
    closeFile(gpsLog);
    closeFile(mgpsLog);
    closeFile(downloadLog);
    closeFile(naviLog);
    // Tracks of where the car went: the owner's alone.
    gpsLog = OpenPrivateFile(strGPSLog);
    mgpsLog = OpenPrivateFile(strMGPSLog);
    downloadLog = OpenPrivateFile(strDLDLog);
    naviLog = OpenPrivateFile(strNaviLog);
    if (gpsLog == nullptr || mgpsLog == nullptr || downloadLog == nullptr) return 1;
    for (FILE* f : {gpsLog, mgpsLog, downloadLog, naviLog}) {
        if (f == nullptr) continue;
        std::fprintf(f, "%ld\n", now);
        std::fflush(f);
    }
    return 0;
}

bool Logger::DownloadsLogged() {
    std::lock_guard lock(loggerMutex());
    return downloadLog != nullptr;
}

int Logger::NaviLog(int kind, const void* data) {
    if (data == nullptr) return 0;
    std::lock_guard lock(loggerMutex());
    FILE* f = nullptr;
    switch (kind) {
        case kDownload: {
            if ((f = downloadLog) == nullptr) return 0;
            const auto& d = *static_cast<const DownloadInfo*>(data);
            std::fprintf(
                f, "type:%d size:%ld starttime:%ld endtime:%ld code:%d params:%s logID:%s md5:%s\n",
                d.type, long(d.size), d.starttime, d.endtime, d.code, d.params.c_str(),
                d.logID.c_str(), d.md5.c_str());
            break;
        }
        case kRawFix:
            if ((f = gpsLog) == nullptr) return 0;
            writeFix(f, *static_cast<const Location_info_t*>(data));
            break;
        case kMatchedFix:
            if ((f = mgpsLog) == nullptr) return 0;
            writeMatched(f, *static_cast<const Location_info_t*>(data));
            break;
        case kText: {
            if ((f = naviLog) == nullptr) return 0;
            const std::string stamp = formatTime("%Y-%m-%d-%H-%M-%S", long(std::time(nullptr)));
            std::fprintf(f, "%s %s \n", stamp.c_str(), static_cast<const char*>(data));
            break;
        }
        case kTrackFix:
            if ((f = gpsTrack) == nullptr) return 0;
            writeFix(f, *static_cast<const Location_info_t*>(data));
            break;
        default:
            return 0;
    }
    std::fflush(f);
    return 0;
}

int Logger::StopLog() {
    DataSize sizes;
    DataFetcher::GetDataSize(sizes);
    DownloadInfo summary;
    summary.type = 3;
    char params[160];
    std::snprintf(params, sizeof params, "log r-%d,n-%d,m-%d,t-%d,g-%d,l-%d", sizes.routeBytes,
                  sizes.networkBytes, sizes.mapMatchBytes, sizes.trafficBytes, sizes.pictureBytes,
                  sizes.linkBytes);
    summary.params = params;
    summary.size =
        (unsigned long)(int64_t(sizes.routeBytes) + sizes.networkBytes + sizes.mapMatchBytes +
                        sizes.trafficBytes + sizes.pictureBytes + sizes.linkBytes);
    summary.starttime = summary.endtime = long(std::time(nullptr));
    NaviLog(kDownload, &summary);

    std::lock_guard lock(loggerMutex());
    closeFile(gpsLog);
    closeFile(mgpsLog);
    closeFile(downloadLog);
    closeFile(naviLog);
    // Read back as files at rest: a FIFO in a log's place is refused, not waited on.
    std::string raw, matched, downloads, text;
    bool missing = false, refused = false;
    const std::pair<const std::string*, std::string*> files[] = {{&strGPSLog, &raw},
                                                                 {&strMGPSLog, &matched},
                                                                 {&strDLDLog, &downloads},
                                                                 {&strNaviLog, &text}};
    for (const auto& [name, bytes] : files) {
        std::string why;
        switch (ReadStoredFile(*name, kSessionLogLimitBytes, *bytes, &why)) {
            case StoredRead::kRead:
                break;
            case StoredRead::kMissing:
                missing = true;
                break;
            case StoredRead::kRefused:
            case StoredRead::kUnreadable:
                NaviConsoleLine(NaviConsoleLevel::kWarning,
                                "session log not packed: " + *name + " (" + why + ")");
                refused = true;
                break;
        }
    }
    // The next start truncates the files by these names: what does not read goes aside first,
    // with its session's files, under the time of this stop and a name that says they were not
    // packed (a session packed in the same second never takes their names).
    if (refused) {
        renameAll(formatTime("-%Y-%m-%d-%H-%M-%S", long(std::time(nullptr))) + ".unpacked");
        return 0;
    }
    if (missing) return 0;
    std::string line;
    std::size_t rawAt = 0, matchedAt = 0, downloadsAt = 0;
    long start = 0;
    if (nextLine(raw, rawAt, line)) start = std::strtol(line.c_str(), nullptr, 10);

    com::norvi::proto::Log log;
    log.set_logger_id(loggerId);
    log.set_version(kVersion);
    log.set_device_model(devModel);
    log.set_start_time(start);
    while (nextLine(raw, rawAt, line)) {
        FixLine f;
        if (parseFix(line.c_str(), f)) fillGps(log.add_gps(), f);
    }
    nextLine(matched, matchedAt, line);
    while (nextLine(matched, matchedAt, line)) packMatched(line.c_str(), log);
    nextLine(downloads, downloadsAt, line);
    while (nextLine(downloads, downloadsAt, line)) packDownload(line, log);

    const std::string bytes = log.SerializeAsString();
    Packed packed;
    uLongf length = compressBound(bytes.size());
    packed.compressed.resize(length);
    if (compress(packed.compressed.data(), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                 bytes.size()) == Z_OK) {
        packed.compressed.resize(length);
        packed.length = length;
    } else {
        packed.compressed.clear();
    }
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    packed.md5 = md5.toString();
    packed.kind = "GPS";
    lastPacked() = std::move(packed);

    renameAll(formatTime("-%Y-%m-%d-%H-%M-%S", start));
    return 0;
}

}  // namespace norvi::map::naviengine
