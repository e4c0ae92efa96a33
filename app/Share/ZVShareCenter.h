#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/Kit/ZVPlaceholderViewController.h"

namespace ui {
class ViewController;
}

// The share centre. The social network clients, SMS and mail come with the sharing subsystem;
// until then the centre keeps its root controller, counts what it was asked and handles no
// incoming URL.
class ZVShareCenter {
  public:
    // The Sina Weibo client, as far as the application delegate talks to it.
    class SinaWeibo {
      public:
        void applicationDidBecomeActive() { ++activations_; }
        int activations() const { return activations_; }

      private:
        int activations_ = 0;
    };

    static ZVShareCenter& sharedInstance();

    void setRootViewController(std::weak_ptr<ui::ViewController> vc) { root_ = std::move(vc); }
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
    void trafficShareTipsUpdate() { ++tipsUpdates_; }
    int tipsUpdates() const { return tipsUpdates_; }
    SinaWeibo& sinaWeibo() { return sinaWeibo_; }
    // Yes only when both the Sina Weibo and the WeChat clients handled it: neither exists yet.
    bool handleOpenURL(const std::string& url);
    const std::vector<std::string>& handledURLs() const { return urls_; }

    void reset();

  private:
    std::weak_ptr<ui::ViewController> root_;
    int tipsUpdates_ = 0;
    SinaWeibo sinaWeibo_;
    std::vector<std::string> urls_;
};

// The share panel's helpers.
class ZVSharedView {
  public:
    // Makes the one shared SMS composer when the device can send text; safe on any thread.
    static void createSharedMessageComposeViewController();
    static bool hasSharedMessageComposer();
};

// The sharing screens of the URL map.
ZV_URL_PLACEHOLDER(ZVTrafficShareViewController, "路况分享");
ZV_URL_PLACEHOLDER(ZVRouteAddressShareViewController, "分享");
