// The home page on the manual clock with the shell's stand-ins: the commute push by weekday
// window, the nearby card, a route reply with traffic and its 300 s refresh, clearing an
// address, and pictures of the page and of the screens reached from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "Common/Geo/CoordConvert.h"
#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/ZVAboutViewController.h"
#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVFeedbackViewController.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVHomeScreens.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchScreens.h"
#include "app/Share/ZVTrafficShareViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/net/Request.h"
#include "platform/ns/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/RouteFixtures.h"

namespace {

constexpr double kHomeX = 12958000, kHomeY = 4826000;
constexpr double kCompanyX = 12968000, kCompanyY = 4830000;

// Wall seconds of a local time in December 2026 (the 11th is a Friday).
double at(int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return double(std::mktime(&t));
}

// Map units east of (x, y) that lie `metres` away there.
double eastBy(double x, double y, double metres) {
    return metres * 1000 / DistanceMer(x, y, x + 1000, y);
}

ZVFavouriteMyPlacePtr place(const std::string& caption, double x, double y, int type) {
    auto p = std::make_shared<ZVFavouriteMyPlace>();
    p->setCaption(caption);
    p->setAddress(caption + "的地址");
    p->setLongitude(x);
    p->setLatitude(y);
    p->setPlaceType(type);
    return p;
}

bool logged(int event) {
    const auto e = WebLogger::sharedInstance().events();
    return std::find(e.begin(), e.end(), event) != e.end();
}

class HomePageEndToEnd : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        // A wake, not a post: the run below counts what the main loop ran, and a request seen
        // is no answer to show.
        fake_.setOnChange([] { ns::RunLoop::main().wake(); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        fake_.installCannedReplies();
        routes_.setReply("route/", routefixtures::Bytes(routefixtures::MakePathResult()));
        NAVSERVER() = routes_.baseUrl();
        WebLogger::sharedInstance().reset();
        ZVFavouritesManager::sharedInstance().reset();
        ZVFavouritesManager::sharedInstance().setHome(place("我的家", kHomeX, kHomeY, 0));
        ZVFavouritesManager::sharedInstance().setCompany(
            place("我的公司", kCompanyX, kCompanyY, 1));
        ZVHomeScreens::registerFactories([this] { return position_; }, [] { return 30.0; }, "7.1");
    }
    void TearDown() override {
        // Every page of the test kept to the moves its states allow.
        for (const auto& weak : pages_)
            if (auto page = weak.lock()) {
                EXPECT_EQ(page->strayMoves(), 0);
            }
        ZVScreenMap::clearScreenFactories();
    }

    // The page's lookups are answered on other threads, as if at once: before the clock moves
    // on, every request made so far has its reply run, so a reply lands at the time it was asked
    // for however soon a busy machine answered. A run in which the page asked the fakes for
    // anything ends with a second more for the answers to show; whether it did is counted at
    // the fakes, not guessed from what was still queued.
    void runFor(double seconds) {
        const size_t asked = fake_.seen().size() + routes_.targets().size();
        const double end = ns::Clock::monotonic() + seconds;
        for (;;) {
            ASSERT_TRUE(answerAll());
            const double due = ns::RunLoop::main().nextDue();
            if (due > end) break;
            KitTest::runFor(std::max(0.0, due - ns::Clock::monotonic()));
        }
        KitTest::runFor(end - ns::Clock::monotonic());
        ASSERT_TRUE(answerAll());
        if (fake_.seen().size() + routes_.targets().size() > asked) {
            KitTest::runFor(1);
            ASSERT_TRUE(answerAll());
        }
    }
    // Waits for the transfers and queues under way and runs what they posted, until none is
    // left; false when they do not end within a generous bound.
    static bool answerAll() {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            while (net::transfersInFlight() > 0 && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (net::transfersInFlight() > 0 || !dispatch::test::waitIdle(30)) return false;
        } while (ns::RunLoop::main().runOnce() > 0);
        return true;
    }
    // Exactly `seconds` of the clock: an animation looked at part way must not get the extra
    // second runFor gives to the answers (the usage log's among them).
    static void animateFor(double seconds) { KitTest::runFor(seconds); }

    std::shared_ptr<ZVNewHomePageViewController> openHome(double wall) {
        ns::ManualClock::set(wall);
        WebLogger::sharedInstance().reset();
        auto& navigator = ui::Navigator::shared();
        navigator.reset();
        navigator.setWindow(window_);
        ZVScreenMap::registerScreens(navigator);
        auto page = std::dynamic_pointer_cast<ZVNewHomePageViewController>(
            navigator.open(ZVScreenMap::kHomePageURL));
        nav_ = navigator.rootViewController();
        runFor(1);
        pages_.push_back(page);
        return page;
    }
    int selectedTag(const ZVNewHomePageViewController& page) const {
        return page.selectedHomeBtn() ? page.selectedHomeBtn()->tag() : 0;
    }

    tools::FakeApi fake_;
    routefixtures::FakeRouteService routes_;
    std::vector<std::weak_ptr<ZVNewHomePageViewController>> pages_;
    CoordPtr position_;
    ui::NavigationController* nav_ = nullptr;
};

TEST_F(HomePageEndToEnd, CommuteWindowsOpenTheirCardOnWorkingDaysOnly) {
    struct Case {
        int day, hour, minute;
        int card;   // the address button whose card opens, 0 for none
        int event;  // reported with it
    };
    const Case cases[] = {
        {11, 10, 0, 10001, 66}, {11, 10, 1, 0, 0},  {11, 7, 0, 10001, 66},
        {11, 20, 0, 10000, 65}, {11, 16, 59, 0, 0}, {11, 17, 0, 10000, 65},
        {12, 10, 0, 0, 0},      {13, 18, 30, 0, 0},
    };
    for (const Case& c : cases) {
        // 2 km from both places.
        position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
        auto page = openHome(at(c.day, c.hour, c.minute));
        SCOPED_TRACE(std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        EXPECT_EQ(selectedTag(*page), c.card);
        EXPECT_TRUE(logged(10));
        if (c.event) {
            EXPECT_TRUE(logged(c.event));
        }
        EXPECT_FALSE(logged(65) && c.event != 65);
        EXPECT_FALSE(logged(66) && c.event != 66);
    }
}

TEST_F(HomePageEndToEnd, NearbyHintPendingPushAndUnsetPlaces) {
    // 499 m from home in the evening: no push; a tap shows the nearby card without a search.
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 499), kHomeY);
    auto page = openHome(at(11, 18, 0));
    EXPECT_EQ(selectedTag(*page), 0);
    page->buttonWithTag(ZVNewHomePageViewController::kHomeTag)->tap();
    runFor(1);
    ASSERT_TRUE(page->trafficView());
    EXPECT_EQ(page->trafficView()->text(), "你就在附近哦~");
    EXPECT_FALSE(page->searcher());

    // Without a fix the push waits for the first location update.
    position_.reset();
    page = openHome(at(11, 8, 30));
    EXPECT_TRUE(page->pushPending());
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    ns::NotificationCenter::defaultCenter().post("VodizIvaNotificationUserLocationUpdated",
                                                 page.get());
    runFor(1);
    EXPECT_EQ(selectedTag(*page), 10001);

    // No company set: the morning push opens the company hint card.
    ZVFavouritesManager::sharedInstance().setCompany(nullptr);
    page = openHome(at(11, 9, 0));
    ASSERT_EQ(selectedTag(*page), 10001);
    EXPECT_EQ(page->trafficView()->text(), "点击添加位置，看上班路况");
    EXPECT_TRUE(logged(66));
    EXPECT_TRUE(logged(20));
}

TEST_F(HomePageEndToEnd, RouteReplyFillsTheCardAndIsSearchedAgainEvery300s) {
    position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
    auto page = openHome(at(11, 10, 0));
    ASSERT_EQ(selectedTag(*page), 10001);
    ASSERT_TRUE(page->searcher());
    EXPECT_EQ(ZVRouteSearcher::getCurRouteSearcher(), page->searcher());
    EXPECT_TRUE(logged(67));  // the stand-in's reply to the automatic lookup

    auto route = std::make_shared<DriveNavigationInfo>();
    route->time_ms = 25 * 60 * 1000;
    route->distance = 12000;
    route->route = std::make_shared<DriveNavigationRoute>();
    route->route->time = 25 * 60;
    auto jam = std::make_shared<DriveNavigationTrafficSegment>();
    jam->jamLevel = 3;
    page->successWithRouteSearcher(*page->searcher(), route, {jam}, {});
    ASSERT_TRUE(page->trafficView()->trafficInfo().has_value());
    EXPECT_EQ(page->trafficView()->text().rfind("25[", 0), 0u) << page->trafficView()->text();
    EXPECT_NE(page->trafficView()->viewWithTag(ZVTrafficView::kTrafficBarTag), nullptr);
    // A route without traffic shows none.
    auto clear = std::make_shared<DriveNavigationTrafficSegment>();
    page->successWithRouteSearcher(*page->searcher(), route, {clear}, {});
    EXPECT_FALSE(page->trafficView()->trafficInfo().has_value());

    WebLogger::sharedInstance().reset();
    auto before = page->searcher();
    runFor(ZVNewHomePageViewController::kRouteRefreshSeconds);
    EXPECT_TRUE(logged(31));
    ASSERT_TRUE(page->searcher());
    EXPECT_NE(page->searcher(), before);
    EXPECT_EQ(ZVRouteSearcher::getCurRouteSearcher(), page->searcher());

    // A touch outside the card pulls it in; the timer still reports but searches nothing.
    page->touchEndedAt({300, 20});
    EXPECT_TRUE(logged(30));
    EXPECT_EQ(selectedTag(*page), 0);
    WebLogger::sharedInstance().reset();
    runFor(ZVNewHomePageViewController::kRouteRefreshSeconds);
    EXPECT_TRUE(logged(31));
    EXPECT_FALSE(page->searcher());
}

TEST_F(HomePageEndToEnd, ClearingAHistoryPlaceChangesItOnTheMainThreadAndSlidesTheRestUp) {
    auto& history = ZuvoPreference::sharedInstance();
    for (const char* name : {"王府井", "西单", "国贸"}) {
        auto p = std::make_shared<ZVPoi>();
        p->setName(name);
        p->setDataID(name);
        p->setType(2);
        p->setCoordinate(Coord::coordWithX(kHomeX + 5000, kHomeY));
        history.addKeywordToHistory(p);
    }
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    auto page = openHome(at(12, 12, 0));
    using Page = ZVNewHomePageViewController;
    auto* first = page->buttonWithTag(Page::kFirstHistoryTag);
    auto* second = page->buttonWithTag(Page::kSecondHistoryTag);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "国贸");
    const double firstY = first->frame().y, secondY = second->frame().y;
    auto shownY = [](const ui::View* v) {
        const auto p = v->layer().presentation();
        return p.position.y - p.bounds.height * p.anchorPoint.y;
    };

    page->touchedTrashcanOnCommonUseAddressButton(*first);
    // Done before the call returns: nothing is left for another thread to race with.
    ASSERT_EQ(page->historyPois().size(), 2u);
    EXPECT_EQ(page->historyPois()[0]->name(), "西单");
    EXPECT_TRUE(logged(62));
    // The second place slides up from the second slot...
    EXPECT_EQ(first->name, "西单");
    EXPECT_TRUE(second->isHidden());
    animateFor(ZVCommonUseAddressButton::kMoveSeconds / 2);
    EXPECT_GT(shownY(first), firstY + 1);
    EXPECT_LT(shownY(first), secondY - 1);
    // ...then the third rises from the bottom edge into the second slot.
    animateFor(ZVCommonUseAddressButton::kMoveSeconds / 2 + 0.05);
    EXPECT_DOUBLE_EQ(shownY(first), firstY);
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->name, "王府井");
    EXPECT_GT(shownY(second), secondY + 1);
    runFor(1);
    EXPECT_DOUBLE_EQ(shownY(second), secondY);
    EXPECT_FALSE(page->view()->viewWithTag(10013)->isHidden());

    // With one place left behind the cleared one, the second button goes.
    page->touchedTrashcanOnCommonUseAddressButton(*second);
    runFor(0.01);
    EXPECT_EQ(page->historyPois().size(), 1u);
    EXPECT_FALSE(page->buttonWithTag(Page::kSecondHistoryTag));
    EXPECT_FALSE(page->view()->viewWithTag(10013));
    EXPECT_TRUE(logged(63));
}

TEST_F(HomePageEndToEnd, ACurlDrawingErrorLaysTheCoverAgainAndTheDeletePromptShowsOnce) {
    auto page = openHome(at(12, 12, 0));
    std::shared_ptr<ui::View> handle = page->dragCurlView()->shared_from_this();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(kZVPageCurlDrawErrorNotification, &center);
    EXPECT_EQ(page->dragCurlView(), handle.get()) << "another view's error is not ours";

    // A corner that cannot be drawn: the page lays a fresh cover, unless it is being dragged.
    handle->setFrame({240, 300, 0, 0});
    auto ctx = gfx::Context::bitmap(10, 10);
    static_cast<ZVPageCurlHandle&>(*handle).dragBy({0, 0}, {5, 5});
    handle->draw(*ctx);
    runFor(0.1);
    EXPECT_EQ(page->dragCurlView(), handle.get());
    static_cast<ZVPageCurlHandle&>(*handle).release();
    runFor(1);
    handle->draw(*ctx);
    runFor(0.1);
    ASSERT_NE(page->dragCurlView(), handle.get());
    EXPECT_GT(page->dragCurlView()->frame().width, 0);
    EXPECT_TRUE(page->dragCurlView()->curlPicture());

    ZuvoPreference::sharedInstance().setPrompted(false);
    auto prompts = [&] {
        int n = 0;
        for (const auto& v : window_->subviews())
            n += dynamic_cast<ZVCommonAddressDeletePromptView*>(v.get()) != nullptr;
        return n;
    };
    EXPECT_FALSE(ZVNewHomePageViewController::promptCommonAddressDeleteOnce(false));
    EXPECT_TRUE(ZVNewHomePageViewController::promptCommonAddressDeleteOnce(true));
    EXPECT_FALSE(ZVNewHomePageViewController::promptCommonAddressDeleteOnce(true));
    ASSERT_EQ(prompts(), 1);
    EXPECT_TRUE(ZuvoPreference::sharedInstance().prompted());
    for (const auto& v : window_->subviews())
        if (auto* prompt = dynamic_cast<ZVCommonAddressDeletePromptView*>(v.get())) prompt->hide();
    runFor(1);
    EXPECT_EQ(prompts(), 0);
}

TEST_F(HomePageEndToEnd, SnapshotsOfTheHomePageAndTheScreensBehindIt) {
    position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
    auto page = openHome(at(11, 10, 0));
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return page->weatherView().weather() != nullptr; }, 20));
    runFor(1);
    const std::filesystem::path out = std::filesystem::path(ns::paths::documents()) / "shots";
    std::filesystem::create_directories(out);
    auto shoot = [&](const std::string& name) {
        auto image = window_->snapshot();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, 320);
        ASSERT_TRUE(image->writePng((out / name).string()));
        EXPECT_GT(std::filesystem::file_size(out / name), 1000u);
    };
    // The page's buttons show their pictures, not the titled plates they fall back to.
    for (int tag :
         {ZVNewHomePageViewController::kGotoTag, ZVNewHomePageViewController::kFavouritesTag,
          ZVNewHomePageViewController::kMoreTag}) {
        auto* button = dynamic_cast<ui::Button*>(page->view()->viewWithTag(tag));
        ASSERT_TRUE(button) << tag;
        EXPECT_TRUE(button->image(ui::control::kNormal)) << tag;
        EXPECT_TRUE(button->image(ui::control::kHighlighted)) << tag;
    }
    shoot("app-home.png");
    nav_->pushViewController(std::make_shared<ZVAboutViewController>("7.1"), false);
    runFor(1);
    shoot("app-about.png");
    nav_->pushViewController(std::make_shared<ZVFeedbackViewController>(), false);
    runFor(1);
    shoot("app-feedback.png");
}

}  // namespace

namespace {

class HomeHandOver : public HomePageEndToEnd {
  protected:
    std::shared_ptr<ui::ViewController> top() const { return nav_->viewControllers().back(); }
};

TEST_F(HomeHandOver, NearbyCardStillPlansTheRouteAndHandsItToTheRouteScreen) {
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 100), kHomeY);
    auto page = openHome(at(12, 12, 0));
    auto home = page->buttonWithTag(ZVNewHomePageViewController::kHomeTag);
    ASSERT_TRUE(home);
    home->tap();
    runFor(1);
    ASSERT_TRUE(page->trafficView());
    ASSERT_EQ(page->trafficView()->text(), "你就在附近哦~");
    page->touchUpInside(*page->trafficView());
    EXPECT_TRUE(page->isLoading());
    runFor(1);
    EXPECT_FALSE(page->isLoading());
    auto route = std::dynamic_pointer_cast<ZVRouteViewController>(top());
    ASSERT_TRUE(route);
    ASSERT_TRUE(route->firstRoute());
    const auto& params = route->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "家");
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamStartName)), "未知道路");
    // The route's traffic goes with it.
    EXPECT_FALSE(std::any_cast<TrafficSegments>(params.at(kNavTrafficInfo)).empty());
    EXPECT_TRUE(logged(23));
}

TEST_F(HomeHandOver, HintCardOpensTheSearchInputAndSharingNeverStrandsTheLoadingView) {
    ZVFavouritesManager::sharedInstance().setCompany(nullptr);
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    auto page = openHome(at(11, 9, 0));
    ASSERT_TRUE(page->trafficView());
    page->touchUpInside(*page->trafficView());
    runFor(1);
    auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(top());
    ASSERT_TRUE(input);
    EXPECT_TRUE(logged(21));
    nav_->popToRootViewController(false);
    runFor(1);

    // Sharing a home card whose route arrived opens the share screen at once.
    page->buttonWithTag(ZVNewHomePageViewController::kHomeTag)->tap();
    runFor(1);
    page->shareTrafficWithTrafficView(*page->trafficView());
    runFor(1);
    auto share = std::dynamic_pointer_cast<ZVTrafficShareViewController>(top());
    ASSERT_TRUE(share);
    EXPECT_EQ(std::any_cast<std::string>(share->query().at("destination")), "回家");
    EXPECT_TRUE(logged(32));
    nav_->popToRootViewController(false);
    runFor(1);

    // Sharing with no route and no way to look one up leaves no loading view behind. Back on
    // the page the home card is out again.
    ASSERT_TRUE(page->trafficView());
    ASSERT_TRUE(page->searcher());
    position_.reset();
    page->successWithRouteSearcher(*page->searcher(), nullptr, {}, {});
    page->shareTrafficWithTrafficView(*page->trafficView());
    EXPECT_FALSE(page->isLoading());
    bool loadingShown = false;
    for (const auto& v : window_->subviews())
        loadingShown = loadingShown || dynamic_cast<ZVActivityLoadingView*>(v.get());
    EXPECT_FALSE(loadingShown);
}

}  // namespace

namespace {

std::shared_ptr<QueryRecommendDetail> recognised(const std::string& name, double x, double y) {
    auto d = std::make_shared<QueryRecommendDetail>();
    d->name = name;
    d->coord = Coord::coordWithX(x, y);
    return d;
}

TEST_F(HomeHandOver, GotoOpensTheTypedInputOrRoutesASpokenPlace) {
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    auto page = openHome(at(12, 12, 0));
    // The stand-in dialog has no microphone: it hands over to the keyboard at once, which
    // switches the preference and opens the typed input after the zoom.
    ZuvoPreference::sharedInstance().setPreferTypeInput(false);
    page->onGotoClicked();
    runFor(1);
    EXPECT_TRUE(ZuvoPreference::sharedInstance().preferTypeInput());
    auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(top());
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->fromMainPage());
    EXPECT_TRUE(input->needUpdateInputPreference());
    EXPECT_FALSE(page->view()->viewWithTag(ZVNewHomePageViewController::kZoomCopyTag));
    EXPECT_TRUE(logged(11));
    nav_->popToRootViewController(false);
    runFor(1);

    // One spoken place is routed from the page and handed over under the spoken name.
    ZVVoiceRecognizer dialog;
    page->voiceRecognizer(dialog, "天坛", {}, {recognised("天坛", kHomeX + 4000, kHomeY)});
    EXPECT_TRUE(page->isLoading());
    ASSERT_TRUE(page->searcher());
    EXPECT_EQ(page->searcher()->searchType(), 2);
    runFor(1);
    auto route = std::dynamic_pointer_cast<ZVRouteViewController>(top());
    ASSERT_TRUE(route);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "天坛");
    EXPECT_EQ(ZuvoPreference::sharedInstance().historyKeywords().front()->name(), "天坛");
    nav_->popToRootViewController(false);
    runFor(1);

    // Several places go to the route screen as candidates; without a position nothing is
    // searched.
    page->voiceRecognizer(
        dialog, "医院", {"医院", "人民医院"},
        {recognised("一院", 1, 1), recognised("二院", 2, 2), recognised("三院", 3, 3)});
    runFor(1);
    route = std::dynamic_pointer_cast<ZVRouteViewController>(top());
    ASSERT_TRUE(route);
    EXPECT_EQ(route->candidates().size(), 3u);
    nav_->popToRootViewController(false);
    runFor(1);
    position_.reset();
    page->voiceRecognizer(dialog, "天坛", {}, {recognised("天坛", kHomeX + 4000, kHomeY)});
    EXPECT_FALSE(page->isLoading());

    // A position is used only when locating is allowed and its fix is at most an hour old.
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    struct Case {
        bool allowed;
        double age;
        bool routed;
    };
    for (const Case& c : {Case{false, 0, false}, Case{true, 3601, false}, Case{true, 3600, true}}) {
        page->setLocateCheckSource([&] { return c.allowed; },
                                   [&] { return std::optional(ns::Clock::now() - c.age); });
        page->voiceRecognizer(dialog, "天坛", {}, {recognised("天坛", kHomeX + 4000, kHomeY)});
        EXPECT_EQ(page->isLoading(), c.routed) << c.allowed << " " << c.age;
        runFor(1);
        nav_->popToRootViewController(false);
        runFor(1);
    }
}

// The route screen curls up off the page, whether a card's route, a spoken place's route or
// spoken candidates lead there; the card's route goes once the cover's own picture is back.
TEST_F(HomeHandOver, TheRouteScreenCurlsUpOffThePage) {
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    auto page = openHome(at(12, 12, 0));
    const auto lastOpened = [] { return ui::Navigator::shared().trace().back(); };
    const auto expectCurledUpToRoute = [&](const char* how) {
        ASSERT_TRUE(std::dynamic_pointer_cast<ZVRouteViewController>(top())) << how;
        EXPECT_EQ(lastOpened().url, "Zuvo://NavMap") << how;
        EXPECT_TRUE(lastOpened().animated) << how;
        EXPECT_EQ(lastOpened().transition, unsigned(ui::animation::kTransitionCurlUp)) << how;
        nav_->popToRootViewController(false);
        runFor(1);
    };

    page->buttonWithTag(ZVNewHomePageViewController::kHomeTag)->tap();
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return page->trafficView() && page->trafficView()->routeInfo(); }, 20));
    runFor(1);
    page->touchUpInside(*page->trafficView());
    auto* curl = page->view()->viewWithTag(ZVNewHomePageViewController::kCurlBackgroundTag);
    ASSERT_TRUE(curl);
    animateFor(0.02);
    EXPECT_EQ(top().get(), page.get());
    EXPECT_TRUE(curl->isHidden());
    runFor(1);
    expectCurledUpToRoute("card");

    ZVVoiceRecognizer dialog;
    page->voiceRecognizer(dialog, "天坛", {}, {recognised("天坛", kHomeX + 4000, kHomeY)});
    runFor(1);
    expectCurledUpToRoute("one spoken place");

    page->voiceRecognizer(dialog, "医院", {"医院", "人民医院"},
                          {recognised("一院", 1, 1), recognised("二院", 2, 2)});
    runFor(1);
    expectCurledUpToRoute("spoken candidates");
}

}  // namespace

namespace {

TEST_F(HomePageEndToEnd, WeatherFallsBackToTheRememberedPlaceAndRefreshesEvery7200s) {
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setLastQueryWeatherLongitude(12958736.5);
    preference.setLastQueryWeatherLatitude(4825923.25);
    position_.reset();
    const double opened = at(12, 12, 0);
    auto page = openHome(opened);
    // The ticks are counted on the clock alone, from the page's opening: halfway to the sixth,
    // five have gone by without a place to ask for.
    KitTest::runFor(5.5 - (ns::Clock::now() - opened));
    EXPECT_TRUE(fake_.seen("/enginev2/weather").empty());
    KitTest::runFor(1);  // the sixth tick
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return page->weatherView().weather() != nullptr; }, 20));
    EXPECT_EQ(fake_.seen("/enginev2/weather").at(0).param("x"), "12958736.500000");
    EXPECT_EQ(page->weatherView().temperatureLabel().text(), "-6℃ ~ 1℃");
    EXPECT_EQ(page->weatherView().weatherLabel().text(), "小雪");

    position_ = Coord::coordWithX(12960000, 4830000);
    runFor(7200);
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return fake_.seen("/enginev2/weather").size() == 2; }, 20));
    EXPECT_EQ(fake_.seen("/enginev2/weather").at(1).param("x"), "12960000.000000");
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return preference.lastQueryWeatherLongitude() == 12960000; }, 20));
}

}  // namespace

namespace {

TEST_F(HomeHandOver, TheCoverCurlsAwayToTheMapOrFallsBackWithTheWaitingReply) {
    position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
    auto page = openHome(at(11, 10, 0));
    ASSERT_TRUE(page->dragCurlView());
    runFor(1.5);  // the first reply's fly-in ends
    ASSERT_FALSE(page->trafficView()->isFlying());
    const std::filesystem::path out = std::filesystem::path(ns::paths::documents()) / "shots";
    std::filesystem::create_directories(out);

    // A drag that falls back: the route reply that came meanwhile flies in at the end.
    ZVPageCurlHandle& handle = *page->dragCurlView();
    handle.dragBy({300, 440}, {280, 420});
    EXPECT_TRUE(page->weatherView().isHidden());
    ASSERT_TRUE(window_->snapshot()->writePng((out / "app-home-curled.png").string()));
    page->successWithRouteSearcher(*page->searcher(), std::make_shared<DriveNavigationInfo>(), {},
                                   {});
    EXPECT_FALSE(page->trafficView()->isFlying());
    handle.release();
    EXPECT_FALSE(page->weatherView().isHidden());
    EXPECT_TRUE(page->trafficView()->isFlying());

    // Curled far enough, the cover gives way to the map search screen.
    WebLogger::sharedInstance().reset();
    page->dragCurlView()->dragBy({300, 440}, {40, 60});
    page->dragCurlView()->release();
    runFor(1);
    auto search = std::dynamic_pointer_cast<ZVSearchViewController>(top());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->locateRequests(), 1);
    EXPECT_TRUE(logged(14));
    EXPECT_TRUE(logged(301));
    EXPECT_EQ(selectedTag(*page), 0);

    // Back on the page, a tap on the corner opens the map too.
    nav_->popToRootViewController(false);
    runFor(1);
    WebLogger::sharedInstance().reset();
    page->dragCurlView()->release();
    runFor(1);
    search = std::dynamic_pointer_cast<ZVSearchViewController>(top());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->locateRequests(), 1);
    EXPECT_TRUE(logged(13));
    EXPECT_TRUE(logged(301));
}

}  // namespace

namespace {

TEST_F(HomePageEndToEnd, TheUpgradeBadgeFollowsItsPreferenceAndGoesWithMore) {
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    ZuvoPreference::sharedInstance().setShowApplicationUpgradeBadge(true);
    ns::NotificationCenter::defaultCenter().post(kZuvoNotificationShowAppUpgradeBadge);
    auto page = openHome(at(12, 12, 0));
    EXPECT_FALSE(page->badgeShown());
    ns::NotificationCenter::defaultCenter().post(kZuvoNotificationShowAppUpgradeBadge);
    EXPECT_TRUE(page->badgeShown());
    // A city pack check without an update leaves it while the preference is on.
    ns::NotificationCenter::defaultCenter().post(kNVMCityPackImportedNotification);
    runFor(1);
    EXPECT_TRUE(page->badgeShown());
    page->onMoreClicked();
    runFor(1);
    EXPECT_FALSE(page->badgeShown());
    EXPECT_TRUE(logged(15));
    const auto& top = *nav_->viewControllers().back();
    EXPECT_NE(std::string(typeid(top).name()).find("ZVMoreView"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(HomePageEndToEnd, LongPressThenTrashClearsHomeAndShowsItsHint) {
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    auto page = openHome(at(12, 12, 0));
    auto* home = page->buttonWithTag(ZVNewHomePageViewController::kHomeTag);
    ASSERT_TRUE(home);
    page->longPressedOnCommonUseAddressButton(*home);
    runFor(1);
    EXPECT_TRUE(home->pullout());
    EXPECT_EQ(home->caption, "我的家的地址");
    page->touchedTrashcanOnCommonUseAddressButton(*home);
    runFor(1);
    EXPECT_FALSE(ZVFavouritesManager::sharedInstance().isHomeSet());
    EXPECT_TRUE(logged(60));
    home = page->buttonWithTag(ZVNewHomePageViewController::kHomeTag);
    EXPECT_FALSE(home->pullout());
    ASSERT_EQ(selectedTag(*page), 10000);
    EXPECT_EQ(page->trafficView()->text(), "点击添加位置，看回家路况");
    EXPECT_TRUE(logged(16));
}

}  // namespace

namespace {

TEST_F(HomePageEndToEnd, AnHourInTheBackgroundPushesTheCommuteAgain) {
    position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
    auto page = openHome(at(11, 6, 0));
    ASSERT_EQ(selectedTag(*page), 0);
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(ns::notify::kDidEnterBackground);
    ns::ManualClock::advance(1800);
    center.post(ns::notify::kWillEnterForeground);  // 06:30: too soon, and no window yet
    EXPECT_EQ(selectedTag(*page), 0);
    center.post(ns::notify::kDidEnterBackground);
    EXPECT_FALSE(page->dragCurlView());  // the cover goes in the background
    ns::ManualClock::advance(3600);
    WebLogger::sharedInstance().reset();
    center.post(ns::notify::kWillEnterForeground);  // 07:30, an hour later
    EXPECT_EQ(selectedTag(*page), 10001);
    EXPECT_TRUE(logged(66));
    EXPECT_TRUE(page->dragCurlView());  // and is laid again on return
}

}  // namespace

namespace {

using Page = ZVNewHomePageViewController;

std::shared_ptr<ZVPoi> historyPlace(const std::string& name) {
    auto p = std::make_shared<ZVPoi>();
    p->setName(name);
    p->setAddress(name + "的地址");
    p->setDataID(name);
    p->setType(2);
    p->setCoordinate(Coord::coordWithX(kHomeX + 5000, kHomeY));
    return p;
}

// The search history holds these places, most recent last.
ZuvoPreference& setHistory(std::initializer_list<const char*> names) {
    auto& preference = ZuvoPreference::sharedInstance();
    preference.clearHistoryKeyword();
    for (const char* name : names) preference.addKeywordToHistory(historyPlace(name));
    return preference;
}

// A finger held on a view's centre for `seconds`.
void press(ui::Window& window, ui::View& view, double seconds) {
    const ui::Point at = view.convertPointTo(view.bounds().center(), &window);
    window.touch(ui::TouchPhase::kBegan, {at}, ns::Clock::monotonic());
    ns::RunLoop::main().runFor(seconds);
    window.touch(ui::TouchPhase::kEnded, {at}, ns::Clock::monotonic());
}

TEST_F(HomePageEndToEnd, TheGotoButtonFollowsTheInputPreferenceAtEveryAppearance) {
    ZuvoPreference::sharedInstance().setPreferTypeInput(false);
    auto page = openHome(at(12, 12, 0));
    auto* go = dynamic_cast<ui::Button*>(page->view()->viewWithTag(Page::kGotoTag));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->image(ui::control::kNormal), gfx::Image::named("goto_btn_normal"));
    // Chosen elsewhere while the page is built (the first launch's input screen does so).
    ZuvoPreference::sharedInstance().setPreferTypeInput(true);
    page->onMoreClicked();
    runFor(1);
    nav_->popToRootViewController(false);
    runFor(1);
    EXPECT_EQ(go->image(ui::control::kNormal), gfx::Image::named("goto_keyboard_btn_normal"));
    EXPECT_EQ(go->image(ui::control::kHighlighted), gfx::Image::named("goto_keyboard_btn_pressed"));
    ZuvoPreference::sharedInstance().setPreferTypeInput(false);
}

TEST(HomePageNames, HistoryNamesAreCutToNineCharactersAndDots) {
    const std::pair<std::string, std::string> cases[] = {
        {"王府井", "王府井"},
        {"一二三四五六七八九十", "一二三四五六七八九十"},
        {"一二三四五六七八九十一", "一二三四五六七八九..."},
        {"abcdefghijklmnop", "abcdefghi..."},
        // A character outside the basic plane is never cut in half.
        {"一二三四五六七八\U00020000十一", "一二三四五六七八..."},
        {"", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(Page::truncText(name, Page::kHistoryNameLength), shown) << name;
}

// A long history name: cut on the button, whole in the edit bar, which a held finger pulls out
// and whose trash can removes the place. Home without an address shows its name there.
TEST_F(HomePageEndToEnd, AHistoryAddressIsShownWholeAndDeletedByTouch) {
    auto& preference = setHistory({"国家图书馆", "北京首都国际机场三号航站楼"});
    auto bare = place("爸妈家", kHomeX, kHomeY, 0);
    // Storing it as home names it "我的家", whatever its caption was.
    bare->setAddress("");
    ZVFavouritesManager::sharedInstance().setHome(bare);
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    auto page = openHome(at(12, 12, 0));
    EXPECT_EQ(page->buttonWithTag(Page::kHomeTag)->address, "我的家");

    auto* first = page->buttonWithTag(Page::kFirstHistoryTag);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->caption, "北京首都国际机场三...");
    EXPECT_TRUE(first->trashcan().isHidden());
    press(*window_, *first, ZVCommonUseAddressButton::kLongPressSeconds + 0.2);
    runFor(1);
    ASSERT_TRUE(first->pullout());
    EXPECT_EQ(first->caption, "北京首都国际机场三号航站楼");
    EXPECT_EQ(first->actionType(), 1);
    ASSERT_FALSE(first->trashcan().isHidden());
    ASSERT_TRUE(ui::test::tap(first->trashcan()));
    runFor(2);
    ASSERT_EQ(page->historyPois().size(), 1u);
    EXPECT_EQ(page->historyPois()[0]->name(), "国家图书馆");
    EXPECT_TRUE(logged(62));
    EXPECT_EQ(page->buttonWithTag(Page::kFirstHistoryTag)->caption, "国家图书馆");
    EXPECT_EQ(page->buttonWithTag(Page::kFirstHistoryTag)->address, "国家图书馆");
    // A short tap is no long press: the card comes out instead of the edit bar.
    auto* home = page->buttonWithTag(Page::kHomeTag);
    press(*window_, *home, 0.1);
    runFor(1);
    EXPECT_FALSE(home->pullout());
    EXPECT_EQ(selectedTag(*page), Page::kHomeTag);
    preference.clearHistoryKeyword();
}

// An address button's edit bar pulled back in is counted, whether a touch on the page or a tap
// on an address button pulls it in; such a tap is answered only once the bar is in. A touch
// with no bar out counts nothing.
TEST_F(HomePageEndToEnd, PullingAnEditBarInIsCountedAndATapWaitsForIt) {
    position_ = Coord::coordWithX(kHomeX + eastBy(kHomeX, kHomeY, 3000), kHomeY);
    auto page = openHome(at(12, 12, 0));
    auto* home = page->buttonWithTag(Page::kHomeTag);
    auto* company = page->buttonWithTag(Page::kCompanyTag);
    ASSERT_TRUE(home && company);
    const auto pulledIn = [] {
        const auto e = WebLogger::sharedInstance().events();
        return std::count(e.begin(), e.end(), home_event::kEditBarsPulledIn);
    };

    page->touchEndedAt({160, 40});
    runFor(1);
    EXPECT_EQ(pulledIn(), 0);

    page->longPressedOnCommonUseAddressButton(*home);
    runFor(1);
    ASSERT_TRUE(home->pullout());
    page->touchEndedAt({160, 40});
    runFor(1);
    EXPECT_FALSE(home->pullout());
    EXPECT_EQ(pulledIn(), 1);

    page->longPressedOnCommonUseAddressButton(*home);
    runFor(1);
    ASSERT_TRUE(home->pullout());
    page->singleTapCommonUseAddressButton(*company);
    animateFor(ZVCommonUseAddressButton::kPullSeconds / 2);
    EXPECT_EQ(selectedTag(*page), 0);
    runFor(1);
    EXPECT_FALSE(home->pullout());
    EXPECT_EQ(pulledIn(), 2);
    EXPECT_EQ(selectedTag(*page), Page::kCompanyTag);
}

// The selected history card's button goes while the page is hidden; coming back must not
// touch it (run under ASan: it was a write through freed memory).
TEST_F(HomePageEndToEnd, AHistoryCardSelectedWhenItsPlaceGoesIsForgottenOnReturn) {
    auto& preference = setHistory({"西单", "国贸"});
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    auto page = openHome(at(12, 12, 0));
    auto* second = page->buttonWithTag(Page::kSecondHistoryTag);
    ASSERT_TRUE(second);
    second->tap();
    runFor(1);
    ASSERT_EQ(selectedTag(*page), Page::kSecondHistoryTag);
    ASSERT_TRUE(page->trafficView());
    // The card's route opens the route screen and the card stays selected beneath it.
    if (page->searcher())
        page->successWithRouteSearcher(*page->searcher(), std::make_shared<DriveNavigationInfo>(),
                                       {}, {});
    page->touchUpInside(*page->trafficView());
    runFor(1);
    ASSERT_NE(nav_->viewControllers().back().get(), page.get());
    ASSERT_EQ(selectedTag(*page), Page::kSecondHistoryTag);
    setHistory({"西单"});
    nav_->popToRootViewController(false);
    runFor(1);
    EXPECT_FALSE(page->buttonWithTag(Page::kSecondHistoryTag));
    EXPECT_FALSE(page->view()->viewWithTag(Page::kFirstCardTag + 3));
    EXPECT_NE(selectedTag(*page), Page::kSecondHistoryTag);
    // The page still works: another card opens and goes.
    page->buttonWithTag(Page::kFirstHistoryTag)->tap();
    runFor(1);
    EXPECT_EQ(selectedTag(*page), Page::kFirstHistoryTag);
    page->touchEndedAt({300, 20});
    runFor(1);
    EXPECT_EQ(selectedTag(*page), 0);
    preference.clearHistoryKeyword();
}

// A drag of the cover whose touch is taken away falls back, and every control of the page
// shows again (the fall-back reordered the very list it walked and skipped some).
TEST_F(HomePageEndToEnd, ACancelledCurlShowsEveryControlAgain) {
    auto& preference = setHistory({"西单", "国贸"});
    position_ = Coord::coordWithX(kHomeX, kHomeY);
    auto page = openHome(at(12, 12, 0));
    ZVPageCurlHandle* handle = page->dragCurlView();
    ASSERT_TRUE(handle);
    const ui::Point corner = handle->convertPointTo(handle->bounds().center(), window_.get());
    const double t = ns::Clock::monotonic();
    window_->touch(ui::TouchPhase::kBegan, {corner}, t);
    window_->touch(ui::TouchPhase::kMoved, {{corner.x - 40, corner.y - 40}}, t + 0.1);
    window_->touch(ui::TouchPhase::kMoved, {{corner.x - 60, corner.y - 70}}, t + 0.2);
    ASSERT_TRUE(page->dragCurlView()->isDragging());
    EXPECT_TRUE(page->weatherView().isHidden());
    window_->touch(ui::TouchPhase::kCancelled, {{corner.x - 60, corner.y - 70}}, t + 0.3);
    runFor(1);
    ASSERT_TRUE(page->dragCurlView());
    EXPECT_FALSE(page->dragCurlView()->isDragging());
    for (int tag :
         {Page::kHomeTag, Page::kCompanyTag, Page::kFirstHistoryTag, Page::kSecondHistoryTag,
          Page::kWeatherTag, Page::kGotoTag, Page::kFavouritesTag, Page::kMoreTag}) {
        auto* v = page->view()->viewWithTag(tag);
        ASSERT_TRUE(v) << tag;
        EXPECT_FALSE(v->isHidden()) << tag;
    }
    // ...and they answer: the star opens the favourites.
    auto* star = page->view()->viewWithTag(Page::kFavouritesTag);
    EXPECT_EQ(window_->hitTest(star->convertPointTo(star->bounds().center(), window_.get()))
                  ->isDescendantOf(star),
              true);
    preference.clearHistoryKeyword();
}

}  // namespace

namespace {

// The states' moves as the header lists them: a sample of allowed ones and of those that would
// send a reply where it does not belong.
TEST(HomePageStates, OnlyTheListedMovesAreAllowed) {
    using S = ZVHomePageState;
    const std::tuple<S, S, bool> moves[] = {
        {S::kNew, S::kIdle, true},
        {S::kNew, S::kLookingUp, false},
        {S::kNew, S::kLoadingRoute, false},
        {S::kIdle, S::kAwaitingFix, true},
        {S::kAwaitingFix, S::kIdle, true},
        {S::kAwaitingFix, S::kReplyHeld, false},
        {S::kIdle, S::kLookingUp, true},
        {S::kLookingUp, S::kReplyHeld, true},
        {S::kReplyHeld, S::kReplyHeld, true},
        {S::kIdle, S::kReplyHeld, true},
        {S::kAwaitingFix, S::kLoadingShare, false},
        {S::kReplyHeld, S::kIdle, true},
        {S::kRefreshing, S::kLoadingRoute, true},
        {S::kLoadingRoute, S::kLoadingVoiceRoute, true},
        {S::kIdle, S::kLoadingVoiceRoute, false},
        {S::kLoadingVoiceRoute, S::kLookingUp, false},
        {S::kLoadingShare, S::kRefreshing, false},
        {S::kRefreshing, S::kLoadingShare, true},
        {S::kLoadingShare, S::kIdle, true},
        {S::kLoadingRoute, S::kAwaitingFix, false},
    };
    for (const auto& [from, to, allowed] : moves)
        EXPECT_EQ(Page::canMove(from, to), allowed) << int(from) << " -> " << int(to);
}

// A spoken place whose route failed leaves nothing behind: the next card's reply is the card's,
// neither counted as a spoken search nor sent to the route screen.
TEST_F(HomeHandOver, AFailedSpokenRouteLeavesTheNextReplyToTheCard) {
    position_ = Coord::coordWithX(kCompanyX + eastBy(kCompanyX, kCompanyY, 2000), kHomeY);
    auto page = openHome(at(12, 12, 0));
    ZVVoiceRecognizer dialog;
    page->voiceRecognizer(dialog, "天坛", {}, {recognised("天坛", kHomeX + 4000, kHomeY)});
    ASSERT_TRUE(page->searcher());
    EXPECT_EQ(page->state(), ZVHomePageState::kLoadingVoiceRoute);
    page->failWithRouteSearcher(*page->searcher());
    EXPECT_EQ(page->state(), ZVHomePageState::kIdle);
    runFor(1);

    WebLogger::sharedInstance().reset();
    page->buttonWithTag(Page::kCompanyTag)->tap();
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return page->trafficView() && page->trafficView()->routeInfo(); }, 20));
    runFor(1);
    EXPECT_EQ(top().get(), page.get());
    EXPECT_EQ(page->state(), ZVHomePageState::kIdle);
    EXPECT_TRUE(logged(home_event::kUserRouteReply));
    EXPECT_TRUE(WebLogger::sharedInstance().logsWithEvent(home_event::kSearchEntry).empty());
}

}  // namespace
