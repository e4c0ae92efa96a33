#include "tools/fakeapi/ImageStore.h"

#include "platform/ns/Digest.h"

namespace tools {

ImageStoreUpload ImageStore::read(const FakeApi::Seen& seen) {
    ImageStoreUpload u;
    u.appid = seen.param("appid");
    u.sign = seen.param("sign");
    u.t = seen.param("t");
    u.key = seen.param("key");
    if (const auto it = seen.headers.find("Content-Type"); it != seen.headers.end())
        u.contentType = it->second;
    u.appidField = seen.param("appid");
    u.signField = seen.param("sign_pic");
    u.png = seen.param("pic");
    if (const auto it = seen.fileNames.find("pic"); it != seen.fileNames.end())
        u.fileName = it->second;
    // The query's "appid" and "sign" come before the form's fields in the parameters.
    for (const char* key : {"appid", "sign_pic", "pic"}) {
        const auto range = seen.params.equal_range(key);
        const auto n = std::distance(range.first, range.second);
        u.parts += std::string(key) == "appid" ? int(n) - 1 : int(n);
        if (std::string(key) == "appid" && n == 2) u.appidField = std::next(range.first)->second;
    }
    return u;
}

std::optional<std::string> ImageStore::refusal(const FakeApi::Seen& seen) {
    if (seen.method != "POST") return "not a POST";
    const auto u = read(seen);
    if (u.contentType != std::string("multipart/form-data; boundary=") + kBoundary)
        return "not a multipart form of the boundary";
    if (u.key != ns::digest::md5Hex(kSalt + u.appid + u.sign + u.t)) return "bad key";
    if (u.parts != 3) return "not three parts";
    if (u.appidField != u.appid || u.signField != u.sign) return "bad fields";
    if (u.fileName != u.sign) return "bad file name";
    static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (u.png.compare(0, kPngSignature.size(), kPngSignature) != 0) return "not a PNG";
    return std::nullopt;
}

FakeApi::Answerer ImageStore::answerer(std::string url, int width, int height,
                                       FakeApi::Answerer next) {
    return [url, width, height, next](const FakeApi::Seen& seen) -> std::optional<FakeApi::Reply> {
        if (seen.path != kPath) return next ? next(seen) : std::nullopt;
        if (refusal(seen)) return FakeApi::Reply{400, R"([{"status":1}])"};
        return FakeApi::Reply{200, "[{\"status\":0,\"url\":\"" + url +
                                       "\",\"info\":{\"width\":" + std::to_string(width) +
                                       ",\"height\":" + std::to_string(height) + "}}]"};
    };
}

}  // namespace tools
