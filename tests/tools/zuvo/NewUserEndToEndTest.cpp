// What a new user meets in zuvo, headless on the manual clock against the city's loopback
// services: an account registered with the code the user centre's SMS brings, and the home
// page's recent-place card with its traffic shared.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVEnrollViewController.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Share/ZVTrafficShareOverview.h"
#include "app/Share/ZVTrafficShareViewController.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"

namespace {

using tools::test::Journey;

class NewUserEndToEnd : public Journey {
  public:
    void start() {
        std::string error;
        ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
        ASSERT_TRUE(home());
    }
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    static ZVNewHomePageViewController* home() {
        auto* root = ui::Navigator::shared().rootViewController();
        if (!root || root->viewControllers().empty()) return nullptr;
        return dynamic_cast<ZVNewHomePageViewController*>(root->viewControllers().front().get());
    }
    static ui::ViewController* top() {
        auto* root = ui::Navigator::shared().rootViewController();
        return root && !root->viewControllers().empty() ? root->viewControllers().back().get()
                                                        : nullptr;
    }
    // As a script's waits do: the clock moves on and the loopback services get time to answer.
    void wait(double seconds) {
        app->advance(seconds);
        app->giveRealTime(seconds);
    }
    // Half-second steps until `done`, at most `seconds` of them.
    bool waitFor(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds && !done(); t += 0.5) wait(0.5);
        return done();
    }
    // The text of a label shown anywhere in the window that begins with `prefix`.
    static std::string shownText(const ui::View& v, const std::string& prefix) {
        if (v.isHidden()) return {};
        if (auto* l = dynamic_cast<const ui::Label*>(&v); l && l->text().rfind(prefix, 0) == 0)
            return l->text();
        for (const auto& sub : v.subviews())
            if (std::string t = shownText(*sub, prefix); !t.empty()) return t;
        return {};
    }
    // The go-to button's typed search: `place` typed and its first suggestion picked; then
    // back to the home page.
    void visit(const std::string& place) {
        app->tap(157, 160);
        wait(2);
        app->type(place);
        wait(1);
        app->tap(160, 132);
        ASSERT_TRUE(tools::test::routeScreenWithARoute());
        ui::Navigator::shared().rootViewController()->popToRootViewController(false);
        wait(1);
    }
    static ZVCompositeTrafficView* card(int tag) {
        return dynamic_cast<ZVCompositeTrafficView*>(home() ? home()->view()->viewWithTag(tag)
                                                            : nullptr);
    }
    static ui::Point centreOf(const ui::View& v) {
        return v.convertPointTo(v.bounds().center(), &window());
    }
};

// The code screen says the code went by SMS; the window shows that message as it shows the
// other hand-offs, and the code read from it registers the number, which is then logged in.
TEST_F(NewUserEndToEnd, RegistersWithTheCodeTheMessageShows) {
    start();
    // Settings, its login button, "注 册".
    app->tap(295, 55);
    wait(1);
    app->tap(160, 97);
    wait(1);
    app->tap(97, 214);
    wait(1);
    ASSERT_TRUE(dynamic_cast<ZVEnrollViewController*>(top()));
    app->tap(190, 101);
    app->type("13900001111");
    app->tap(190, 152);
    app->type("abc12345");
    app->tap(160, 214);  // "下一步"
    ASSERT_TRUE(waitFor([] { return dynamic_cast<ZVVerifyCodeInputViewController*>(top()); }));
    wait(1);  // the screen slides in

    std::string message;
    ASSERT_TRUE(waitFor([&] { return !(message = shownText(window(), "短信")).empty(); }))
        << "no message in the window";
    std::smatch code;
    ASSERT_TRUE(std::regex_search(message, code, std::regex("[0-9]{4,8}"))) << message;
    // The code field has the cursor.
    app->type(code.str());
    app->tap(240, 214);  // "完 成"
    ASSERT_TRUE(waitFor([] { return ZVAccountCenter::sharedInstance().isLogin(); }))
        << "not registered with the code of " << message;
    EXPECT_EQ(ZVAccountCenter::sharedInstance().account()->name, "13900001111");
    // The code screen slides back to the settings; a slide cut short by the end of the test
    // keeps the screens it moves in its closures, which the leak check reports.
    wait(1);
}

// A card that told "你就在附近哦~" and then flies in a route (its button's place is now another,
// further away) shows the route alone; its share screen's stars and sentence tell one verdict.
TEST_F(NewUserEndToEnd, ARecentCardShowsOneStateAndItsShareTellsOneVerdict) {
    start();
    using H = ZVNewHomePageViewController;
    visit("人民公园");
    auto* button = home()->view()->viewWithTag(H::kFirstHistoryTag);
    ASSERT_TRUE(button);
    const ui::Point at = centreOf(*button);
    app->tap(at.x, at.y);
    wait(1.5);
    auto* first = card(H::kFirstCardTag + 2);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->message().value_or(""), "你就在附近哦~");
    app->tap(at.x, at.y);
    wait(1.5);
    ASSERT_FALSE(first->isOut());

    // The newest place takes the first button: a hotel across town, whose road at this hour
    // (08:00) has slow stretches that a third of their length leaves smooth and a half not.
    visit("温泉大酒店");
    button = home()->view()->viewWithTag(H::kFirstHistoryTag);
    ASSERT_TRUE(button);
    const ui::Point now = centreOf(*button);
    app->tap(now.x, now.y);
    auto* shown = card(H::kFirstCardTag + 2);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitFor([&] {
        return shown->isOut() && shown->text().find("到达") != std::string::npos &&
               !shown->isFlying();
    }));
    wait(1);
    EXPECT_FALSE(shown->message());
    for (int tag : {ZVCompositeTrafficView::kMessageLabelTag, ZVCompositeTrafficView::kFaceTag})
        if (auto* v = shown->viewWithTag(tag)) {
            EXPECT_TRUE(v->isHidden()) << tag;
        }
    EXPECT_EQ(shownText(*shown, "你就在附近"), "");

    // Its arrow: the traffic share screen.
    ASSERT_FALSE(shown->shareButton().isHidden());
    const ui::Point arrow = centreOf(shown->shareButton());
    app->tap(arrow.x, arrow.y);
    ASSERT_TRUE(waitFor([] { return dynamic_cast<ZVTrafficShareViewController*>(top()); }));
    auto* share = dynamic_cast<ZVTrafficShareViewController*>(top());
    const int level = share->overview()->trafficJamLevel();
    static const char* const kWords[] = {"畅通无阻哦！", "路况较好哦！", "轻微拥堵哦！",
                                         "比较拥堵哦！", "寸步难行哦！"};
    EXPECT_EQ(share->bindView()->editor()->text(),
              std::string("现在去温泉大酒店") + kWords[level - 1]);
}

}  // namespace
