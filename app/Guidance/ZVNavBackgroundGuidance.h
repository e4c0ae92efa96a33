#pragma once

// Guidance in the background: when the application leaves the foreground during guidance the
// engine is switched to background guidance, where every prompt is still spoken and its guidance
// text is also shown as a local notification the driver can read on the lock screen; returning
// to the foreground switches back.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>

// The session's side, told on the main thread.
class ZVNavBackgroundGuidanceDelegate {
  public:
    virtual ~ZVNavBackgroundGuidanceDelegate() = default;
    // Switch the engine to background guidance (bckgNavi) and back (resumeBckgNavi).
    virtual void navBackgroundGuidanceEngineToBackground() {}
    virtual void navBackgroundGuidanceEngineToForeground() {}
    // Back in the foreground: the map follows the user again (tracking mode 2, not animated).
    virtual void navBackgroundGuidanceFollowUser() {}
};

class ZVNavBackgroundGuidance : public std::enable_shared_from_this<ZVNavBackgroundGuidance> {
  public:
    // 0 foreground guidance; 1 background guidance entered when the application already was in
    // the background; 2 entered before the application reached the background.
    enum MapNavType { kForeground = 0, kEnteredInBackground = 1, kEnteredBeforeBackground = 2 };

    static constexpr int kEventEnteredBeforeBackground = 1404;
    static constexpr int kEventEnteredInBackground = 1414;
    static constexpr int kEventPromptNotified = 1415;
    static constexpr double kNotificationDelaySeconds = 0.5;

    static std::shared_ptr<ZVNavBackgroundGuidance> create(
        std::weak_ptr<ZVNavBackgroundGuidanceDelegate> delegate);
    ~ZVNavBackgroundGuidance();
    ZVNavBackgroundGuidance(const ZVNavBackgroundGuidance&) = delete;
    ZVNavBackgroundGuidance& operator=(const ZVNavBackgroundGuidance&) = delete;

    // From startNavigation: hears the platform's did-enter-background and will-enter-foreground.
    void observeApplication();
    // When guidance ends.
    void stopObserving();

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    // The guidance text of a prompt ("notify.nav.tts.bgnotify"): in background guidance it
    // replaces the pending local notification; in the foreground it is ignored.
    void showNavInfoBackground(const std::string& text);

    int mapNavType() const { return mapNavType_; }
    bool inBackgroundGuidance() const { return mapNavType_ != kForeground; }

  private:
    explicit ZVNavBackgroundGuidance(std::weak_ptr<ZVNavBackgroundGuidanceDelegate> delegate)
        : delegate_(std::move(delegate)) {}

    std::weak_ptr<ZVNavBackgroundGuidanceDelegate> delegate_;
    int mapNavType_ = kForeground;
    uint64_t backgroundObserver_ = 0;
    uint64_t foregroundObserver_ = 0;
};
