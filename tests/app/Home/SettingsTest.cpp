// The settings screen: the record lines, the six entries, the driving record reply, the
// update marks and logging off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Home/ZVHomeScreens.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVSlideButton.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Record.h"
#include "platform/ui/BackKey.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Notice.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;

bool logged(int event) {
    const auto e = WebLogger::sharedInstance().events();
    return std::find(e.begin(), e.end(), event) != e.end();
}

TEST(SettingsLines, DistanceAndRankTexts) {
    const std::pair<int64_t, const char*> distances[] = {
        {999, "导航里程<span class=\"textFont20\">999</span>m"},
        {1000, "导航里程<span class=\"textFont20\">1.0</span>km"},
        {12345, "导航里程<span class=\"textFont20\">12.3</span>km"},
        {-5, "导航里程<span class=\"textFont20\">0</span>m"},
    };
    for (const auto& [metres, text] : distances)
        EXPECT_EQ(ZVMoreViewController::navDistance(metres), text) << metres;
    EXPECT_EQ(ZVMoreViewController::rankText(0.049f), "里程排名全国垫底哦");
    EXPECT_EQ(ZVMoreViewController::rankText(0.05f), "里程领先全国5%的用户");
    EXPECT_EQ(ZVMoreViewController::rankText(0.876f), "里程领先全国88%的用户");
}

class Settings : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        WebLogger::sharedInstance().reset();
        ZVHomeScreens::registerFactories();
        auto& navigator = ui::Navigator::shared();
        navigator.setWindow(window_);
        ZVScreenMap::registerScreens(navigator);
        navigator.open("Zuvo://search");
        nav_ = navigator.rootViewController();
    }
    void TearDown() override {
        ZVScreenMap::clearScreenFactories();
        ZVAccountCenter::sharedInstance().logout();
    }
    std::shared_ptr<ZVMoreViewController> open() {
        auto more = std::dynamic_pointer_cast<ZVMoreViewController>(
            ui::Navigator::shared().open("Zuvo://more"));
        runFor(1);
        return more;
    }
    std::string topClass() const {
        const ui::ViewController& top = *nav_->viewControllers().back();
        return typeid(top).name();
    }

    tools::FakeApi fake_;
    ui::NavigationController* nav_ = nullptr;
};

TEST_F(Settings, EntriesOpenTheirScreensAndReport) {
    ZuvoPreference::sharedInstance().setShowApplicationUpgradeBadge(true);
    ZuvoPreference::sharedInstance().setTurnonAvoidTrafficJam(true);
    auto more = open();
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->navSwitchButton().on());
    EXPECT_GT(more->entryButton(5)->subviews().size(), more->entryButton(4)->subviews().size());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(more->entryButton(i)->image(ui::control::kNormal)) << "entry icon " << i;
    const std::pair<int, std::string> entries[] = {{1, "ZVRecommendViewController"},
                                                   {4, "ZVFeedbackViewController"},
                                                   {5, "ZVAboutViewController"},
                                                   {0, "ZVCityViewController"}};
    for (const auto& [index, screen] : entries) {
        more->entryButton(index)->sendActions(ui::control::kTouchUpInside);
        runFor(1);
        EXPECT_NE(topClass().find(screen), std::string::npos) << index;
        EXPECT_TRUE(logged(ZVMoreViewController::kEntries[index].event));
        nav_->popViewController(false);
        runFor(1);
    }
}

// "评分" leaves for the review page: the window says where, as the phone would show the page.
TEST_F(Settings, RatingOpensTheReviewPageAndSaysSo) {
    auto more = open();
    ASSERT_TRUE(more);
    platform::Record::clear();
    ASSERT_TRUE(ui::test::tap(*more->entryButton(2)));
    const auto opened = platform::Record::entries("app.openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].data["url"].asString(), ZVMoreViewController::kReviewPage);
    EXPECT_TRUE(opened[0].data["opened"].asBool());
    const auto said = [&] {
        for (const auto& v : window_->subviews())
            if (auto* l = dynamic_cast<ui::Label*>(v.get()); l && l->text() == "已在浏览器中打开")
                return true;
        return false;
    };
    EXPECT_TRUE(said());
    EXPECT_TRUE(logged(1608));
    runFor(ui::kNoticeSeconds + 0.5);
    EXPECT_FALSE(said());
    EXPECT_EQ(nav_->viewControllers().back(), more);
}

// The beginner's guide closes by the desktop's Escape and by its own cross, each time back to
// the settings screen it came from.
TEST_F(Settings, TheGuideClosesByEscapeOrItsCrossBackToTheSettings) {
    auto more = open();
    ASSERT_TRUE(more);
    auto& guide = ZVInstructionManager::sharedInstance();
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "cross");
        ASSERT_TRUE(ui::test::tap(*more->entryButton(3)));
        runFor(1);
        ASSERT_TRUE(guide.isShowingInstrunction());
        if (byEscape) {
            EXPECT_TRUE(ui::pressBackKey());
        } else {
            // The cross at the slides' top right.
            auto* slides = dynamic_cast<ui::View*>(guide.slides().get());
            ASSERT_TRUE(slides);
            ui::Button* cross = nullptr;
            std::function<void(ui::View&)> find = [&](ui::View& v) {
                if (auto* b = dynamic_cast<ui::Button*>(&v); b && !cross) {
                    const ui::Rect f = b->convertRectTo(b->bounds(), nullptr);
                    if (f.y < 100 && f.x > 200) cross = b;
                }
                for (const auto& sub : v.subviews()) find(*sub);
            };
            find(*slides);
            ASSERT_TRUE(cross);
            ASSERT_TRUE(ui::test::tap(*cross));
        }
        runFor(1);
        EXPECT_FALSE(guide.isShowingInstrunction());
        EXPECT_EQ(nav_->viewControllers().back(), more);
    }
}

// The record bubble's distance line is marked up: its figure in the style sheet's 20-point
// text, the words around it in the line's own 15 points.
TEST_F(Settings, TheRecordBubbleShowsItsDistanceFigureLarger) {
    ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());
    ZuvoPreference::sharedInstance().setUnpostNavRecordDistance(999);
    auto more = open();
    more->showNavRecord();
    ASSERT_TRUE(more->navRecordView());
    const ui::StyledTextLabel* line = nullptr;
    for (const auto& v : more->navRecordView()->subviews())
        if (auto* styled = dynamic_cast<const ui::StyledTextLabel*>(v.get())) line = styled;
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text().plainText(), "导航里程999m");
    bool figure = false;
    for (const auto& piece : line->layoutFragments(230)) {
        const bool isFigure = piece.text.find("999") != std::string::npos;
        figure = figure || isFigure;
        EXPECT_EQ(piece.font.pointSize(), isFigure ? 20 : 15) << piece.text;
    }
    EXPECT_TRUE(figure);
}

// The header as it shows: logged in, a line parts the white header from the white switch row
// and the bar is white; logged out, the bar is light blue. The record bubble points up at the
// button that opened it, and only there does it reach above its rounded body.
TEST_F(Settings, TheHeaderAndTheRecordBubbleLookAsTheyShould) {
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
        if (loggedIn)
            ZVAccountCenter::sharedInstance().login({.ID = "42", .name = "小明", .token = "t"});
        auto more = open();
        ASSERT_TRUE(more);
        EXPECT_EQ(nav_->navigationBar().backgroundColor(),
                  loggedIn ? ui::Color::white(1) : ui::Color::hex(0xB7E5FD));
        ui::View* header = &more->headerView();
        const auto rgb = [](const gfx::Image& shot, ui::Point p) {
            return shot.pixel(int(p.x), int(p.y)) & 0xFFFFFFu;
        };
        auto shot = window_->snapshot(1);
        if (loggedIn) {
            // Under the header's last row, above the switch row: the line, not white.
            const ui::Point line = header->convertPointTo({160, 112}, window_.get());
            EXPECT_NE(rgb(*shot, line), 0xFFFFFFu);
            EXPECT_EQ(rgb(*shot, {line.x, line.y - 3}), 0xFFFFFFu);
            EXPECT_EQ(rgb(*shot, {line.x, line.y + 3}), 0xFFFFFFu);
        }

        more->showNavRecord();
        runFor(1);
        ui::View* bubble = more->navRecordView();
        ASSERT_TRUE(bubble);
        const ui::View* info = header->viewWithTag(ZVMoreViewController::kInfoButtonTag);
        ASSERT_TRUE(info);
        shot = window_->snapshot(1);
        const ui::Rect button = info->convertRectTo(info->bounds(), window_.get());
        const ui::Rect body = bubble->convertRectTo(bubble->bounds(), window_.get());
        constexpr uint32_t kBubble = 0x806952;
        // The point: just under the button, within a few points of its centre.
        int pointX = -1;
        for (int x = int(body.x); x < int(body.maxX()); ++x)
            if (rgb(*shot, {double(x), body.y + 5}) == kBubble) pointX = x;
        ASSERT_GE(pointX, 0) << "no point on the bubble's top edge";
        EXPECT_LT(std::abs(pointX - button.midX()), 6) << pointX;
        EXPECT_GT(body.y, button.maxY());
        // Elsewhere along the top, above the body, the screen shows through.
        EXPECT_NE(rgb(*shot, {button.midX() - 40, body.y + 5}), kBubble);
        EXPECT_NE(rgb(*shot, {button.midX() + 40, body.y + 5}), kBubble);
        EXPECT_EQ(rgb(*shot, {button.midX() + 40, body.y + 12}), kBubble);
        more->bgButtonTouch();
        runFor(1);
        ZVAccountCenter::sharedInstance().logout();
        nav_->popViewController(false);
        runFor(1);
    }
}

TEST_F(Settings, DrivingRecordReplyIsStoredOnlyWhenAccepted) {
    ZVAccountCenter::sharedInstance().login({.ID = "42", .name = "小明", .token = "tok&1"});
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setUnpostNavRecordDistance(0);
    fake_.script("/usercenter/navsync",
                 Reply{200, R"({"ret":0,"response":{"totalDistance":12345,"totalSavedTime":60000,)"
                            R"("totalDistanceRank":0.5}})"});
    auto more = open();
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return preference.navRecordDistance() == 12345; }, 20));
    EXPECT_EQ(fake_.seen("/usercenter/navsync").at(0).param("token"), "tok&1");
    EXPECT_FLOAT_EQ(preference.navRecordRank(), 0.5f);

    more->showNavRecord();
    ASSERT_TRUE(more->navRecordView());
    EXPECT_TRUE(logged(1603));
    fake_.clearScripts();
    // Held until the spin has been seen, so that a quick reply cannot stop it first.
    Reply refused{200, R"({"ret":1,"response":{"totalDistance":1}})"};
    refused.hold = true;
    fake_.script("/usercenter/navsync", refused);
    // The refresh button turns until its reply, refused or not, is in.
    auto spinning = [&] {
        const auto keys = more->refreshButton()->layer().animationKeys();
        return std::find(keys.begin(), keys.end(), ZVMoreViewController::kRefreshSpinKey) !=
               keys.end();
    };
    ASSERT_TRUE(more->refreshButton());
    more->refreshNavRecord();
    EXPECT_TRUE(spinning());
    runFor(0.25);
    EXPECT_GT(std::abs(more->refreshButton()->layer().presentation().transform.m[0][1]), 0.1);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake_.holding() > 0; }, 20));
    fake_.release();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !spinning(); }, 20));
    EXPECT_EQ(fake_.seen("/usercenter/navsync").size(), 2u);
    EXPECT_EQ(preference.navRecordDistance(), 12345);
    ui::View* bubble = more->navRecordView();
    more->bgButtonTouch();
    EXPECT_FALSE(more->navRecordView());
    EXPECT_TRUE(bubble->superview());  // shrinking away
    runFor(2);
    bool gone = true;
    for (const auto& v : more->view()->subviews()) gone = gone && v.get() != bubble;
    EXPECT_TRUE(gone);

    // Logging off resets the record.
    more->finishLogout();
    EXPECT_FALSE(ZVAccountCenter::sharedInstance().isLogin());
    EXPECT_EQ(preference.navRecordDistance(), 0);
    EXPECT_TRUE(logged(2022));
}

}  // namespace

namespace {

TEST_F(Settings, LoggingOffAsksTheUserCentreAndEndsWhateverItAnswers) {
    fake_.script("/usercenter/secure/logout", {200, R"({"ret":9})"});
    ZVAccountCenter::sharedInstance().setAccount({.ID = "u1", .token = "tok/1"});
    auto more = open();
    ZVAlertView alert("确认注销", "", {}, "取 消", "注 销");
    more->alertViewClickedButtonAtIndex(alert, 0);
    EXPECT_TRUE(ZVAccountCenter::sharedInstance().isLogin()) << "cancelled";
    more->alertViewClickedButtonAtIndex(alert, 1);
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [] { return !ZVAccountCenter::sharedInstance().isLogin(); }, 20));
    const auto sent = fake_.seen("/usercenter/secure/logout");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("token"), "tok/1");
    EXPECT_TRUE(logged(2022));
}

}  // namespace
