#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FileWatch;

// Tells its action when the watched file or folder is deleted. Events arrive on the main run
// loop; releasing the observer stops it. Main thread only.
class QMFileObserver {
  public:
    using Action = std::function<void(QMFileObserver&)>;

    // `event` is kept for the caller and reported back; deletion is what is watched.
    QMFileObserver(std::string path, int32_t event, Action action);
    ~QMFileObserver();
    QMFileObserver(const QMFileObserver&) = delete;
    QMFileObserver& operator=(const QMFileObserver&) = delete;

    // Stays idle when the path cannot be watched.
    void startObserving();
    void stopObserving();

    const std::string& path() const { return path_; }
    int32_t event() const { return event_; }
    bool isObserving() const { return watch_ != nullptr; }
    std::any userInfo;

  private:
    std::string path_;
    int32_t event_;
    Action action_;
    std::unique_ptr<FileWatch> watch_;
};

inline constexpr const char* kDocumentDirectoryContentChangeNotification =
    "kDocumentDirectoryContentChangeNotification";

// Posts kDocumentDirectoryContentChangeNotification when entries of the Documents folder come
// or go, on the run loop of the thread that started it.
class QMFileShareNotifier {
  public:
    QMFileShareNotifier();
    ~QMFileShareNotifier();
    QMFileShareNotifier(const QMFileShareNotifier&) = delete;
    QMFileShareNotifier& operator=(const QMFileShareNotifier&) = delete;

    // False (logged) when the folder cannot be watched.
    bool startNotifier();

  private:
    std::unique_ptr<FileWatch> kqRef_;
};
