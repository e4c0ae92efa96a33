#pragma once

#include <functional>
#include <string>

namespace platform::test {

// A fresh home for one test: a new temporary root set as ZUVO_HOME, with every process-wide
// object reset. Modules register how to reset their own state (defaults, observers, queues,
// recordings); `restart` resets them all again with the files kept, `reinstall` also wipes
// Documents, Library and tmp but keeps the keychain. The destructor resets everything,
// removes the root and restores the previous ZUVO_HOME and the real clock.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    void restart();
    void reinstall();

    // Resets run in the order they were registered; registering a name again replaces it.
    static void registerReset(const std::string& name, std::function<void()> reset);
    static void resetAll();

  private:
    std::string root_;
    std::string previousHome_;
    bool hadHome_ = false;
};

}  // namespace platform::test
