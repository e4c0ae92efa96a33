#pragma once

#include <atomic>
#include <map>
#include <string>

#include "mapengine/framework/env/Env.h"

namespace VodizIva {

// The engine's blocking HTTP client: through the installed environment (Env) when the host
// gave one, else through the engine's own, each bounding the transfer as Env.h says. A client
// belongs to one thread at a time; only the cancel mark may be written from another thread.
class CHttpClient {
  public:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // 0 when the server answered 200 with a whole reply within its bounds; otherwise 52 with
    // `body` emptied.
    int Get(const std::string& url, std::string& body);
    int Post(const std::string& url, const std::string& fields, std::string& body);

    // Request headers persist for the client's life; the value set last wins.
    void setRequestHeader(std::string name, std::string value);
    void setRequestLastModified(std::string value);
    void setRequestEtag(std::string value);

    std::string getResponseHeader(std::string name);
    std::string getResponseLastModified();
    std::string getResponseEtag();
    std::string getResponseExpires();
    long long getResponseMaxAge();

    // Arms cancellation for the task about to run on this client: a `cancel` naming the same id
    // aborts its transfer, also one that is stalled.
    void setRunningTaskId(int taskId);
    // Called from any thread.
    void cancel(int taskId) { cancelMark = taskId; }

    std::atomic<bool> cancelCheck{false};
    std::atomic<int> cancelMark{0};
    std::atomic<int> runningTaskId{0};
    int timeout = kFetchDeadlineSeconds;
    std::string* body = nullptr;
    long statusCode = 0;

  private:
    void setGetOptions(const std::string& url);
    void setPostOptions(const std::string& url, const std::string& fields);
    int doHttpRequest();
    int fetchThrough(Env& env);
    bool cancelled() const;

    HeaderMap responseHeaders_;
    std::string url_;
    std::string fields_;
    bool post_ = false;
    std::map<std::string, std::string> requestHeaders_;
};

}  // namespace VodizIva
