#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/DownloadCache.h"

// Byte ranges of a URL fetched synchronously; blocks up to 30 s, so for background threads.
struct Http {
    // The body of a 206 reply to "Range: bytes=start-(start+length-1)"; nothing otherwise. A
    // length of 0 sends no range, which no server answers with 206: always nothing.
    static std::optional<net::Bytes> getDataFromUrl(const std::string& url, int32_t start,
                                                    int32_t length);
    // The same bytes, shared; null on failure.
    static std::shared_ptr<const net::Bytes> getBytesFromUrl(const std::string& url, int32_t start,
                                                             int32_t length);
};
