#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/Request.h"

class QMURLShortener;

class QMURLShortenerDelegate {
  public:
    virtual ~QMURLShortenerDelegate() = default;
    // The short link, or nothing on every kind of failure.
    virtual void URLShortenerDidShortenURL(QMURLShortener&, const std::optional<std::string>&) {}
};

// Shortens any long URL with the tiny-URL service. Main thread; freeing it cancels its request.
class QMURLShortener {
  public:
    explicit QMURLShortener(std::string url, std::weak_ptr<QMURLShortenerDelegate> delegate = {})
        : url(std::move(url)), delegate(std::move(delegate)) {}
    ~QMURLShortener();
    QMURLShortener(const QMURLShortener&) = delete;
    QMURLShortener& operator=(const QMURLShortener&) = delete;

    std::string url;
    std::weak_ptr<QMURLShortenerDelegate> delegate;

    static std::string shortenRequestUrlForUrl(const std::string& url);
    // A new request each time; one still running is cancelled first.
    void shorten();
    void cancel();
    // "<map site>/u/<code>" from a callback-wrapped reply; nothing without "tinyurl".
    static std::optional<std::string> shortenedURLFromResponse(
        const std::optional<std::string>& text);

  private:
    void handle(net::Request& request, bool finished);
    std::shared_ptr<net::Request> request_;
};

class ZVURLShortener;

class ZVURLShortenerDelegate {
  public:
    virtual ~ZVURLShortenerDelegate() = default;
    virtual void URLShortenerDidShortenURL(ZVURLShortener&, const std::optional<std::string>&) {}
};

// Registers a shared route: posts its page address and route JSON as a GBK form to the
// navigation short-link service.
class ZVURLShortener {
  public:
    ZVURLShortener(std::string url, std::string jsonResponse)  // initWithUrl:Response:
        : URL(std::move(url)), jsonResponse(std::move(jsonResponse)) {}
    ~ZVURLShortener();
    ZVURLShortener(const ZVURLShortener&) = delete;
    ZVURLShortener& operator=(const ZVURLShortener&) = delete;

    std::string URL;
    std::string jsonResponse;
    std::string fromURL;
    std::weak_ptr<ZVURLShortenerDelegate> delegate;

    // Both texts are required: a run without them throws ns::Exception.
    void shorten();
    void cancel();
    static std::string requestAddress();
    // "<map site>/t/<escaped code>" from a bare JSON reply; nothing without "tinyurl".
    static std::optional<std::string> shortenedURLFromResponse(
        const std::optional<std::string>& text);

  private:
    void handle(net::Request& request, bool finished);
    std::shared_ptr<net::Request> request_;
};
