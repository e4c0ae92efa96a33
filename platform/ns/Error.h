#pragma once

#include <json/value.h>

#include <cstdint>
#include <exception>
#include <string>

namespace ns {

// Keyed values as the platform passed them around (notification and error details, plists,
// defaults): a JSON object.
using Dictionary = Json::Value;

// An error as callers compare it: a domain and a code, with details in userInfo.
struct Error {
    std::string domain;
    int64_t code = 0;
    Dictionary userInfo = Dictionary(Json::objectValue);

    Error() = default;
    Error(std::string d, int64_t c, Dictionary info = Dictionary(Json::objectValue))
        : domain(std::move(d)), code(c), userInfo(std::move(info)) {}

    // userInfo's "NSLocalizedDescription" when set, else "<domain> error <code>".
    std::string localizedDescription() const;
    bool is(const std::string& d, int64_t c) const { return domain == d && code == c; }
};

// Raised only where the documented behaviour raises: a name and a fixed reason text.
struct Exception : std::exception {
    std::string name;
    std::string reason;
    Exception(std::string n, std::string r) : name(std::move(n)), reason(std::move(r)) {}
    const char* what() const noexcept override { return reason.c_str(); }
};

}  // namespace ns
