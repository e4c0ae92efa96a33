// The screen URL map: arguments from the path, the "*" fallback, incoming URLs and the
// orientations the application allows.
#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVToastView.h"
#include "app/Search/ZVSearchScreens.h"
#include "platform/ns/Log.h"
#include "platform/phone/Social.h"
#include "platform/ui/WebView.h"
#include "tests/app/Kit/StubScreen.h"
#include "tests/app/Shell/ShellFixture.h"

using shell_test::ShellTest;

namespace {

class ScreenMap : public ShellTest {
  protected:
    ScreenMap() { launch(); }
};

}  // namespace

TEST_F(ScreenMap, PathSegmentsBecomeTheScreensArguments) {
    auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
        ui::Navigator::shared().open("Zuvo://searchInput/2/0/1"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->searchType(), 2);
    EXPECT_FALSE(input->popWithAnimation());
    EXPECT_TRUE(input->needQueryCity());
    auto city = std::dynamic_pointer_cast<ZVCityViewController>(
        ui::Navigator::shared().open("Zuvo://city/1"));
    ASSERT_NE(city, nullptr);
    EXPECT_TRUE(city->updateAvailable());
}

// A catalogue stored since the city screen last showed is announced for three seconds.
TEST_F(ScreenMap, TheCityScreenSaysTheListWasRefreshedForThreeSeconds) {
    relaunch();  // past the first launch's slides, which no toast covers
    runFor(0.5);
    ZVToastView::hideToast();  // the launch's own, which a new toast would reuse
    delegate->setRefreshCities(true);
    ASSERT_NE(ui::Navigator::shared().open("Zuvo://city/0"), nullptr);
    // Looked at as the screen appears: the screen's own catalogue fetch has no service here, and
    // its failure, once the main loop runs, says so in the one toast, which a later toast reuses.
    std::shared_ptr<ZVToastView> toast;
    for (auto* window : ui::Window::windows())
        for (const auto& v : window->subviews())
            if (auto t = std::dynamic_pointer_cast<ZVToastView>(v);
                t && t->label().text() == "列表已刷新")
                toast = t;
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->duration(), 3.0);
    EXPECT_FALSE(delegate->refreshCities());
}

TEST_F(ScreenMap, UnknownURLsAndScreensNoLayerHandedInFallToTheWebPage) {
    ns::test::LogCapture log;
    auto web = std::dynamic_pointer_cast<ui::WebController>(
        ui::Navigator::shared().open("Zuvo://noSuchScreen/3"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url(), "Zuvo://noSuchScreen/3");
    EXPECT_FALSE(log.contains("no screen registered"));
    // The shell alone: the about screen's layer handed nothing in.
    auto about =
        std::dynamic_pointer_cast<ui::WebController>(ui::Navigator::shared().open("Zuvo://about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->url(), "Zuvo://about");
    EXPECT_TRUE(log.contains("ZVAboutViewController"));
}

TEST_F(ScreenMap, AFactoryHandedInBeforeLaunchOpensTheScreen) {
    struct Home : StubScreen {
        Home() : StubScreen("home") {}
    };
    delegate.reset();
    forgetProcess();
    ZVScreenMap::setScreenFactory(ZVScreenMap::kHomePageURL,
                                  [](const ui::URLMatch&) { return std::make_shared<Home>(); });
    launch();
    EXPECT_NE(std::dynamic_pointer_cast<Home>(delegate->firstScreen()), nullptr);
}

TEST_F(ScreenMap, IncomingURLsOpenScreensUnlessTheyBelongToTheShareCentre) {
    EXPECT_TRUE(ui::test::openIncoming("Zuvo://nav", "com.other.app"));
    EXPECT_NE(dynamic_cast<ZVNavViewController*>(ui::Navigator::shared().topViewController()),
              nullptr);
    // The share centre's schemes anywhere in the text go to it, even under our own scheme, and
    // its answer is returned: here neither client takes them.
    for (auto service : {platform::social::Service::kSinaWeibo, platform::social::Service::kWeChat})
        platform::social::test::script(service, "handleOpenURL", false);
    EXPECT_FALSE(ui::test::openIncoming("Zuvo://map?x=wx93b1c4e08a5f2d67://oauth"));
    EXPECT_FALSE(ui::test::openIncoming("sinaweibosso.7415820963://response"));
    EXPECT_EQ(ZVShareCenter::sharedInstance().handledURLs().size(), 2u);
    EXPECT_EQ(ui::Navigator::shared().openedURLs().back(), "Zuvo://nav");
}

TEST_F(ScreenMap, OnlyGuidanceTurnsToLandscape) {
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(), 2u);
    ui::Navigator::shared().open("Zuvo://nav");
    runFor(1);
    EXPECT_TRUE(delegate->isNavigation());
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(), 26u);
}
