#include "Common/Query/Http.h"

#include "platform/net/Request.h"

std::optional<net::Bytes> Http::getDataFromUrl(const std::string& url, int32_t start,
                                               int32_t length) {
    auto request = net::Request::create(url);
    request->setTimeout(30);
    request->addRequestHeader("Accept-Encoding", "gzip");
    if (length != 0)
        request->addRequestHeader("Range", "bytes=" + std::to_string(start) + "-" +
                                               std::to_string(int64_t(start) + length - 1));
    if (!request->startSynchronous() || request->status() != 206) return std::nullopt;
    return request->responseData();
}

std::shared_ptr<const net::Bytes> Http::getBytesFromUrl(const std::string& url, int32_t start,
                                                        int32_t length) {
    auto data = getDataFromUrl(url, start, length);
    if (!data) return nullptr;
    return std::make_shared<const net::Bytes>(std::move(*data));
}
