#pragma once

#include <string>
#include <vector>

#include "platform/ui/Navigator.h"
#include "platform/ui/TabBarController.h"

// One entry of the screen URL map.
struct ZVScreenPattern {
    const char* pattern;
    bool shared;
    const char* screenClass;
};

// The screen URL map: every screen is reached by a "Zuvo://" URL. Screens built above the
// shell (the home page and the screens reached from it) hand in their factories before launch;
// a pattern left without one opens as "*" does, with a log line naming the missing screen.
class ZVScreenMap {
  public:
    static constexpr const char* kHomePageURL = "Zuvo://newHomePage";

    // The 24 patterns in the order they are registered.
    static const std::vector<ZVScreenPattern>& patterns();
    static void setScreenFactory(const std::string& pattern, ui::Navigator::Factory factory);
    static bool hasScreenFactory(const std::string& pattern);
    static void clearScreenFactories();
    // Registers the 24 patterns with the navigator, in order.
    static void registerScreens(ui::Navigator& navigator);
    // Whether an incoming URL belongs to the share centre: its Sina Weibo sign-on or WeChat
    // scheme appears anywhere in the text, whatever the URL's own scheme.
    static bool isShareCentreURL(const std::string& url);
};

// The tab bar screen the map names ("Zuvo://tabbar", shared). Nothing opens it; it is kept
// because the map names it.
class ZVTabBarController : public ui::TabBarController, public ui::NavigatorDelegate {
  public:
    ~ZVTabBarController() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int) override { return false; }
    void willOpenURL(ui::Navigator&, const std::string&, ui::ViewController& vc) override {
        vc.setHidesBottomBarWhenPushed(true);
    }
};
