#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/net/DownloadCache.h"
#include "platform/net/Request.h"
#include "platform/ns/Error.h"

class QMImageLoader;

class QMImageLoaderDelegate {
  public:
    virtual ~QMImageLoaderDelegate() = default;
    // The image, or none when the body is no image.
    virtual void imageLoaderDidFinishLoadImage(QMImageLoader&, std::shared_ptr<gfx::Bitmap> image,
                                               const std::string& url, const std::any& context) = 0;
    virtual void imageLoaderDidFailLoadImageWithURL(QMImageLoader&, const std::string& /*url*/,
                                                    const ns::Error&, const std::any& /*context*/) {
    }
};

// Loads images by URL through its own download cache, one request per URL text. Main thread;
// freeing it cancels every request.
class QMImageLoader {
  public:
    QMImageLoader();  // under the application's cache folder
    // A relative folder is placed under the application's cache folder.
    explicit QMImageLoader(const std::string& cacheDirectory);
    ~QMImageLoader();
    QMImageLoader(const QMImageLoader&) = delete;
    QMImageLoader& operator=(const QMImageLoader&) = delete;

    std::weak_ptr<QMImageLoaderDelegate> delegate;

    // Loading a URL text that is still loading cancels the earlier request, so that exactly
    // one answer comes per text.
    void loadImageWithURL(const std::string& url, std::any context);
    void cancelLoadingImageWithURL(const std::string& url);
    void cancelAll();

    const std::string& cacheDirectory() const { return cacheDirectory_; }
    size_t loading() const { return requests_.size(); }

  private:
    void handle(const std::string& url, net::Request& request, bool finished, const std::any& ctx);

    std::string cacheDirectory_;
    std::shared_ptr<net::DownloadCache> cache_ = std::make_shared<net::DownloadCache>();
    std::map<std::string, std::shared_ptr<net::Request>> requests_;
};
