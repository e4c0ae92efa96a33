// The navigation step of the screens end to end: two screens opened by URL on a navigation
// stack in a 320 x 568 window at scale 2, and a pop back through the bar's back button.
#include <gtest/gtest.h>

#include "platform/ui/BackKey.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigator.h"
#include "tests/platform/ui/ScreenLog.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using ScreensEndToEnd = testing::UiTest;
using testing::Log;
using testing::LoggedScreen;
using testing::take;

TEST_F(ScreensEndToEnd, Step1NavigatorPushesByUrlAndPopsBackToTheFirst) {
    auto log = std::make_shared<Log>();
    Navigator& nav = Navigator::shared();
    nav.map("Zuvo://first",
            [log](const URLMatch&) { return std::make_shared<LoggedScreen>("first", log); });
    nav.map("Zuvo://second/(id)", [log](const URLMatch& m) {
        return std::make_shared<LoggedScreen>("second" + m.text(0), log);
    });
    auto window = std::make_shared<Window>(Screen::main().bounds());
    nav.setWindow(window);
    window->makeKeyAndVisible();

    auto first = nav.open("Zuvo://first");
    ASSERT_TRUE(first);
    runFor(0.1);
    EXPECT_EQ(take(log), (Log{"first.load", "first.willAppear", "first.didAppear"}));
    EXPECT_EQ(first->view()->window(), window.get());

    URLAction action{"Zuvo://second/42", {{"from", std::string("home")}}, true, 0};
    auto second = nav.open(action);
    ASSERT_TRUE(second);
    EXPECT_EQ(dynamic_cast<LoggedScreen&>(*second).name, "second42");
    EXPECT_EQ(take(log), (Log{"first.willDisappear", "second42.load", "second42.willAppear"}));
    runFor(0.5);
    EXPECT_EQ(take(log), (Log{"first.didDisappear", "second42.didAppear"}));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->navigationController(), nav.rootViewController());

    ASSERT_EQ(nav.trace().size(), 2u);
    EXPECT_EQ(nav.openedURLs(), (std::vector<std::string>{"Zuvo://first", "Zuvo://second/42"}));
    EXPECT_EQ(nav.trace()[1].queryKeys, std::vector<std::string>{"from"});
    EXPECT_TRUE(nav.trace()[1].animated);

    // The back button of the bar says where it goes, and a tap on it pops.
    NavigationBar& bar = nav.rootViewController()->navigationBar();
    ASSERT_EQ(bar.leftView(), bar.backButton().get());
    EXPECT_EQ(bar.backButton()->currentTitle(), "返回");
    const Point back =
        bar.backButton()->convertPointTo(bar.backButton()->bounds().center(), nullptr);
    window->touch(TouchPhase::kBegan, {back}, now());
    window->touch(TouchPhase::kEnded, {back}, now());
    EXPECT_EQ(take(log), (Log{"second42.willDisappear", "first.willAppear"}));
    runFor(0.5);
    EXPECT_EQ(take(log), (Log{"second42.didDisappear", "first.didAppear"}));
    EXPECT_EQ(nav.topViewController(), first.get());
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    // The stack covers the window with its bar just below the status bar.
    EXPECT_EQ(nav.rootViewController()->view()->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(bar.frame(), (Rect{0, 20, 320, NavigationBar::kHeight}));
    EXPECT_EQ(first->view()->frame(), (Rect{0, 64, 320, 504}));
}

// The second click of a double click on the bar's back button comes while the screens slide:
// the bar does not move, so only the hold on touches keeps it from popping a second screen.
// Escape, the back button's key, likewise. Once the slide is over the button answers again.
TEST_F(ScreensEndToEnd, ADoubleClickOrADoubleEscapeGoesBackOneScreen) {
    auto log = std::make_shared<Log>();
    Navigator& nav = Navigator::shared();
    nav.map("Zuvo://screen/(id)",
            [log](const URLMatch& m) { return std::make_shared<LoggedScreen>(m.text(0), log); });
    auto window = std::make_shared<Window>(Screen::main().bounds());
    nav.setWindow(window);
    window->makeKeyAndVisible();
    const auto open = [&](const std::string& id) {
        ASSERT_TRUE(nav.open(URLAction{"Zuvo://screen/" + id, {}, false, 0}));
    };
    for (const char* id : {"a", "b", "c"}) open(id);
    runFor(0.1);
    const auto depth = [&] { return nav.rootViewController()->viewControllers().size(); };
    ASSERT_EQ(depth(), 3u);
    NavigationBar& bar = nav.rootViewController()->navigationBar();
    const auto click = [&] {
        const Point back =
            bar.backButton()->convertPointTo(bar.backButton()->bounds().center(), nullptr);
        window->touch(TouchPhase::kBegan, {back}, now());
        window->touch(TouchPhase::kEnded, {back}, now());
    };
    click();
    runFor(0.1);
    click();
    EXPECT_EQ(depth(), 2u) << "the second click popped again";
    runFor(0.5);
    EXPECT_EQ(depth(), 2u);

    open("c");
    EXPECT_TRUE(pressBackKey());
    runFor(0.1);
    EXPECT_TRUE(pressBackKey());
    EXPECT_EQ(depth(), 2u) << "the second Escape popped again";
    runFor(0.5);
    click();
    EXPECT_EQ(depth(), 1u);
    runFor(0.5);  // the last slide ends, and lets go of the screen it took away
}

// A screen with one large button under the same spot of the window as its sheet's button.
struct SheetScreen : ViewController {
    std::function<void()> tapped;
    void viewDidLoad() override {
        auto button = std::make_shared<Button>(Rect{0, 150, 320, 250});
        button->addTarget(control::kTouchUpInside, [this](Control&) { tapped(); });
        view()->addSubview(button);
    }
};

// The second click of a double click comes while a sheet rises or falls: whatever lies under
// it then (the sheet's own button, or the screen's that opened it), only the hold on touches
// keeps it from closing the sheet it just opened or opening the one it just closed.
TEST_F(ScreensEndToEnd, ADoubleClickOnASheetsButtonOpensOrClosesItOnce) {
    Navigator& nav = Navigator::shared();
    int opened = 0, closed = 0;
    auto sheet = std::make_shared<SheetScreen>();
    nav.map("Zuvo://home", [&](const URLMatch&) {
        auto home = std::make_shared<SheetScreen>();
        home->tapped = [&opened, &sheet, home = home.get()] {
            ++opened;
            home->presentViewController(sheet, true);
        };
        return home;
    });
    sheet->tapped = [&closed, &sheet] {
        ++closed;
        sheet->dismissViewController(true);
    };
    auto window = std::make_shared<Window>(Screen::main().bounds());
    nav.setWindow(window);
    window->makeKeyAndVisible();
    auto home = nav.open(URLAction{"Zuvo://home", {}, false, 0});
    ASSERT_TRUE(home);
    runFor(0.1);
    // Under both buttons: the screen's (y 214 to 464) and the sheet's in place (y 170 to 420).
    const Point spot{160, 300};
    const auto click = [&] {
        window->touch(TouchPhase::kBegan, {spot}, now());
        window->touch(TouchPhase::kEnded, {spot}, now());
    };

    click();
    runFor(0.1);
    click();
    EXPECT_EQ(opened, 1) << "the second click reached the screen under the rising sheet";
    EXPECT_EQ(closed, 0) << "the second click closed the rising sheet";
    runFor(0.5);
    EXPECT_EQ(home->presentedViewController(), sheet);

    click();
    runFor(0.1);
    click();
    EXPECT_EQ(closed, 1) << "the second click reached the falling sheet";
    EXPECT_EQ(opened, 1) << "the second click opened the falling sheet again";
    runFor(0.5);
    EXPECT_EQ(home->presentedViewController(), nullptr);

    // Once it is still, the button answers again.
    click();
    EXPECT_EQ(opened, 2);
    runFor(0.5);
    sheet->dismissViewController(false);
}

}  // namespace
}  // namespace ui
