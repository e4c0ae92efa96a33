// The home page's widgets on the manual clock, drawn into the window and read back from its
// snapshots: the traffic card with its bars, loading bar and fly-in, the weather card, the
// flying label, the bracket-markup label and the disclaimer screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Home/ZVAnimationTrafficBar.h"
#include "app/Home/ZVCommonUseAddressButton.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVDeclareView.h"
#include "app/Home/ZVFlyingLabel.h"
#include "app/Home/ZVHomeScreens.h"
#include "app/Home/ZVHomeTrafficBar.h"
#include "app/Home/ZVNewWeatherView.h"
#include "app/Home/ZVVariableTextLabel.h"
#include "app/Kit/QMInstructionSlides.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Queries/ZVWeather.h"
#include "app/Shell/ZVScreenMap.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Date.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/TextView.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using kit::testing::KitTest;

std::shared_ptr<DriveNavigationTrafficSegment> span(int jam, double length) {
    auto s = std::make_shared<DriveNavigationTrafficSegment>();
    s->jamLevel = jam;
    s->length = length;
    return s;
}

DriveNavigationInfoPtr routeOf(int seconds, double metres) {
    auto r = std::make_shared<DriveNavigationInfo>();
    r->distance = metres;
    r->time_ms = seconds * 1000;
    r->route = std::make_shared<DriveNavigationRoute>();
    r->route->time = seconds;
    r->route->distance = metres;
    return r;
}

std::vector<double> widths(const ZVHomeTrafficBar& bar) {
    std::vector<double> out;
    for (const auto& p : bar.pieces()) out.push_back(p.width);
    return out;
}

std::vector<int> statuses(const ZVHomeTrafficBar& bar) {
    std::vector<int> out;
    for (const auto& p : bar.pieces()) out.push_back(p.status);
    return out;
}

// The colour of a window pixel as 0xRRGGBB.
uint32_t rgbAt(const gfx::Image& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// Counts the card's taps and share requests.
class CardLog : public ZVTrafficViewDelegate {
  public:
    int taps = 0, shares = 0;
    void touchUpInside(ZVTrafficView&) override { ++taps; }
    void shareTrafficWithTrafficView(ZVTrafficView&) override { ++shares; }
};

class HomeWidgetsEndToEnd : public KitTest {
  protected:
    std::shared_ptr<ZVCompositeTrafficView> card() {
        auto c = std::make_shared<ZVCompositeTrafficView>();
        c->setTrueOrigin({80, 100});
        window_->addSubview(c);
        return c;
    }
};

TEST_F(HomeWidgetsEndToEnd, TheTrafficCardPullsOutWithItsBarTimeTextAndFlyIn) {
    auto c = card();
    EXPECT_EQ(c->transform(), ui::AffineTransform::translation(-178, 0));
    c->setRouteInfo(routeOf(25 * 60, 200));
    c->setTrafficInfo(ZVTrafficView::verifiedTrafficInfo({span(1, 100), span(2, 50), span(3, 50)}));
    int pulledOut = 0;
    c->pulloutAnimated(true, [&] { ++pulledOut; });
    // Widened to the left for the overshoot; the content keeps its place on the screen.
    EXPECT_EQ(c->origin().x, 30);
    EXPECT_EQ(c->bounds().width, 252);
    runFor(1);
    EXPECT_EQ(pulledOut, 1);
    EXPECT_TRUE(c->transform().isIdentity());
    EXPECT_EQ(c->origin().x, 80);
    EXPECT_EQ(c->bounds().width, 202);

    auto* bar = dynamic_cast<ZVHomeTrafficBar*>(c->viewWithTag(ZVTrafficView::kTrafficBarTag));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(widths(*bar), (std::vector<double>{64, 32, 32}));
    auto shot = window_->snapshot(1);
    // The bar stands at (80 + 27, 100 + 23); its pieces start 3 points in.
    const int y = 100 + 23 + 7;
    EXPECT_EQ(rgbAt(*shot, 107 + 3 + 32, y), 0x97E749u);
    EXPECT_EQ(rgbAt(*shot, 107 + 3 + 64 + 16, y), 0xE9EE61u);
    EXPECT_EQ(rgbAt(*shot, 107 + 3 + 96 + 16, y), 0xF05C5Cu);

    const ns::DateComponents at = ns::Calendar::components(ns::Clock::now() + 25 * 60);
    char expected[64];
    std::snprintf(expected, sizeof expected, "25[min][ ][|][ ]%02d:%02d[到达]", at.hour, at.minute);
    EXPECT_EQ(c->timeText().value_or(""), expected);
    auto* time = c->viewWithTag(ZVTrafficView::kTimeLabelTag);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->center().x, 88);

    // The fly-in hides the time label and shows it again once every fragment has arrived.
    int flown = 0;
    c->flyInWithCompletionBlock([&] { ++flown; });
    EXPECT_TRUE(c->isFlying());
    EXPECT_TRUE(time->isHidden());
    EXPECT_FALSE(bar->isHidden());
    runFor(1.3);
    EXPECT_EQ(flown, 1);
    EXPECT_FALSE(c->isFlying());
    EXPECT_FALSE(time->isHidden());
    runFor(2);
    EXPECT_EQ(flown, 1);
}

TEST_F(HomeWidgetsEndToEnd, TrafficSpansMessagesAndPullsAsTheHomePageUsesThem) {
    auto c = card();
    // Jam levels outside 0 to 2 are congested; no spans give one grey piece as long as the route.
    ZVHomeTrafficBar bar({0, 0, 134, 15});
    ZVTrafficView::applyTrafficInfo({span(5, 10), span(-1, 10), span(0, 10)}, nullptr, bar);
    EXPECT_EQ(statuses(bar), (std::vector<int>{3, 3, 0}));
    ZVTrafficView::applyTrafficInfo({}, routeOf(600, 5000).get(), bar);
    EXPECT_EQ(statuses(bar), std::vector<int>{0});
    EXPECT_EQ(widths(bar), std::vector<double>{128});
    EXPECT_FALSE(ZVTrafficView::verifiedTrafficInfo({span(0, 10), span(0, 20)}).has_value());

    // A route without traffic has no bar, and its time stands 6 points lower.
    c->setRouteInfo(routeOf(25 * 60, 200));
    c->setTrafficInfo(std::nullopt);
    c->pulloutAnimated(false, {});
    c->layoutIfNeeded();
    EXPECT_EQ(c->viewWithTag(ZVTrafficView::kTrafficBarTag), nullptr);
    auto* time = c->viewWithTag(ZVTrafficView::kTimeLabelTag);
    EXPECT_EQ(time->center().y, time->frame().height / 2 + 9);

    // With a message up the card neither loads nor flies.
    c->setMessage("你就在附近哦~");
    EXPECT_EQ(c->routeInfo(), nullptr);
    c->startLoading();
    c->showStaticLoading();
    EXPECT_EQ(c->animationTrafficBar(), nullptr);
    c->flyInWithCompletionBlock({});
    EXPECT_FALSE(c->isFlying());
    c->setMessage(std::nullopt);
    c->startLoading();
    ASSERT_NE(c->animationTrafficBar(), nullptr);
    EXPECT_TRUE(c->animationTrafficBar()->isAnimating());
    c->stopAndRemoveLoadingView();

    // The card catches its own touches: one ending or cancelled on it is a tap, one that ends
    // off it is nothing; the share button asks the delegate to share.
    auto cardLog = std::make_shared<CardLog>();
    c->setDelegate(cardLog);
    c->pulloutAnimated(false, {});
    const double t = ns::Clock::monotonic();
    window_->touch(ui::TouchPhase::kBegan, {{120, 110}}, t);
    window_->touch(ui::TouchPhase::kCancelled, {{120, 110}}, t);
    window_->touch(ui::TouchPhase::kBegan, {{120, 110}}, t);
    window_->touch(ui::TouchPhase::kEnded, {{120, 110}}, t);
    window_->touch(ui::TouchPhase::kBegan, {{120, 110}}, t);
    window_->touch(ui::TouchPhase::kEnded, {{120, 300}}, t);
    EXPECT_EQ(cardLog->taps, 2);
    c->setTrafficInfo(ZVTrafficView::verifiedTrafficInfo({span(2, 10)}));
    c->layoutIfNeeded();
    EXPECT_TRUE(ui::test::tap(c->shareButton()));
    EXPECT_EQ(cardLog->shares, 1);

    // A new pull drops the running one's completion without running it.
    int outs = 0, ins = 0;
    c->pullinAnimated(false, {});
    c->pulloutAnimated(true, [&] { ++outs; });
    runFor(0.2);
    c->pullinAnimated(true, [&] { ++ins; });
    runFor(1);
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(ins, 1);
    EXPECT_EQ(c->transform(), ui::AffineTransform::translation(-178, 0));
}

TEST_F(HomeWidgetsEndToEnd, TheHomeBarSplitsItsWidthAndSurvivesBadLengths) {
    ZVHomeTrafficBar bar({0, 0, 134, 15});
    struct Case {
        std::vector<int> statuses;
        std::vector<float> values;
        std::vector<double> widths;
        std::vector<int> drawn;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, {43, 43, 42}, {1, 1, 1}},
        {{2}, {7}, {128}, {2}},
        // Values that add up to nothing draw as unknown traffic over the whole bar.
        {{1, 3}, {0, 0}, {128}, {0}},
        {{1, 3}, {nan, -5}, {128}, {0}},
        {{1, 3}, {nan, 10}, {0, 128}, {1, 3}},
    };
    for (const Case& c : cases) {
        bar.applyStatuses(c.statuses, c.values);
        EXPECT_EQ(widths(bar), c.widths);
        EXPECT_EQ(statuses(bar), c.drawn);
    }
    EXPECT_EQ(ZVHomeTrafficBar::colorForStatus(7), ui::Color::hex(0x007AFF));
    // Lists of different lengths are refused, the bar keeps what it had.
    bar.applyStatuses({1, 2}, {1});
    EXPECT_EQ(bar.statusArray().size(), 2u);

    // The sample loading bar starts in its strong colours.
    auto loading = ZVAnimationTrafficBar::sampleAnimationTrafficBar();
    loading->setStatic();
    ASSERT_EQ(loading->currentColors.size(), 10u);
    EXPECT_EQ(loading->currentColors[0], ui::Color::hex(0xF05C5C));
    EXPECT_EQ(loading->currentColors[1], ui::Color::hex(0xFFD21C));
    EXPECT_EQ(loading->currentColors[2], ui::Color::hex(0x97E749));
}

TEST_F(HomeWidgetsEndToEnd, BracketMarkupReadsRunsAndDrawsUnclosedBracketsBig) {
    using Run = ZVVariableTextLabel::Run;
    auto runs = [](const std::string& t) {
        std::string out;
        for (const Run& r : ZVVariableTextLabel::runs(t))
            out += (r.small ? "s:" : "b:") + r.text + ";";
        return out;
    };
    EXPECT_EQ(runs("12[min]"), "b:12;s:min;");
    EXPECT_EQ(runs("a[b"), "b:a;b:b;");
    EXPECT_EQ(runs("[|][ ]08"), "s:|;s: ;b:08;");
    EXPECT_EQ(runs("plain"), "b:plain;");
    EXPECT_EQ(runs("x]y[["), "b:x]y;b:[;");

    ZVVariableTextLabel colon(std::string(":"));
    colon.sizeToFit();
    EXPECT_DOUBLE_EQ(colon.frame().width, gfx::Font::system(15).measure(":").width - 1);
    auto label = std::make_shared<ZVVariableTextLabel>(std::string("25[min][ ][|][ ]08:45[到"));
    label->setFrame({10, 10, 0, 0});
    label->sizeToFit();
    EXPECT_GT(label->frame().width, 0);
    window_->addSubview(label);
    EXPECT_NE(window_->snapshot(1), nullptr);
}

TEST_F(HomeWidgetsEndToEnd, TheWeatherCardAndTheFlyingLabel) {
    auto w = std::make_shared<ZVNewWeatherView>();
    window_->addSubview(w);
    EXPECT_EQ(w->weatherUnavailabelLabel().text(), "正在获取天气信息…");
    EXPECT_EQ(w->weatherUnavailabelLabel().frame().origin(), (ui::Point{17, 45}));
    ns::Error failed("domain.queryweather", 0);
    w->setError(failed);
    EXPECT_EQ(w->weatherUnavailabelLabel().text(), "无法获取天气信息");
    failed.userInfo["QMEngineErrorUserInfoKeyMessage"] = "服务繁忙";
    w->setError(failed);
    EXPECT_EQ(w->weatherUnavailabelLabel().text(), "服务繁忙");

    auto weather = std::make_shared<ZVWeather>();
    weather->lowestTemperature = 15.2f;
    weather->highestTemperature = 26.6f;
    weather->weatherDescription = "晴";
    weather->washIndicator = "适合洗车";
    w->setWeather(weather);
    EXPECT_TRUE(w->weatherUnavailabelLabel().isHidden());
    EXPECT_EQ(w->temperatureLabel().text(), "15℃ ~ 27℃");
    EXPECT_EQ(w->temperatureLabel().frame().x, w->weekdayLabel().frame().maxX());
    EXPECT_EQ(w->weatherLabel().frame().origin(),
              (ui::Point{17, w->weekdayLabel().frame().maxY() + 4}));
    EXPECT_EQ(w->carWashingLabel().frame().x, w->weatherLabel().frame().maxX() + 20);
    // A reply with its fields missing still draws: no date is today.
    w->setWeather(std::make_shared<ZVWeather>());
    const ns::DateComponents today = ns::Calendar::components(ns::Clock::now());
    char day[8];
    std::snprintf(day, sizeof day, "%02d/%02d", today.month, today.day);
    EXPECT_EQ(w->weekdayLabel().text().rfind(day, 0), 0u);
    EXPECT_EQ(w->temperatureLabel().text(), "0℃ ~ 0℃");
    EXPECT_NE(window_->snapshot(1), nullptr);

    // Five fragments on a label 100 wide fly 150, 130, 115, 105 and 100 (the last stops 3
    // points short); each fades in as it crosses the left edge.
    auto fly = std::make_shared<ZVFlyingLabel>(ui::Rect{0, 0, 100, 20},
                                               std::vector<std::string>{"1", "2", ":", "3", "4"});
    window_->addSubview(fly);
    fly->setDuration(0.9);
    const double distances[] = {150, 130, 115, 105, 100};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(fly->moveDistanceForViewAtIndex(i), distances[i]);
    EXPECT_EQ(fly->moveDistanceForViewAtIndex(5), 0);
    int done = 0;
    fly->startFlyInWithCompletionBlock([&] { ++done; });
    ASSERT_EQ(fly->subviews().size(), 5u);
    EXPECT_EQ(dynamic_cast<ZVVariableTextLabel&>(*fly->subviews()[2]).fixOriginX(), -0.5);
    EXPECT_EQ(dynamic_cast<ZVVariableTextLabel&>(*fly->subviews()[3]).fixOriginX(), -0.25);
    auto last = fly->flyinAnimationForViewAtIndex(4);
    auto* move = dynamic_cast<ui::KeyframeAnimation*>(last->animations[0].get());
    EXPECT_EQ(std::get<ui::Transform3D>(move->keyValues[0]),
              ui::Transform3D::translation(-97, 0, 0));
    EXPECT_DOUBLE_EQ(last->duration, 1.2);
    auto first = fly->flyinAnimationForViewAtIndex(0);
    auto* fade = dynamic_cast<ui::KeyframeAnimation*>(first->animations[1].get());
    EXPECT_DOUBLE_EQ(fade->keyTimes[1], 0.9 * 150 / 150 / 1.2);  // x = 0: enters at the end
    runFor(1.3);
    EXPECT_EQ(done, 1);
    runFor(1);
    EXPECT_EQ(done, 1);
    // A flight that is stopped never completes.
    fly->startFlyInWithCompletionBlock([&] { ++done; });
    fly->stopFlyIn();
    runFor(2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fly->isFlying());
}

// Every message of an address button, in order.
class ButtonLog : public ZVCommonUseAddressButtonDelegate {
  public:
    std::string log;
    void singleTapCommonUseAddressButton(ZVCommonUseAddressButton&) override { log += "tap;"; }
    void longPressedOnCommonUseAddressButton(ZVCommonUseAddressButton&) override { log += "long;"; }
    void touchedTrashcanOnCommonUseAddressButton(ZVCommonUseAddressButton&) override {
        log += "trash;";
    }
    void beginPulloutCommonUseAddressButton(ZVCommonUseAddressButton&) override { log += "out<;"; }
    void endPulloutCommonUseAddressButton(ZVCommonUseAddressButton&) override { log += "out>;"; }
    void beginPullinCommonUseAddressButtone(ZVCommonUseAddressButton&) override { log += "in<;"; }
    void endPullinCommonUseAddressButtone(ZVCommonUseAddressButton&) override { log += "in>;"; }
};

void press(ui::Window& window, ui::View& view, double seconds) {
    const ui::Point at = view.convertPointTo(view.bounds().center(), &window);
    window.touch(ui::TouchPhase::kBegan, {at}, ns::Clock::monotonic());
    ns::RunLoop::main().runFor(seconds);
    window.touch(ui::TouchPhase::kEnded, {at}, ns::Clock::monotonic());
}

TEST_F(HomeWidgetsEndToEnd, AddressButtonsPullOutToTheirAddressAndBackAndMoveUp) {
    auto log = std::make_shared<ButtonLog>();
    auto b = ZVCommonUseAddressButton::commonUseAddressButton();
    // A new button hears no long press until its page allows it.
    EXPECT_FALSE(b->surpportPress);
    b->surpportPress = true;
    b->setDelegate(log);
    b->setFrame({0, 200, 104, 56});
    b->name = "回 家";
    window_->addSubview(b);
    b->reset();
    // Without a caption a long press is not heard.
    b->caption.clear();
    press(*window_, *b, 1);
    EXPECT_EQ(log->log.find("long"), std::string::npos);

    struct Case {
        std::string address;
        double width;
    };
    for (const Case& c : {Case{"家", 145}, Case{std::string(300, 'w'), 250}}) {
        b->address = c.address;
        EXPECT_EQ(b->dynamicWidth(), c.width) << c.address;
    }
    b->address = "海淀区中关村";
    const double w = b->dynamicWidth();
    EXPECT_GT(w, 145);
    EXPECT_LT(w, 250);
    b->reset();
    log->log.clear();
    press(*window_, *b, 1.5);
    // Heard once however long the finger stays; the delegate does the pulling out.
    EXPECT_EQ(log->log, "long;");
    EXPECT_EQ(b->actionType(), 1);
    b->pulloutAnimatedCompletion({});
    runFor(0.5);
    EXPECT_EQ(b->frame(), (ui::Rect{0, 200, w, 56}));
    EXPECT_EQ(b->caption, b->address);
    EXPECT_EQ(b->backgroundStyle(), ZVCommonUseAddressButton::kPressed);
    EXPECT_FALSE(b->trashcan().isHidden());
    auto shot = window_->snapshot(1);
    EXPECT_EQ(shot->pixel(6, 228) & 0xFFFFFF, 0xE0533Cu);  // full red
    // Pulled out, a long press is ignored; the trash can answers a touch.
    press(*window_, *b, 1);
    EXPECT_TRUE(ui::test::tap(b->trashcan()));
    EXPECT_EQ(log->log, "long;out<;out>;trash;");

    b->pullinAnimatedCompletion({});
    runFor(0.6);
    EXPECT_EQ(b->frame(), (ui::Rect{0, 200, 104, 56}));
    EXPECT_EQ(b->caption, "回 家");
    EXPECT_TRUE(b->trashcan().isHidden());
    // After a long press the button comes back full green; after a tap, as an outline.
    EXPECT_EQ(b->backgroundStyle(), ZVCommonUseAddressButton::kUnpressed);
    EXPECT_EQ(window_->snapshot(1)->pixel(6, 228) & 0xFFFFFF, 0x7FAE52u);
    b->tap();
    b->pulloutAnimatedCompletion({});
    b->pullinAnimatedCompletion({});
    runFor(1);
    EXPECT_EQ(b->backgroundStyle(), ZVCommonUseAddressButton::kHighlighted);

    int moved = 0;
    b->moveupToPoint({50, 100}, [&] { ++moved; });
    runFor(0.5);
    EXPECT_EQ(b->frame().origin(), (ui::Point{0, 100}));
    b->moveable = false;
    b->moveupToPoint({0, 30}, [&] { ++moved; });
    runFor(0.5);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(b->frame().y, 100);
}

TEST_F(HomeWidgetsEndToEnd, ANewShowOfSlidesReplacesTheOldOnesAndEachLeavesOnce) {
    auto& manager = ZVInstructionManager::sharedInstance();
    const std::vector<std::shared_ptr<gfx::Image>> pictures(3, gfx::Image::named("yellow_bar"));
    std::string log;
    manager.showInstructionSlidesAnimated(
        false, pictures, [&] { log += "in1;"; }, [&] { log += "out1;"; });
    EXPECT_EQ(log, "in1;");
    const auto firstHeld = manager.slides();
    auto* first = dynamic_cast<QMInstructionSlides*>(firstHeld.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame(), (ui::Rect{0, 20, 320, 460}));
    EXPECT_TRUE(manager.isShowingInstrunction());

    // The second show takes the first slides away at once and ends them before it begins.
    manager.showInstructionSlidesAnimated(
        true, pictures, [&] { log += "in2;"; }, [&] { log += "out2;"; });
    EXPECT_EQ(log, "in1;out1;");
    EXPECT_EQ(first->superview(), nullptr);
    const auto secondHeld = manager.slides();
    auto* second = dynamic_cast<QMInstructionSlides*>(secondHeld.get());
    ASSERT_NE(second, first);
    runFor(0.5);
    EXPECT_EQ(log, "in1;out1;in2;");

    // Closed: the page moves out, the view goes, then the caller's and the slide-out completions.
    manager.removeIntructionSlidesAnimated(
        true, [&] { log += "removed;"; }, true);
    EXPECT_NE(second->superview(), nullptr);
    runFor(0.5);
    EXPECT_EQ(log, "in1;out1;in2;removed;out2;");
    EXPECT_EQ(manager.slides(), nullptr);
    EXPECT_FALSE(manager.isShowingInstrunction());
    manager.removeIntructionSlides();
    EXPECT_EQ(log, "in1;out1;in2;removed;out2;");

    // Emptied (as after scrolling past the end): no longer showing, ended once.
    manager.showInstructionSlidesAnimated(false, pictures, {}, [&] { log += "out3;"; });
    auto* third = dynamic_cast<QMInstructionSlides*>(manager.slides().get());
    ASSERT_NE(third, nullptr);
    manager.cleanupInstructionSlides();
    EXPECT_FALSE(manager.isShowingInstrunction());
    manager.removeIntructionSlides();
    EXPECT_EQ(log, "in1;out1;in2;removed;out2;out3;");
}

TEST_F(HomeWidgetsEndToEnd, TheDisclaimerScreenShowsTheTextBelowTheBars) {
    ZVScreenMap::clearScreenFactories();
    ZVHomeScreens::registerInfoScreens("1.0");
    for (double height : {480.0, 568.0}) {
        ns::Device d;
        d.screen = {320, height};
        d.scale = 1;
        ns::test::setDevice(d);
        ZVScreenMap::registerScreens(ui::Navigator::shared());
        auto first = ui::Navigator::shared().open("Zuvo://about");
        auto screen = std::dynamic_pointer_cast<ZVDeclareView>(
            ui::Navigator::shared().open("Zuvo://declare"));
        ASSERT_NE(screen, nullptr);
        runFor(1);
        ASSERT_NE(screen->textView(), nullptr);
        EXPECT_EQ(screen->textView()->frame(),
                  (ui::Rect{24, 10, 272, height == 480 ? 406.0 : 494.0}));
        EXPECT_FALSE(screen->textView()->isUserInteractionEnabled());
        EXPECT_EQ(
            screen->textView()->text(),
            "1.Zuvo导航提供的所有信息仅供您出行参考，本产品不对任何可能的信息错误负责，因此请不要"
            "作为您出行的唯一依据。驾车行驶过程中请以实际道路情况为准。\n\n"
            "2. 本软件完全免费，使用过程中可能会产生网络费用，该费用由您的网络运营商收取。\n\n"
            "3. 您在驾车行驶过程中，请避免操作本产品，以免发生人身危险。\n\n"
            "4. 驾车行驶过程中请以实际道路情况为准，因违反交通法规及上述忠告而发生的一切损失，"
            "本产品不承担任何责任。\n\n"
            "5. 为了尽可能给您提供及时准确的导航服务，本产品在您使用导航的过程中，将获取必要的行"
            "驶路径信息，我们尊重您的隐私安全，绝对不会公开、修改、透露用户隐私信息。");
        screen->navigationBack();
        runFor(1);
        EXPECT_EQ(ui::Navigator::shared().topViewController(), first.get());
        ui::Navigator::shared().removeAllMaps();
    }
    ZVScreenMap::clearScreenFactories();
}

}  // namespace
