#pragma once

// The upload queue of a run: up to ten packages in flight, one retry each, results on main.
// Everything here runs on the main thread.
#include <memory>
#include <string>

#include "speech/NVMSettingConfig.h"

namespace net {
class Request;
class RequestQueue;
}  // namespace net

class NVMHTTPRequestDelegate {
  public:
    virtual ~NVMHTTPRequestDelegate() = default;
    // A request answered with status 200.
    virtual void requestDemoSuccFinished(net::Request& request) = 0;
    // A request that failed on its last attempt; `code` is the client's error code (0 for
    // a reply whose status was not 200).
    virtual bool queueDemoFailFinishedStatus(bool failed, int code) = 0;
    virtual bool queueDemoSuccFinishedStatus(bool finished) = 0;
};

class NVMHTTPRequest {
  public:
    explicit NVMHTTPRequest(NVMSettingConfig config = NVMSettingConfig());
    ~NVMHTTPRequest();

    void setDelegate(std::weak_ptr<NVMHTTPRequestDelegate> d) { delegate_ = std::move(d); }
    void postRequestQueue(std::shared_ptr<net::Request> request, bool retry = false);
    void doPostRequestQueue(std::shared_ptr<net::Request> request);
    // Cancels everything and goes quiet for good.
    void stopRequestQueue();
    bool isStopped() const { return stopped_; }
    int count() const;

    void requestStarted_tl(net::Request& request);
    void requestFinished_tl(net::Request& request);
    void requestFailed_tl(net::Request& request);
    void queueFinished_tl(bool failed, const net::Request* request);

    static int attemptOf(const net::Request& request);
    static std::string nameOf(const net::Request& request);

  private:
    void retry(net::Request& request);

    NVMSettingConfig config_;
    std::unique_ptr<net::RequestQueue> networkQueue_;
    std::weak_ptr<NVMHTTPRequestDelegate> delegate_;
    bool stopped_ = false;
};
