#pragma once

// The one error domain of the HTTP client and the streaming connection; the toasts compare it.
namespace net {

inline constexpr const char* kErrorDomain = "ZuvoNetworkErrorDomain";

enum ErrorCode : int {
    kCancelled = -999,
    kBadURL = -1000,
    // No progress for the request's time-out, or the whole transfer past its deadline.
    kTimeout = -1001,
    kUnsupportedURL = -1002,
    kConnectionFailed = -1004,
    kBadServerResponse = -1011,
    // A body that could not be encoded in the chosen charset, or a charset nobody knows.
    kCannotEncode = -1015,
    kCannotDecode = -1016,
    // A reply that grew, once decoded, beyond the bound its request set.
    kDataLengthExceedsMaximum = -1103,
};

}  // namespace net
