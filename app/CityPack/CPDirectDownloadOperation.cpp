#include "app/CityPack/CPDirectDownloadOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/CityPack/NVMCityPackService.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "platform/net/Error.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Thread.h"

namespace {
std::mutex writerMutex;
CPDirectDownloadOperation::Writer& writer() {
    static auto* w = new CPDirectDownloadOperation::Writer;
    return *w;
}

ssize_t writeChunk(int fd, const void* data, size_t size) {
    CPDirectDownloadOperation::Writer w;
    {
        std::lock_guard lock(writerMutex);
        w = writer();
    }
    if (w) return w(fd, data, size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? ssize_t(done) : n;
        done += size_t(n);
    }
    return ssize_t(done);
}

// The total after the last "/" of a Content-Range, or Content-Length; 0 when neither says (or
// the range's total is "*"), nothing when the one that speaks is no count of bytes.
std::optional<int64_t> totalOf(const net::URLResponse& response) {
    if (auto it = response.headers.find("Content-Range"); it != response.headers.end()) {
        const auto slash = it->second.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string_view total = std::string_view(it->second).substr(slash + 1);
            if (total == "*") return 0;
            return ns::json::textInteger(total, 0, INT64_MAX);
        }
    }
    if (auto it = response.headers.find("Content-Length"); it != response.headers.end())
        return ns::json::textInteger(it->second, 0, INT64_MAX);
    return 0;
}

std::atomic<double> requestTimeoutSeconds{CPDirectDownloadOperation::kRequestTimeoutSeconds};
std::atomic<int> maxTimeoutRetries{CPDirectDownloadOperation::kMaxTimeoutRetries};

// Progress is rebuilt from the file's size on every request, so the record need not be
// written for every chunk; once in this interval keeps a cut cheap to recover from.
constexpr double kProgressStoreIntervalSeconds = 0.5;
}  // namespace

void CPDirectDownloadOperation::setRequestTimeout(double seconds) {
    requestTimeoutSeconds = seconds;
}

double CPDirectDownloadOperation::requestTimeout() {
    return requestTimeoutSeconds.load();
}

void CPDirectDownloadOperation::setMaxTimeoutRetries(int retries) {
    maxTimeoutRetries = retries;
}

int64_t CPDirectDownloadOperation::sizeBound() const {
    return pack_->size();
}

// Bytes that are not the pack the catalogue describes cannot be trusted: the file starts over.
void CPDirectDownloadOperation::refusePack(const std::string& why) {
    ns::Log::error("city pack refused: " + why);
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    ns::files::removeAll(tempPath());
    received_ = 0;
    pack_->didFailedForReason(kNVMCityPackFailedDownload);
    cancel();
}

void CPDirectDownloadOperation::setWriter(Writer w) {
    std::lock_guard lock(writerMutex);
    writer() = std::move(w);
}

CPDirectDownloadOperation::CPDirectDownloadOperation(NVMCityPackPtr pack,
                                                     NVMCityPackService& service)
    : dispatch::Operation(true), pack_(std::move(pack)), service_(service) {}

CPDirectDownloadOperation::~CPDirectDownloadOperation() {
    if (connection_) connection_->cancel();
    if (fd_ >= 0) ::close(fd_);
}

CPDirectDownloadOperation::State CPDirectDownloadOperation::state() const {
    std::lock_guard lock(lock_);
    return state_;
}

bool CPDirectDownloadOperation::isCancelledDownload() const {
    std::lock_guard lock(lock_);
    return cancelled_;
}

void CPDirectDownloadOperation::setState(State s) {
    std::lock_guard lock(lock_);
    if (state_ == kFinished) return;
    if (state_ == kReady && s == kFinished && !cancelled_) return;
    if (state_ == kPaused && s != kReady) return;
    state_ = s;
}

std::string CPDirectDownloadOperation::tempPath() const {
    return service_.baseDir() + "/" + pack_->downloadingTempFileName();
}

void CPDirectDownloadOperation::main() {
    start();
}

void CPDirectDownloadOperation::start() {
    std::lock_guard lock(lock_);
    started_ = true;
    if (cancelled_) return;
    setState(kExecuting);
    if (pack_->downloadingTempFileName().empty()) {
        char ext[32];
        std::snprintf(ext, sizeof ext, ".%x", unsigned(int64_t(ns::Clock::sinceReferenceDate())));
        pack_->setDownloadingTempFileName(NVMCityPack::lastPathComponent(pack_->downloadUrl()) +
                                          ext);
    }
    if (!ns::files::exists(tempPath())) {
        ns::files::writeAtomically(tempPath(), "");
        NVMCityPackService::disableMobileBackupForFileAtPath(tempPath());
    }
    if (!openTempFile(false)) {
        ns::Log::error("write city pack file failed: " + tempPath());
        pack_->didFailedForReason(kNVMCityPackFailedStorage);
        didFinishDownloading();
        return;
    }
    download();
}

bool CPDirectDownloadOperation::openTempFile(bool truncate) {
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    const std::string path = tempPath();
    for (bool setAside = false;; setAside = true) {
        // Not blocking: a FIFO in the part's place would hold the download thread for good. Not
        // through a link: the part resumed is the one this store left, never a file named for it.
        fd_ = ::open(path.c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                         O_NOFOLLOW | (truncate ? O_TRUNC : 0),
                     0644);
        const int error = errno;
        if (fd_ < 0 && error != EISDIR && error != ENXIO && error != ELOOP) {
            ns::Log::error("city pack part " + path + " cannot be opened: " + std::strerror(error));
            return false;
        }
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            if (setAside) NVMCityPackService::disableMobileBackupForFileAtPath(path);
            return true;
        }
        if (fd_ >= 0) ::close(fd_), fd_ = -1;
        if (setAside) return false;
        // What stands in the part's place holds no part of a pack: it is kept for a look, and
        // the pack starts over in a new part.
        const auto aside = ns::files::setAside(path, ".unreadable");
        ns::Log::error("city pack part " + path + " is not a file; " +
                       (aside ? "set aside as " + *aside : std::string("cannot be set aside")));
        if (!aside) return false;
    }
}

void CPDirectDownloadOperation::download() {
    std::lock_guard lock(lock_);
    if (cancelled_) return;
    const auto status = pack_->status();
    if (status == kNVMCityPackStatusPaused || status == kNVMCityPackStatusNone) {
        // Paused or deleted after this operation was queued: its pause or delete stands.
        didFinishDownloading();
        return;
    }
    if (sizeBound() <= 0) {
        // Nothing would bound the transfer: a pack is downloaded only at the size the
        // catalogue gives it (a record from an older catalogue may have none).
        refusePack("the catalogue gives it no size");
        return;
    }
    int64_t n = int64_t(ns::files::size(tempPath()).value_or(0));
    if (n > sizeBound()) {
        if (!openTempFile(true)) {
            pack_->didFailedForReason(kNVMCityPackFailedStorage);
            didFinishDownloading();
            return;
        }
        n = 0;
    }
    received_ = n;
    if (n != 0 && n == pack_->total()) {
        auto self = std::static_pointer_cast<CPDirectDownloadOperation>(shared_from_this());
        NVMCityPackService::downloadThread().runLoop().post([self] { self->completeDownload(); });
        return;
    }
    net::URLRequest request;
    request.url = pack_->downloadUrl();
    request.timeout = requestTimeout();
    request.lowSpeedBytesPerSecond = kStalledBytesPerSecond;
    // A server ignoring the Range may send the whole file again, so the bound is the file's.
    request.maxBodyBytes = sizeBound();
    request.headers.emplace_back("Accept-Encoding", "gzip");
    rangeAsked_ = n != 0;
    if (rangeAsked_) request.rangeStart = n;
    pack_->setProgress(int32_t(n));
    pack_->setStatus(kNVMCityPackStatusDownloading);
    if (connection_) connection_->cancel();
    std::weak_ptr<net::ConnectionDelegate> weak =
        std::static_pointer_cast<CPDirectDownloadOperation>(shared_from_this());
    connection_ = net::Connection::create(std::move(request), weak,
                                          NVMCityPackService::downloadThread().runLoop());
    connection_->start();
}

void CPDirectDownloadOperation::didReceiveResponse(net::Connection&,
                                                   const net::URLResponse& response) {
    std::lock_guard lock(lock_);
    if (cancelled_) return;
    if (response.status < 200 || response.status > 299) {
        ns::Log::warning("downloading failed. HTTP status code(" + std::to_string(response.status) +
                         ") not 200.");
        pack_->didFailedForReason(response.status == 404 ? kNVMCityPackFailedNotFound
                                                         : kNVMCityPackFailedDownload);
        cancel();
        return;
    }
    if (rangeAsked_ && response.status != 206) {
        // The server ignored the Range and sends the whole file: appending it to the part
        // already here would make a corrupt pack.
        if (!openTempFile(true)) {
            pack_->didFailedForReason(kNVMCityPackFailedStorage);
            cancel();
            return;
        }
        pack_->setProgress(0);
        received_ = 0;
    }
    const auto announced = totalOf(response);
    if (!announced) {
        refusePack("the server announces no byte count");
        return;
    }
    const int64_t total = *announced;
    if (total > sizeBound()) {
        refusePack("the server announces " + std::to_string(total) + " bytes");
        return;
    }
    pack_->setTotal(int32_t(std::max<int64_t>(total, 0)));
    pack_->searialize();
}

void CPDirectDownloadOperation::didReceiveData(net::Connection&, const net::Bytes& data) {
    std::lock_guard lock(lock_);
    if (cancelled_ || data.empty()) return;
    if (int64_t(data.size()) > sizeBound() - received_) {
        refusePack("more bytes than the catalogue's " + std::to_string(sizeBound()));
        return;
    }
    ssize_t written = writeChunk(fd_, data.data(), data.size());
    if (written != ssize_t(data.size())) {
        const int error = errno;
        ns::Log::error("write city pack file failed. " + tempPath() + ": " + std::strerror(error));
        if (written > 0) {
            // Keep the file a clean prefix of the pack so that a resume continues it.
            const auto size = ns::files::size(tempPath()).value_or(0);
            if (::ftruncate(fd_, off_t(size - uint64_t(written))) != 0) written = 0;
        }
        // A full disk too: the partial file stays, and starting the pack again resumes it.
        if (error == ENOSPC) ns::Log::error("no space left for the city pack");
        pack_->didFailedForReason(kNVMCityPackFailedStorage);
        cancel();
        return;
    }
    received_ += written;
    pack_->setProgress(int32_t(received_));
    const double now = ns::Clock::monotonic();
    if (now - lastStored_ >= kProgressStoreIntervalSeconds) {
        lastStored_ = now;
        pack_->searialize();
    }
}

void CPDirectDownloadOperation::didFinishLoading(net::Connection&) {
    completeDownload();
}

void CPDirectDownloadOperation::completeDownload() {
    std::lock_guard lock(lock_);
    if (cancelled_ || state_ == kFinished) return;
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    const std::string temp = tempPath();
    const int64_t size = int64_t(ns::files::size(temp).value_or(0));
    const int64_t total = pack_->total();
    // Only a file of the size the catalogue gave is installed.
    const int64_t expected = pack_->size() > 0 ? int64_t(pack_->size()) : total;
    if (total > 0 && expected != total) {
        refusePack("the server's " + std::to_string(total) + " bytes are not the " +
                   "catalogue's " + std::to_string(expected));
        return;
    }
    if (expected > 0 && size != expected) {
        ns::Log::error("city pack size " + std::to_string(size) + " is not " +
                       std::to_string(expected));
        if (size > expected) {
            // More than the pack holds: the server sent what it did not announce, so the bytes
            // cannot be trusted and the next start begins again. A bad transfer, not a full disk.
            ns::files::removeAll(temp);
            pack_->didFailedForReason(kNVMCityPackFailedDownload);
        } else {
            pack_->didFailedForReason(kNVMCityPackFailedNetwork);
        }
        didFinishDownloading();
        return;
    }
    const std::string path = pack_->absolutePath();
    if (installPackage(temp, path)) {
        pack_->setDownloadCompelteTime(ns::Clock::now());
        pack_->setStatus(kNVMCityPackStatusDownloaded);
        pack_->setOldPackFullName({});
        pack_->searialize();
    } else {
        pack_->didFailedForReason(installFailure_);
    }
    didFinishDownloading();
}

// The new file is imported before the old pack goes, so a failed import leaves the old one in
// place and working.
bool CPDirectDownloadOperation::installPackage(const std::string& temp, const std::string& path) {
    const std::string aside = path + ".replaced";
    const bool hadFile = ns::files::exists(path);
    if (hadFile && !ns::files::move(path, aside)) {
        ns::Log::error("failed to move temp file. " + path);
        return false;
    }
    auto restore = [&] {
        ns::files::removeAll(path);
        if (hadFile) ns::files::move(aside, path);
        NQEDataManager::refreshWithDataPath(service_.baseDir());
    };
    if (!ns::files::move(temp, path)) {
        ns::Log::error("failed to move temp file. " + temp);
        restore();
        return false;
    }
    NVMCityPackService::disableMobileBackupForFileAtPath(path);
    auto info = std::make_shared<NQEMapPackageInfo>();
    const int code = service_.takeIntoDataStore(path, *info);
    if (code != 0) {
        ns::Log::error("failed to import city pack (" + std::to_string(code) + ")");
        installFailure_ = NVMCityPackService::importFailureReason(code);
        restore();
        return false;
    }
    // The package's own city and subversion are what it is, and what the next start checks
    // the record against: one that is not the catalogue's pack is not installed under its name.
    if (info->name != pack_->name() || info->subversion != pack_->version()) {
        ns::Log::error("failed to import city pack: the package is " + info->name + "-" +
                       info->subversion + ", not " + pack_->fullName());
        installFailure_ = kNVMCityPackFailedDownload;
        restore();
        return false;
    }
    if (hadFile) ns::files::removeAll(aside);
    pack_->setPackageInfo(std::move(info));
    return true;
}

void CPDirectDownloadOperation::didFail(net::Connection&, const ns::Error& error) {
    std::lock_guard lock(lock_);
    if (cancelled_) return;
    ns::Log::warning("failed with error: " + error.localizedDescription());
    if (pack_->status() != kNVMCityPackStatusDownloading) {
        didFinishDownloading();
        return;
    }
    // An address the network layer will not open (no http or https, first hand or after a
    // redirect) stays so: no retry.
    if (error.is(net::kErrorDomain, net::kDataLengthExceedsMaximum) ||
        error.is(net::kErrorDomain, net::kUnsupportedURL) ||
        error.is(net::kErrorDomain, net::kBadURL)) {
        refusePack(error.localizedDescription());
        return;
    }
    if (error.is(net::kErrorDomain, net::kTimeout) && ++timeouts_ <= maxTimeoutRetries.load()) {
        ns::Log::info("connection time out, retry download");
        if (fd_ >= 0) ::fsync(fd_);
        download();
        return;
    }
    ns::Log::warning("stop download because failed!");
    if (pack_->networkStatusWhenStart() == net::kReachableViaWiFi &&
        net::Reachability::internet().status() != net::kReachableViaWiFi) {
        service_.pauseDownloadCityPack(*pack_, kNVMCityPackPausedWiFiLost);
    } else {
        pack_->didFailedForReason(kNVMCityPackFailedNetwork);
    }
    didFinishDownloading();
}

void CPDirectDownloadOperation::cancel() {
    std::lock_guard lock(lock_);
    if (state_ == kFinished || cancelled_) return;
    if (connection_) connection_->cancel();
    cancelled_ = true;
    dispatch::Operation::cancel();
    didFinishDownloading();
}

void CPDirectDownloadOperation::didFinishDownloading() {
    std::lock_guard lock(lock_);
    if (state_ == kFinished) return;
    if (pack_->status() != kNVMCityPackStatusDownloaded) {
        pack_->searialize();
        if (pack_->needRetry()) pack_->retryDownload();
    }
    state_ = kFinished;
    if (connection_) connection_->cancel();
    connection_.reset();
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    auto pack = pack_;
    ns::RunLoop::main().post([pack] {
        auto& center = ns::NotificationCenter::defaultCenter();
        if (pack->status() == kNVMCityPackStatusDownloaded)
            center.post(kNVMCityPackCompleteDownloadingNotification, pack.get());
        center.post(kNVMCityPackFinishDownloadingNotification, pack.get());
    });
    dispatch::Operation::finish();
}
