#pragma once

// Reads what the log collector fake received: usage batches and navigation tracks (their
// "info" unpacked: Base64, rotated back, gunzipped, parsed), location collections (each
// "collection%d" field unpacked the same way) and traffic messages (the raw TrafficLogInfo
// bytes after "pd=...&pv=1&info="). For tests and the demo.

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/fakeapi/FakeApi.h"

namespace tools {

struct CollectorUploads {
    std::vector<Json::Value> usage;      // one envelope per usage post
    std::vector<std::string> traffic;    // one message per traffic post
    std::vector<Json::Value> tracks;     // one envelope per navigation track post
    std::vector<Json::Value> locations;  // one collection per "collection%d" field, in order
    size_t usageRecords() const;         // records in all usage envelopes
};

// Posts to the collector path ("/pv.gif") only; others are ignored.
CollectorUploads readCollectorUploads(const std::vector<FakeApi::Seen>& seen);
// The envelope of an "info" field; nothing when any step fails.
std::optional<Json::Value> unpackInfo(const std::string& info);
// The bytes after "info=" of a traffic body; nothing when the body has another form.
std::optional<std::string> trafficMessageOf(const std::string& body);

}  // namespace tools
