#include "Common/System/QMFileObserver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"

// One kernel watch of a path, read on a thread of its own; each batch of events becomes one
// call on the run loop that opened it. A call still queued when the watch closes is dropped.
class FileWatch {
  public:
    static std::unique_ptr<FileWatch> open(const std::string& path, uint32_t mask,
                                           ns::RunLoop& loop, std::function<void()> onEvent) {
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return nullptr;
        if (inotify_add_watch(fd, path.c_str(), mask) < 0) {
            ::close(fd);
            return nullptr;
        }
        const int stop = eventfd(0, EFD_CLOEXEC);
        if (stop < 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<FileWatch>(new FileWatch(fd, stop, loop, std::move(onEvent)));
    }

    ~FileWatch() {
        *alive_ = false;
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(fd_);
        ::close(stop_);
    }

  private:
    FileWatch(int fd, int stop, ns::RunLoop& loop, std::function<void()> onEvent)
        : fd_(fd), stop_(stop), alive_(std::make_shared<std::atomic<bool>>(true)) {
        thread_ = std::thread([this, &loop, onEvent = std::move(onEvent)] {
            std::array<char, 4096> buffer;
            for (;;) {
                pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents) return;
                if (::read(fd_, buffer.data(), buffer.size()) <= 0) continue;
                loop.post([alive = alive_, onEvent] {
                    if (*alive) onEvent();
                });
            }
        });
    }

    int fd_;
    int stop_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::thread thread_;
};

QMFileObserver::QMFileObserver(std::string path, int32_t event, Action action)
    : path_(std::move(path)), event_(event), action_(std::move(action)) {}

QMFileObserver::~QMFileObserver() {
    stopObserving();
}

void QMFileObserver::startObserving() {
    if (path_.empty() || watch_) return;
    watch_ = FileWatch::open(path_, IN_DELETE_SELF, ns::RunLoop::main(), [this] {
        if (action_) action_(*this);
    });
}

void QMFileObserver::stopObserving() {
    watch_.reset();
}

QMFileShareNotifier::QMFileShareNotifier() = default;

QMFileShareNotifier::~QMFileShareNotifier() = default;

bool QMFileShareNotifier::startNotifier() {
    const std::string folder = ns::paths::documents();
    kqRef_ = FileWatch::open(folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO,
                             ns::RunLoop::current(), [] {
                                 ns::NotificationCenter::defaultCenter().post(
                                     kDocumentDirectoryContentChangeNotification);
                             });
    if (!kqRef_) ns::Log::error("QMFileShareNotifier: cannot watch " + folder);
    return kqRef_ != nullptr;
}
