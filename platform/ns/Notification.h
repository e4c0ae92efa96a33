#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ns/Error.h"

namespace ns {

// Names the platform layer posts itself.
namespace notify {
inline constexpr const char* kDidFinishLaunching = "app.didFinishLaunching";
inline constexpr const char* kWillResignActive = "app.willResignActive";
inline constexpr const char* kDidBecomeActive = "app.didBecomeActive";
inline constexpr const char* kDidEnterBackground = "app.didEnterBackground";
inline constexpr const char* kWillEnterForeground = "app.willEnterForeground";
inline constexpr const char* kWillTerminate = "app.willTerminate";
inline constexpr const char* kMemoryWarning = "app.didReceiveMemoryWarning";
inline constexpr const char* kKeyboardWillShow = "keyboard.willShow";
inline constexpr const char* kKeyboardWillHide = "keyboard.willHide";
inline constexpr const char* kTextDidChange = "text.didChange";
inline constexpr const char* kReachabilityChanged = "net.reachabilityChanged";
// The keyboard's height in points, carried in keyboard notifications under "height".
inline constexpr double kKeyboardHeightPoints = 216;
}  // namespace notify

struct Notification {
    std::string name;
    const void* object = nullptr;
    Dictionary userInfo;
};

// Posting is synchronous, on the posting thread, to observers in the order they registered.
// An observer removed during a post is not called afterwards, even by that post.
class NotificationCenter {
  public:
    using Fn = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An empty name matches every name, a null object every sender. `owner` groups tokens
    // for removeAll.
    uint64_t addObserver(const std::string& name, const void* object, Fn fn,
                         const void* owner = nullptr);
    void remove(uint64_t token);
    void removeAll(const void* owner);
    void post(const std::string& name, const void* object = nullptr,
              Dictionary userInfo = Dictionary(Json::objectValue));
    // Drops every observer except those the platform itself keeps (a restart in tests).
    void reset();
    // An observer that survives reset(), for the platform's own bookkeeping.
    uint64_t addPlatformObserver(const std::string& name, Fn fn);

  private:
    struct Entry;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    uint64_t next_ = 1;
};

namespace test {
// Keeps every notification posted while it lives, with the posting thread.
class NotificationRecorder {
  public:
    struct Seen {
        std::string name;
        const void* object;
        Dictionary userInfo;
        std::thread::id thread;
    };
    explicit NotificationRecorder(const std::string& name = {});
    ~NotificationRecorder();
    std::vector<Seen> seen() const;
    std::vector<std::string> names() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    uint64_t token_;
};
}  // namespace test

}  // namespace ns
