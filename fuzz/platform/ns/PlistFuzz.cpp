// Arbitrary bytes as a server-configuration property list; what parses is walked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ns/Bundle.h"

namespace {

size_t walk(const Json::Value& v) {
    size_t n = 1;
    if (v.isArray() || v.isObject()) {
        for (const auto& child : v) n += walk(child);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    walk(ns::plist::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
