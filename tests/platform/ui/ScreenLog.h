#pragma once
// A screen that writes its life cycle into a shared log, for tests of containers.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui::testing {

using Log = std::vector<std::string>;

struct LoggedScreen : ViewController {
    LoggedScreen(std::string name, std::shared_ptr<Log> log)
        : name(std::move(name)), log(std::move(log)) {}
    std::string name;
    std::shared_ptr<Log> log;
    void note(const char* what) { log->push_back(name + "." + what); }
    void viewDidLoad() override { note("load"); }
    void viewDidUnload() override { note("unload"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
};

// The log's entries since the last take.
inline Log take(const std::shared_ptr<Log>& log) {
    Log out = std::move(*log);
    log->clear();
    return out;
}

}  // namespace ui::testing
