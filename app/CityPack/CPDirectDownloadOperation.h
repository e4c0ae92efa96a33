#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>

#include "app/CityPack/NVMCityPack.h"
#include "platform/dispatch/Operation.h"
#include "platform/net/Connection.h"

// Downloads one pack into its temporary file, resuming from the bytes already there, then
// checks the file, moves it into place and imports it. Every connection callback runs on the
// service's one download thread.
class CPDirectDownloadOperation : public dispatch::Operation, public net::ConnectionDelegate {
  public:
    // The operation's own life, beside the queue's.
    enum State : int16_t {
        kPaused = -1,
        kReady = 1,      // created
        kExecuting = 2,  // start ran and the request went out
        kFinished = 3,   // completed, failed, paused or cancelled
    };
    static constexpr double kRequestTimeoutSeconds = 30;
    // Slower than this over the request's time-out is a stalled transfer, which times out.
    static constexpr int64_t kStalledBytesPerSecond = 512;
    // Time-outs resend the request from the file's end; past this many in one operation the
    // server is taken as unable to deliver and the pack fails as a network failure, retried
    // later by its timer.
    static constexpr int kMaxTimeoutRetries = 3;
    // Tests shorten the time-out and make fewer retries; every request made afterwards takes
    // them.
    static void setRequestTimeout(double seconds);
    static double requestTimeout();
    static void setMaxTimeoutRetries(int retries);

    CPDirectDownloadOperation(NVMCityPackPtr pack, NVMCityPackService& service);
    ~CPDirectDownloadOperation() override;

    const NVMCityPackPtr& pack() const { return pack_; }
    State state() const;
    void cancel();
    bool isCancelledDownload() const;

    // Writes to the temporary file go through this; tests put a full disk behind it.
    using Writer = std::function<ssize_t(int fd, const void* data, size_t size)>;
    static void setWriter(Writer writer);

    void main() override;
    void didReceiveResponse(net::Connection&, const net::URLResponse& response) override;
    void didReceiveData(net::Connection&, const net::Bytes& data) override;
    void didFinishLoading(net::Connection&) override;
    void didFail(net::Connection&, const ns::Error& error) override;

  private:
    void start();
    void download();
    bool openTempFile(bool truncate);
    void completeDownload();
    bool installPackage(const std::string& temp, const std::string& path);
    // The most bytes the pack's file may hold: the catalogue's size; none (0 or less) refuses
    // the download.
    int64_t sizeBound() const;
    void refusePack(const std::string& why);
    void didFinishDownloading();
    void setState(State s);
    std::string tempPath() const;

    NVMCityPackPtr pack_;
    NVMCityPackService& service_;
    mutable std::recursive_mutex lock_;
    State state_ = kReady;
    bool started_ = false;
    bool cancelled_ = false;
    bool rangeAsked_ = false;
    std::shared_ptr<net::Connection> connection_;
    int fd_ = -1;
    double lastStored_ = -1e9;
    int64_t received_ = 0;  // bytes in the temporary file
    int timeouts_ = 0;
    // Why the downloaded package was not installed: the disk's (a move that failed, the file
    // gone) unless the data store would not take the bytes, or they are another city's or
    // version's, which is the server's fault.
    NVMCityPackFailedReason installFailure_ = kNVMCityPackFailedStorage;
};
