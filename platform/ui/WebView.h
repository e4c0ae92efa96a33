#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ns/Error.h"
#include "platform/ui/ViewController.h"

namespace ui {

struct URLRequest {
    std::string url;
    std::string method = "GET";
    std::string body;
    std::map<std::string, std::string> headers;
    // How long a load may wait for its page before it fails as timed out.
    double timeoutSeconds = 60;
};

class WebView;

class WebViewDelegate {
  public:
    enum class NavigationType {
        kLinkClicked,
        kFormSubmitted,
        kBackForward,
        kReload,
        kFormResubmitted,
        kOther
    };
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView&, const URLRequest&, NavigationType) { return true; }
    virtual void didStartLoad(WebView&) {}
    virtual void didFinishLoad(WebView&) {}
    virtual void didFailLoad(WebView&, const ns::Error&) {}
};

// A page host without a browser: loading records the URL ("web.load") and takes the page from
// a table tests fill (web::test::setPage). A page may redirect, which the delegate is asked
// about like a link; a URL with no page fails as a connection failure of the HTTP client's
// domain. Loads end on the main run loop's next turn, or, for a page that stalls, fail as timed
// out once the request's time-out has passed on the clock. JavaScript answers only
// "document.body.innerText"; every evaluation is recorded ("web.evaluate").
class WebView : public View {
  public:
    using NavigationType = WebViewDelegate::NavigationType;
    struct Page {
        std::string text;
        std::string redirect;  // a URL loaded next, as the page would
        std::optional<ns::Error> error;
        bool stalls = false;  // never answers: the load times out
    };

    explicit WebView(const Rect& frame = {});
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }
    void load(const URLRequest& request);
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const { return at_ > 0; }
    bool canGoForward() const { return at_ + 1 < history_.size(); }
    bool isLoading() const { return pending_ != 0; }
    // The page shown (or being loaded).
    const URLRequest& request() const { return request_; }
    const std::string& pageText() const { return text_; }
    bool scalesPageToFit = false;

    std::string evaluate(const std::string& script);
    void draw(gfx::Context& ctx) override;

  private:
    void start(const URLRequest& request, NavigationType type, bool record);
    void finish(URLRequest request, int hops);

    std::weak_ptr<WebViewDelegate> delegate_;
    URLRequest request_;
    std::string text_;
    std::vector<URLRequest> history_;
    size_t at_ = 0;
    uint64_t pending_ = 0;
};

// The screen a URL that matches no other pattern opens: a web view over the whole screen that
// loads the URL once its view is loaded. It is its web view's delegate; screens built on it
// override the load messages.
class WebController : public ViewController, public WebViewDelegate {
  public:
    explicit WebController(std::string url) : url_(std::move(url)) {}
    WebView& webView();
    const std::string& url() const { return url_; }
    // Loads another page in the same screen.
    void openURL(const std::string& url);
    void loadView() override;
    void viewDidLoad() override;

  private:
    std::string url_;
    std::shared_ptr<WebView> web_;
};

namespace web::test {
void setPage(const std::string& url, WebView::Page page);
void clearPages();
}  // namespace web::test

}  // namespace ui
