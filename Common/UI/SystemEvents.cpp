#include "Common/UI/SystemEvents.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/Util/QMStringExtensions.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Thread.h"
#include "platform/phone/Telephony.h"

namespace tel = platform::telephony;

QMCallEventCenter::~QMCallEventCenter() {
    clean();
}

void QMCallEventCenter::prepare() {
    prepared_ = true;
    tel::CallCenter::sharedInstance().setCallEventHandler([this](const tel::Call& call) {
        static const std::pair<tel::CallState, const char*> kNames[] = {
            {tel::CallState::kIncoming, kCTCallStateIncoming},
            {tel::CallState::kDisconnected, kCTCallStateDisconnected},
            {tel::CallState::kDialing, kCTCallStateDialing},
            {tel::CallState::kConnected, kCTCallStateConnected},
        };
        for (const auto& [state, name] : kNames) {
            if (state != call.state) continue;
            ns::NotificationCenter::defaultCenter().post(name, this);
            auto d = delegate_.lock();
            if (!d) return;
            switch (state) {
                case tel::CallState::kIncoming:
                    d->callEventCenterDidReceivedCallStateIncomingEvent();
                    break;
                case tel::CallState::kDisconnected:
                    d->callEventCenterDidReceivedCallStateDisconnectedEvent();
                    break;
                case tel::CallState::kDialing:
                    d->callEventCenterDidReceivedCallStateDialingEvent();
                    break;
                case tel::CallState::kConnected:
                    d->callEventCenterDidReceivedCallStateConnectedEvent();
                    break;
            }
            return;
        }
    });
}

void QMCallEventCenter::clean() {
    if (!prepared_) return;
    prepared_ = false;
    tel::CallCenter::sharedInstance().setCallEventHandler({});
}

bool locationServicesEnabledForApplication() {
    if (!loc::LocationManager::locationServicesEnabled()) return false;
    const float version = std::strtof(ns::Device::current().systemVersion.c_str(), nullptr);
    if (version > 4.2f) return loc::LocationManager::authorizationStatus() == loc::kAuthorized;
    return true;
}

FileWatch::FileWatch(const std::string& path, uint32_t mask, ns::RunLoop& deliverOn,
                     std::function<void()> onEvent)
    : alive_(std::make_shared<std::atomic<bool>>(true)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    if (inotify_add_watch(fd_, path.c_str(), mask) < 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    ns::RunLoop* loop = &deliverOn;
    reader_ =
        std::thread([fd = fd_, stop = stop_, loop, alive = alive_, onEvent = std::move(onEvent)] {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
            char buf[4096];
            while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
                if (fds[1].revents) return;
                if (!(fds[0].revents & POLLIN)) continue;
                if (read(fd, buf, sizeof buf) <= 0) continue;
                // One delivery per batch read, on the loop that asked; none after the watch went.
                loop->post([alive, onEvent] {
                    if (*alive) onEvent();
                });
            }
        });
}

FileWatch::~FileWatch() {
    *alive_ = false;
    if (stop_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stop_, &one, sizeof one);
    }
    if (reader_.joinable()) reader_.join();
    if (stop_ >= 0) close(stop_);
    if (fd_ >= 0) close(fd_);
}

bool QMFileShareNotifier::startNotifier() {
    watch_ = std::make_unique<FileWatch>(
        ns::paths::documents(), IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO | IN_CLOSE_WRITE,
        ns::RunLoop::current(), [] {
            ns::NotificationCenter::defaultCenter().post(
                kDocumentDirectoryContentChangeNotification);
        });
    if (!watch_->ok()) watch_.reset();
    return watch_ != nullptr;
}

QMFileObserver::QMFileObserver(std::string path, int32_t event,
                               std::function<void(QMFileObserver&)> action)
    : path_(std::move(path)), event_(event), action_(std::move(action)) {}

QMFileObserver::~QMFileObserver() {
    stopObserving();
}

void QMFileObserver::startObserving() {
    if (path_.empty() || watch_) return;
    watch_ = std::make_unique<FileWatch>(path_, IN_DELETE_SELF, ns::RunLoop::main(), [this] {
        if (action_) action_(*this);
    });
    if (!watch_->ok()) watch_.reset();
}

void QMFileObserver::stopObserving() {
    watch_.reset();
}

QMActionPoster::QMActionPoster() : thread_(std::make_unique<ns::Thread>("QMActionPoster")) {}

QMActionPoster::~QMActionPoster() = default;

void QMActionPoster::postAction(std::function<void()> action, bool waitUntilDone) {
    thread_->performOnThread(std::move(action), waitUntilDone);
}

CMNetworkTracker& CMNetworkTracker::sharedInstance() {
    static auto* tracker = [] {
        auto* t = new CMNetworkTracker;
        t->refreshUsage();
        return t;
    }();
    return *tracker;
}

bool CMNetworkTracker::refreshUsage() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // The sums are 32-bit and wrap, as the counters they come from.
    uint32_t wifiOut = 0, wifiIn = 0, wwanOut = 0, wwanIn = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_data) continue;
        const auto* stats = static_cast<const rtnl_link_stats*>(a->ifa_data);
        const std::string name = a->ifa_name;
        if (name.rfind("en", 0) == 0) {
            wifiOut += stats->tx_bytes;
            wifiIn += stats->rx_bytes;
        } else if (name.rfind("pdp_ip", 0) == 0) {
            wwanOut += stats->tx_bytes;
            wwanIn += stats->rx_bytes;
        }
    }
    freeifaddrs(list);
    bytesSentViaWIFI = wifiOut;
    bytesReceivedViaWIFI = wifiIn;
    bytesSentViaWWAN = wwanOut;
    bytesReceivedViaWWAN = wwanIn;
    lastUpdateTimestamp = ns::Clock::now();
    return true;
}

void CMNetworkTracker::logToFile(const std::string& path, bool append, bool refresh) {
    if (refresh) refreshUsage();
    auto size = [](uint64_t n) { return QMSizeToString(static_cast<int32_t>(n & 0xFFFFFFFFu)); };
    char text[512];
    const std::string when = ns::DateFormatter("yyyy-MM-dd HH:mm:ss").format(lastUpdateTimestamp);
    std::snprintf(
        text, sizeof text,
        "----- Update time: %s -----\n[WIFI] Sent: %llu(%s), Received: %llu(%s)\n"
        "[WWAN] Sent: %llu(%s), Received: %llu(%s)\n",
        when.c_str(), static_cast<unsigned long long>(bytesSentViaWIFI),
        size(bytesSentViaWIFI).c_str(), static_cast<unsigned long long>(bytesReceivedViaWIFI),
        size(bytesReceivedViaWIFI).c_str(), static_cast<unsigned long long>(bytesSentViaWWAN),
        size(bytesSentViaWWAN).c_str(), static_cast<unsigned long long>(bytesReceivedViaWWAN),
        size(bytesReceivedViaWWAN).c_str());
    // Never waits on a FIFO at the path, nor writes through a folder's place in silence.
    std::string why = "not replaced";
    if (!(append ? ns::files::append(path, text, &why) : ns::files::writeAtomically(path, text)))
        ns::Log::error("cannot write the traffic statistics to " + path + ": " + why);
}
