#include "naviengine/src/DataFetcher.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "naviengine/src/FetcherWaits.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/PrivateFile.h"

namespace norvi::map::naviengine {

// Empty until the host names the route service: a request then fails at once instead of asking
// a name server for a host that is not there.
std::string DataFetcher::urlServer;
std::string DataFetcher::traceFolder;
const std::string DataFetcher::dirRoute = "route/";
const std::string DataFetcher::dirMM = "mapmatch/";
const std::string DataFetcher::dirFavorites = "favorites/";
const std::string DataFetcher::dirLinkTopology = "link/topology/";
const std::string DataFetcher::dirTraffic = "traffic/detail/";
const std::string DataFetcher::strDataType[2] = {"json", "pb"};
// Index 0: no explicit proxy. 1 and 2: the WAP gateways of the two mobile operators.
const char* const DataFetcher::apnProxy[3] = {nullptr, "http://10.0.0.172:80",
                                              "http://10.0.0.200:80"};
std::atomic<int> DataFetcher::apnIndex{0};
std::atomic<int> DataFetcher::failurePauseMs{3000};
std::atomic<int> DataFetcher::transferDeadlineMs{30000};

std::mutex DataFetcher::settingsMutex;
int DataFetcher::dataType = DATA_TYPE_PB;
std::string DataFetcher::strUUID = "NULL";
std::string DataFetcher::strUPrams = "&moblog=d:NOT_REAL_DEV_ID,u:NOT_REAL_UNIQUE_ID,pd:-1";
std::string DataFetcher::strOptTactics = "0";
std::string DataFetcher::strTemplateVersion = "-1";
std::atomic<bool> DataFetcher::isStartRequest{false};
std::atomic<uint64_t> DataFetcher::cancelGeneration{0};
std::atomic<int32_t> DataFetcher::networkBytes{0};
std::atomic<int32_t> DataFetcher::mapMatchBytes{0};
std::atomic<int32_t> DataFetcher::routeBytes{0};
std::atomic<int32_t> DataFetcher::pictureBytes{0};
std::atomic<int32_t> DataFetcher::linkBytes{0};
std::atomic<int32_t> DataFetcher::trafficBytes{0};

namespace {

// Where a transfer's decoded bytes go, and how many it may still take.
struct ReplySink {
    std::iostream* stream;
    size_t written = 0;
    size_t limit = 0;
};

// The library hands over the reply decoded, a piece at a time, so counting here bounds what a
// compressed reply can inflate to before the rest of it is ever decoded.
size_t my_write_callback(char* data, size_t size, size_t count, void* userData) {
    if (userData == nullptr) return 0;
    auto* sink = static_cast<ReplySink*>(userData);
    const size_t bytes = size * count;
    // Too much ends the transfer as a write failure, which fails the request.
    if (bytes > sink->limit - sink->written) return 0;
    sink->stream->write(data, static_cast<std::streamsize>(bytes));
    sink->stream->flush();
    sink->written += bytes;
    return bytes;
}

// The library's own trace, kept in the trace file when there is one; it is also where the
// library says that a read went on past the declared length (it stops at the length and
// reports success), which makes the reply a length mismatch.
struct TraceWatch {
    FILE* trace = nullptr;
    bool excess = false;
};

int trace_callback(CURL*, curl_infotype type, char* data, size_t size, void* client) {
    auto* watch = static_cast<TraceWatch*>(client);
    const std::string_view text(data, size);
    if (type == CURLINFO_TEXT && text.find("Excess found") != std::string_view::npos)
        watch->excess = true;
    if (watch->trace == nullptr) return 0;
    const char* prefix = type == CURLINFO_TEXT         ? "* "
                         : type == CURLINFO_HEADER_IN  ? "< "
                         : type == CURLINFO_HEADER_OUT ? "> "
                                                       : nullptr;
    if (prefix != nullptr) {
        std::fputs(prefix, watch->trace);
        std::fwrite(data, 1, size, watch->trace);
    }
    return 0;
}

// The library reads no further than the declared length, so bytes a server sent past it wait
// unread on the connection it keeps: nothing may follow a whole reply there.
bool BytesWaitPastTheReply(CURL* curl) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        return false;
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// What the progress callback needs to tell whether a cancel came after its transfer began.
struct CancelWatch {
    const std::atomic<uint64_t>* generation;
    uint64_t atEntry;
    bool cancelled() const { return generation->load() != atEntry; }
};
// The pause after a failed transfer, which a cancel of transfers or an ended session cuts short:
// both reach every transfer under way when they come, also one not yet pausing.
std::mutex pauseMutex;
std::condition_variable pauseEnded;
std::atomic<uint64_t> pauseGeneration{0};  // changed under pauseMutex
// Read by tests through FetcherWaits.h.
std::atomic<uint64_t> cancelLooks{0};
std::atomic<uint64_t> pausesCutShort{0};
std::atomic<uint64_t> pausesWaitedOut{0};

void pauseAfterFailure(std::chrono::milliseconds length, const CancelWatch& watch,
                       uint64_t pausesAtEntry) {
    std::unique_lock lock(pauseMutex);
    const bool cutShort = pauseEnded.wait_for(
        lock, length, [&] { return watch.cancelled() || pauseGeneration.load() != pausesAtEntry; });
    ++(cutShort ? pausesCutShort : pausesWaitedOut);
}

int process_callback(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    ++cancelLooks;
    return static_cast<const CancelWatch*>(client)->cancelled() ? 1 : 0;
}

// The library's global state must be set up once, before any transfer and never concurrently
// with one; it lives until the process ends.
void InitTransferLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace

int DataFetcher::DoHttpGet(const std::string& url, std::iostream* stream, unsigned long& size,
                           int& code) {
    // Read first: a cancel requested from here on ends this transfer, an earlier one does not.
    const CancelWatch watch{&cancelGeneration, cancelGeneration.load()};
    const uint64_t pausesAtEntry = pauseGeneration.load();
    InitTransferLibraryOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr || stream == nullptr) {
        if (curl != nullptr) curl_easy_cleanup(curl);
        return kNaviNoTransferHandle;
    }
    const std::string folder = GetTraceFolder();
    TraceWatch traceWatch;
    FILE*& trace = traceWatch.trace;
    trace = folder.empty() ? nullptr : OpenPrivateFile(folder + "/NetLog.log");
    ReplySink sink{stream, 0, kMaxReplyBytes};
    auto finish = [&](int result) {
        curl_easy_cleanup(curl);
        if (trace != nullptr) std::fclose(trace);
        return result;
    };
    auto failed = [&] {
        if (const int ms = failurePauseMs.load(); ms > 0)
            pauseAfterFailure(std::chrono::milliseconds(ms), watch, pausesAtEntry);
        return finish(kNaviTransferFailed);
    };

    // The trace goes to its file only; without the file there is no trace, not a flood on stderr.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, trace_callback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, static_cast<void*>(&traceWatch));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(transferDeadlineMs.load()));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 10240L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, my_write_callback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, process_callback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<CancelWatch*>(&watch));
    const int proxyIndex = apnIndex.load();
    if (proxyIndex > 0 && proxyIndex < 3)
        curl_easy_setopt(curl, CURLOPT_PROXY, apnProxy[proxyIndex]);

    std::streampos before = stream->tellp();
    if (before == std::streampos(-1)) before = 0;
    // Cancelled while the transfer was being set up: it never starts.
    const CURLcode result = watch.cancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
    code = static_cast<int>(result);
    auto written = [&] {
        std::streampos after = stream->tellp();
        if (after == std::streampos(-1)) after = before;
        return static_cast<unsigned long>(after - before);
    };
    if (result == CURLE_PARTIAL_FILE) {
        // libcurl ends a body shorter than its Content-Length by itself: the size check failed.
        NaviConsoleLine(NaviConsoleLevel::kWarning, "data size verify failed!");
        size = written();
        return finish(kNaviBadReply);
    }
    if (result != CURLE_OK) return failed();

    size = written();
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        size = 0;
        return finish(static_cast<int>(status));
    }

    if (trace != nullptr) {
        std::fclose(trace);
        trace = nullptr;
    }
    curl_off_t received = 0;
    curl_off_t declared = -1;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if ((declared != -1 && received != declared) || traceWatch.excess ||
        (declared != -1 && BytesWaitPastTheReply(curl))) {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "data size verify failed!");
        return finish(kNaviBadReply);
    }
    NaviConsoleLine(NaviConsoleLevel::kDebug,
                    "RRRRRRRRRRR Data size is ======>" + std::to_string(received));
    long headerBytes = 0;
    long requestBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headerBytes);
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    size = static_cast<unsigned long>(received + headerBytes + requestBytes);
    return finish(0);
}

void DataFetcher::setUrlService(const std::string& url) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    urlServer = url;
}

std::string DataFetcher::getUrlService() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return urlServer;
}

void DataFetcher::SetTraceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    traceFolder = folder;
    while (traceFolder.size() > 1 && traceFolder.back() == '/') traceFolder.pop_back();
}

std::string DataFetcher::GetTraceFolder() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return traceFolder;
}

void DataFetcher::ClearDataSize() {
    for (auto* counter :
         {&networkBytes, &mapMatchBytes, &routeBytes, &pictureBytes, &linkBytes, &trafficBytes})
        counter->store(0);
}

void DataFetcher::GetDataSize(DataSize& out) {
    out.networkBytes = networkBytes.load();
    out.mapMatchBytes = mapMatchBytes.load();
    out.routeBytes = routeBytes.load();
    out.pictureBytes = pictureBytes.load();
    out.linkBytes = linkBytes.load();
    out.trafficBytes = trafficBytes.load();
}

void DataFetcher::SetDataType(int type) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    dataType = (type >= 2 || type < 0) ? DATA_TYPE_JSON : type;
}

int DataFetcher::GetDataType() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return dataType;
}

void DataFetcher::SetUUID(const std::string& uuid) {
    if (uuid.empty()) return;
    std::lock_guard<std::mutex> lock(settingsMutex);
    strUUID = uuid;
}

void DataFetcher::SetUsrParams(const std::string& params) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    strUPrams = params.empty() ? std::string() : "&" + params;
}

void DataFetcher::SetOptTactics(const std::string& tactics) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    strOptTactics = tactics;
}

void DataFetcher::SetTemplateVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    strTemplateVersion = version;
}

std::string DataFetcher::GetTemplateVersion() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return strTemplateVersion;
}

void DataFetcher::SetCurlCancelFlag(bool cancel) {
    if (!cancel) return;
    cancelGeneration.fetch_add(1);
    EndFailurePauses();
}

void DataFetcher::EndFailurePauses() {
    {
        std::lock_guard lock(pauseMutex);
        pauseGeneration.fetch_add(1);
    }
    pauseEnded.notify_all();
}

void DataFetcher::AddPictureBytes(unsigned long size) {
    AddBytes(pictureBytes, size);
}

void DataFetcher::SetStartRequest() {
    isStartRequest.store(true);
}

namespace test {

uint64_t transferCancelLooks() {
    return cancelLooks.load();
}
uint64_t failurePausesCutShort() {
    return pausesCutShort.load();
}
uint64_t failurePausesWaitedOut() {
    return pausesWaitedOut.load();
}

}  // namespace test

}  // namespace norvi::map::naviengine
