#pragma once

// The image store's upload endpoint as a fake answers it: it checks each upload the way the
// store does (the signed query and the multipart form) and answers with a stored picture.

#include <optional>
#include <string>

#include "tools/fakeapi/FakeApi.h"

namespace tools {

struct ImageStoreUpload {
    std::string appid, sign, t, key;
    std::string contentType;
    std::string appidField, signField;  // the two text parts
    std::string fileName;               // the picture part's file name
    std::string png;                    // the picture part's bytes
    int parts = 0;                      // parts opened by a boundary line
};

class ImageStore {
  public:
    static constexpr const char* kPath = "/request";
    static constexpr const char* kSalt = "kravtep";
    static constexpr const char* kBoundary = "AaB03x";

    // What an upload carries. The server reads the form itself and refuses one whose parts
    // are not closed by the boundary's closing line, so a form that arrives was closed.
    static ImageStoreUpload read(const FakeApi::Seen& seen);
    // Why the store would refuse it, or nothing when it would take it: the key must be the
    // lower-case MD5 of the salt, app id, sign and t, and the form the three parts "appid",
    // "sign_pic" and "pic" (a PNG named by the sign) under the boundary.
    static std::optional<std::string> refusal(const FakeApi::Seen& seen);
    // Answers uploads to kPath: [{"status":0,"url":…,"info":{"width":…,"height":…}}] when
    // taken, [{"status":1}] with HTTP 400 otherwise. Other paths are left to `next`.
    static FakeApi::Answerer answerer(std::string url, int width, int height,
                                      FakeApi::Answerer next = {});
};

}  // namespace tools
