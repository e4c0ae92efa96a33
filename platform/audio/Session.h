#pragma once

// The process's audio session. Headless, its settings only change state and are recorded
// ("audio.session"); interruptions come from tests and reach the delegate on main.
#include <memory>
#include <string>

namespace audio {

enum class Category { kPlayback, kPlayAndRecord };

namespace test {
// Sends begin, or end with should-resume, to the session delegate on main (at once when called
// there); players stop at a begin ("interrupted"), as the system would have stopped them.
void interrupt(bool begin, bool shouldResume = false);
}  // namespace test

class SessionDelegate {
  public:
    virtual ~SessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption(bool /*shouldResume*/) {}
};

class Session {
  public:
    static Session& sharedInstance();

    void setDelegate(std::weak_ptr<SessionDelegate> delegate);
    void setCategory(Category category);
    Category category() const;
    bool setActive(bool active);
    bool isActive() const;
    void setPreferredSampleRate(double hz);
    double preferredSampleRate() const;
    // Lowers other apps' sound while ours plays.
    void setDuckOthers(bool on);
    bool duckOthers() const;
    // Routes playback to the loudspeaker instead of the receiver.
    void setSpeakerRoute(bool on);
    bool speakerRoute() const;
    void setUISounds(bool on);
    bool uiSounds() const;
    double hardwareSampleRate() const;
    int inputChannels() const;
    bool isInterrupted() const;

    struct State;

  private:
    friend void test::interrupt(bool, bool);
    Session();
    void record(const char* what, const std::string& value) const;
    std::shared_ptr<State> state_;
};

}  // namespace audio
