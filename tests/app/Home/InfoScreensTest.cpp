// The about and recommended-apps screens: the newer-version panel and its check, the build
// line behind five taps, and how the recommendation page is loaded, shown and left.
#include <gtest/gtest.h>

#include <algorithm>

#include "Common/Log/WebLogger.h"
#include "app/Home/ZVAboutViewController.h"
#include "app/Home/ZVRecommendViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;
constexpr const char* kUpgradePath = "/contentservice/appversion/iphone.json";

bool logged(int event) {
    const auto events = WebLogger::sharedInstance().events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

class InfoScreens : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        WebLogger::sharedInstance().reset();
        nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        runFor(0.5);
    }
    template <typename Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
        nav_->pushViewController(screen, false);
        runFor(0.5);
        return screen;
    }

    tools::FakeApi fake_;
    std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(InfoScreens, AStoredNewerVersionShowsItsPanelAtOnceWithoutACheck) {
    VersionInfo info;
    info.versionName = "6.0";
    info.versionCode = 600;
    info.changeLogs = std::vector<std::string>{"更快", "更准"};
    info.updateUrl = "http://example.invalid/zuvo.ipa";
    ZuvoPreference::sharedInstance().setUpgradeVersionInfo(&info);
    auto about = open(std::make_shared<ZVAboutViewController>("7.1"));
    auto* panel = about->contentView().viewWithTag(ZVAboutViewController::kNewVersionTag);
    ASSERT_TRUE(panel);
    runFor(1);
    EXPECT_EQ(panel->frame().height, 100);
    bool found = false;
    for (const auto& v : panel->subviews())
        if (auto* l = dynamic_cast<ui::Label*>(v.get()))
            found = found || l->text() == "有新版本V6.0: 更快 更准";
    EXPECT_TRUE(found);
    EXPECT_FALSE(about->query());
    EXPECT_TRUE(fake_.seen(kUpgradePath).empty());

    about->gotoDownload();
    EXPECT_TRUE(logged(1615));
}

// With the panel in, the content grows: the declaration button must stay inside it (and
// within reach of a scroll) or no touch can find it.
TEST_F(InfoScreens, TheDisclaimerButtonAnswersATapWithThePanelShown) {
    VersionInfo info;
    info.versionName = "6.0";
    info.versionCode = 600;
    info.changeLogs = std::vector<std::string>{"更快"};
    ZuvoPreference::sharedInstance().setUpgradeVersionInfo(&info);
    bool declared = false;
    ui::Navigator::shared().map("Zuvo://declare", [&](const ui::URLMatch&) {
        declared = true;
        return std::make_shared<ui::ViewController>();
    });
    auto about = open(std::make_shared<ZVAboutViewController>("7.1"));
    runFor(1);
    ASSERT_TRUE(about->contentView().viewWithTag(ZVAboutViewController::kNewVersionTag));
    auto& button = about->declareButton();
    EXPECT_LE(button.frame().maxY(), about->contentView().bounds().height);
    auto& scroll = dynamic_cast<ui::ScrollView&>(*about->view());
    scroll.scrollRectToVisible(button.frame(), false);
    const ui::Point centre = button.convertPointTo(button.bounds().center(), window_.get());
    ui::View* hit = window_->hitTest(centre);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOf(&button));
    ASSERT_TRUE(ui::test::tap(button));
    runFor(1);
    EXPECT_TRUE(declared);
    ui::Navigator::shared().removeAllMaps();
}

TEST_F(InfoScreens, ADueCheckStoresItsTimeFirstAndShowsOnlyANewerVersion) {
    auto& preference = ZuvoPreference::sharedInstance();
    fake_.script(kUpgradePath, Reply{200, R"({"versionName":"5.3.0","versionCode":"530"})"});
    auto same = open(std::make_shared<ZVAboutViewController>());
    EXPECT_TRUE(preference.checkUpgradeTimestamp().has_value());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !same->query(); }, 20));
    EXPECT_FALSE(same->contentView().viewWithTag(ZVAboutViewController::kNewVersionTag));
    EXPECT_FALSE(preference.upgradeVersionInfo());
    nav_->popToRootViewController(false);
    runFor(0.5);

    // Not due again for 14 days.
    open(std::make_shared<ZVAboutViewController>());
    EXPECT_EQ(fake_.seen(kUpgradePath).size(), 1u);
    nav_->popToRootViewController(false);
    runFor(0.5);

    fake_.clearScripts();
    fake_.installCannedReplies();  // version 540
    ns::ManualClock::advance(ZuvoPreference::kCheckUpgradeIntervalSeconds + 1);
    auto newer = open(std::make_shared<ZVAboutViewController>());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !newer->query(); }, 20));
    runFor(0.5);
    EXPECT_TRUE(newer->contentView().viewWithTag(ZVAboutViewController::kNewVersionTag));
    ASSERT_TRUE(preference.upgradeVersionInfo());
    EXPECT_EQ(preference.upgradeVersionInfo()->versionCode, 540u);
}

TEST_F(InfoScreens, TheFifthTapTurnsTheApprovalLineIntoTheBuildLine) {
    auto about = open(std::make_shared<ZVAboutViewController>("7.1"));
    auto& line = dynamic_cast<QMDisclaimerView&>(
        *about->contentView().viewWithTag(ZVAboutViewController::kDisclaimerTag));
    const ui::Rect before = line.frame();
    for (int i = 0; i < 4; ++i) line.touchesEnded({});
    EXPECT_EQ(line.frame(), before);
    EXPECT_EQ(line.shownText(), ZVAboutViewController::kApprovalText);
    line.touchesEnded({});
    EXPECT_EQ(line.frame(), (ui::Rect{0, 480 - 118, 320, 30}));
    EXPECT_EQ(line.shownText().rfind("Build: ", 0), 0u);
    EXPECT_NE(line.shownText().find(", 7.1, map "), std::string::npos);
}

TEST_F(InfoScreens, RecommendationPageShowsWhenReadyAndSendsLinksOutside) {
    ZVRecommendViewController::setRecommendHost("http://rec.test");
    const std::string page = ZVRecommendViewController::recommendAppsPageURL();
    EXPECT_EQ(page.rfind("http://rec.test/m/appRec/index.html?product=Nvmap&apptype=phone&os=iOS&"
                         "manufacturer=Apple&bsns=1&versioncode=530&",
                         0),
              0u);
    EXPECT_EQ(page.back(), '&');
    ui::web::test::setPage(page, {"推荐", "", std::nullopt});

    auto rec = open(std::make_shared<ZVRecommendViewController>());
    EXPECT_TRUE(logged(1801));
    ui::WebView& web = *rec->webView();
    EXPECT_FALSE(web.isHidden());  // the page finished loading
    ui::URLRequest ready;
    ready.url = ZVRecommendViewController::kReadySignal;
    EXPECT_FALSE(rec->shouldStartLoad(web, ready, ui::WebView::NavigationType::kOther));
    ui::URLRequest store;
    store.url = "https://apps.example.invalid/app/42";
    EXPECT_FALSE(rec->shouldStartLoad(web, store, ui::WebView::NavigationType::kLinkClicked));
    const auto outside = WebLogger::sharedInstance().logsWithEvent(1803);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].fields["appURL"].asString(), store.url);

    rec->didFailLoad(web, ns::Error("net", 1));
    ASSERT_TRUE(rec->failedView());
    EXPECT_FALSE(rec->failedView()->isHidden());
    EXPECT_TRUE(web.isHidden());
    rec->didStartLoad(web);
    EXPECT_TRUE(rec->failedView()->isHidden());

    rec->navigationBack();
    runFor(0.5);
    EXPECT_TRUE(logged(1802));
    EXPECT_FALSE(ui::Application::shared().networkActivityIndicatorVisible());
    ui::web::test::clearPages();
    ZVRecommendViewController::setRecommendHost("http://apprec.zuvo.cn");
}

// A page that never answers fails after 30 s; an unloaded screen's web view loads no more.
TEST_F(InfoScreens, RecommendationPageTimesOutAndStopsWithItsView) {
    ZVRecommendViewController::setRecommendHost("http://rec.test");
    const std::string page = ZVRecommendViewController::recommendAppsPageURL();
    ui::WebView::Page stalled;
    stalled.stalls = true;
    ui::web::test::setPage(page, stalled);
    auto rec = open(std::make_shared<ZVRecommendViewController>());
    ui::WebView& web = *rec->webView();
    EXPECT_EQ(web.request().timeoutSeconds, 30);
    runFor(29);
    EXPECT_TRUE(web.isLoading());
    EXPECT_FALSE(rec->failedView() && !rec->failedView()->isHidden());
    runFor(1.5);
    EXPECT_FALSE(web.isLoading());
    ASSERT_TRUE(rec->failedView());
    EXPECT_FALSE(rec->failedView()->isHidden());

    // Loading again, then the screen is covered and its view unloaded while someone still
    // holds the web view.
    rec->loadRecommendAppsPage();
    ASSERT_TRUE(web.isLoading());
    auto held = std::static_pointer_cast<ui::WebView>(web.shared_from_this());
    rec->viewWillDisappear(false);
    rec->loadRecommendAppsPage();
    ASSERT_TRUE(held->isLoading());
    rec->viewDidUnload();
    EXPECT_FALSE(held->isLoading());
    ui::web::test::clearPages();
    ZVRecommendViewController::setRecommendHost("http://apprec.zuvo.cn");
}

}  // namespace
