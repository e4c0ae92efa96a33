#include "platform/ui/WebView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/net/Error.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace ui {

namespace {

// Redirects followed before a page counts as looping.
constexpr int kMaxRedirects = 10;

std::map<std::string, WebView::Page>& pages() {
    static std::map<std::string, WebView::Page> table;
    return table;
}

const bool kRegistered = [] {
    platform::test::Sandbox::registerReset("ui.web", [] { pages().clear(); });
    return true;
}();

}  // namespace

namespace web::test {
void setPage(const std::string& url, WebView::Page page) {
    pages()[url] = std::move(page);
}
void clearPages() {
    pages().clear();
}
}  // namespace web::test

WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white(1));
}

WebView::~WebView() {
    if (pending_) ns::RunLoop::main().cancel(pending_);
}

void WebView::load(const URLRequest& request) {
    start(request, NavigationType::kOther, true);
}

void WebView::start(const URLRequest& request, NavigationType type, bool record) {
    Json::Value entry(Json::objectValue);
    entry["url"] = request.url;
    entry["method"] = request.method;
    platform::Record::add("web.load", entry);
    if (auto d = delegate_.lock(); d && !d->shouldStartLoad(*this, request, type)) return;
    stopLoading();
    request_ = request;
    if (record) {
        if (!history_.empty()) history_.resize(at_ + 1);
        history_.push_back(request);
        at_ = history_.size() - 1;
    }
    if (auto d = delegate_.lock()) d->didStartLoad(*this);
    const auto page = pages().find(request.url);
    const bool stalls = page != pages().end() && page->second.stalls;
    pending_ =
        ns::RunLoop::main().schedule(stalls ? request.timeoutSeconds : 0, [this, request, stalls] {
            pending_ = 0;
            if (!stalls) return finish(request, 0);
            if (auto d = delegate_.lock())
                d->didFailLoad(*this, ns::Error(net::kErrorDomain, net::kTimeout));
        });
}

void WebView::finish(URLRequest request, int hops) {
    auto it = pages().find(request.url);
    if (it == pages().end() || it->second.error) {
        const ns::Error error = it == pages().end()
                                    ? ns::Error(net::kErrorDomain, net::kConnectionFailed)
                                    : *it->second.error;
        if (auto d = delegate_.lock()) d->didFailLoad(*this, error);
        return;
    }
    const Page page = it->second;
    if (!page.redirect.empty()) {
        URLRequest next;
        next.url = page.redirect;
        Json::Value entry(Json::objectValue);
        entry["url"] = next.url;
        entry["method"] = next.method;
        platform::Record::add("web.load", entry);
        auto d = delegate_.lock();
        if (hops >= kMaxRedirects) {
            if (d) d->didFailLoad(*this, ns::Error(net::kErrorDomain, net::kBadServerResponse));
            return;
        }
        if (d && !d->shouldStartLoad(*this, next, NavigationType::kLinkClicked)) {
            // The page that asked to go elsewhere stays, finished.
            text_ = page.text;
            setNeedsDisplay();
            if (d) d->didFinishLoad(*this);
            return;
        }
        request_ = next;
        if (!history_.empty()) history_[at_] = next;
        finish(next, hops + 1);
        return;
    }
    text_ = page.text;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->didFinishLoad(*this);
}

void WebView::reload() {
    if (!request_.url.empty()) start(request_, NavigationType::kReload, false);
}

void WebView::stopLoading() {
    if (pending_) ns::RunLoop::main().cancel(pending_);
    pending_ = 0;
}

void WebView::goBack() {
    if (!canGoBack()) return;
    --at_;
    start(history_[at_], NavigationType::kBackForward, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++at_;
    start(history_[at_], NavigationType::kBackForward, false);
}

std::string WebView::evaluate(const std::string& script) {
    Json::Value entry(Json::objectValue);
    entry["script"] = script;
    platform::Record::add("web.evaluate", entry);
    return script == "document.body.innerText" ? text_ : std::string();
}

void WebView::draw(gfx::Context& ctx) {
    if (text_.empty()) return;
    ctx.setFillColor(Color::white(0));
    ctx.drawText(text_, bounds().inset(8, 8), gfx::Font::system(14), gfx::LineBreak::kWordWrap);
}

WebView& WebController::webView() {
    view();
    return *web_;
}

void WebController::loadView() {
    web_ = std::make_shared<WebView>(Screen::main().applicationFrame());
    web_->setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleHeight);
    web_->scalesPageToFit = true;
    setView(web_);
}

void WebController::viewDidLoad() {
    web_->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(shared_from_this()));
    if (!url_.empty()) web_->load(URLRequest{url_, "GET", {}, {}});
}

void WebController::openURL(const std::string& url) {
    url_ = url;
    if (isViewLoaded()) web_->load(URLRequest{url_, "GET", {}, {}});
}

}  // namespace ui
