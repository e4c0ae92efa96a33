#pragma once

// Whether the network can be reached, and how: 0 none, 1 mobile data, 2 Wi-Fi. On Linux the
// answer is ZUVO_NETWORK ("none", "mobile" or "wifi") when set, else Wi-Fi while a
// non-loopback interface is up, checked every 5 s of the clock while a notifier runs. A change
// posts ns::notify::kReachabilityChanged on main, with the monitor as its object.
#include <memory>
#include <string>

#include "platform/ns/Notification.h"

namespace ns {
class Timer;
}

namespace net {

inline constexpr const char* kReachabilityChangedNotification = ns::notify::kReachabilityChanged;

namespace test {
// Fixes what every monitor reports (until reset) and posts the change on main for those
// that notify.
void set(int status, bool connectionRequired = false);
// Back to what the system says; called by the sandbox.
void reset();
}  // namespace test

enum NetworkStatus { kNotReachable = 0, kReachableViaWWAN = 1, kReachableViaWiFi = 2 };

class Reachability {
  public:
    // The internet connection and the local Wi-Fi link; one monitor each for the process.
    static Reachability& internet();
    static Reachability& localWiFi();

    int status() const;
    bool connectionRequired() const;
    // Starts watching (on the main run loop); false when already watching.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const;

    static constexpr double kPollSeconds = 5;

    struct State;

  private:
    friend void test::set(int, bool);
    friend void test::reset();
    explicit Reachability(bool wifiOnly);
    void refresh();
    std::shared_ptr<State> state_;
};

}  // namespace net
