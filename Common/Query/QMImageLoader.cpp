#include "Common/Query/QMImageLoader.h"

#include "Common/Util/QMStringExtensions.h"
#include "platform/gfx/ImageCodec.h"

namespace {

void drop(const std::shared_ptr<net::Request>& request) {
    request->setFinished({});
    request->setFailed({});
    request->cancel();
}

}  // namespace

QMImageLoader::QMImageLoader() : QMImageLoader(std::string()) {}

QMImageLoader::QMImageLoader(const std::string& folder) {
    const std::string caches = pathForApplicationCacheFolder();
    if (folder.empty()) {
        cacheDirectory_ = caches;
    } else if (folder.front() == '/') {
        cacheDirectory_ = folder;
    } else {
        cacheDirectory_ = caches + "/" + folder;
    }
}

QMImageLoader::~QMImageLoader() {
    cancelAll();
}

void QMImageLoader::loadImageWithURL(const std::string& url, std::any context) {
    if (url.empty()) return;
    cancelLoadingImageWithURL(url);
    auto request = net::Request::create(stringByUnescapingFullURLUsingEncoding(url));
    request->setDownloadCache(cache_, net::CachePolicy::kFreshElseRevalidate);
    request->setFinished([this, url, context](net::Request& r) { handle(url, r, true, context); });
    request->setFailed([this, url, context](net::Request& r) { handle(url, r, false, context); });
    requests_[url] = request;
    request->start();
}

void QMImageLoader::cancelLoadingImageWithURL(const std::string& url) {
    const auto it = requests_.find(url);
    if (it == requests_.end()) return;
    drop(it->second);
    requests_.erase(it);
}

void QMImageLoader::cancelAll() {
    for (auto& [url, request] : requests_) drop(request);
    requests_.clear();
}

void QMImageLoader::handle(const std::string& url, net::Request& request, bool finished,
                           const std::any& context) {
    const auto it = requests_.find(url);
    if (it == requests_.end() || it->second.get() != &request) return;
    const auto keep = std::move(it->second);
    requests_.erase(it);
    auto d = delegate.lock();
    if (!d) return;
    if (!finished) {
        d->imageLoaderDidFailLoadImageWithURL(
            *this, url, request.error().value_or(ns::Error("http", 0)), context);
        return;
    }
    std::shared_ptr<gfx::Bitmap> image = std::make_shared<gfx::Bitmap>();
    const auto& data = request.responseData();
    if (data.empty() || !gfx::decodeImage(data.data(), data.size(), *image)) image.reset();
    d->imageLoaderDidFinishLoadImage(*this, std::move(image), url, context);
}
