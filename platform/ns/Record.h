#pragma once

#include <json/value.h>

#include <string>
#include <vector>

namespace platform {

// What cannot happen headless (a sound played, an app opened, a notification shown) is kept
// here as (kind, clock time, details) for tests to query and the demo to write out.
class Record {
  public:
    struct Entry {
        std::string kind;
        double time = 0;  // wall seconds since 1970
        Json::Value data;
    };

    static void add(const std::string& kind, Json::Value data);
    static std::vector<Entry> entries();
    static std::vector<Entry> entries(const std::string& kind);
    static void clear();
    // One JSON object per line: {"kind":…, "time":…, "data":…}; false when it cannot write.
    static bool writeJsonLines(const std::string& path);
};

}  // namespace platform
