// The URL navigator's patterns and the controllers' life: typed arguments, the "*" fallback,
// shared screens, the delegate, modal screens, memory warnings, rotation and the tab bar.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TestActions.h"
#include "tests/platform/ui/ScreenLog.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using testing::Log;
using testing::LoggedScreen;
using testing::take;

class Navigation : public testing::UiTest {
  protected:
    Navigation() {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        nav_.setWindow(window_);
        window_->makeKeyAndVisible();
    }
    // Maps a pattern to a logged screen named by the pattern's arguments.
    void mapLogged(const std::string& pattern, const std::string& name, bool shared = false) {
        nav_.map(
            pattern,
            [this, name](const URLMatch& m) {
                std::string full = name;
                for (const auto& a : m.arguments) full += "/" + a;
                return std::make_shared<LoggedScreen>(full, log_);
            },
            shared);
    }
    Navigator& nav_ = Navigator::shared();
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
    std::shared_ptr<Window> window_;
};

TEST_F(Navigation, PatternsTakeTypedArgumentsAndFallBackToTheStar) {
    URLMatch seen;
    nav_.map("Zuvo://searchInput/(type)/(pop)/(city)", [&seen](const URLMatch& m) {
        seen = m;
        return std::make_shared<ViewController>();
    });
    mapLogged("*", "web");
    struct Case {
        const char* url;
        int64_t type;
        bool pop, city;
    };
    for (const Case& c : {Case{"Zuvo://searchInput/2/0/1", 2, false, true},
                          Case{"zuvo://searchInput/1/YES/false", 1, true, false},
                          Case{"Zuvo://searchInput/-3x/t/00", -3, true, false}}) {
        seen = {};
        ASSERT_TRUE(nav_.open(c.url)) << c.url;
        EXPECT_EQ(seen.pattern, "Zuvo://searchInput/(type)/(pop)/(city)") << c.url;
        EXPECT_EQ(seen.integer(0), c.type) << c.url;
        EXPECT_EQ(seen.flag(1), c.pop) << c.url;
        EXPECT_EQ(seen.flag(2), c.city) << c.url;
    }
    // A different length, another host or a trailing query do not confuse the match.
    auto web = nav_.open("Zuvo://searchInput/2/0");
    ASSERT_TRUE(web);
    EXPECT_EQ(dynamic_cast<LoggedScreen&>(*web).name, "web");
    nav_.open("Zuvo://searchInput/3/1/1?keyword=%E5%8A%A0%E6%B2%B9%E7%AB%99&from=home");
    EXPECT_EQ(seen.integer(0), 3);
    EXPECT_EQ(std::any_cast<std::string>(seen.query.at("keyword")), "加油站");
    EXPECT_EQ(nav_.trace().size(), 5u);
}

TEST_F(Navigation, SharedScreensAreMadeOnceAndPoppedBackTo) {
    mapLogged("Zuvo://home", "home", true);
    mapLogged("Zuvo://detail/(id)", "detail");
    auto home = nav_.open("Zuvo://home");
    nav_.open("Zuvo://detail/1");
    nav_.open("Zuvo://detail/2");
    ASSERT_EQ(nav_.rootViewController()->viewControllers().size(), 3u);
    EXPECT_EQ(nav_.open("Zuvo://home"), home);
    EXPECT_EQ(nav_.rootViewController()->viewControllers().size(), 1u);
    EXPECT_EQ(nav_.topViewController(), home.get());
}

struct Gate : NavigatorDelegate {
    std::vector<std::string> asked;
    bool shouldOpenURL(Navigator&, const std::string& url) override {
        asked.push_back(url);
        return url.find("blocked") == std::string::npos;
    }
    void willOpenURL(Navigator&, const std::string&, ViewController& vc) override {
        vc.setHidesBottomBarWhenPushed(true);
    }
};

TEST_F(Navigation, DelegateRefusesUrlsAndMarksScreensToHideTheTabBar) {
    mapLogged("Zuvo://home", "home");
    mapLogged("Zuvo://blocked", "blocked");
    mapLogged("Zuvo://page", "page");
    auto tabs = std::make_shared<TabBarController>();
    nav_.map(
        "Zuvo://tabbar", [tabs](const URLMatch&) { return tabs; }, true);
    ASSERT_EQ(nav_.open("Zuvo://tabbar"), tabs);
    tabs->setTabURLs({"Zuvo://home", "Zuvo://nowhere"});
    ASSERT_EQ(tabs->viewControllers().size(), 1u);
    runFor(0.1);
    EXPECT_FALSE(tabs->isTabBarHidden());
    auto gate = std::make_shared<Gate>();
    nav_.setDelegate(gate);

    EXPECT_EQ(nav_.open("Zuvo://blocked"), nullptr);
    EXPECT_TRUE(nav_.open("Zuvo://page"));
    EXPECT_EQ(gate->asked, (std::vector<std::string>{"Zuvo://blocked", "Zuvo://page"}));
    EXPECT_TRUE(tabs->isTabBarHidden());
    EXPECT_EQ(nav_.openedURLs(), (std::vector<std::string>{"Zuvo://tabbar", "Zuvo://page"}));
    auto* stack = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    ASSERT_TRUE(stack);
    stack->popViewController(false);
    EXPECT_FALSE(tabs->isTabBarHidden());
}

TEST_F(Navigation, ModalScreensCoverAndUncoverInOrder) {
    mapLogged("Zuvo://home", "home");
    auto home = nav_.open("Zuvo://home");
    runFor(0.1);
    take(log_);
    auto modal = std::make_shared<LoggedScreen>("modal", log_);
    int done = 0;
    home->presentViewController(modal, true, [&] { ++done; });
    EXPECT_EQ(take(log_), (Log{"modal.load", "home.willDisappear", "modal.willAppear"}));
    runFor(0.5);
    EXPECT_EQ(take(log_), (Log{"home.didDisappear", "modal.didAppear"}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(modal->presentingViewController(), home.get());
    EXPECT_EQ(nav_.visibleViewController(), modal.get());

    modal->dismissViewController(false);
    EXPECT_EQ(take(log_), (Log{"modal.willDisappear", "home.willAppear", "modal.didDisappear",
                               "home.didAppear"}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}

TEST_F(Navigation, MemoryWarningsUnloadOnlyScreensOffScreen) {
    mapLogged("Zuvo://a", "a");
    mapLogged("Zuvo://b", "b");
    auto a = nav_.open("Zuvo://a");
    auto b = nav_.open("Zuvo://b");
    runFor(0.1);
    take(log_);
    test::memoryWarning();
    EXPECT_EQ(take(log_), (Log{"a.unload"}));
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(b->isViewLoaded());
    nav_.rootViewController()->popViewController(false);
    EXPECT_EQ(take(log_),
              (Log{"b.willDisappear", "a.load", "a.willAppear", "b.didDisappear", "a.didAppear"}));
}

struct Turning : LoggedScreen {
    using LoggedScreen::LoggedScreen;
    unsigned mask = orientation::kMaskPortrait;
    unsigned supportedInterfaceOrientations() const override { return mask; }
    bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
    void didRotateFromInterfaceOrientation(int from) override {
        log->push_back(name + ".rotated from " + std::to_string(from));
    }
};

TEST_F(Navigation, RotationFollowsTheTopScreensMask) {
    auto guide = std::make_shared<Turning>("guide", log_);
    nav_.map("Zuvo://nav", [guide](const URLMatch&) { return guide; });
    nav_.open("Zuvo://nav");
    runFor(0.1);
    take(log_);
    EXPECT_FALSE(test::rotate(orientation::kLandscapeLeft));
    guide->mask = orientation::kMaskAllButUpsideDown;
    EXPECT_EQ(guide->mask, 26u);
    EXPECT_FALSE(test::rotate(orientation::kPortraitUpsideDown));
    EXPECT_TRUE(test::rotate(orientation::kLandscapeLeft));
    EXPECT_EQ(guide->interfaceOrientation(), orientation::kLandscapeLeft);
    EXPECT_EQ(Application::shared().statusBarOrientation(), orientation::kLandscapeLeft);
    EXPECT_EQ(take(log_), (Log{"guide.rotated from 1"}));
    // The stack turns inside the upright window and lays itself out 568 wide.
    View& stack = *nav_.rootViewController()->view();
    window_->layoutTree();
    EXPECT_EQ(stack.bounds(), (Rect{0, 0, 568, 320}));
    EXPECT_EQ(guide->view()->frame(), (Rect{0, 64, 568, 256}));
    // Home button on the left: the interface's top runs up the screen's left edge.
    const Point topLeft = stack.convertPointTo({0, 0}, nullptr);
    EXPECT_NEAR(topLeft.x, 0, 1e-9);
    EXPECT_NEAR(topLeft.y, 568, 1e-9);
    const Point topRight = stack.convertPointTo({568, 0}, nullptr);
    EXPECT_NEAR(topRight.x, 0, 1e-9);
    EXPECT_NEAR(topRight.y, 0, 1e-9);
    EXPECT_TRUE(test::rotate(orientation::kPortrait));
    window_->layoutTree();
    EXPECT_EQ(stack.frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(guide->view()->frame(), (Rect{0, 64, 320, 504}));
}

TEST_F(Navigation, CurlTransitionsPushAndPopOnTheClock) {
    mapLogged("Zuvo://a", "a");
    mapLogged("Zuvo://b", "b");
    nav_.open("Zuvo://a");
    runFor(0.1);
    take(log_);
    auto b = nav_.open(URLAction{"Zuvo://b", {}, true, animation::kTransitionCurlUp});
    EXPECT_EQ(nav_.trace().back().transition, animation::kTransitionCurlUp);
    runFor(0.5);
    EXPECT_EQ(take(log_), (Log{"a.willDisappear", "b.load", "b.willAppear"}));
    runFor(0.3);
    EXPECT_EQ(take(log_), (Log{"a.didDisappear", "b.didAppear"}));
    nav_.rootViewController()->popViewController(true, animation::kTransitionCurlDown);
    runFor(NavigationController::kCurlSeconds);
    EXPECT_EQ(take(log_),
              (Log{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
}

TEST_F(Navigation, TheBarFollowsItemsChangedAtAnyTime) {
    mapLogged("Zuvo://a", "a");
    mapLogged("Zuvo://b", "b");
    auto a = nav_.open("Zuvo://a");
    a->setTitle("首页");
    auto b = nav_.open("Zuvo://b");
    NavigationBar& bar = nav_.rootViewController()->navigationBar();
    EXPECT_EQ(bar.backButton()->currentTitle(), "首页");
    int taps = 0;
    auto done =
        std::make_shared<BarButtonItem>("完成", BarButtonItem::Style::kDone, [&] { ++taps; });
    b->navigationItem().setRightBarButtonItem(done);
    ASSERT_TRUE(bar.rightView());
    auto title = std::make_shared<View>(Rect{0, 0, 100, 30});
    b->navigationItem().setTitleView(title);
    EXPECT_EQ(bar.titleView(), title.get());
    b->navigationItem().setHidesBackButton(true);
    EXPECT_EQ(bar.leftView(), nullptr);
    runFor(0.5);
    window_->layoutTree();
    ASSERT_TRUE(test::tap(*bar.rightView()));
    EXPECT_EQ(taps, 1);
}

TEST_F(Navigation, CustomItemViewsKeepTheFrameTheirOwnerGave) {
    mapLogged("Zuvo://a", "a");
    auto a = nav_.open("Zuvo://a");
    NavigationBar& bar = nav_.rootViewController()->navigationBar();
    auto placed = std::make_shared<View>(Rect{8, 8, 50, 29});
    auto loose = std::make_shared<View>(Rect{0, 0, 52, 40});
    a->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(placed));
    a->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(loose));
    window_->layoutTree();
    // A later change of the item rebuilds the bar after it has moved the loose view.
    a->setTitle("首页");
    window_->layoutTree();
    EXPECT_EQ(placed->frame(), (Rect{8, 8, 50, 29}));
    EXPECT_EQ(loose->frame(), (Rect{320 - 5 - 52, 2, 52, 40}));
    // The title keeps clear of both.
    const Rect title = bar.titleView()->frame();
    EXPECT_GE(title.x, placed->frame().maxX());
    EXPECT_LE(title.maxX(), loose->frame().x);

    // Title views follow the same rule, keeping their size.
    auto ownTitle = std::make_shared<View>(Rect{0, 0, 100, 30});
    a->navigationItem().setTitleView(ownTitle);
    window_->layoutTree();
    EXPECT_EQ(ownTitle->frame(), (Rect{110, 7, 100, 30}));
    auto placedTitle = std::make_shared<View>(Rect{90, 0, 140, 44});
    a->navigationItem().setTitleView(placedTitle);
    window_->layoutTree();
    EXPECT_EQ(placedTitle->frame(), (Rect{90, 0, 140, 44}));
}

TEST_F(Navigation, HidingTheBarGivesItsRoomToTheScreen) {
    mapLogged("Zuvo://a", "a");
    auto a = nav_.open("Zuvo://a");
    NavigationController& stack = *nav_.rootViewController();
    NavigationBar& bar = stack.navigationBar();
    runFor(0.1);
    stack.setNavigationBarHidden(true, true);
    runFor(0.25);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.frame().maxY(), 0);
    EXPECT_EQ(a->view()->frame(), (Rect{0, 20, 320, 548}));
    stack.setNavigationBarHidden(false, false);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.frame().y, 20);
    EXPECT_EQ(a->view()->frame(), (Rect{0, 64, 320, 504}));

    // A screen sliding the bar itself keeps it where it put it.
    bar.setFrame(bar.frame().offset(0, -NavigationBar::kHeight));
    runFor(0.1);
    window_->layoutTree();
    EXPECT_EQ(bar.frame().y, 20 - NavigationBar::kHeight);
}

}  // namespace
}  // namespace ui
