#include "naviengine/src/model/GarminGenerator.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/NaviResult.h"

#include <dirent.h>
#include <png.h>
#include <pthread.h>
#include <unistd.h>
#include <webp/decode.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/StoredFile.h"
#include "naviengine/src/guidance/Logger.h"

namespace norvi::map::naviengine {

// Downloads run on detached threads that may outlive main: what they read and write is never
// destroyed, so the process's exit cannot pull it from under them.
std::string& GarminGenerator::strDir = *new std::string();
std::string& GarminGenerator::picVersion = *new std::string();
std::map<std::string, std::string>& GarminGenerator::mapState =
    *new std::map<std::string, std::string>();
bool GarminGenerator::bCheckedCache = false;

namespace {

pthread_mutex_t GarminMtx = PTHREAD_MUTEX_INITIALIZER;
std::atomic<unsigned> g_downloadSerial{0};

// The downloads still running. Their threads are detached, so the process's exit waits for
// them (each is bounded by its transfer's deadline) before it destroys what they read: the
// engine's request settings and logs.
struct Downloads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Downloads& downloads() {
    static auto* d = new Downloads();
    return *d;
}

void waitForDownloads() {
    Downloads& d = downloads();
    std::unique_lock lock(d.mutex);
    d.ended.wait_for(lock, std::chrono::seconds(90), [&d] { return d.running == 0; });
}

void downloadEnded() {
    Downloads& d = downloads();
    std::lock_guard lock(d.mutex);
    --d.running;
    d.ended.notify_all();
}
const char* const kConfigName = "picVerConfig.config";
// The version file holds one short word.
constexpr size_t kConfigLimitBytes = 4096;
// A junction picture is shown on the phone's screen and never larger than it: the tall screen
// is 320x568 points at scale 2, 640x1136 pixels, in either orientation. The size is read from
// the picture's header before any pixel is decoded; a picture that claims more is a bad reply,
// not a gigabyte and minutes of decoding (a 32-byte WebP may claim 16383x16383 pixels).
constexpr int kMaxPictureSidePixels = 1136;
constexpr int64_t kMaxPicturePixels = int64_t(640) * 1136;

bool FitsTheScreen(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxPictureSidePixels &&
           height <= kMaxPictureSidePixels && int64_t(width) * height <= kMaxPicturePixels;
}

const char* const kStatusNames[] = {
    "OK",        "OUT_OF_MEMORY", "INVALID_PARAM",  "BITSTREAM_ERROR", "UNSUPPORTED_FEATURE",
    "SUSPENDED", "USER_ABORT",    "NOT_ENOUGH_DATA"};

std::string AfterLastSlash(const std::string& url) {
    const size_t at = url.rfind('/');
    return at == std::string::npos ? url : url.substr(at + 1);
}

std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// A picture the service sent that cannot be made a file is worth a line in the host's log; the
// terminal is not the place for it.
void Warn(const std::string& line) {
    NaviConsoleLine(NaviConsoleLevel::kWarning, line);
}

void LogText(const std::string& text) {
    Logger::NaviLog(Logger::kText, text.c_str());
}

void error_function(png_structp png, png_const_charp /*message*/) {
    longjmp(png_jmpbuf(png), 1);
}

}  // namespace

GarminGenerator::GarminGenerator(const std::string& dir, const std::string& version) {
    pthread_mutex_lock(&GarminMtx);
    strDir = dir;
    picVersion = version;
    const bool scan = !bCheckedCache;
    pthread_mutex_unlock(&GarminMtx);
    if (scan) {
        listFile(dir, "png");
        bCheckedCache = true;
    }
}

void GarminGenerator::ResetCache() {
    pthread_mutex_lock(&GarminMtx);
    mapState.clear();
    bCheckedCache = false;
    pthread_mutex_unlock(&GarminMtx);
}

int GarminGenerator::listFile(const std::string& dir, const std::string& extensions) {
    const std::string config = dir + kConfigName;
    bool current = false;
    // A FIFO or a folder in the version file's place is refused, not waited on: the cache it
    // speaks for is taken as out of date, and pictures are fetched anew.
    std::string text, why;
    if (const StoredRead how = ReadStoredFile(config, kConfigLimitBytes, text, &why);
        how == StoredRead::kRefused || how == StoredRead::kUnreadable)
        Warn("picture cache version not read: " + config + " (" + why + ")");
    std::istringstream words(text);
    std::string word;
    current = (words >> word) && word == picVersion;
    if (!current && !ReplaceStoredFile(config, picVersion + "\r\n", 0644, &why))
        Warn("picture cache version not written: " + config + " (" + why + ")");
    std::set<std::string> wanted;
    for (const std::string& e : split(extensions, ',')) wanted.insert(e);

    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    closedir(d);
    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || wanted.count(name.substr(dot + 1)) == 0) continue;
        const std::string path = strDir + name;
        if (current) {
            pthread_mutex_lock(&GarminMtx);
            mapState.emplace(WithoutExtension(path) + ".webp", path);
            pthread_mutex_unlock(&GarminMtx);
            NaviConsoleLine(NaviConsoleLevel::kDebug, "cached:" + path);
        } else {
            std::remove(path.c_str());
            NaviConsoleLine(NaviConsoleLevel::kDebug, "GARMIN OUT OF DATE, removed:" + path);
        }
    }
    return 0;
}

bool GarminGenerator::WaitForDownloads(double seconds) {
    Downloads& d = downloads();
    std::unique_lock lock(d.mutex);
    return d.ended.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&d] { return d.running == 0; });
}

int GarminGenerator::Check(const std::string& url, std::string& path) {
    pthread_mutex_lock(&GarminMtx);
    const std::string key = strDir + AfterLastSlash(url);
    auto it = mapState.find(key);
    if (it == mapState.end()) {
        pthread_mutex_unlock(&GarminMtx);
        StartDownload(url);
        return 2;
    }
    const std::string value = it->second;
    pthread_mutex_unlock(&GarminMtx);
    if (value.empty()) return 1;
    path = value;
    return 0;
}

int GarminGenerator::StartDownload(const std::string& url) {
    pthread_mutex_lock(&GarminMtx);
    mapState.emplace(strDir + AfterLastSlash(url), std::string());
    pthread_mutex_unlock(&GarminMtx);
    // Registered after the engine's settings were made, the wait runs before they go.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(waitForDownloads); });
    {
        std::lock_guard lock(downloads().mutex);
        ++downloads().running;
    }
    auto* copy = new std::string(url);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &GarminGenerator::downloadGarmin, copy) != 0) {
        delete copy;
        downloadEnded();
        return 0;
    }
    pthread_detach(thread);
    return 1;
}

void* GarminGenerator::downloadGarmin(void* arg) {
    // Declared first, so that it counts the download ended after everything else it holds.
    struct Ended {
        ~Ended() { downloadEnded(); }
    } ended;
    if (arg == nullptr) return nullptr;
    std::unique_ptr<std::string> url(static_cast<std::string*>(arg));
    pthread_mutex_lock(&GarminMtx);
    const std::string dir = strDir;
    pthread_mutex_unlock(&GarminMtx);
    const std::string key = dir + AfterLastSlash(*url);
    const std::string pngPath = WithoutExtension(key) + ".png";
    // One scratch file per download, in the cache folder, so that downloads started in the
    // same second never share one.
    const std::string temp =
        dir + "GarminCache_" + std::to_string(static_cast<long>(time(nullptr))) + "_" +
        std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(g_downloadSerial++);
    int decoded = kNaviBadReply;
    // What an earlier process of the same id left at the name goes first: the scratch file is
    // made new, never a FIFO that would hold the download's writes once its buffer fills.
    std::remove(temp.c_str());
    {
        std::fstream file(temp, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        DownloadInfo info;
        unsigned long size = 0;
        int code = 0;
        const int result =
            file ? DataFetcher::DoHttpGet(*url, &file, size, code) : kNaviNoTransferHandle;
        if (result != 0) {
            LogText("Download Garmin Error------" + key);
        } else {
            // Counted before the picture is offered, so whoever sees it also sees its bytes.
            DataFetcher::AddPictureBytes(size);
            const long start = static_cast<long>(time(nullptr));
            file.flush();
            pthread_mutex_lock(&GarminMtx);
            decoded = DecodeToPng(pngPath, file);
            pthread_mutex_unlock(&GarminMtx);
            info.type = kDownloadPicture;
            info.size = size;
            info.starttime = start;
            info.endtime = static_cast<long>(time(nullptr));
            info.params = "no";
            info.code = code;
            info.logID = decoded == 0 ? "no_logid" : "no_logid_error_decode-----" + key;
            Logger::NaviLog(Logger::kDownload, &info);
        }
    }
    std::remove(temp.c_str());
    // Offered once its scratch file is gone: whoever sees the picture finds nothing half done.
    if (decoded == 0) {
        pthread_mutex_lock(&GarminMtx);
        mapState[key] = pngPath;
        pthread_mutex_unlock(&GarminMtx);
    }
    return nullptr;
}

int GarminGenerator::DecodeToPng(const std::string& path, std::iostream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (length <= 0) {
        Warn(path + " Unzip Error");
        return length < 0 ? kNaviStreamUnreadable : kNaviBadReply;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    stream.read(reinterpret_cast<char*>(bytes.data()), length);
    if (stream.gcount() != length) return kNaviBadReply;
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    LogText("GarminName:" + path + " MD5:" + md5.toString() + "\n");

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        Warn("Library version mismatch!");
        return kNaviBadReply;
    }
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
        Warn("Decoding of " + path + " failed.");
        return kNaviBadReply;
    }
    if (!FitsTheScreen(config.input.width, config.input.height)) {
        Warn("Decoding of " + path + " failed.");
        LogText("Garmin refused: " + path + " claims " + std::to_string(config.input.width) + "x" +
                std::to_string(config.input.height) + " pixels\n");
        return kNaviBadReply;
    }
    config.output.colorspace = config.input.has_alpha ? MODE_RGBA : MODE_RGB;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    if (status != VP8_STATUS_OK) {
        const int s = static_cast<int>(status);
        Warn("Decoding of " + path + " failed.");
        Warn("Status: " + std::to_string(s) + " (" + (s >= 0 && s < 8 ? kStatusNames[s] : "?") +
             ")");
        WebPFreeDecBuffer(&config.output);
        return kNaviBadReply;
    }
    // Made in memory, then written aside, synced and renamed once complete: a half-written
    // picture never carries the name the next start would register, and nothing already
    // standing beside it is opened (a FIFO there would be waited on).
    char* png = nullptr;
    size_t pngLength = 0;
    FILE* out = ::open_memstream(&png, &pngLength);
    bool ok = out != nullptr && WritePNG(out, &config.output);
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    WebPFreeDecBuffer(&config.output);
    std::string why;
    ok = ok && ReplaceStoredFile(path, std::string_view(png, pngLength), 0644, &why);
    std::free(png);
    if (!ok) {
        Warn("Open File " + path + " Error!" + (why.empty() ? "" : " (" + why + ")"));
        return kNaviBadReply;
    }
    return 0;
}

bool GarminGenerator::WritePNG(FILE* file, const WebPDecBuffer* buffer) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_function, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const bool rgba = buffer->colorspace == MODE_RGBA;
    const int width = buffer->width;
    const int height = buffer->height;
    const uint8_t* rgb = buffer->u.RGBA.rgba;
    const int stride = buffer->u.RGBA.stride;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<ptrdiff_t>(y) * stride));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace norvi::map::naviengine
