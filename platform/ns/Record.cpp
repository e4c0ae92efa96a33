#include "platform/ns/Record.h"

#include <mutex>

#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"

namespace platform {
namespace {

struct Store {
    std::mutex mutex;
    std::vector<Record::Entry> entries;
};

Store& store() {
    static Store* s = [] {
        auto* made = new Store;
        test::Sandbox::registerReset("record", [] { Record::clear(); });
        return made;
    }();
    return *s;
}

}  // namespace

void Record::add(const std::string& kind, Json::Value data) {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.entries.push_back(Entry{kind, ns::Clock::now(), std::move(data)});
}

std::vector<Record::Entry> Record::entries() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.entries;
}

std::vector<Record::Entry> Record::entries(const std::string& kind) {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    std::vector<Entry> out;
    for (const auto& e : s.entries) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

void Record::clear() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.entries.clear();
}

bool Record::writeJsonLines(const std::string& path) {
    std::string lines;
    for (const auto& e : entries()) {
        Json::Value line(Json::objectValue);
        line["kind"] = e.kind;
        line["time"] = e.time;
        line["data"] = e.data;
        lines += ns::json::compact(line) + '\n';
    }
    // Whole or not at all, and never into a FIFO or over a folder at the path.
    if (ns::files::writeAtomically(path, lines)) return true;
    ns::Log::error("cannot write the platform record " + path);
    return false;
}

}  // namespace platform
