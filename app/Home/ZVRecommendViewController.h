#pragma once

#include <memory>
#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/ui/WebView.h"

// The maker's page of recommended applications, shown once it says it is ready; links that
// leave the page open outside the application.
class ZVRecommendViewController : public ZVBaseViewController, public ui::WebViewDelegate {
  public:
    static constexpr int kWebViewTag = 100;
    static constexpr int kFailedViewTag = 102;
    static constexpr const char* kReadySignal = "vodiziva://rec-ready";
    static constexpr double kPageTimeoutSeconds = 30;

    // The page host is fixed in the program; settable so that tests and the demo can serve it.
    static std::string recommendHost();
    static void setRecommendHost(std::string host);
    // The page address with the device's parameters, percent-escaped.
    static std::string recommendAppsPageURL();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    void loadRecommendAppsPage();
    ui::WebView* webView() const;
    void setShowLoadingView(bool show);
    void setShowFailedView(bool show);
    ui::View* failedView() const;
    void navigationBack() override;

    bool shouldStartLoad(ui::WebView&, const ui::URLRequest& request, NavigationType) override;
    void didStartLoad(ui::WebView&) override;
    void didFinishLoad(ui::WebView&) override;
    void didFailLoad(ui::WebView&, const ns::Error&) override;

  private:
    void setIndicator(bool on);

    // The page's web view, which someone else may still hold once the view is unloaded.
    std::weak_ptr<ui::WebView> web_;
};
