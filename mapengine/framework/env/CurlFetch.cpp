#include <curl/curl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string_view>

#include "mapengine/framework/env/Env.h"
#include "mapengine/utility/core/String.h"

namespace VodizIva {

namespace {

constexpr size_t kRefuse = size_t(-1);
std::atomic<long> stallSeconds{kFetchStallSeconds};

std::string trimmed(std::string s) {
    return std::move(trim(s));
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// One easy handle per fetching thread, kept so that its connections are reused.
struct Handle {
    Handle() {
        static CurlGlobal global;
        curl = curl_easy_init();
    }
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
    CURL* curl = nullptr;
};

struct Transfer {
    const FetchRequest& request;
    FetchReply& reply;
    bool tooLarge = false;
    // The library stops at the declared length and calls that success; it says only in its
    // trace that the read went on past it.
    bool excess = false;
    bool cancelled() const { return request.cancelled && request.cancelled(); }
};

// The library hands the body over decoded, a piece at a time, so counting here stops a
// compressed reply before it inflates any further.
size_t onData(void* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled()) return kRefuse;
    const size_t bytes = size * count;
    if (bytes > t->request.maxReplyBytes - t->reply.body.size()) {
        t->tooLarge = true;
        return kRefuse;
    }
    t->reply.body.append(static_cast<const char*>(data), bytes);
    return bytes;
}

size_t onHeader(void* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled()) return kRefuse;
    const size_t bytes = size * count;
    const std::string line = trimmed(std::string(static_cast<const char*>(data), bytes));
    if (line.empty()) return bytes;
    const size_t colon = line.find(':');
    // emplace keeps the first value of a repeated name.
    if (colon == std::string::npos)
        t->reply.headers.emplace(line, "");
    else
        t->reply.headers.emplace(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    return bytes;
}

int onTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_TEXT &&
        std::string_view(data, size).find("Excess found") != std::string_view::npos)
        static_cast<Transfer*>(user)->excess = true;
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled() ? 1 : 0;
}

// Bytes a server sent past the declared length wait unread on the connection the library
// keeps: nothing may follow a whole reply there. Such a connection is shut down, so that the
// library finds it dead instead of reading them as the next reply.
bool bytesWaitPastTheReply(CURL* curl, bool excess) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        return excess;
    char byte = 0;
    excess = excess || ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    if (excess) ::shutdown(socket, SHUT_RDWR);
    return excess;
}

// A body shorter than its declared length the library reports itself (a partial file).
bool longerThanDeclared(CURL* c, const Transfer& t) {
    curl_off_t declared = -1, received = 0;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (declared == -1) return false;
    return bytesWaitPastTheReply(c, t.excess || received != declared);
}

}  // namespace

void test::setFetchStallSeconds(long seconds) {
    stallSeconds = seconds;
}

FetchReply Env::fetch(const FetchRequest& request) {
    thread_local Handle handle;
    FetchReply reply;
    CURL* c = handle.curl;
    if (c == nullptr) return reply;
    Transfer t{request, reply};
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.fields.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.fields.c_str());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &onTrace);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(request.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(request.timeoutSeconds));
    // The progress callback lets a cancel stop a transfer that receives nothing.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ":" + value).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (code == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    if (code != CURLE_OK || t.tooLarge || t.cancelled() ||
        (reply.status == 200 && longerThanDeclared(c, t))) {
        reply.status = 0;
        std::string().swap(reply.body);
        reply.headers.clear();
    }
    return reply;
}

long long Env::currentTimeMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Env::clockIsManual() {
    return false;
}

std::string Env::serviceAddress(const std::string&) {
    return {};
}

}  // namespace VodizIva
