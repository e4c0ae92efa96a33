#include "platform/ns/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"

namespace platform::test {
namespace {

struct Resets {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::function<void()>>> list;
};

Resets& resets() {
    static Resets* r = new Resets;
    return *r;
}

}  // namespace

void Sandbox::registerReset(const std::string& name, std::function<void()> reset) {
    Resets& r = resets();
    std::lock_guard<std::mutex> g(r.mutex);
    for (auto& entry : r.list) {
        if (entry.first == name) {
            entry.second = std::move(reset);
            return;
        }
    }
    r.list.emplace_back(name, std::move(reset));
}

void Sandbox::resetAll() {
    std::vector<std::pair<std::string, std::function<void()>>> list;
    {
        Resets& r = resets();
        std::lock_guard<std::mutex> g(r.mutex);
        list = r.list;
    }
    ns::RunLoop::main().reset();
    for (auto& entry : list) entry.second();
}

Sandbox::Sandbox() {
    if (const char* h = std::getenv("ZUVO_HOME")) {
        hadHome_ = true;
        previousHome_ = h;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-sandbox-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    ::setenv("ZUVO_HOME", root_.c_str(), 1);
    ns::paths::ensureSandbox();
    resetAll();
}

Sandbox::~Sandbox() {
    resetAll();
    ns::ManualClock::uninstall();
    if (!root_.empty()) ns::files::removeAll(root_);
    if (hadHome_) {
        ::setenv("ZUVO_HOME", previousHome_.c_str(), 1);
    } else {
        ::unsetenv("ZUVO_HOME");
    }
}

void Sandbox::restart() {
    resetAll();
}

void Sandbox::reinstall() {
    resetAll();
    for (const auto& p : {ns::paths::documents(), ns::paths::library(), ns::paths::tmp()}) {
        ns::files::removeAll(p);
    }
    ns::paths::ensureSandbox();
}

}  // namespace platform::test
