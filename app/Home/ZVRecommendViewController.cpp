#include "app/Home/ZVRecommendViewController.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kPagePath = "/m/appRec/index.html?";

std::string& host() {
    static std::string h = "http://apprec.zuvo.cn";
    return h;
}

ui::Rect pageFrame() {
    return {0, 0, 320, ui::Screen::main().bounds().height - 64};
}

}  // namespace

std::string ZVRecommendViewController::recommendHost() {
    return host();
}
void ZVRecommendViewController::setRecommendHost(std::string h) {
    host() = std::move(h);
}

std::string ZVRecommendViewController::recommendAppsPageURL() {
    std::string url = host() + kPagePath;
    url += "product=Nvmap&";
    url += "apptype=phone&";
    url += "os=iOS&";
    url += "manufacturer=Apple&";
    url += "bsns=1&";
    url += "versioncode=" + std::to_string(UIApplicationExtension::versionCode()) + "&";
    url += "platform=" + ns::Device::current().systemVersion + "&";
    url += "uvid=" + UIApplicationExtension::UVID() + "&";
    url += "device=" + UIDeviceExtension::keychainUDID() + "&";
    url += "model=" + UIDeviceExtension::platform() + "&";
    return stringByAddingPercentEscapesUsingEncoding(url);
}

void ZVRecommendViewController::loadView() {
    ZVBaseViewController::loadView();
    view()->setFrame(pageFrame());
    auto web = std::make_shared<ui::WebView>(pageFrame());
    web->setBackgroundColor(ui::Color::white(1));
    web->setHidden(true);
    web->setTag(kWebViewTag);
    view()->addSubview(web);
    web_ = web;
}

void ZVRecommendViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    webView()->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    setCaption("精品推荐");
    view()->setBackgroundColor(ui::Color::white(1));
    loadRecommendAppsPage();
    WebLogger::ZuvoLogger().sendEvenLogWithParam(1801);
}

ui::WebView* ZVRecommendViewController::webView() const {
    if (!isViewLoaded()) return nullptr;
    return dynamic_cast<ui::WebView*>(
        const_cast<ZVRecommendViewController*>(this)->view()->viewWithTag(kWebViewTag));
}

ui::View* ZVRecommendViewController::failedView() const {
    if (!isViewLoaded()) return nullptr;
    return const_cast<ZVRecommendViewController*>(this)->view()->viewWithTag(kFailedViewTag);
}

void ZVRecommendViewController::loadRecommendAppsPage() {
    ui::URLRequest request;
    request.url = recommendAppsPageURL();
    request.headers["Cache-Control"] = "no-cache";
    request.timeoutSeconds = kPageTimeoutSeconds;
    webView()->load(request);
}

void ZVRecommendViewController::setIndicator(bool on) {
    ui::Application::shared().setNetworkActivityIndicatorVisible(on);
}

void ZVRecommendViewController::setShowLoadingView(bool show) {
    ZVActivityLoadingView::hideFromView(view().get());
    if (show) ZVActivityLoadingView::showInView(view().get(), "正在加载，请稍候");
}

void ZVRecommendViewController::setShowFailedView(bool show) {
    ui::View* failed = failedView();
    if (!failed && show) {
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        auto button = std::make_shared<ui::Button>(pageFrame());
        auto refresh = gfx::Image::named("refresh");
        button->setImage(refresh, ui::control::kNormal);
        button->setImage(refresh, ui::control::kHighlighted);
        button->setTitle("点击屏幕重新加载", ui::control::kNormal);
        button->setTitleColor(ui::Color::hex(0x515151), ui::control::kNormal);
        button->setTitleShadowColor(ui::Color::white(1), ui::control::kNormal);
        button->titleLabel().setShadowOffset({0, 1});
        button->titleLabel().setFont(gfx::Font::system(14));
        button->imageEdgeInsets = {0, -5, 0, 0};
        button->setTag(kFailedViewTag);
        button->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
            if (weak.lock()) loadRecommendAppsPage();
        });
        view()->addSubview(button);
        failed = button.get();
    }
    if (failed) failed->setHidden(!show);
}

bool ZVRecommendViewController::shouldStartLoad(ui::WebView&, const ui::URLRequest& request,
                                                NavigationType) {
    const std::string page = stringByAddingPercentEscapesUsingEncoding(host() + kPagePath);
    if (request.url.rfind(page, 0) == 0) return true;
    if (request.url == kReadySignal) {
        setShowLoadingView(false);
        setShowFailedView(false);
        webView()->setHidden(false);
        setIndicator(false);
        return false;
    }
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam(request.url, "appURL");
    logger.addParam("1803", "event");
    logger.sendLog();
    ui::Application::shared().openURL(request.url);
    return false;
}

void ZVRecommendViewController::didStartLoad(ui::WebView& web) {
    setShowLoadingView(true);
    setShowFailedView(false);
    web.setHidden(true);
    setIndicator(true);
}

void ZVRecommendViewController::didFinishLoad(ui::WebView& web) {
    setShowFailedView(false);
    setShowLoadingView(false);
    web.setHidden(false);
    setIndicator(false);
}

void ZVRecommendViewController::didFailLoad(ui::WebView& web, const ns::Error&) {
    setShowLoadingView(false);
    setShowFailedView(true);
    web.setHidden(true);
    setIndicator(false);
}

void ZVRecommendViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    if (auto* web = webView()) web->stopLoading();
    setShowLoadingView(false);
    setIndicator(false);
}

void ZVRecommendViewController::viewDidUnload() {
    // The web view may outlive the view it was in: a load it finished later would speak to a
    // screen without its views.
    if (auto web = web_.lock()) web->stopLoading();
    ZVBaseViewController::viewDidUnload();
    setIndicator(false);
}

void ZVRecommendViewController::navigationBack() {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(1802);
    if (auto* nav = navigationController()) nav->popViewController(true);
}
